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

struct Frame : FrameWindow {
  View* view;
  int* activations;
  explicit Frame(View* v, int* a) : view(v), activations(a) { v->setFrame(this); }
  void activateFrame() override { ++*activations; }
  void closeFrame() override { delete view; }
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
  EXPECT_EQ(doc.findView<SpectrumView>(), &a);
  doc.RemoveView(&a);
  doc.RemoveView(&b);
  doc.RemoveView(&c);
}

struct ExtTemplate : DocTemplate {
  Confidence fixed;
  ExtTemplate(UINT id, Confidence c, std::vector<Document*>* opened, int* activations)
      : DocTemplate(
            id, [] { return std::make_unique<Document>(); },
            [opened, activations](Document& d, DocTemplate&) {
              auto* view = new SpectrumView;
              new Frame(view, activations);  // freed with its view below
              d.AddView(view);
              opened->push_back(&d);
              return true;
            }),
        fixed(c) {}
  Confidence MatchDocType(const std::string& path, Document** open) const override {
    const Confidence c = DocTemplate::MatchDocType(path, open);
    return c == yesAlreadyOpen ? c : fixed;
  }
};

TEST(DocumentTest, TheHighestConfidenceOpensAndTheFirstTemplateWinsATie) {
  std::vector<Document*> opened;
  int activations = 0;
  DocManager manager;
  manager.AddDocTemplate(std::make_unique<ExtTemplate>(131, yesAttemptForeign, &opened, &activations));
  manager.AddDocTemplate(std::make_unique<ExtTemplate>(132, yesAttemptNative, &opened, &activations));
  manager.AddDocTemplate(std::make_unique<ExtTemplate>(133, yesAttemptNative, &opened, &activations));
  Document* d = manager.OpenDocumentFile("/data/run1.spc");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetDocTemplate()->resourceId(), 132u);
  EXPECT_EQ(d->GetTitle(), "run1.spc");
  // The same file again: already open, activated, not opened twice.
  EXPECT_EQ(manager.OpenDocumentFile("/data/run1.spc"), d);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(manager.documents().size(), 1u);
  // Closing its last view closes the document.
  View* view = d->views().front();
  FrameWindow* frame = view->frame();
  delete view;
  delete static_cast<Frame*>(frame);
  EXPECT_TRUE(manager.documents().empty());
}

TEST(DocumentTest, WithoutATemplateABoxSaysTheFileCannotBeOpened) {
  DocManager manager;
  ScriptedBoxes boxes;
  boxes.expect("The file /tmp/a.lbs cannot be opened: no document type is available for it.");
  EXPECT_EQ(manager.OpenDocumentFile("/tmp/a.lbs"), nullptr);
}

TEST(DocumentTest, ExtensionsMatchTheTemplatesFilter) {
  RegisterString(64131, "\nLabels\nLabels\nLabel files (*.lbs)\n.lbs\nKorvane.Labels\nLabels");
  DocTemplate t(64131, [] { return std::make_unique<Document>(); });
  Document* open = nullptr;
  EXPECT_EQ(t.MatchDocType("/x/A.LBS", &open), yesAttemptNative);
  EXPECT_EQ(t.MatchDocType("/x/a.txt", &open), maybeAttemptForeign);
  Document* d = t.OpenDocumentFile("/x/a.lbs");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(t.MatchDocType("/x/a.lbs", &open), yesAlreadyOpen);
  EXPECT_EQ(open, d);
}

TEST(DocumentTest, AFileThatFailsToOpenLeavesNoDocumentBehind) {
  struct Failing : Document {
    BOOL OnOpenDocument(const std::string&) override { return FALSE; }
  };
  int frames = 0;
  SpectrumView view;
  for (const bool frameFails : {false, true}) {
    DocTemplate t(
        1,
        [frameFails]() -> std::unique_ptr<Document> {
          if (frameFails) return std::make_unique<Document>();
          return std::make_unique<Failing>();
        },
        [&](Document& d, DocTemplate&) {
          ++frames;
          d.AddView(&view);  // a view the failed frame leaves behind
          return false;
        });
    EXPECT_EQ(t.OpenDocumentFile("/x/bad.dat"), nullptr) << frameFails;
    EXPECT_TRUE(t.documents().empty()) << frameFails;
  }
  EXPECT_EQ(frames, 1);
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
  boxes.expect("Save changes to run1.spc?", IDCANCEL).expect("Save changes to run1.spc?", IDYES);
  EXPECT_FALSE(doc.SaveModified());
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_EQ(doc.saves, 1);
  EXPECT_FALSE(doc.IsModified());
  // A client's call takes the question's automatic answer, Yes: the changes are saved, not dropped.
  doc.SetModifiedFlag();
  SetAutomationMode(true);
  const BOOL saved = doc.SaveModified();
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
      if (closing()) return;
      ++*closes;
      if (GetTitle() == "b.lbs")
        for (Document* other : owner->documents())
          if (other != this) other->OnCloseDocument();
      Document::OnCloseDocument();
    }
  };
  int closes = 0;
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
  EXPECT_EQ(closes, 4);
}

}  // namespace
