/*
 * Checks how a path is matched against an extension list and how the document manager uses its
 * templates' answers to open a file or find one already open. The first test calls the matcher
 * directly with its own lists; the others go through a manager holding three templates, whose
 * order decides ties.
 */
#include "app/shell/logic/CKorvaneTemplate.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvane::shell {
namespace {

using korvane::ui::Confidence;
using korvane::ui::DocManager;
using korvane::ui::Document;

// The closing ";" must not count as an empty pattern: compared over its own length of zero it
// would match everything, yet this list answers foreign for ".RC1".
constexpr char kDataList[] = ".dat;.spc;.ms;.rs*;.t2d;";
constexpr char kChroList[] = ".rc*";
constexpr char kMaldiList[] = ".ms*";

TEST(DocTypeTest, ExtensionListsAnswerNativeOrForeign) {
  struct Case {
    const char* path;
    const char* list;
    Confidence want;
  } cases[] = {
      {"/d/run.dat", kDataList, korvane::ui::yesAttemptNative},
      {"/d/run.SPC", kDataList, korvane::ui::yesAttemptNative},
      {"/d/run.ms1", kDataList, korvane::ui::yesAttemptNative},  // ".ms" is compared over its own length
      {"/d/run.rsd", kDataList, korvane::ui::yesAttemptNative},  // "*" takes any one character
      {"/d/run.RC1", kDataList, korvane::ui::yesAttemptForeign},
      {"/d/run.RC1", kChroList, korvane::ui::yesAttemptNative},
      {"/d/run.txt", kChroList, korvane::ui::yesAttemptForeign},
      {"/d/run.txt", "", korvane::ui::yesAttemptForeign},
      {"/d/sample", kChroList, korvane::ui::yesAttemptNative},        // no extension matches the first pattern
      {"/d/x.rc1/sample", kDataList, korvane::ui::yesAttemptNative},  // the folder's "." is not the file's
      {"/d/x.rc1/sample.txt", kChroList, korvane::ui::yesAttemptForeign},
      {"/d/run.ms1", kMaldiList, korvane::ui::yesAttemptNative},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchExtensionList(c.path, c.list), c.want) << c.path << " " << c.list;
}

// The three templates in their order; documents open without frames.
class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTemplateStrings();
    for (UINT id : {IDR_DATA_TEMPLATE, IDR_CHRO_TEMPLATE, IDR_MALDI_TEMPLATE})
      docs.AddDocTemplate(std::make_unique<CKorvaneTemplate>(id, [] { return std::make_unique<Document>(); }));
  }
  // Zero stands both for a failed open and for a document without a template.
  UINT OpenedWith(const std::string& path) {
    Document* d = docs.OpenDocumentFile(path);
    return d && d->GetDocTemplate() ? d->GetDocTemplate()->resourceId() : 0;
  }
  DocManager docs;
};

// A native answer beats a foreign one, so a.RC1 passes over the data template to the second. Among
// equal answers the earlier template wins, which is how a.txt ends up with the data template.
TEST_F(TemplatesTest, TheFirstTemplateWithTheBestAnswerOpensTheFile) {
  EXPECT_EQ(OpenedWith("/d/a.spc"), IDR_DATA_TEMPLATE);
  EXPECT_EQ(OpenedWith("/d/a.RC1"), IDR_CHRO_TEMPLATE);
  EXPECT_EQ(OpenedWith("/d/a.ms1"), IDR_DATA_TEMPLATE);  // template 3 never wins a tie
  EXPECT_EQ(OpenedWith("/d/a.txt"), IDR_DATA_TEMPLATE);
  EXPECT_EQ(OpenedWith("/d/x.rc1/sample"), IDR_DATA_TEMPLATE);
}

TEST_F(TemplatesTest, AnOpenFileIsFoundByItsExactPath) {
  Document* lower = docs.OpenDocumentFile("/d/a.spc");
  ASSERT_NE(lower, nullptr);
  Document* open = nullptr;
  // The call returns the already-open answer and also hands back the open document through its
  // second argument.
  EXPECT_EQ(docs.templates()[0]->MatchDocType("/d/a.spc", &open), korvane::ui::yesAlreadyOpen);
  EXPECT_EQ(open, lower);
  EXPECT_EQ(docs.OpenDocumentFile("/d/a.spc"), lower);
  // Another letter case is another file on this system.
  Document* upper = docs.OpenDocumentFile("/d/A.spc");
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(docs.documents().size(), 2u);
}

TEST_F(TemplatesTest, TheOpenHookSeesEachNewDocument) {
  std::vector<std::string> seen;
  // The hook is set on the first template only, so b.rc1, opened by the second, does not reach it.
  // It refers to a local list and must not run after the test body ends.
  static_cast<CKorvaneTemplate*>(docs.templates()[0].get())->setAfterOpen([&](Document& d) {
    seen.push_back(d.GetPathName());
  });
  docs.OpenDocumentFile("/d/a.spc");
  docs.OpenDocumentFile("/d/a.spc");  // already open: activated, not opened again
  docs.OpenDocumentFile("/d/b.rc1");  // another template
  EXPECT_EQ(seen, std::vector<std::string>{"/d/a.spc"});
}

}  // namespace
}  // namespace korvane::shell
