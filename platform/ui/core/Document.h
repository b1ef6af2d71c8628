// Documents, views and document templates without windows. A template names its document string (seven fields,
// the filter among them) and makes documents; the window side adds a frame and views through `FrameFactory`.
// Opening runs in the framework's order: the document, its frame and view, the document's own opening, then the
// frame's initial update; so the opening steps that act on the view find it there. Closing runs in it too: the
// close of a document's last frame asks the document, then runs the document's close, whose steps still find
// the frames and views; the base close destroys them before the document is freed.
#pragma once

#include "platform/ui/core/Commands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::ui {

class DocTemplate;
class Document;
class View;

// The frame a view lives in, as documents and the application see it.
class FrameWindow {
 public:
  virtual ~FrameWindow() = default;
  virtual void activateFrame() = 0;
  // Destroys the frame with its views now, so that they have left their document when this returns. How a
  // document's close ends its frames, a frame closed alone goes, and a frame whose document failed to open goes.
  virtual void destroyFrame() = 0;
  // The view the frame shows, if any.
  virtual View* activeView() const { return nullptr; }
  // Its document opened: the view takes its first look at it, then the frame shows and is activated, so that what
  // follows the active view reads a view already filled.
  virtual void initialUpdateFrame();
};

class View : public virtual CmdTarget {
 public:
  View() = default;
  ~View() override;
  Document* GetDocument() const { return document_; }
  FrameWindow* frame() const { return frame_; }
  void setFrame(FrameWindow* frame) { frame_ = frame; }

  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // `hint` is a 32-bit code, `object` what the sender passes along with it.
  virtual void OnUpdate(View* sender, LPARAM hint, void* object) {}

 private:
  friend class Document;
  Document* document_ = nullptr;
  FrameWindow* frame_ = nullptr;
};

class Document : public CmdTarget {
 public:
  Document() = default;
  ~Document() override;

  const std::string& GetPathName() const { return path_; }
  // Sets the path and, from its file name, the title.
  void SetPathName(const std::string& path);
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  DocTemplate* GetDocTemplate() const { return template_; }

  // Views in creation order. A view belongs to one document; adding moves it.
  void AddView(View* view);
  void RemoveView(View* view);
  const std::vector<View*>& views() const { return views_; }
  // Tells every view but the sender.
  void UpdateAllViews(View* sender, LPARAM hint = 0, void* object = nullptr);
  // The first view of type T (or derived), or null.
  template <class T>
  T* findView() const {
    for (View* v : views_)
      if (auto* t = dynamic_cast<T*>(v)) return t;
    return nullptr;
  }

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(const std::string& path);
  virtual BOOL OnSaveDocument(const std::string& path);
  // A frame of this document closes as the person asks (its close box, its system menu, a tab's close...). When it
  // holds the document's last views, the document is asked first (SaveModified; FALSE keeps all open) and then
  // closes, which takes the frame; another frame goes alone. False when the close was refused.
  bool CloseFrame(FrameWindow& frame);
  // Destroys the frame of every view, the views with them, then frees the document: nothing may follow a call.
  virtual void OnCloseDocument();
  // Asks "Save changes to <title>?" when modified: Yes saves (FALSE when the save fails), No goes on, Cancel FALSE.
  virtual BOOL SaveModified();
  // Called when the last view leaves other than by the document's close (its frame destroyed by itself); the
  // default closes the document.
  virtual void OnLastViewRemoved() { OnCloseDocument(); }
  bool closing() const { return closing_; }

 private:
  friend class DocTemplate;
  std::string path_;
  std::string title_;
  bool modified_ = false;
  bool closing_ = false;
  DocTemplate* template_ = nullptr;
  std::vector<View*> views_;
};

// How well a template fits a file: 0 no attempt ... 5 the file is open already.
enum Confidence {
  noAttempt = 0,
  maybeAttemptForeign = 1,
  maybeAttemptNative = 2,
  yesAttemptForeign = 3,
  yesAttemptNative = 4,
  yesAlreadyOpen = 5
};

class DocTemplate {
 public:
  using DocumentFactory = std::function<std::unique_ptr<Document>()>;
  // Makes the frame and first view for a new document (the window side), before the document opens; the frame
  // shows at its initial update once the document is open. Null when it cannot.
  using FrameFactory = std::function<FrameWindow*(Document& document, DocTemplate& docTemplate)>;

  DocTemplate(UINT resourceId, DocumentFactory makeDocument, FrameFactory makeFrame = {});
  virtual ~DocTemplate();
  UINT resourceId() const { return resourceId_; }
  // A field of the template's document string (string-table id = resource id).
  std::string GetDocString(int index) const;

  // The file's fit: 5 with the document when it is open here, 4 when its extension is the filter's, else 1.
  virtual Confidence MatchDocType(const std::string& path, Document** open) const;
  // Opens (path empty: a new document) in a new document and frame; null when it fails, with the frame gone.
  virtual Document* OpenDocumentFile(const std::string& path);
  void CloseAllDocuments();
  std::vector<Document*> documents() const;
  // Takes over a document the template did not make (the frame factory is not called).
  Document* adopt(std::unique_ptr<Document> document);
  // Frees a closed document.
  void RemoveDocument(Document* document);

 private:
  UINT resourceId_;
  DocumentFactory makeDocument_;
  FrameFactory makeFrame_;
  std::vector<std::unique_ptr<Document>> documents_;
};

// The documents' manager: templates in order, opening by confidence, saving and closing all.
class DocManager {
 public:
  void AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate);
  const std::vector<std::unique_ptr<DocTemplate>>& templates() const { return templates_; }
  // The first template with the highest confidence opens the file; 5 activates the open document's first frame.
  // With no template fit (or none at all) a box says the file cannot be opened and the result is null.
  Document* OpenDocumentFile(const std::string& path);
  BOOL SaveAllModified();
  void CloseAllDocuments();
  std::vector<Document*> documents() const;

 private:
  std::vector<std::unique_ptr<DocTemplate>> templates_;
};

}  // namespace korvane::ui
