/*
 * Drives the method editor's sub-dialogs as plain objects, mostly by calling OnInitDialog directly
 * instead of opening a window. Input goes in through the setters first, because OnInitDialog is
 * what loads it into the controls. The tests then change controls or grid cells, report clicks
 * with notify, and read the result from the dialog, or from the table or configuration whose
 * address it was given. Where a message box is expected, ScriptedBoxes is told its text before the
 * click that raises it. Grid rows and columns count from 1, with row 0 and column 0 holding the
 * headers.
 */
#include "data/records/ui/logic/MsMethodEvntSwitchDlg.h"
#include "data/records/ui/logic/MsMethodSubDlgs.h"
#include "data/records/ui/tests/MsMethodTestSupport.h"
#include "peakutil/ui/logic/VXSegmentedPeakSetupDlg.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

// State 1 selects a row's first radio, 2 the second, and 3 or the unlisted value 5 the third. A
// row on the third radio opens disabled, and so does a row past the end of the table. OK writes
// back the radio rather than the loaded number, so the 5 in the first case comes back as 3.
TEST(ContactOutDlgTest, StatesLoadAsRadiosAndOnlyTheTablesRowsAreWritten) {
  const struct {
    // One entry per row of the table, which may have fewer than the dialog's six rows; the last
    // case has none.
    std::vector<uint32_t> states;
    std::vector<int> radios;      // as opened, all six rows
    std::vector<uint32_t> after;  // after OK with row 1 set to Close
    std::vector<bool> enabled;
  } cases[] = {
      {{1, 2, 3, 5, 1, 2}, {0, 1, 2, 2, 0, 1}, {2, 2, 3, 3, 1, 2}, {true, true, false, false, true, true}},
      {{2, 5, 1}, {1, 2, 0, 2, 2, 2}, {2, 3, 1}, {true, true, false, false, false, false}},
      {{}, {2, 2, 2, 2, 2, 2}, {}, {false, false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    // The dialog gets the address of this table and OK writes into it, so each case builds a new
    // one that outlives its dialog.
    IOContactTable table;
    table.state = c.states;
    table.line.assign(c.states.size(), 45);
    MsContactOutDlg dlg;
    dlg.SetContactTable(&table);
    dlg.SetTitleText("ContactOut Settings for Event #2");
    dlg.OnInitDialog();
    for (int i = 0; i < MsContactOutDlg::kRows; ++i) {
      // A row's three radios have consecutive ids starting at kRowIds[i], so the expected radio is
      // that first id plus 0, 1 or 2.
      EXPECT_EQ(dlg.GetCheckedRadioButton(MsContactOutDlg::kRowIds[i], MsContactOutDlg::kRowIds[i] + 2),
                MsContactOutDlg::kRowIds[i] + c.radios[i])
          << "row " << i + 1;
      EXPECT_EQ(dlg.controls().isEnabled(MsContactOutDlg::kRowIds[i]), c.enabled[i]) << "row " << i + 1;
    }
    EXPECT_FALSE(dlg.IsModified());
    // The radio is set before the click is reported, so the handler finds the new choice in place.
    // In the second case row 1 is already Close, and the click still marks the dialog as modified.
    dlg.CheckRadioButton(25345, 25347, 25346);
    dlg.notify(25346, Notify::clicked);
    EXPECT_TRUE(dlg.IsModified());
    dlg.OnOK();
    EXPECT_EQ(dlg.endCode(), IDOK);
    if (!c.states.empty()) {
      EXPECT_EQ(table.state, c.after);
    }
    // OK must not lengthen a short table: three entries stay three although six rows are on
    // display, and an empty table stays empty.
    EXPECT_EQ(table.state.size(), c.states.size());
  }
}

// Each reference is a pair of segment and event number. Event 0 gives an empty second cell, so {3,
// 0} is listed as "3" and "".
TEST(EditErrorDlgTest, ListsTheReferencesWithAnEmptyCellForEventZero) {
  const std::vector<_MsMethodErrorTable> refs{{1, 2}, {3, 0}, {12, 20}};
  MsMethodEditErrorDlg dlg;
  dlg.SetMessageText("The Segment # 3 ...");
  // The references are passed as a count and a bare pointer, so the vector is declared before the
  // dialog and outlives it.
  dlg.SetReferences(static_cast<UINT>(refs.size()), refs.data());
  dlg.OnInitDialog();
  Controls& c = dlg.controls();
  ASSERT_EQ(c.columnCount(MsMethodEditErrorDlg::IDC_LIST), 2);
  ASSERT_EQ(c.itemCount(MsMethodEditErrorDlg::IDC_LIST), 3);
  const char* expected[3][2] = {{"1", "2"}, {"3", ""}, {"12", "20"}};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 2; ++col) EXPECT_EQ(c.itemText(MsMethodEditErrorDlg::IDC_LIST, r, col), expected[r][col]);
  EXPECT_EQ(dlg.GetDlgItemText(MsMethodEditErrorDlg::IDC_TEXT), "The Segment # 3 ...");
}

// The ten boxes cover bits 0, 1 and 24 to 31. OK rebuilds the mask from the boxes alone, so a bit
// without a box does not survive: 0xFFFFFFFF becomes 0xFF000003.
TEST(EventTypeDlgTest, BoxesFollowTheMaskAndOkKeepsOnlyTheirBits) {
  const struct {
    uint32_t mask;
    int checkedBoxes;
    uint32_t afterOk;
  } cases[] = {
      {0x01000003u, 3, 0x01000003u},
      {0xFFFFFFFFu, 10, 0xFF000003u},  // bits 2..23 dropped
      {0x00000000u, 0, 0u},
  };
  for (const auto& c : cases) {
    MsMethodEvntTypeDlg dlg;
    dlg.SetEventMask(c.mask);
    dlg.OnInitDialog();
    int checked = 0;
    // A checked box returns 1, so the sum is the number of checked boxes.
    for (const auto& b : MsMethodEvntTypeDlg::kBoxes) checked += dlg.IsDlgButtonChecked(b.id);
    EXPECT_EQ(checked, c.checkedBoxes);
    dlg.OnOK();
    EXPECT_EQ(dlg.GetEventMask(), c.afterOk);
  }
  MsMethodEvntTypeDlg dlg;
  dlg.SetEventMask(0x01000003u);
  dlg.OnInitDialog();
  // These three boxes stand for bits 0, 1 and 24 of the mask 0x01000003.
  EXPECT_EQ(dlg.IsDlgButtonChecked(MsMethodEvntTypeDlg::IDC_NEGATIVE), 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(MsMethodEvntTypeDlg::IDC_CID), 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(MsMethodEvntTypeDlg::IDC_TAG1), 1);
  // With the boxes cleared OK must give 0, which shows that the bits loaded earlier are not merged
  // back in.
  for (const auto& b : MsMethodEvntTypeDlg::kBoxes) dlg.CheckDlgButton(b.id, 0);
  dlg.OnOK();
  EXPECT_EQ(dlg.GetEventMask(), 0u);
}

// Calculate needs at least one row with both masses in columns 2 and 3, and fills columns 4 and 5
// of such rows. Row 12 stays blank, so it is passed over without stopping the other eleven.
TEST(MassPairTableDlgTest, CalculateTakesEveryCompleteRowAndClearEmptiesTheGrid) {
  MassPairTableDlg dlg;
  GridModel& g = dlg.Grid();
  g.SetRowCount(12);
  {
    // The inner block limits the expected message to this one click on an empty grid.
    ScriptedBoxes boxes;
    boxes.expect("You must provide at least\n one pair of masses");
    dlg.notify(MassPairTableDlg::IDC_CALCULATE, Notify::clicked);
  }
  for (int r = 1; r <= 11; ++r) {  // more pairs than a fixed table of eight would hold
    g.SetValue(r, 2, std::to_string(100 * r) + ".25");
    g.SetValue(r, 3, "1");
  }
  dlg.notify(MassPairTableDlg::IDC_CALCULATE, Notify::clicked);
  // Row 11 holds 1100.25 and 1, which gives 0 in column 4 and 1100.25 in column 5.
  EXPECT_EQ(g.GetValue(11, 4), "0");
  EXPECT_EQ(g.GetValue(11, 5), "1100.25");
  EXPECT_EQ(g.GetValue(12, 5), "");
  dlg.notify(MassPairTableDlg::IDC_CLEAR, Notify::clicked);
  for (int r = 1; r <= 12; ++r)
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(g.GetValue(r, c), "");
}

class SwitchDlgTest : public ::testing::Test {
 protected:
  using D = MsMethodEvntSwitchDlg;
  void SetCells(int row, const char* a, const char* b, const char* c) {
    dlg_.Grid().SetValue(row, 1, a);
    dlg_.Grid().SetValue(row, 2, b);
    dlg_.Grid().SetValue(row, 3, c);
  }
  D dlg_{D::kMass};
};

// The criterion decides which group of controls is enabled. Peak detection needs the mass
// criterion and an instrument that is not off, while adding rows needs only the mass criterion.
TEST_F(SwitchDlgTest, OpeningSetsTheGridTheListAndTheEnabling) {
  const struct {
    int criterion;
    bool off;
    std::vector<int> enabled, disabled;
  } cases[] = {
      {D::kContact,
       false,
       {D::IDC_CONTACT_LIST},
       {D::IDC_TIC_VALUE, D::IDC_BPI_VALUE, D::IDC_PEAK_DETECTION, D::IDC_ADD_ROW}},
      {D::kTic, false, {D::IDC_TIC_VALUE, D::IDC_TIC_UNITS}, {D::IDC_CONTACT_LIST, D::IDC_BPI_VALUE, D::IDC_GRID}},
      {D::kBpi,
       false,
       {D::IDC_BPI_VALUE, D::IDC_BPI_UNITS},
       {D::IDC_TIC_VALUE, D::IDC_TIC_UNITS, D::IDC_PEAK_DETECTION}},
      {D::kMass,
       false,
       {D::IDC_PEAK_DETECTION, D::IDC_ADD_ROW, D::IDC_GRID},
       {D::IDC_CONTACT_LIST, D::IDC_REMOVE_ROWS}},
      {D::kMass, true, {D::IDC_ADD_ROW}, {D::IDC_PEAK_DETECTION}},
  };
  CInstrumentConfig config;
  for (const auto& c : cases) {
    D dlg(c.criterion);
    // The index counts from 0 and the list text from 1, so index 2 is "I/O Contact #3". The list
    // is filled and selected under each criterion, including those that disable it.
    dlg.m_contactIndex = 2;
    dlg.m_instrumentOff = c.off;
    dlg.SetInstrumentConfig(&config);
    dlg.OnInitDialog();
    for (int id : c.enabled) EXPECT_TRUE(dlg.controls().isEnabled(id)) << c.criterion << " " << id;
    for (int id : c.disabled) EXPECT_FALSE(dlg.controls().isEnabled(id)) << c.criterion << " " << id;
    EXPECT_EQ(dlg.controls().curSel(D::IDC_CONTACT_LIST), 2);
    EXPECT_EQ(dlg.controls().itemText(D::IDC_CONTACT_LIST, 2), "I/O Contact #3");
  }
  MassTable table;
  // Masses run from 100.125 to 111.125, so the last one belongs in grid row 12. Twelve rows also
  // exceed the minimum of ten.
  for (int i = 0; i < 12; ++i) {
    table.mass.push_back(100 + i + 0.125);
    table.threshold.push_back(5);
    table.tolerance.push_back(0.1);
  }
  dlg_.SetMassTable(table);
  // Mode 1 puts a percent sign in the threshold heading; the dialog opened below without setting a
  // mode shows Count.
  dlg_.m_intensityMode = 1;
  dlg_.OnInitDialog();
  GridModel& g = dlg_.Grid();
  EXPECT_EQ(g.GetRowCount(), 12);  // every row of the table, ten at least
  EXPECT_EQ(g.GetValue(0, 1), "Mass(AMU)");
  EXPECT_EQ(g.GetValue(0, 2), "Threshold( % )");
  EXPECT_TRUE(g.IsColHidden(2));
  EXPECT_EQ(g.GetColWidth(3), 95);
  EXPECT_EQ(g.GetValue(12, 1), "111.125");
  EXPECT_EQ(g.GetValue(1, 3), "0.1");

  // Without a mass table the grid still opens with ten rows, and their cells hold "0" rather than
  // blanks.
  D empty(D::kContact);
  empty.OnInitDialog();
  EXPECT_EQ(empty.Grid().GetRowCount(), 10);
  EXPECT_EQ(empty.Grid().GetValue(10, 2), "0");
  EXPECT_EQ(empty.Grid().GetValue(0, 2), "Threshold(Count)");
}

// A cell may hold digits with one decimal point, or nothing, which reads as 0. Signs, exponents,
// leading spaces, a second point and a point without digits are refused. Rows that read as all
// zero are left out, and if no row remains the dialog reports an empty table and stays open.
TEST_F(SwitchDlgTest, OkReadsTheMassTableAndRefusesCellsThatAreNotDecimals) {
  const std::string notDecimal = "Table Entry must be a Decimal number\n.Please reenter again";
  const std::string empty = "Table is empty, Please insert data \ninto the Mass Table.";
  // The text is digits only, so its form passes; it has to be refused for its value, which is
  // beyond the range of a double.
  const std::string longDigits(400, '9');  // reads as infinity
  const struct {
    const char* a;
    const char* b;
    const char* c;
    std::string message;
    uint32_t rows;
  } cases[] = {
      {"0", "0", "0", empty, 0},          {"500", "0", "0.5", "", 1},
      {"500", "", ".5", "", 1},  // an empty cell reads 0
      {"1.2.3", "0", "0", notDecimal, 0}, {"-5", "0", "0", notDecimal, 0},
      {"1e5", "0", "0", notDecimal, 0},   {"500", " 1", "0", notDecimal, 0},
      {".", "0", "0", notDecimal, 0},     {longDigits.c_str(), "0", "0", notDecimal, 0},
  };
  for (const auto& c : cases) {
    D dlg(D::kMass);
    dlg.OnInitDialog();
    // Only grid row 3 is filled, yet its values are expected at index 0 of the result, because the
    // zero rows before it are skipped.
    dlg.Grid().SetValue(3, 1, c.a);
    dlg.Grid().SetValue(3, 2, c.b);
    dlg.Grid().SetValue(3, 3, c.c);
    ScriptedBoxes boxes;
    if (!c.message.empty()) boxes.expect(c.message);
    dlg.notify(D::IDC_OK, Notify::clicked);
    EXPECT_EQ(dlg.ended(), c.message.empty()) << c.a;
    if (c.message.empty()) {
      ASSERT_EQ(dlg.GetMassTable().count(), c.rows);
      EXPECT_EQ(dlg.GetMassTable().mass[0], 500);
      EXPECT_EQ(dlg.GetMassTable().tolerance[0], 0.5);
    }
  }
}

// Rows 2 and 5 are removed by their numbers from before the removal. If row 2 went first and row 5
// were then looked up again, 600 would be lost in place of 500.
TEST_F(SwitchDlgTest, RemovingTakesExactlyTheSelectedRows) {
  dlg_.OnInitDialog();
  GridModel& g = dlg_.Grid();
  for (int r = 1; r <= 10; ++r) g.SetValue(r, 1, std::to_string(r * 100));
  {
    ScriptedBoxes boxes;
    boxes.expect("Please select a row or rows to remove.");
    // The notification is sent directly and so reaches the handler although the button is
    // disabled, which is how the message for an empty selection is tested.
    dlg_.notify(D::IDC_REMOVE_ROWS, Notify::clicked);
  }
  // The flag sent with the grid's button-up message sets the Remove button: 1 enables it and 0
  // disables it.
  int flag = 1;
  send(dlg_.handle(), WM_GRID_BUTTONUP, 0, flag);
  EXPECT_TRUE(dlg_.controls().isEnabled(D::IDC_REMOVE_ROWS));
  g.SelectRow(2);
  g.SelectRow(5);
  dlg_.notify(D::IDC_REMOVE_ROWS, Notify::clicked);
  ASSERT_EQ(g.GetRowCount(), 8);
  std::vector<std::string> left;
  for (int r = 1; r <= 8; ++r) left.push_back(g.GetValue(r, 1));
  EXPECT_EQ(left, (std::vector<std::string>{"100", "300", "400", "600", "700", "800", "900", "1000"}));
  // The row headers are renumbered after a removal, so the last of the eight rows reads "8".
  EXPECT_EQ(g.GetValue(8, 0), "8");
  EXPECT_FALSE(dlg_.controls().isEnabled(D::IDC_REMOVE_ROWS));
  flag = 0;
  send(dlg_.handle(), WM_GRID_BUTTONUP, 0, flag);
  EXPECT_FALSE(dlg_.controls().isEnabled(D::IDC_REMOVE_ROWS));

  // A new row goes in below the current one and is filled with zeros: with row 2 current it
  // becomes row 3, and 400 moves from row 3 to row 4.
  g.SetCurrentCell(2, 1);
  dlg_.notify(D::IDC_ADD_ROW, Notify::clicked);
  EXPECT_EQ(g.GetRowCount(), 9);
  EXPECT_EQ(g.GetValue(3, 1), "0");
  EXPECT_EQ(g.GetValue(4, 1), "400");
}

// Text that gives no finite number, such as "nan", nothing or the overflowing "1e400", gets the
// general number message. A finite number outside 0 to 1e8 gets the message that names the range.
// Either way the dialog stays open.
TEST_F(SwitchDlgTest, ThresholdsMustBeNumbersInRange) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"250", true}, {"nan", false}, {"", false}, {"1e400", false}, {"200000000", false}, {"-1", false}};
  for (const auto& c : cases) {
    D dlg(D::kTic);
    dlg.OnInitDialog();
    dlg.SetDlgItemText(D::IDC_TIC_VALUE, c.text);
    ScriptedBoxes boxes;
    // The texts are wrapped in std::string so that their characters are compared and not their
    // addresses.
    if (!c.ok)
      boxes.expect(std::string(c.text) == "200000000" || std::string(c.text) == "-1"
                       ? "Please enter a number between 0 and 1e+08."
                       : kEnterNumberText);
    dlg.notify(D::IDC_OK, Notify::clicked);
    EXPECT_EQ(dlg.ended(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(dlg.m_ticValue, 250.0f);
    }
  }
}

// Accepting the peak setup changes the shared configuration at once, before this dialog's own OK.
// Cancel therefore has to restore the earlier contents, which is checked byte for byte on the file
// image.
TEST_F(SwitchDlgTest, PeakDetectionWritesTheConfigurationAndCancelTakesItBack) {
  CInstrumentConfig config;
  msmtest::FillSettingsConfig(config);
  const std::vector<uint8_t> before = config.FileImage();
  dlg_.SetInstrumentConfig(&config);
  // This function stands in for running the peak setup dialog. It edits the first source list as a
  // user would and returns IDOK to accept the changes.
  dlg_.m_runPeakSetup = [](VXSegmentedPeakSetupDlg& setup) {
    VXPeakTableList* list = setup.m_pSourceLists[0];
    VXPeakDetectSetting s;
    list->GetDetectionSetting(0, s);
    // The 1.5 comes from FillSettingsConfig, so the setup was loaded from the configuration before
    // it was run.
    EXPECT_EQ(s.GetMinPeakArea(), 1.5);
    s.SetMinPeakArea(8.0);
    s.SetPctPeakArea(9.0);
    s.SetNoiseThreshold(6.0);
    list->SetDetectionSetting(0, s);
    list->SetResolution(4000);
    list->ForceSettingChange(1);
    return IDOK;
  };
  dlg_.OnInitDialog();
  dlg_.notify(D::IDC_PEAK_DETECTION, Notify::clicked);
  double value = 0;
  // Parameter 8029 is the one that takes the new noise threshold of 6.0.
  ASSERT_TRUE(InstGetValue(config, 8029, value));
  EXPECT_EQ(value, 6.0);
  // The minimum and percent peak area and the resolution are shown, not written back.
  for (uint32_t id : {8028u, 8035u, 8036u}) {
    ASSERT_TRUE(InstGetValue(config, id, value)) << id;
    EXPECT_EQ(value, 1.5) << id;
  }
  dlg_.OnCancel();
  EXPECT_EQ(config.FileImage(), before);
}

}  // namespace
