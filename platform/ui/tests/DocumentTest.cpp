/*
 * Checks how documents, their templates and the manager above them open, update, save and close,
 * using small views and frames that need no real window. A template makes a document, its frame
 * function adds a view, and the views, frames and documents note the calls they get, so a test can
 * compare the recorded order with the expected one. Ownership runs through raw pointers: a
 * document's close destroys its frames, several of which delete their view and then themselves.
 * Pointers to such a document, view or frame must not be used once the close has succeeded.
 */
#include "platform/ui/core/Document.h"

#include "platform/ui/core/StringTable.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

struct SpectrumView : View {
  std::vector<LPARAM> hints;
  void OnUpdate(View*, LPARAM hint, void*) override { hints.push_back(hint); }
};
struct PlotView : SpectrumView {};

// Destroyed as the program's frames are: its view goes with it at once.
struct Frame : FrameWindow {
  View* view;
  int* activations;
  // The link set here is how a document gets from its view to the frame it has to activate or
  // destroy.
  explicit Frame(View* v, int* a) : view(v), activations(a) { v->setFrame(this); }
  void activateFrame() override { ++*activations; }
  // Both objects must come from new, and no member may be touched after the second delete.
  void destroyFrame() override {
    delete view;
    delete this;
  }
  void initialUpdateFrame() override { view->OnInitialUpdate(); }
};

TEST(DocumentTest, UpdateAllViewsSkipsTheSenderAndFindViewTakesTheFirstOfAType) {
  Document doc;
  SpectrumView a;
  PlotView b;
  SpectrumView c;
  doc.AddView(&a);
  doc.AddView(&b);
  doc.AddView(&c);
  doc.UpdateAllViews(&b, 0x7FFFFFFF);
  EXPECT_EQ(a.hints, std::vector<LPARAM>{0x7FFFFFFF});
  EXPECT_TRUE(b.hints.empty());
  EXPECT_EQ(c.hints.size(), 1u);
  EXPECT_EQ(doc.findView<PlotView>(), &b);
  // b is a SpectrumView too, through its base class, so the order of adding decides: a came first.
  EXPECT_EQ(doc.findView<SpectrumView>(), &a);
  // The views are locals declared after doc and so are destroyed before it; taking them out first
  // leaves the document no pointer to a dead view.
  doc.RemoveView(&a);
  doc.RemoveView(&b);
  doc.RemoveView(&c);
}

// An opened document's frame: its view's first update, then the frame's activation; the frame overrides neither.
TEST(DocumentTest, AnOpenedFramesViewIsUpdatedBeforeTheFrameIsActivated) {
  struct Log {
    std::vector<std::string> events;
  } log;
  struct LoggingView : View {
    Log* log;
    explicit LoggingView(Log* l) : log(l) {}
    void OnUpdate(View*, LPARAM, void*) override { log->events.push_back("view update"); }
  };
  struct PlainFrame : FrameWindow {
    LoggingView view;
    explicit PlainFrame(Log* l) : view(l) { view.setFrame(this); }
    View* activeView() const override { return const_cast<LoggingView*>(&view); }
    void activateFrame() override { view.log->events.push_back("frame activated"); }
    // The view is a member and the unique_ptr below owns the frame, so deleting anything here
    // would free it twice.
    void destroyFrame() override {}
  };
  // Declared before the template, so it is destroyed after it and the raw pointer given to the
  // template stays valid throughout.
  std::unique_ptr<PlainFrame> frame;
  DocTemplate t(
      1, [] { return std::make_unique<Document>(); },
      [&](Document& d, DocTemplate&) -> FrameWindow* {
        frame = std::make_unique<PlainFrame>(&log);
        d.AddView(&frame->view);
        return frame.get();
      });
  Document* d = t.OpenDocumentFile("/x/run.dat");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(log.events, (std::vector<std::string>{"view update", "frame activated"}));
  d->RemoveView(&frame->view);
}

struct ExtTemplate : DocTemplate {
  Confidence fixed;
  ExtTemplate(UINT id, Confidence c, std::vector<Document*>* opened, int* activations)
      : DocTemplate(
            id, [] { return std::make_unique<Document>(); },
            [opened, activations](Document& d, DocTemplate&) -> FrameWindow* {
              auto* view = new SpectrumView;
              auto* frame = new Frame(view, activations);  // freed by the document's close
              d.AddView(view);
              opened->push_back(&d);
              return frame;
            }),
        fixed(c) {}
  // The base is asked first because it recognises a file that is already open and reports its
  // document through open. Otherwise the fixed confidence replaces its answer, so a tie can be set
  // up whatever the path's extension.
  Confidence MatchDocType(const std::string& path, Document** open) const override {
    const Confidence c = DocTemplate::MatchDocType(path, open);
    return c == yesAlreadyOpen ? c : fixed;
  }
};

TEST(DocumentTest, TheHighestConfidenceOpensAndTheFirstTemplateWinsATie) {
  std::vector<Document*> opened;
  int activations = 0;
  DocManager manager;
  // 131 offers the lower confidence and 132 and 133 tie at the higher one, so 132 wins by having
  // been added before 133.
  manager.AddDocTemplate(std::make_unique<ExtTemplate>(131, yesAttemptForeign, &opened, &activations));
  manager.AddDocTemplate(std::make_unique<ExtTemplate>(132, yesAttemptNative, &opened, &activations));
  manager.AddDocTemplate(std::make_unique<ExtTemplate>(133, yesAttemptNative, &opened, &activations));
  Document* d = manager.OpenDocumentFile("/data/run1.spc");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetDocTemplate()->resourceId(), 132u);
  EXPECT_EQ(d->GetTitle(), "run1.spc");
  // The same file again: already open, activated, not opened twice.
  EXPECT_EQ(manager.OpenDocumentFile("/data/run1.spc"), d);
  // The one activation comes from the second open: Frame's own initialUpdateFrame updates the view
  // without activating the frame.
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(manager.documents().size(), 1u);
  // Closing its only frame closes the document.
  EXPECT_TRUE(d->CloseFrame(*d->views().front()->frame()));
  EXPECT_TRUE(manager.documents().empty());
}

TEST(DocumentTest, WithoutATemplateABoxSaysTheFileCannotBeOpened) {
  DocManager manager;
  ScriptedBoxes boxes;
  // The expected box is scripted before the call that shows it; with no template added, the
  // manager has nothing to ask and returns null.
  boxes.expect("The file /tmp/a.lbs cannot be opened: no document type is available for it.");
  EXPECT_EQ(manager.OpenDocumentFile("/tmp/a.lbs"), nullptr);
}

TEST(DocumentTest, ExtensionsMatchTheTemplatesFilter) {
  // The template finds this string by its own id, 64131. The parts are separated by newlines, and
  // the fifth, .lbs, is the extension to match.
  RegisterString(64131, "\nLabels\nLabels\nLabel files (*.lbs)\n.lbs\nKorvane.Labels\nLabels");
  DocTemplate t(64131, [] { return std::make_unique<Document>(); });
  Document* open = nullptr;
  // Case is ignored, so A.LBS matches .lbs. A different extension only lowers the confidence, and
  // the template may still be tried for it.
  EXPECT_EQ(t.MatchDocType("/x/A.LBS", &open), yesAttemptNative);
  EXPECT_EQ(t.MatchDocType("/x/a.txt", &open), maybeAttemptForeign);
  Document* d = t.OpenDocumentFile("/x/a.lbs");
  ASSERT_NE(d, nullptr);
  // Once the document is open, its path outranks the extension match, and open receives the
  // existing document.
  EXPECT_EQ(t.MatchDocType("/x/a.lbs", &open), yesAlreadyOpen);
  EXPECT_EQ(open, d);
}

// The framework's order: the document, its frame and view, the document's own opening (which finds the view), then
// the frame's initial update. A failed open takes the frame, never shown, and the document with it.
TEST(DocumentTest, TheFrameAndViewExistWhenTheDocumentOpensAndGoWhenItFails) {
  struct Opening : Document {
    std::vector<std::string>* events;
    bool fails;
    Opening(std::vector<std::string>* e, bool f) : events(e), fails(f) {}
    BOOL OnOpenDocument(const std::string& path) override {
      // Looking for the view at this moment shows whether the frame function has already run.
      events->push_back(findView<SpectrumView>() ? "open with view" : "open without view");
      return fails ? FALSE : Document::OnOpenDocument(path);
    }
  };
  struct OrderFrame : FrameWindow {
    SpectrumView* view = new SpectrumView;
    std::vector<std::string>* events;
    explicit OrderFrame(std::vector<std::string>* e) : events(e) { view->setFrame(this); }
    // The view goes with the frame, so the delete in destroyFrame is enough to free both.
    ~OrderFrame() override { delete view; }
    void activateFrame() override {}
    void initialUpdateFrame() override {
      events->push_back("initial update");
      view->OnInitialUpdate();
    }
    void destroyFrame() override {
      events->push_back("destroy");
      delete this;
    }
  };
  struct Case {
    bool openFails, frameFails;
    std::vector<std::string> events;
  };
  // A failed open still has a frame to destroy but gets no initial update. A failed frame stops
  // everything earlier: the document's own opening is not even called.
  const Case cases[] = {
      {false, false, {"frame", "open with view", "initial update"}},
      {true, false, {"frame", "open with view", "destroy"}},
      {false, true, {"frame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.openFails << c.frameFails);
    std::vector<std::string> events;
    OrderFrame* made = nullptr;
    DocTemplate t(
        1, [&]() -> std::unique_ptr<Document> { return std::make_unique<Opening>(&events, c.openFails); },
        [&](Document& d, DocTemplate&) -> FrameWindow* {
          events.push_back("frame");
          if (c.frameFails) {
            // No frame owns this view and nothing deletes it, so it is static to outlive the
            // lambda that leaves it in the document.
            static SpectrumView left;
            d.AddView(&left);  // a view the failed frame leaves behind
            return nullptr;
          }
          made = new OrderFrame(&events);
          d.AddView(made->view);
          return made;
        });
    Document* d = t.OpenDocumentFile("/x/run.dat");
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(d != nullptr, !c.openFails && !c.frameFails);
    EXPECT_EQ(t.documents().size(), d ? 1u : 0u);
    // After a failed open made is either null or points to a frame that has deleted itself, so the
    // checks below must not run.
    if (!d) continue;
    ASSERT_EQ(d->views().size(), 1u);
    EXPECT_EQ(static_cast<SpectrumView*>(d->views().front())->hints, std::vector<LPARAM>{0});  // its first update
    EXPECT_TRUE(d->CloseFrame(*made));
    EXPECT_TRUE(t.documents().empty());
  }
}

// A frame's close in the framework's order. A frame beside another of its document goes alone. The last one asks
// the document (FALSE keeps frame and document) and then runs the document's close while the frames and views are
// there; the base close destroys them, before the document is freed.
TEST(DocumentTest, TheLastFramesCloseAsksThenClosesTheDocumentWhileItsViewsAreThere) {
  struct Closing : Document {
    std::vector<std::string>* events = nullptr;
    BOOL answer = TRUE;
    // Writes through events, so the pointer must be set before the document can be freed and the
    // vector must outlive the document.
    ~Closing() override { events->push_back("freed"); }
    BOOL SaveModified() override {
      events->push_back("asked");
      return answer;
    }
    void OnCloseDocument() override {
      // The views are counted before the base close, which destroys them and frees this document;
      // nothing of it may be used after that call.
      events->push_back("close sees " + std::to_string(views().size()) + " view");
      Document::OnCloseDocument();
    }
  };
  struct NamedFrame : FrameWindow {
    std::string name;
    std::vector<std::string>* events;
    SpectrumView* view = new SpectrumView;
    NamedFrame(std::string n, std::vector<std::string>* e) : name(std::move(n)), events(e) { view->setFrame(this); }
    void activateFrame() override {}
    void destroyFrame() override {
      // The view is asked for its document before it is deleted, which shows that it was still
      // attached when the frame went.
      events->push_back(name + " destroyed with " + (view->GetDocument() ? "its view" : "no view"));
      delete view;
      delete this;
    }
  };
  struct Case {
    BOOL answer;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {FALSE, {"spec destroyed with its view", "asked"}},
      {TRUE, {"spec destroyed with its view", "asked", "close sees 1 view", "chro destroyed with its view", "freed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<std::string> events;
    // The factory can return null because the document is handed in through adopt, which gives the
    // template ownership and returns the raw pointer. events is declared earlier so that it
    // outlives any document the template still holds.
    DocTemplate t(1, [] { return nullptr; });
    auto* doc = static_cast<Closing*>(t.adopt(std::make_unique<Closing>()));
    doc->events = &events;
    doc->answer = c.answer;
    auto* spec = new NamedFrame("spec", &events);
    auto* chro = new NamedFrame("chro", &events);
    doc->AddView(spec->view);
    doc->AddView(chro->view);
    // Chro's view is still in the document, so spec closes without a question; chro is then the
    // last frame, and its close depends on the answer.
    EXPECT_TRUE(doc->CloseFrame(*spec));
    ASSERT_EQ(doc->views().size(), 1u);
    EXPECT_EQ(doc->CloseFrame(*chro), c.answer != FALSE);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(t.documents().size(), c.answer ? 0u : 1u);
    if (!c.answer) {
      EXPECT_EQ(doc->views(), std::vector<View*>{chro->view});  // frame and view stay with the document
      events.clear();
      doc->answer = TRUE;
      t.CloseAllDocuments();  // the frame still goes with its document
      // "asked" is absent: closing all documents goes straight to OnCloseDocument without calling
      // SaveModified.
      EXPECT_EQ(events, (std::vector<std::string>{"close sees 1 view", "chro destroyed with its view", "freed"}));
    }
  }
}

TEST(DocumentTest, SaveModifiedAsksAndCancelStops) {
  struct Saving : Document {
    int saves = 0;
    BOOL OnSaveDocument(const std::string& p) override {
      ++saves;
      return Document::OnSaveDocument(p);
    }
  } doc;
  doc.SetTitle("run1.spc");
  EXPECT_TRUE(doc.SaveModified());  // unmodified: no question
  doc.SetModifiedFlag();
  ScriptedBoxes boxes;
  // The answers are used in order. Cancel returns FALSE and leaves the document modified, so the
  // second call asks again; Yes then saves once and clears the flag.
  boxes.expect("Save changes to run1.spc?", IDCANCEL).expect("Save changes to run1.spc?", IDYES);
  EXPECT_FALSE(doc.SaveModified());
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_EQ(doc.saves, 1);
  EXPECT_FALSE(doc.IsModified());
  // A client's call takes the question's automatic answer, Yes: the changes are saved, not dropped.
  doc.SetModifiedFlag();
  SetAutomationMode(true);
  const BOOL saved = doc.SaveModified();
  // The mode is not part of the document, so it is switched off again before the checks and does
  // not carry over into later tests.
  SetAutomationMode(false);
  EXPECT_TRUE(saved);
  EXPECT_EQ(doc.saves, 2);
  EXPECT_FALSE(doc.IsModified());
}

// A document whose close closes every other one (an automatic macro can do that): closing all uses no document
// that is already gone and closes each once.
TEST(DocumentTest, ACloseThatClosesOtherDocumentsLeavesNoneBehind) {
  struct Closer : Document {
    DocTemplate* owner = nullptr;
    int* closes = nullptr;
    void OnCloseDocument() override {
      // A document whose close is already under way returns here, before the count, so a nested
      // call neither counts nor closes it again.
      if (closing()) return;
      ++*closes;
      // The title is the file name of the opened path, so /x/b.lbs is the one that closes the
      // others still open and then itself.
      if (GetTitle() == "b.lbs")
        for (Document* other : owner->documents())
          if (other != this) other->OnCloseDocument();
      Document::OnCloseDocument();
    }
  };
  int closes = 0;
  // The factory needs the template's address before the template exists. It captures self by
  // reference and reads it when a document is made, so self must be set before the first open.
  DocTemplate* self = nullptr;
  DocTemplate t(1, [&]() -> std::unique_ptr<Document> {
    auto d = std::make_unique<Closer>();
    d->owner = self;
    d->closes = &closes;
    return d;
  });
  self = &t;
  for (const char* path : {"/x/a.lbs", "/x/b.lbs", "/x/c.lbs", "/x/d.lbs"})
    ASSERT_NE(t.OpenDocumentFile(path), nullptr);
  t.CloseAllDocuments();
  EXPECT_TRUE(t.documents().empty());
  // Four documents were opened and each counts one close, whether closed by b.lbs or by
  // CloseAllDocuments.
  EXPECT_EQ(closes, 4);
}

}  // namespace
