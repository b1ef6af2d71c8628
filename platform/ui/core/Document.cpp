#include "platform/ui/core/Document.h"

#include "platform/core/Text.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <algorithm>

namespace korvane::ui {

void FrameWindow::initialUpdateFrame() {
  if (View* view = activeView()) view->OnInitialUpdate();
  activateFrame();
}

View::~View() {
  if (document_) document_->RemoveView(this);
}

Document::~Document() {
  for (View* v : views_) v->document_ = nullptr;
}

void Document::SetPathName(const std::string& path) {
  path_ = path;
  const size_t slash = path.find_last_of("/\\");
  title_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

void Document::AddView(View* view) {
  if (view->document_ == this) return;
  if (view->document_) view->document_->RemoveView(view);
  view->document_ = this;
  views_.push_back(view);
}

void Document::RemoveView(View* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->document_ = nullptr;
  if (views_.empty() && !closing_) OnLastViewRemoved();
}

void Document::UpdateAllViews(View* sender, LPARAM hint, void* object) {
  const std::vector<View*> views = views_;  // a view may close others while updating
  for (View* v : views)
    if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end()) v->OnUpdate(sender, hint, object);
}

BOOL Document::OnNewDocument() {
  path_.clear();
  modified_ = false;
  return TRUE;
}

BOOL Document::OnOpenDocument(const std::string& path) {
  SetPathName(path);
  modified_ = false;
  return TRUE;
}

BOOL Document::OnSaveDocument(const std::string& path) {
  SetPathName(path);
  modified_ = false;
  return TRUE;
}

bool Document::CloseFrame(FrameWindow& frame) {
  const bool last = std::all_of(views_.begin(), views_.end(), [&](const View* v) { return v->frame() == &frame; });
  if (last && !closing_) {
    if (!SaveModified()) return false;
    OnCloseDocument();  // its steps see the frame and views; the base close destroys them
    return true;
  }
  frame.destroyFrame();
  return true;
}

void Document::OnCloseDocument() {
  if (closing_) return;
  closing_ = true;
  // The frames go now, each with its views, while the document is still there for them.
  while (!views_.empty()) {
    View* v = views_.front();
    if (FrameWindow* f = v->frame()) f->destroyFrame();
    if (!views_.empty() && views_.front() == v) RemoveView(v);  // a view without a frame, or one its frame kept
  }
  if (template_) template_->RemoveDocument(this);  // frees this document: nothing may follow
}

BOOL Document::SaveModified() {
  if (!modified_) return TRUE;
  const std::string name = title_.empty() ? std::string("Untitled") : title_;
  // A client's call saves (the automatic answer of the question); a headless run without one keeps the file.
  const std::optional<int> unattended = AutomationMode() ? std::nullopt : std::optional<int>(IDNO);
  switch (ask("Save changes to " + name + "?", MB_YESNOCANCEL, unattended)) {
    case IDYES:
      return OnSaveDocument(path_.empty() ? name : path_);
    case IDNO:
      return TRUE;
    default:
      return FALSE;
  }
}

DocTemplate::DocTemplate(UINT resourceId, DocumentFactory makeDocument, FrameFactory makeFrame)
    : resourceId_(resourceId), makeDocument_(std::move(makeDocument)), makeFrame_(std::move(makeFrame)) {}

DocTemplate::~DocTemplate() = default;

std::string DocTemplate::GetDocString(int index) const {
  if (index < 0 || index > regFileTypeName) return {};
  return SplitDocString(LoadString(resourceId_))[static_cast<size_t>(index)];
}

Confidence DocTemplate::MatchDocType(const std::string& path, Document** open) const {
  *open = nullptr;
  for (const auto& d : documents_) {
    if (!d->GetPathName().empty() && EqualsNoCase(d->GetPathName(), path)) {
      *open = d.get();
      return yesAlreadyOpen;
    }
  }
  // The filter's extension, e.g. ".lbs" (a "*.lbs" form is taken too).
  std::string ext = GetDocString(filterExt);
  if (!ext.empty() && ext[0] == '*') ext.erase(0, 1);
  if (!ext.empty() && path.size() >= ext.size() &&
      EqualsNoCase(std::string_view(path).substr(path.size() - ext.size()), ext))
    return yesAttemptNative;
  return maybeAttemptForeign;
}

Document* DocTemplate::adopt(std::unique_ptr<Document> document) {
  document->template_ = this;
  documents_.push_back(std::move(document));
  return documents_.back().get();
}

Document* DocTemplate::OpenDocumentFile(const std::string& path) {
  if (!makeDocument_) return nullptr;
  std::unique_ptr<Document> made = makeDocument_();
  if (!made) return nullptr;
  Document* doc = adopt(std::move(made));
  doc->closing_ = true;  // not open yet: losing its views must not run an open file's close
  FrameWindow* frame = nullptr;
  bool ok = true;
  if (makeFrame_) ok = (frame = makeFrame_(*doc, *this)) != nullptr;
  if (ok) ok = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
  if (!ok) {
    if (frame) frame->destroyFrame();
    // A document that never opened goes without the close steps of an open one, but it must go: while marked as
    // closing, its close would return at once and leave it listed.
    doc->closing_ = false;
    doc->Document::OnCloseDocument();
    return nullptr;
  }
  doc->closing_ = false;
  if (frame) frame->initialUpdateFrame();
  return doc;
}

void DocTemplate::CloseAllDocuments() {
  // A close may run code that closes other documents (an automatic macro): the list is read again after each
  // close, so no pointer to a document already gone is used.
  std::vector<const Document*> tried;
  for (;;) {
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) {
      return std::find(tried.begin(), tried.end(), d.get()) == tried.end();
    });
    if (it == documents_.end()) return;
    Document* next = it->get();
    tried.push_back(next);
    next->OnCloseDocument();
  }
}

std::vector<Document*> DocTemplate::documents() const {
  std::vector<Document*> out;
  for (const auto& d : documents_) out.push_back(d.get());
  return out;
}

void DocTemplate::RemoveDocument(Document* document) {
  auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
  if (it == documents_.end()) return;
  std::unique_ptr<Document> doomed = std::move(*it);
  documents_.erase(it);
}

void DocManager::AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate) {
  templates_.push_back(std::move(docTemplate));
}

Document* DocManager::OpenDocumentFile(const std::string& path) {
  DocTemplate* best = nullptr;
  Document* open = nullptr;
  int bestConfidence = noAttempt;
  for (const auto& t : templates_) {
    Document* candidate = nullptr;
    const Confidence c = t->MatchDocType(path, &candidate);
    if (c > bestConfidence) {  // strictly greater: the first template wins a tie
      bestConfidence = c;
      best = t.get();
      open = candidate;
    }
  }
  if (!best) {
    ask("The file " + path + " cannot be opened: no document type is available for it.", MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (bestConfidence == yesAlreadyOpen && open) {
    if (!open->views().empty() && open->views().front()->frame()) open->views().front()->frame()->activateFrame();
    return open;
  }
  return best->OpenDocumentFile(path);
}

BOOL DocManager::SaveAllModified() {
  for (Document* d : documents())
    if (!d->SaveModified()) return FALSE;
  return TRUE;
}

void DocManager::CloseAllDocuments() {
  for (const auto& t : templates_) t->CloseAllDocuments();
}

std::vector<Document*> DocManager::documents() const {
  std::vector<Document*> out;
  for (const auto& t : templates_)
    for (Document* d : t->documents()) out.push_back(d);
  return out;
}

}  // namespace korvane::ui
