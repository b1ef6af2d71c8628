#include "data/records/tests/RecordTestSupport.h"
#include "data/records/VXPrintSurface.h"
#include "data/records/ui/logic/MsMethodEditDlg.h"
#include "data/records/ui/tests/MsMethodTestSupport.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Ed = MsMethodEditDlg;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A method of `segments` segments of `events` events each, every event with instrument settings off.
void WriteMethod(const std::string& path, int segments, int events) {
  VXMsMethod m;
  for (int s = 1; s <= segments; ++s) {
    auto seg = std::make_unique<VXMsSegment>(static_cast<float>(5 * (s - 1)), 5.0f, static_cast<UINT>(s));
    for (int e = 1; e <= events; ++e) {
      auto ev = std::make_unique<VXMsEvent>(e);
      ev->SetJumpSegment({static_cast<UINT>(s), 1});
      ev->SetOnTrueJumpSegment({static_cast<UINT>(s), 1});
      ev->SetOnFalseJumpSegment({static_cast<UINT>(s), static_cast<UINT>(e)});
      seg->AddEvent(std::move(ev));
    }
    m.AddSegment(std::move(seg));
  }
  m.WriteMethod(path);
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ed_.m_fileDialog = [this](const Ed::FileRequest& r) {
      requests_.push_back(r);
      if (answers_.empty()) return std::string();
      std::string a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    };
    ed_.m_runEditError = [this](MsMethodEditErrorDlg& d) {
      errors_.push_back({d.GetMessageText(), d.References()});
      return IDCANCEL;
    };
  }
  void Open(const std::string& path = {}) {
    if (!path.empty()) {
      ASSERT_TRUE(ed_.LoadMsMethod(path));
    }
    ed_.OnInitDialog();
  }
  void Count(int id, const std::string& text) {
    ed_.SetDlgItemText(id, text);
    ed_.ReadEditValue(id);
  }
  std::string Text(int id) { return ed_.GetDlgItemText(id); }

  struct Error {
    std::string text;
    std::vector<_MsMethodErrorTable> refs;
  };
  recordtest::TempDir dir_;
  Ed ed_;
  std::vector<std::string> answers_;
  std::vector<Ed::FileRequest> requests_;
  std::vector<Error> errors_;
  recordtest::MessageRecorder messages_;
};

TEST_F(EditorTest, ANewMethodStartsWithOneDefaultEventAndAsModified) {
  Open();
  EXPECT_TRUE(ed_.IsModified());
  EXPECT_EQ(ed_.Method().GetNumSegments(), 1u);
  const VXMsEvent* ev = ed_.Method().GetCurrentEvent();
  ASSERT_NE(ev, nullptr);
  EXPECT_TRUE(ev->IsAcquizitionEnabled());
  EXPECT_TRUE(ev->IsInstrumentSettingsEnabled());
  EXPECT_EQ(ev->GetContactRepeatMode(), 1);
  EXPECT_EQ(ev->GetEventSwitchMode(), EVENT_SWITCH_ALWAYS);
  EXPECT_EQ(ev->GetContactIn(), 22u);
  EXPECT_EQ(ev->GetOnFalseJumpSegment(), (MsBranchTarget{1, 1}));
  EXPECT_EQ(Text(Ed::IDC_RUNTIME), "00:10:00");
  EXPECT_EQ(Text(Ed::IDC_DURATION), "00:10:00");
  EXPECT_EQ(Text(Ed::IDC_SEGMENTS), "1");
  EXPECT_EQ(ed_.SegmentGrid().GetValue(1, 1), "# 1");
  EXPECT_EQ(ed_.IsDlgButtonChecked(Ed::IDC_RESET_CONTACTS), 1);
  EXPECT_FALSE(ed_.controls().isEnabled(Ed::IDC_VIEW_BIC));
  EXPECT_TRUE(ed_.controls().isEnabled(Ed::IDC_IMPORT_BIC));
  EXPECT_FALSE(ed_.controls().isEnabled(Ed::IDC_TRUE_SEG));
  EXPECT_EQ(ed_.controls().itemText(Ed::IDC_ALWAYS_EVENT, 0), "1");

  // Enter never closes; Close asks, and No ends with the cancel result.
  ed_.OnOK();
  EXPECT_FALSE(ed_.ended());
  ScriptedBoxes boxes;
  boxes.expect("MS Method has been edited,\nDo you want to save changes ?", IDNO);
  ed_.notify(Ed::IDC_CLOSE, Notify::clicked);
  EXPECT_EQ(ed_.endCode(), IDCANCEL);
}

// A printer whose document or pages can be refused; text goes nowhere.
class RefusingPrinter : public VXPrintSurface {
 public:
  RefusingPrinter(bool refuseDoc, bool refusePage) : refuseDoc_(refuseDoc), refusePage_(refusePage) {}
  bool SelectFont(const std::string&, int, bool) override { return true; }
  void RestoreFont() override {}
  int LineHeight() override { return 10; }
  int AverageCharWidth() override { return 1; }
  int PageWidth() override { return 1000; }
  int PageHeight() override { return 1000; }
  bool StartDoc(const std::string&) override { return !refuseDoc_; }
  void EndDoc() override {}
  void StartPage() override {}
  void EndPage() override {}
  void TextOut(int, int, const std::string&) override { ++lines; }
  bool Succeeded() const override { return !refusePage_; }
  int lines = 0;

 private:
  bool refuseDoc_, refusePage_;
};

TEST_F(EditorTest, APrintOutThePrinterRefusedIsReported) {
  Open();
  for (auto [refuseDoc, refusePage] : {std::pair{false, false}, {true, false}, {false, true}}) {
    SCOPED_TRACE(std::to_string(refuseDoc) + std::to_string(refusePage));
    ScriptedBoxes boxes;
    if (refuseDoc || refusePage) boxes.expect(kPrintFailedText);
    ed_.m_choosePrinter = [&]() -> std::unique_ptr<VXPrintSurface> {
      return std::make_unique<RefusingPrinter>(refuseDoc, refusePage);
    };
    ed_.OnButtonPrint();
    EXPECT_EQ(boxes.shown().size(), refuseDoc || refusePage ? 1u : 0u);
  }
}

TEST_F(EditorTest, SegmentCountsOutsideTheRangeAreRefusedAndNewSegmentsFollowEachOther) {
  Open();
  for (const char* text : {"0", "21", "", "abc", "2.5"}) {
    ScriptedBoxes boxes;
    boxes.expect("Value entered is beyond Min/Max range.\nThe Segment range is between 1 and 20.");
    Count(Ed::IDC_SEGMENTS, text);
    EXPECT_EQ(Text(Ed::IDC_SEGMENTS), "1") << text;
  }
  Count(Ed::IDC_SEGMENTS, "3");
  ASSERT_EQ(ed_.Method().GetNumSegments(), 3u);
  EXPECT_EQ(ed_.Method().GetSegmentAt(2)->GetRetTime(), 20.0f);
  EXPECT_EQ(ed_.SegmentGrid().GetColCount(), 3);
  EXPECT_EQ(Text(Ed::IDC_RUNTIME), "00:30:00");
  EXPECT_EQ(ed_.controls().itemCount(Ed::IDC_TRUE_SEG), 3);

  // A duration change moves the later segments.
  ed_.SetDlgItemText(Ed::IDC_DURATION, "00:05:30");
  ed_.ReadEditValue(Ed::IDC_DURATION);
  EXPECT_FLOAT_EQ(ed_.Method().GetSegmentAt(1)->GetRetTime(), 5.5f);
  EXPECT_FLOAT_EQ(ed_.Method().GetSegmentAt(2)->GetRetTime(), 15.5f);
  EXPECT_EQ(Text(Ed::IDC_RUNTIME), "00:25:30");

  // Spin steps change the count one by one.
  Notification up{Ed::IDC_SEGMENTS_SPIN, Notify::deltaPos};
  up.delta = 1;
  ed_.notify(up);
  EXPECT_EQ(ed_.Method().GetNumSegments(), 4u);
}

TEST_F(EditorTest, DurationsMustBePositive) {
  Open();
  const struct {
    const char* text;
    float minutes;  // 0: refused
  } cases[] = {{"00:00:00", 0}, {"1_:__:__", 60}, {"00:00:30", 0.5f}, {"__:__:__", 0}};
  for (const auto& c : cases) {
    ed_.SetDlgItemText(Ed::IDC_DURATION, c.text);
    ScriptedBoxes boxes;
    if (c.minutes == 0) boxes.expect("Invalid Segment Duration entered for\nSegment #1, Value must be greater than 0.");
    EXPECT_EQ(ed_.GetSegmentDuration(), c.minutes != 0) << c.text;
    if (c.minutes != 0) {
      EXPECT_FLOAT_EQ(ed_.Method().GetSegmentAt(0)->GetDuration(), c.minutes);
    }
  }
}

// Resizing the current segment's cell gives it that share of the run time; later segments move; another
// segment's cell or a change under a second does nothing.
TEST_F(EditorTest, ResizingTheCurrentSegmentsCellSetsItsDuration) {
  const std::string path = dir_.file("three.msm");
  WriteMethod(path, 3, 1);  // 3 x 5 minutes
  Open(path);
  ASSERT_FALSE(ed_.IsModified());
  ed_.SetRowClientWidth(302);
  const struct {
    UINT segment;
    int width;
    float first, secondStart;  // minutes afterwards
  } cases[] = {
      {2, 200, 5.0f, 5.0f},    // not the current segment
      {1, 0, 5.0f, 5.0f},      // no width
      {1, 200, 10.0f, 10.0f},  // 200 / 300 of 15 minutes
  };
  for (const auto& c : cases) {
    ed_.AdjustSegmentTime(c.segment, c.width);
    EXPECT_FLOAT_EQ(ed_.Method().GetSegmentAt(0)->GetDuration(), c.first) << c.segment << " " << c.width;
    EXPECT_FLOAT_EQ(ed_.Method().GetSegmentAt(1)->GetRetTime(), c.secondStart) << c.segment << " " << c.width;
  }
  EXPECT_EQ(Text(Ed::IDC_DURATION), "00:10:00");
  EXPECT_EQ(Text(Ed::IDC_RUNTIME), "00:20:00");
  EXPECT_TRUE(ed_.IsModified());
  // One pixel of a very wide row is well under a second of 20 minutes.
  ed_.SetRowClientWidth(100002);
  ed_.AdjustSegmentTime(1, 1);
  EXPECT_FLOAT_EQ(ed_.Method().GetSegmentAt(0)->GetDuration(), 10.0f);
}

TEST_F(EditorTest, LoweringCountsStopsAtReferencedSegmentsAndEventsAndShowsTheRealCount) {
  const std::string path = dir_.file("links.msm");
  WriteMethod(path, 3, 3);
  {
    VXMsMethod m;
    m.ReadMethod(path);
    m.SetJumpSegmentNo(1, 2, 2, 1);  // segment 1, event 2 always goes to segment 2
    m.WriteMethod(path);
  }
  Open(path);
  Count(Ed::IDC_SEGMENTS, "1");
  EXPECT_EQ(ed_.Method().GetNumSegments(), 2u);  // segment 3 went, segment 2 is referenced
  EXPECT_EQ(Text(Ed::IDC_SEGMENTS), "2");
  EXPECT_EQ(ed_.SegmentCount(), 2);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text,
            "The Segment # 2 you are trying to delete has been referenced by the following Event(s), Please remove "
            "the references before deleting.");
  EXPECT_EQ(errors_[0].refs, (std::vector<_MsMethodErrorTable>{{1, 2}}));

  // Events: event 3 goes first (its links die with it); event 2 is the on-true target of event 1.
  ed_.Method().SetEventSwitchMode(1, 1, EVENT_SWITCH_CONTACT, 22);
  ed_.Method().SetOnTrueJumpSegmentNo(1, 1, 1, 2);
  ed_.Method().SetOnTrueJumpSegmentNo(1, 3, 1, 2);
  Count(Ed::IDC_EVENTS, "1");
  EXPECT_EQ(ed_.Method().GetSegmentAt(0)->GetNumEvents(), 2u);
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[1].text,
            "The Event # 2 you are trying to delete has been referenced by the following other Event(s), Please "
            "remove the references before deleting.");
  EXPECT_EQ(errors_[1].refs, (std::vector<_MsMethodErrorTable>{{1, 1}}));
  EXPECT_EQ(Text(Ed::IDC_EVENTS), "2");
  {
    ScriptedBoxes boxes;
    boxes.expect("Value entered is beyond Min/Max range.\nThe Event range is between 1 and 20.");
    Count(Ed::IDC_EVENTS, "21");
  }
  Count(Ed::IDC_EVENTS, "5");
  EXPECT_EQ(ed_.Method().GetSegmentAt(0)->GetNumEvents(), 5u);
  EXPECT_EQ(ed_.EventGrid().GetValue(1, 5), "# 5");
}

// A branch from another segment's event of the same number keeps the event it goes to.
TEST_F(EditorTest, AnEventReferencedFromTheSameNumberInAnotherSegmentStays) {
  const std::string path = dir_.file("cross.msm");
  WriteMethod(path, 2, 3);
  {
    VXMsMethod m;
    m.ReadMethod(path);
    m.SetJumpSegmentNo(2, 2, 1, 2);  // segment 2, event 2 always goes to segment 1, event 2
    m.WriteMethod(path);
  }
  Open(path);
  Count(Ed::IDC_EVENTS, "1");
  EXPECT_EQ(ed_.Method().GetSegmentAt(0)->GetNumEvents(), 2u);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].refs, (std::vector<_MsMethodErrorTable>{{2, 2}}));
  EXPECT_EQ(Text(Ed::IDC_EVENTS), "2");
}

TEST_F(EditorTest, LoadFailuresShowTheirTextAndLeaveAnUntitledNewMethod) {
  const std::string good = dir_.file("good.msm");
  WriteMethod(good, 1, 1);
  std::vector<uint8_t> v2 = ReadFile(good);
  v2[0] = 2;  // the version word
  std::vector<uint8_t> badTag = ReadFile(good);
  badTag[8] = 'x';  // the "msm" tag
  const std::vector<uint8_t> whole = ReadFile(good);
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 40);  // sizes that promise more than is there
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool create;
    std::string text;
  } cases[] = {
      {"missing.msm", {}, false, "Unable to load MS Method due to\nMS Method file open failure."},
      {"empty.msm", {}, true, "Unable to load MS Method due to\nEmpty MS Method file."},
      {"short.msm", {3, 0, 0, 0, 1}, true, "Unable to load MS Method due to\nMS Method file read error."},
      {"old.msm", v2, true, "Unable to load MS Method due to\nOlder version of MS Method file."},
      {"tag.msm", badTag, true, "File you are trying to open is\nnot a vaild or Unsupported MS Method File."},
      {"cut.msm", cut, true, "Unable to load MS Method due to\nMS Method file read error."},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.file(c.name);
    if (c.create) WriteBytes(path, c.bytes);
    Ed ed;
    ScriptedBoxes boxes;
    boxes.expect(c.text);
    EXPECT_FALSE(ed.LoadMsMethod(path)) << c.name;
    EXPECT_EQ(ed.GetPath(), "");
    ed.OnInitDialog();
    EXPECT_EQ(ed.Method().GetNumSegments(), 1u);
    if (c.create) {
      EXPECT_EQ(ReadFile(path), c.bytes);
    }
  }
}

TEST_F(EditorTest, AnOpenedMethodSavesByteForByteAndEditsReadBack) {
  const std::string path = dir_.file("golden.msm");
  WriteMethod(path, 2, 2);
  const std::vector<uint8_t> golden = ReadFile(path);
  Open(path);
  EXPECT_FALSE(ed_.IsModified());
  EXPECT_EQ(ed_.SegmentCount(), 2);
  EXPECT_EQ(Text(Ed::IDC_RUNTIME), "00:10:00");
  ed_.notify(Ed::IDC_SAVE, Notify::clicked);
  EXPECT_EQ(ReadFile(path), golden);

  // A duration, a switch condition with a mass table, an event contact table and a tag mask.
  ed_.SetDlgItemText(Ed::IDC_DURATION, "00:07:00");
  ed_.GetSegmentDuration();
  ed_.SetCurrentEvent(2);
  ed_.m_runSwitch = [](MsMethodEvntSwitchDlg& d) {
    d.OnInitDialog();
    d.notify(MsMethodEvntSwitchDlg::IDC_MASS, Notify::clicked);
    d.CheckRadioButton(MsMethodEvntSwitchDlg::IDC_CONTACT, MsMethodEvntSwitchDlg::IDC_MASS,
                       MsMethodEvntSwitchDlg::IDC_MASS);
    d.Grid().SetValue(1, 1, "512.5");
    d.Grid().SetValue(1, 3, "0.25");
    d.notify(MsMethodEvntSwitchDlg::IDC_OK, Notify::clicked);
    return d.endCode();
  };
  ed_.notify(Ed::IDC_CONDITION, Notify::clicked);
  ed_.m_runContactOut = [](MsContactOutDlg& d) {
    d.OnInitDialog();
    d.CheckRadioButton(25369, 25371, 25369);
    d.notify(25369, Notify::clicked);
    d.OnOK();
    return d.endCode();
  };
  ed_.notify(Ed::IDC_EVENT_CONTACT_SET, Notify::clicked);
  ed_.m_runEventType = [](MsMethodEvntTypeDlg& d) {
    d.OnInitDialog();
    d.CheckDlgButton(MsMethodEvntTypeDlg::IDC_TAG1, 1);
    d.OnOK();
    return d.endCode();
  };
  ed_.notify(Ed::IDC_TAGS, Notify::clicked);
  EXPECT_TRUE(ed_.IsModified());
  ed_.notify(Ed::IDC_SAVE, Notify::clicked);
  EXPECT_FALSE(ed_.IsModified());

  VXMsMethod back;
  back.ReadMethod(path);
  EXPECT_FLOAT_EQ(back.GetSegmentAt(0)->GetDuration(), 7.0f);
  EXPECT_FLOAT_EQ(back.GetSegmentAt(1)->GetRetTime(), 7.0f);
  const VXMsEvent* ev = back.GetSegmentAt(0)->FindEvent(2);
  EXPECT_EQ(ev->GetEventSwitchMode(), EVENT_SWITCH_MASS);
  MassTable table;
  ev->GetMassTable(table);
  EXPECT_EQ(table.mass, std::vector<double>{512.5});
  EXPECT_EQ(table.tolerance, std::vector<double>{0.25});
  EXPECT_EQ(ev->GetContactOut().state[4], static_cast<uint32_t>(IO_CONTACT_OPEN));
  EXPECT_EQ(ev->GetEventType(), 0x01000000u);
  EXPECT_EQ(back.GetSegmentAt(0)->FindEvent(1)->GetEventType(), 0u);

  ScriptedBoxes none;  // saved: Close asks nothing
  ed_.notify(Ed::IDC_CLOSE, Notify::clicked);
  EXPECT_EQ(ed_.endCode(), IDCANCEL);
}

TEST_F(EditorTest, SavingChecksBicFilesAndCloseStaysOpenWhenTheSaveDoesNotHappen) {
  Open();                                     // a new method: its event has instrument settings on and no file
  ed_.notify(Ed::IDC_SAVE, Notify::clicked);  // no path: Save As, which stops at the check
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].refs, (std::vector<_MsMethodErrorTable>{{1, 1}}));
  EXPECT_TRUE(requests_.empty());
  {
    ScriptedBoxes boxes;
    boxes.expect("MS Method has been edited,\nDo you want to save changes ?", IDYES);
    ed_.notify(Ed::IDC_CLOSE, Notify::clicked);
    EXPECT_FALSE(ed_.ended());
  }
  // Instrument settings off: Save As asks for a name; cancelling it keeps the editor open too.
  ed_.CheckDlgButton(Ed::IDC_INSTRUMENT, 0);
  ed_.notify(Ed::IDC_INSTRUMENT, Notify::clicked);
  {
    ScriptedBoxes boxes;
    boxes.expect("MS Method has been edited,\nDo you want to save changes ?", IDYES);
    ed_.notify(Ed::IDC_CLOSE, Notify::clicked);
    EXPECT_FALSE(ed_.ended());
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].defaultExtension, "msm");
    EXPECT_EQ(requests_[0].fileName, "Default");
  }
  // A folder that does not exist cannot be written.
  answers_ = {dir_.file("no/such/dir/m.msm")};
  {
    ScriptedBoxes boxes;
    boxes.expect("Unable to save MS Method due to\nFile open for write failure.");
    boxes.expect("Error occured, Unable to Save.");
    EXPECT_FALSE(ed_.OnMsMethodSaveAs());
  }
  answers_ = {dir_.file("m.msm")};
  {
    ScriptedBoxes boxes;
    boxes.expect("MS Method has been edited,\nDo you want to save changes ?", IDYES);
    ed_.notify(Ed::IDC_CLOSE, Notify::clicked);
    EXPECT_TRUE(ed_.ended());
  }
  EXPECT_EQ(ed_.GetPath(), dir_.file("m.msm"));
}

TEST_F(EditorTest, BicImportChecksHeaderAndParameters) {
  const auto bic = [&](const char* name, uint32_t w1, uint32_t w2, uint32_t omit) {
    const std::string path = dir_.file(name);
    msmtest::WriteBic(path, omit);
    std::vector<uint8_t> bytes = ReadFile(path);
    std::memcpy(bytes.data(), &w1, 4);
    std::memcpy(bytes.data() + 4, &w2, 4);
    WriteBytes(path, bytes);
    return path;
  };
  const std::string incomplete =
      "The Instrument Setting file you are trying to import is either an older version\n or does not have all the "
      "Instrument Parameters needed to run an MS Method.\n\n Please load the selected Instrument Setting file into "
      "the Osprey Control Panel and save before importing.";
  const std::string empty = dir_.file("empty.bic"), eight = dir_.file("eight.bic");
  WriteBytes(empty, {});
  WriteBytes(eight, {1, 0, 0, 0, 0, 1, 0, 0});
  const struct {
    std::string path;
    std::string box;      // a message box, or
    std::string message;  // a data-library message, or neither: imported
  } cases[] = {
      {bic("no8034.bic", 1, 256, 8034), "", incomplete},
      {bic("word2zero.bic", 1, 0, 0), "", ""},
      {bic("word1zero.bic", 0, 256, 0), "", ""},
      {bic("old.bic", 0, 0, 0), dir_.file("old.bic") + " is a older version file,\nPlease choose a new BIC file.", ""},
      {empty, "No configuration information available in " + empty, ""},
      {eight, "", incomplete},
      {dir_.file("absent.bic"), "Unable to Open " + dir_.file("absent.bic"), ""},
  };
  Open();
  for (const auto& c : cases) {
    messages_.messages.clear();
    ed_.Method().GetCurrentEvent()->SetConfigFile("");
    ed_.SetCurrentEvent(1);  // shows the event without a file
    answers_ = {c.path};
    ScriptedBoxes boxes;
    if (!c.box.empty()) boxes.expect(c.box);
    ed_.notify(Ed::IDC_IMPORT_BIC, Notify::clicked);
    const bool imported = c.box.empty() && c.message.empty();
    if (!c.message.empty()) {
      ASSERT_EQ(messages_.messages.size(), 1u) << c.path;
      EXPECT_EQ(messages_.messages[0], (std::pair<int, std::string>{26016, c.message}));
    }
    EXPECT_EQ(ed_.Method().GetCurrentEvent()->GetConfigFile(), imported ? c.path : "") << c.path;
    EXPECT_EQ(ed_.controls().isEnabled(Ed::IDC_VIEW_BIC), imported) << c.path;
  }
  EXPECT_EQ(requests_.back().filter, "Instrument Configuration File(*.bic)|*.bic||");
  EXPECT_TRUE(Ed::IsConfigExists(empty));
  EXPECT_FALSE(Ed::IsConfigExists(dir_.file("absent.bic")));
}

TEST_F(EditorTest, TheSettingsDialogFollowsTheCurrentEventAndLetsGoOfDeletedOnes) {
  const std::string path = dir_.file("s.bic");
  ASSERT_TRUE(msmtest::WriteBic(path));
  Open();
  Count(Ed::IDC_EVENTS, "2");
  ed_.SetCurrentEvent(2);
  answers_ = {path};
  ed_.notify(Ed::IDC_IMPORT_BIC, Notify::clicked);
  ed_.notify(Ed::IDC_VIEW_BIC, Notify::clicked);
  MsInstrumentSettingsDlg* settings = ed_.SettingsDialog();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetOrigin(), "s.bic");
  EXPECT_EQ(settings->GetConfiguration(), ed_.Method().GetCurrentEvent());
  EXPECT_EQ(settings->FieldTexts()[0], "6.00");

  ed_.SetCurrentEvent(1);  // no file: the dialog lets go, its values disabled
  EXPECT_EQ(settings->GetConfiguration(), nullptr);
  EXPECT_FALSE(settings->controls().isEnabled(MsInstrumentSettingsDlg::kFields[0].id));
  ed_.SetCurrentEvent(2);
  EXPECT_EQ(settings->GetConfiguration(), ed_.Method().GetCurrentEvent());

  // Cancel in the settings dialog: the editor forgets it.
  settings->OnCancel();
  drain();
  EXPECT_EQ(ed_.SettingsDialog(), nullptr);

  // Lowering the event count deletes event 2 from under a new settings dialog: it lets go first.
  ed_.notify(Ed::IDC_VIEW_BIC, Notify::clicked);
  ASSERT_NE(ed_.SettingsDialog(), nullptr);
  Count(Ed::IDC_EVENTS, "1");
  EXPECT_EQ(ed_.SettingsDialog()->GetConfiguration(), nullptr);
  EXPECT_EQ(ed_.CurrentEvent(), 1u);
}

TEST(MsMethodGridKeyTest, KeysMoveTheCurrentCellAround) {
  const struct {
    int key;
    bool shift;
    int current, count;
    bool handled;
    int next;  // 0: no move
  } cases[] = {
      {9, false, 1, 3, true, 2},  {39, false, 3, 3, true, 1},  {37, false, 1, 3, true, 3},
      {37, false, 2, 3, true, 1}, {47, false, 2, 3, true, 3},  {47, true, 2, 3, true, 0},
      {46, false, 2, 3, true, 0}, {65, false, 2, 3, false, 0}, {38, false, 2, 3, false, 0},
  };
  for (const auto& c : cases) {
    int next = 0;
    EXPECT_EQ(MsMethodGridKey(c.key, c.shift, c.current, c.count, next), c.handled) << c.key;
    EXPECT_EQ(next, c.next) << c.key << " " << c.current;
  }
}

}  // namespace
