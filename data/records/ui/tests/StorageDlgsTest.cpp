#include "data/records/ui/logic/VXStorageDlgs.h"

#include "data/records/ui/logic/RecordDialogStrings.h"
#include "platform/ui/core/StringTable.h"

#include "platform/ui/testing/ScriptedBoxes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

TEST(StorageCvtDlgTest, TheTargetTakesTheDatExtensionInTheLastComponentOnly) {
  const struct {
    const char* path;
    const char* target;
  } cases[] = {
      {"run.ms", "run.dat"},    {"run.spc", "run.dat"},
      {"run.", "run.dat"},      {"run", "run.dat"},
      {"run.m", "run.dat"},     {"dir.v2/run", "dir.v2/run.dat"},
      {"d.x\\r", "d.x\\r.dat"}, {"/a/b.c/run.msr", "/a/b.c/run.dat"},
      {"a.b.c", "a.b.dat"},     {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VXStorageCvtDlg::TargetName(c.path), c.target) << c.path;
}

class StorageCvtDlgFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("korvane-cvt-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Touch(const char* name) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << "x";
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(StorageCvtDlgFolder, OkAsksOnlyBeforeOverwritingAndNoKeepsTheDialogOpen) {
  Touch("run.dat");
  const std::string source = (dir_ / "run.msr").string();
  const std::string question =
      (dir_ / "run.dat").string() + " exists, Conversion will overwite the File\nDo you want to continue";

  {  // No: still open, focus on Cancel.
    ScriptedBoxes boxes;
    boxes.expect(question, IDNO);
    VXStorageCvtDlg dlg;
    dlg.SetFileName(source);
    dlg.SetDlgText("Convert it?");
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetDlgItemText(VXStorageCvtDlg::IDC_PROMPT), "Convert it?");
    dlg.notify(IDOK, Notify::clicked);
    EXPECT_FALSE(dlg.ended());
    EXPECT_EQ(dlg.controls().focusId(), IDCANCEL);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].type, MB_YESNO | MB_ICONQUESTION);
  }
  {  // Yes: closes with OK.
    ScriptedBoxes boxes;
    boxes.expect(question, IDYES);
    VXStorageCvtDlg dlg;
    dlg.SetFileName(source);
    dlg.setHeadlessScript([](DialogBase& d) { d.notify(IDOK, Notify::clicked); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  // No target on disk, or no file name at all: no question.
  for (const std::string& name : {(dir_ / "other.ms").string(), std::string()}) {
    ScriptedBoxes none;
    VXStorageCvtDlg dlg;
    dlg.SetFileName(name);
    dlg.setHeadlessScript([](DialogBase& d) { d.notify(IDOK, Notify::clicked); });
    EXPECT_EQ(dlg.DoModal(), IDOK) << name;
  }
}

// The question names the file the converter writes: up to the name's first ".spc" or ".ms".
TEST_F(StorageCvtDlgFolder, TheQuestionNamesTheConvertersTarget) {
  const struct {
    const char* source;
    const char* existing;  // the file the converter would write
  } cases[] = {
      {"run.spc2.spc", "run.dat"},
      {"run.ms.spc", "run.ms.dat"},  // ".spc" is looked for first
      {"a.b.ms", "a.b.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Touch(c.existing);
    ScriptedBoxes boxes;
    boxes.expect((dir_ / c.existing).string() + " exists, Conversion will overwite the File\nDo you want to continue",
                 IDNO);
    VXStorageCvtDlg dlg;
    dlg.SetFileName((dir_ / c.source).string());
    dlg.OnInitDialog();
    dlg.notify(IDOK, Notify::clicked);
    EXPECT_FALSE(dlg.ended());
    EXPECT_EQ(boxes.shown().size(), 1u);
    std::filesystem::remove(dir_ / c.existing);
  }
  // The last-dot name alone existing asks nothing: the converter never writes it.
  Touch("run.spc2.dat");
  ScriptedBoxes none;
  VXStorageCvtDlg dlg;
  dlg.SetFileName((dir_ / "run.spc2.spc").string());
  dlg.setHeadlessScript([](DialogBase& d) { d.notify(IDOK, Notify::clicked); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST(StorageCvtDlgTest, PropertyShowsTheTextsAndOnlyItsOkCopiesThemBack) {
  StorageSummaryTexts texts{"T", "S", "A", "M", "C", "K", "W", "N"};
  VXStorageCvtDlg dlg;
  dlg.SetTexts(texts);
  std::vector<std::string> shown;
  int answer = IDCANCEL;
  dlg.m_runProperty = [&](VXStoragePropDlg& property) {
    property.setHeadlessScript([&](DialogBase& d) {
      for (const auto& field : VXStoragePropDlg::kFields) shown.push_back(d.GetDlgItemText(field.id));
      d.SetDlgItemText(VXStoragePropDlg::IDC_CATEGORY, "changed");
      d.notify(answer, Notify::clicked);
    });
    return property.DoModal();
  };
  dlg.OnInitDialog();
  dlg.OnSetProperty();
  // Top to bottom: Title, Subject, Author, Manager, Company, Category, Keywords, Comments.
  EXPECT_EQ(shown, (std::vector<std::string>{"T", "S", "A", "M", "C", "K", "W", "N"}));
  EXPECT_EQ(dlg.Texts(), texts);
  EXPECT_EQ(dlg.controls().focusId(), IDOK);

  answer = IDOK;
  dlg.OnSetProperty();
  std::string category;
  dlg.GetCatagory(category);
  EXPECT_EQ(category, "changed");
  std::string author;
  dlg.GetAuthorName(author);
  EXPECT_EQ(author, "A");
}

}  // namespace

TEST(RecordDialogStringsTest, RegistersItsTextsOnce) {
  EXPECT_TRUE(vxrecdlg::RegisterRecordDialogStrings());
  EXPECT_TRUE(vxrecdlg::RegisterRecordDialogStrings());  // the same texts again are no conflict
  EXPECT_EQ(korvane::ui::LoadString(26095), "Error reading Instrument Setting file");
}
