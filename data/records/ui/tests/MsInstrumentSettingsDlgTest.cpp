#include "data/records/tests/RecordTestSupport.h"
#include "data/records/ui/logic/MsInstrumentSettingsDlg.h"
#include "data/records/ui/tests/MsMethodTestSupport.h"
#include "peakutil/ui/logic/VXSegmentedPeakSetupDlg.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Dlg = MsInstrumentSettingsDlg;

namespace {

int FieldId(uint32_t param) {
  for (const auto& f : Dlg::kFields)
    if (f.param == param) return f.id;
  return 0;
}

double GetValue(const CInstrumentConfig& c, uint32_t id) {
  double v = -1;
  InstGetValue(c, id, v);
  return v;
}

class SettingsDlgTest : public ::testing::Test {
 protected:
  void Open(bool withMaxMass = true) {
    msmtest::FillSettingsConfig(config_, withMaxMass);
    dlg_.SetConfiguration(&config_, "run1.bic");
    dlg_.setOwner(owner_.handle());
    owner_.on(WM_END_EDIT_SETTINGS, [this](const Message& m) -> LRESULT {
      ended_.push_back(static_cast<int>(m.wParam));
      return 0;
    });
    dlg_.OnInitDialog();
    before_ = config_.FileImage();
  }
  void Type(uint32_t param, const std::string& text) { dlg_.SetDlgItemText(FieldId(param), text); }
  // Enter in a field: read, store, reload.
  void Enter() {
    send(dlg_.handle(), WM_ENHANCED_EDIT_ENTER, 13, 0);
    drain();
  }

  CInstrumentConfig config_;
  Dlg dlg_;
  MessageTarget owner_;
  std::vector<int> ended_;
  std::vector<uint8_t> before_;
  recordtest::MessageRecorder messages_;
};

TEST_F(SettingsDlgTest, OpeningShowsTheConfigurationAndMissingParametersDisabled) {
  CEsiExprParam* p = nullptr;
  // A configuration without the einzel lens: its field shows 0.0 and is disabled.
  msmtest::FillSettingsConfig(config_);
  config_.AccessParameter(6015, p);
  CInstrumentConfig partial;
  for (auto pos = config_.GetConfigStartPosition(); pos;) {
    uint32_t id;
    config_.GetNextConfigAssoc(pos, id, p);
    if (id != 6015) partial.AddParameter(std::make_unique<CEsiExprParam>(*p));
  }
  Dlg dlg;
  dlg.SetConfiguration(&partial, "a.bic");
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.GetDlgItemText(FieldId(6001)), "6.00");
  EXPECT_EQ(dlg.GetDlgItemText(FieldId(8007)), "7");
  EXPECT_EQ(dlg.GetDlgItemText(FieldId(8006)), "2000.00");
  EXPECT_EQ(dlg.GetDlgItemText(FieldId(6015)), "0.0");
  EXPECT_FALSE(dlg.controls().isEnabled(FieldId(6015)));
  EXPECT_TRUE(dlg.controls().isEnabled(FieldId(6016)));
  EXPECT_EQ(dlg.IsDlgButtonChecked(Dlg::IDC_ACCUMULATE), 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(Dlg::IDC_CENTROID), 0);
  EXPECT_EQ(dlg.IsDlgButtonChecked(Dlg::IDC_POSITIVE), 1);

  Dlg untitled;
  untitled.OnInitDialog();  // nothing attached: values disabled, only peak detection stays
  EXPECT_FALSE(untitled.LoadValues());
  EXPECT_FALSE(untitled.controls().isEnabled(FieldId(6001)));
  EXPECT_TRUE(untitled.controls().isEnabled(Dlg::IDC_PEAK_DETECTION));
}

TEST_F(SettingsDlgTest, TextThatIsNotANumberIsRefusedAndNothingIsStored) {
  Open();
  const struct {
    uint32_t param;
    const char* text;
    const char* message;
  } cases[] = {
      {6001, "", kEnterNumberText},      {6001, "nan", kEnterNumberText},         {3003, "1e400", kEnterNumberText},
      {8003, "12abc", kEnterNumberText}, {8007, "4294967297", kEnterIntegerText}, {8007, "1.5", kEnterIntegerText},
      {8007, "", kEnterIntegerText},
  };
  for (const auto& c : cases) {
    dlg_.LoadValues();
    Type(6002, "42");  // an earlier valid change must not reach the configuration either
    Type(c.param, c.text);
    ScriptedBoxes boxes;
    boxes.expect(c.message);
    Enter();
    EXPECT_EQ(dlg_.controls().focusId(), FieldId(c.param)) << c.text;
    EXPECT_EQ(dlg_.GetDlgItemText(FieldId(c.param)), c.text);
    EXPECT_EQ(config_.FileImage(), before_) << c.text;
  }
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SettingsDlgTest, MassRangeRulesAndRefusalsLeaveTheConfigurationAsItWas) {
  Open(/*withMaxMass=*/false);
  const struct {
    const char* first;
    const char* last;
    const char* message;  // empty: accepted
  } cases[] = {
      {"100", "25000.5", "Unable to set Last Mass to 25000.50.\nValue must be within range 100.00 to 25000.00."},
      {"500", "500", "Unable to set Last Mass to 500.00.\nValue must be within range 500.00 to 25000.00."},
      {"40", "1000", "Unable to set First Mass to 40.00.\nValue must be within range 50.00 to 1000.00."},
      {"1200", "1000", "Unable to set First Mass to 1200.00.\nValue must be within range 50.00 to 1000.00."},
      {"100", "25000", ""},
  };
  for (const auto& c : cases) {
    messages_.messages.clear();
    const std::vector<uint8_t> held = config_.FileImage();
    Type(6003, "77");
    Type(8005, c.first);
    Type(8006, c.last);
    ASSERT_TRUE(dlg_.UpdateData(TRUE));
    const BOOL stored = dlg_.StoreValues();
    if (*c.message) {
      EXPECT_FALSE(stored) << c.last;
      ASSERT_EQ(messages_.messages.size(), 1u);
      EXPECT_EQ(messages_.messages[0].first, 26138);
      EXPECT_EQ(messages_.messages[0].second, c.message);
      EXPECT_EQ(config_.FileImage(), held);
    } else {
      EXPECT_TRUE(stored);
      EXPECT_TRUE(messages_.messages.empty());
      EXPECT_EQ(GetValue(config_, 8006), 25000.0);
      EXPECT_EQ(GetValue(config_, 6003), 77.0);
    }
  }
}

// The dialog moves to another event's configuration, which lacks the first mass and its lower limit: the field
// shows 0.0, and the range check takes that value, not the first mass of the event edited before.
TEST_F(SettingsDlgTest, AMissingMassIsCheckedWithTheValueItsFieldShows) {
  Open();
  Type(8005, "3000");
  Type(8006, "4000");
  Enter();
  ASSERT_EQ(GetValue(config_, 8005), 3000.0);
  CInstrumentConfig full, partial;
  msmtest::FillSettingsConfig(full);  // last mass 2000
  CEsiExprParam* p = nullptr;
  for (auto pos = full.GetConfigStartPosition(); pos;) {
    uint32_t id;
    full.GetNextConfigAssoc(pos, id, p);
    if (id != 8005 && id != 8009) partial.AddParameter(std::make_unique<CEsiExprParam>(*p));
  }
  dlg_.SetConfiguration(&partial, "other.bic");
  dlg_.LoadValues();
  dlg_.EnableControls(TRUE);
  EXPECT_EQ(dlg_.GetDlgItemText(FieldId(8005)), "0.0");
  Type(6002, "12");
  messages_.messages.clear();
  Enter();
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages[0].second;
  EXPECT_EQ(GetValue(partial, 6002), 12.0);
  EXPECT_EQ(GetValue(partial, 8006), 2000.0);
}

TEST_F(SettingsDlgTest, ARefusedParameterStopsTheWholeStore) {
  Open();
  Type(6002, "123");
  Type(6014, "20000");  // beyond the parameter's range
  Enter();
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].second,
            "Unable to set P6014 to 20000.00.\nValue must be within range -10000.00 to 10000.00.");
  EXPECT_EQ(config_.FileImage(), before_);
  // The fields show what the configuration holds again.
  EXPECT_EQ(dlg_.GetDlgItemText(FieldId(6002)), "6.00");
}

TEST_F(SettingsDlgTest, ChecksAndPolarityStoreTheirCodes) {
  Open();
  const struct {
    bool negative, accumulate, centroid;
    int polarity, accumulated, centroided;
  } cases[] = {{true, false, true, 2, 2, 1}, {false, true, false, 1, 1, 0}};
  for (const auto& c : cases) {
    dlg_.LoadValues();
    dlg_.notify(c.negative ? Dlg::IDC_NEGATIVE : Dlg::IDC_POSITIVE, Notify::clicked);
    if ((dlg_.IsDlgButtonChecked(Dlg::IDC_ACCUMULATE) == 1) != c.accumulate)
      dlg_.notify(Dlg::IDC_ACCUMULATE, Notify::clicked);
    if ((dlg_.IsDlgButtonChecked(Dlg::IDC_CENTROID) == 1) != c.centroid)
      dlg_.notify(Dlg::IDC_CENTROID, Notify::clicked);
    Enter();
    int32_t v = 0;
    EXPECT_TRUE(InstGetValue(config_, 5002, v));
    EXPECT_EQ(v, c.polarity);
    InstGetValue(config_, 9001, v);
    EXPECT_EQ(v, c.accumulated);
    InstGetValue(config_, 8026, v);
    EXPECT_EQ(v, c.centroided);
  }
}

TEST_F(SettingsDlgTest, SaveReportsOneAndCancelRestoresWhatEnterStored) {
  Open();
  Type(6002, "321");
  Enter();
  EXPECT_EQ(GetValue(config_, 6002), 321.0);
  dlg_.OnCancel();
  drain();
  EXPECT_EQ(config_.FileImage(), before_);
  EXPECT_EQ(ended_, std::vector<int>{2});

  Dlg again;
  again.SetConfiguration(&config_, "run1.bic");
  again.setOwner(owner_.handle());
  again.OnInitDialog();
  again.SetDlgItemText(FieldId(6002), "55");
  again.notify(Dlg::IDC_SAVE, Notify::clicked);
  drain();
  EXPECT_TRUE(again.ended());
  EXPECT_EQ(again.endCode(), IDOK);
  EXPECT_EQ(GetValue(config_, 6002), 55.0);
  EXPECT_EQ(ended_, (std::vector<int>{2, 1}));
}

// The peak-detection values are written back where the configuration can take them, except the minimum and
// percent peak area and the resolution, which the dialog only shows.
TEST_F(SettingsDlgTest, PeakDetectionEditsAreWrittenBackExceptTheAreasAndTheResolution) {
  Open();
  // The absolute threshold cannot be set in this configuration.
  CEsiExprParam* absolute = nullptr;
  ASSERT_TRUE(config_.AccessParameter(8034, absolute));
  absolute->SetFlags(CEsiExprParam::kHasValue);
  before_ = config_.FileImage();
  int runs = 0;
  dlg_.m_runPeakSetup = [&](VXSegmentedPeakSetupDlg& setup) {
    ++runs;
    EXPECT_EQ(setup.m_title, "Instrument Peak Detection Setup");
    VXPeakTableList* list = setup.m_pSourceLists[0];
    EXPECT_EQ(list->GetNumDetectionSettings(), 1);
    EXPECT_EQ(list->GetResolution(), 1.5);
    VXPeakDetectSetting s;
    list->GetDetectionSetting(0, s);
    EXPECT_EQ(s.GetMinPeakArea(), 1.5);
    s.SetMinPeakArea(9.0);
    s.SetPctPeakArea(4.0);
    s.SetNoiseThreshold(7.0);
    s.SetAbsThreshold(8.0);
    list->SetDetectionSetting(0, s);
    list->ForceSettingChange(1);
    list->SetResolution(5000);
    return IDOK;
  };
  dlg_.notify(Dlg::IDC_PEAK_DETECTION, Notify::clicked);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(dlg_.IsModified());
  EXPECT_EQ(dlg_.PeakValues().minPeakArea, 9.0);
  EXPECT_EQ(config_.FileImage(), before_);  // nothing written before the store
  Enter();
  EXPECT_EQ(GetValue(config_, 8029), 7.0);
  EXPECT_EQ(GetValue(config_, 8034), -1.0);  // not settable: untouched, no valid value
  for (uint32_t id : {8028u, 8035u, 8036u}) EXPECT_EQ(GetValue(config_, id), 1.5) << id;
}

}  // namespace
