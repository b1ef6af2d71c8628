/*
 * Drives the isotope calculator, the periodic table and the isotope range dialog that a click on
 * an element opens. In the calculator, OnOK turns the chosen or typed text into m_formula and then
 * posts a message to the owner; Request packs the members into the values for a calculation. The
 * periodic table takes an element's range from the isotope dialog only when that ends with OK. Two
 * layout functions place the buttons and the main control.
 */
#include "app/processing/logic/IsotopeDlgs.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <vector>

using namespace korvane::ui;

namespace {

using elemtools::InsertSorted;

// OnOK cuts the text after the first hyphen, so the descriptions never reach the calculation.
const std::vector<const char*> kElementalExamples = {"C254 H377 N65 O75 S6 - Bovine Insulin",
                                                     "C2393 H3779 N637 O696 S17 - Angiotensinogen",
                                                     "C4938 H7758 N1358 O1477 S42 - Averagine",
                                                     "C100 H202 - Hydrocarbon",
                                                     "C25 H22 N O3 Cl - Pydrin",
                                                     "C24 H20 Si - JASMS '97, 8, 170-182"};
const std::vector<const char*> kAminoExamples = {
    "Ala12 Arg2 Asn3 Asp Cys2 Gln6 Gly17 His Ile5 Leu4 Met2 Phe3 Ser5 Thr2 Trp9 Tyr7 Val6",
    "DRVYI HPFHL LVYS - Renin Substrate",
    "RPPGF SPF - des-Arg9-Bradykinin",
    "EGVND NEEGFF SAR - Glufibrinopeptide",
    "DRVYI HPFHL - Angiotensin I",
    "SYSME HFRWG RPVGK KR - ACTH 7-17",
    "RPVKV YPNGA EDESA EAFPL EF - ACTH 18-39",
    "FRWGK PVGKK RRPVK VYPNG AEDES AEAFP LE - ACTH 7-38"};

bool HasItem(const Controls& c, int id, const std::string& text) {
  for (int i = 0; i < c.itemCount(id); ++i)
    if (c.itemText(id, i) == text) return true;
  return false;
}

// Blank text is answered first, since the substr below needs a valid start.
std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

CIsotopeCalcDlg::CIsotopeCalcDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  for (int id : {IDC_TYPE_ELEMENTAL, IDC_TYPE_AMINO, IDC_TYPE_DNA, IDC_TYPE_RNA, IDC_TYPE_CARBO})
    onNotify(id, Notify::clicked, [this](const Notification&) { OnTypeClicked(); });
  onNotify(IDC_GROUP_ON, Notify::clicked, [this](const Notification&) {
    m_groupOn = IsDlgButtonChecked(IDC_GROUP_ON) ? 1 : 0;
    ApplyGroupState();
  });
  const std::pair<int, int*> radios[] = {{IDC_RES_DALTON, &m_resolutionMode}, {IDC_RES_PPM, &m_resolutionMode},
                                         {IDC_RES_POWER, &m_resolutionMode},  {IDC_ADD, &m_subtract},
                                         {IDC_SUBTRACT, &m_subtract},         {IDC_FWHM, &m_peakWidth},
                                         {IDC_VALLEY, &m_peakWidth}};
  const int firsts[] = {IDC_RES_DALTON, IDC_RES_DALTON, IDC_RES_DALTON, IDC_ADD, IDC_ADD, IDC_FWHM, IDC_FWHM};
  for (size_t i = 0; i < std::size(radios); ++i) {
    int* member = radios[i].second;
    // The stored index is the distance from the group's first id, so the ids of a group must be
    // consecutive. IDC_RES_POWER, for example, has to be IDC_RES_DALTON + 2, because Request reads
    // mode 2 as resolving power.
    const int index = radios[i].first - firsts[i];
    // The handlers keep pointers to members of this object, so they hold only while the dialog
    // stays at its address.
    onNotify(radios[i].first, Notify::clicked, [member, index](const Notification&) { *member = index; });
  }
  onNotify(IDC_COUNT, Notify::changed, [this](const Notification&) { OnCountChanged(); });
  onNotify(IDC_SPIN, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

// The spin shows its value in the count edit, 1000 with a thousands separator.
void CIsotopeCalcDlg::OnSpin(const Notification& n) {
  n.handled = true;
  const std::string text = GetDlgItemText(IDC_COUNT);
  // "1,000" is translated by hand because the number conversion would stop at the comma and give
  // 1. Stepping down from it gives 999; an empty edit counts as 0, and either direction then gives
  // 1.
  const int64_t current = text == "1,000" ? 1000 : CrtAtol(text.c_str());
  const int value = static_cast<int>(std::clamp<int64_t>(current + (n.delta < 0 ? -1 : 1), 1, 1000));
  controls().setPos(IDC_SPIN, value);
  SetDlgItemText(IDC_COUNT, value == 1000 ? std::string("1,000") : StringPrintf("%d", value));
  // Turns a "1,000" just written into "1000" and stores the count, so that the next exchange can
  // read the edit.
  OnCountChanged();
}

void CIsotopeCalcDlg::ApplyGroupState() {
  EnableControl(IDC_GROUP, m_groupOn != 0);
  SetDlgItemText(IDC_COUNT_LABEL, m_groupOn ? "Group Count/Charge" : "Charge");
}

// The members are shown first, then the combos are filled and their first entries selected, and
// the last exchange reads those back. Without that exchange m_group could differ from the group on
// screen.
BOOL CIsotopeCalcDlg::OnInitDialog() {
  UpdateData(FALSE);
  Controls& c = controls();
  c.setRange(IDC_SPIN, 1, 1000);
  ApplyGroupState();
  const std::pair<int, std::vector<const char*>> lists[] = {
      {IDC_ELEMENTAL, kElementalExamples}, {IDC_AMINO, kAminoExamples},        {IDC_DNA, {"ACGT"}}, {IDC_RNA, {"ACGU"}},
      {IDC_CARBO, {"HexA Gal"}},           {IDC_GROUP, {"H", "Li", "Na", "K"}}};
  for (const auto& [id, examples] : lists) {
    c.clearItems(id);
    // Insertion sorts the entries, so the one preselected is the first in order, not the first in
    // the array: "C100 H202 - Hydrocarbon" for the elemental list and "H" for the groups.
    for (const char* example : examples) InsertSorted(c, id, example);
    c.setCurSel(id, 0);
    c.setText(id, c.itemText(id, 0));
  }
  UpdateData(TRUE);
  // Types 1 to 4 are the sequence kinds; water cannot be added for elemental formulas (0) or with
  // no type chosen (-1).
  EnableControl(IDC_PLUS_WATER, m_formulaType >= 1 && m_formulaType <= 4);
  return TRUE;
}

void CIsotopeCalcDlg::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_GROUP_ON, m_groupOn);
  DDX_Radio(dx, {IDC_TYPE_ELEMENTAL, IDC_TYPE_AMINO, IDC_TYPE_DNA, IDC_TYPE_RNA, IDC_TYPE_CARBO}, m_formulaType);
  DDX_Radio(dx, {IDC_RES_DALTON, IDC_RES_PPM, IDC_RES_POWER}, m_resolutionMode);
  DDX_Check(dx, IDC_PLUS_WATER, m_plusWater);
  DDX_TextChecked(dx, IDC_COUNT, m_count);
  DDV_MinMaxInt(dx, m_count, 1, 1000);
  DDX_TextChecked(dx, IDC_THRESHOLD, m_threshold);
  DDV_MinMaxFloat(dx, m_threshold, 0.0f, 100.0f);
  DDX_TextChecked(dx, IDC_DALTON, m_resDalton);
  // The bounds span roughly the normal positive floats, so in effect zero and negative values are
  // refused. All three resolutions are checked, whichever mode is selected.
  DDV_MinMaxFloat(dx, m_resDalton, 1.2e-38f, 3.4e38f);
  DDX_TextChecked(dx, IDC_PPM, m_resPPM);
  DDV_MinMaxFloat(dx, m_resPPM, 1.2e-38f, 3.4e38f);
  DDX_TextChecked(dx, IDC_POWER, m_resPower);
  DDV_MinMaxFloat(dx, m_resPower, 1.2e-38f, 3.4e38f);
  DDX_Radio(dx, {IDC_ADD, IDC_SUBTRACT}, m_subtract);
  DDX_Radio(dx, {IDC_FWHM, IDC_VALLEY}, m_peakWidth);
  DDX_CBString(dx, IDC_GROUP, m_group);
}

void CIsotopeCalcDlg::OnTypeClicked() {
  UpdateData(TRUE);
  m_formulaType = GetCheckedRadioButton(IDC_TYPE_ELEMENTAL, IDC_TYPE_CARBO);
  // The division by two relies on the type ids lying two apart: the third button is 4 above the
  // first and gives 2. No checked button reads as 0 and becomes -1.
  m_formulaType = m_formulaType ? (m_formulaType - IDC_TYPE_ELEMENTAL) / 2 : -1;
  EnableControl(IDC_PLUS_WATER, m_formulaType >= 1 && m_formulaType <= 4);
}

// The spin shows 1000 with a thousands separator, which the number exchange would refuse. Only the count is
// shown again: reloading every control would drop the checks and texts not yet exchanged.
void CIsotopeCalcDlg::OnCountChanged() {
  // Writing "1000" below may raise another change; that call returns here, so the two do not loop.
  if (GetDlgItemText(IDC_COUNT) != "1,000") return;
  m_count = 1000;
  SetDlgItemText(IDC_COUNT, "1000");
}

// Nothing is posted when the exchange fails or there is no owner. The members must be complete
// before the message goes out, as Request reads them.
void CIsotopeCalcDlg::OnOK() {
  if (!UpdateData(TRUE) || !owner()) return;
  Controls& c = controls();
  // An unset type falls back to the first combo.
  const int combo = kTypeCombos[m_formulaType >= 0 && m_formulaType < 5 ? m_formulaType : 0];
  const int sel = c.curSel(combo);
  std::string text;
  if (sel >= 0) {
    text = c.itemText(combo, sel);
  } else {
    text = c.text(combo);
    // Typed text joins the list unless it is already there. HasItem compares case exactly, so
    // "acgt" is added beside "ACGT".
    if (!HasItem(c, combo, text)) c.setCurSel(combo, InsertSorted(c, combo, text));
  }
  const size_t dash = text.find('-');
  // "C25 H22 N O3 Cl - Pydrin" becomes "C25 H22 N O3 Cl" after trimming. A text that starts with a
  // hyphen is left whole.
  if (dash != std::string::npos && dash > 0) text.resize(dash);
  text = Trimmed(text);
  if (m_formulaType >= 1 && m_formulaType <= 4) {
    // Sequences are put between bars and water stays outside them: "ACGT" with water gives "|ACGT|
    // H2O".
    text = "|" + text + "|";
    if (m_plusWater) text += " H2O";
  }
  m_formula = text;
  if (m_groupOn && !HasItem(c, IDC_GROUP, m_group)) InsertSorted(c, IDC_GROUP, m_group);
  postToOwner(kMessage, kOkCode, 0);
}

// Subtracting is carried by the sign: a count of 2 goes out as -2. The count is passed on even
// when the group is off and its text empty. A resolution mode other than 1 or 2, unset included,
// uses the Dalton value.
IsotopeRequest CIsotopeCalcDlg::Request() const {
  IsotopeRequest r;
  r.formulaType = m_formulaType;
  r.formula = m_formula;
  r.group = m_groupOn ? m_group : std::string();
  r.resolution = m_resolutionMode == 1 ? m_resPPM : m_resolutionMode == 2 ? m_resPower : m_resDalton;
  r.resolutionMode = m_resolutionMode;
  r.fwhm = m_peakWidth == 0;
  r.count = m_subtract == 1 ? -m_count : m_count;
  r.threshold = m_threshold;
  return r;
}

namespace {

// The buttons sit 10 either side of the centre and 10 above the bottom edge. At 400 by 300 with
// buttons of 80 by 24, they start at x 110 and 210, with y 266. The control height is clamped to 0
// for windows too small to hold it.
ToolLayout ButtonsAndControl(int width, int height, int buttonWidth, int buttonHeight, int controlHeight) {
  const int centre = width / 2;
  const int top = height - 10 - buttonHeight;
  return {{centre - 10 - buttonWidth, top, buttonWidth, buttonHeight},
          {centre + 10, top, buttonWidth, buttonHeight},
          {0, 0, width, std::max(0, controlHeight)}};
}

}  // namespace

ToolLayout LayoutIsotopeDialog(int width, int height, int buttonWidth, int buttonHeight) {
  // The control ends 10 above the buttons: 300 - 24 - 20 gives 256, with the buttons at 266.
  return ButtonsAndControl(width, height, buttonWidth, buttonHeight, height - buttonHeight - 20);
}

ToolLayout LayoutPeriodicTableDialog(int width, int height, int buttonWidth, int buttonHeight) {
  // Here a fixed 50 is kept free whatever the button height, so a height of 300 gives a control of
  // 250.
  return ButtonsAndControl(width, height, buttonWidth, buttonHeight, height - 50);
}

CIsotopeDlg::CIsotopeDlg(CZTElementIO* table, long atomicNumber, long lower, long upper)
    : DialogBase(IDD), m_table(table), m_atomicNumber(atomicNumber), m_lower(lower), m_upper(upper) {}

// Equal limits are accepted. A refused pair leaves the last good range in the members, which is
// what the caller reads after OK.
void CIsotopeDlg::OnElementRangeChanged(long, long lower, long upper) {
  if (lower <= upper) {
    m_lower = lower;
    m_upper = upper;
    return;
  }
  ask(elemtools::kLowerAboveUpper, MB_OK | MB_ICONEXCLAMATION);
  // The control would go on showing the refused range, and OK return another one than shown.
  if (m_showRange) m_showRange(m_lower, m_upper);
}

CPeriodicTableDlg::CPeriodicTableDlg(CZTElementIO* table) : DialogBase(IDD), m_table(table) {}

// Each click opens the range at 0 to 0, not at an earlier choice. Element and limits are stored
// together and only on OK, so a cancel keeps the previous element with its own range.
void CPeriodicTableDlg::OnClickElement(long atomicNumber) {
  CIsotopeDlg dlg(m_table, atomicNumber, 0, 0);
  if (elemtools::RunModal(m_runner, dlg) != IDOK) return;
  m_atomicNumber = atomicNumber;
  m_lower = dlg.m_lower;
  m_upper = dlg.m_upper;
}
