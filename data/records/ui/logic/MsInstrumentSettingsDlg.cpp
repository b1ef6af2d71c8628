/*
 * Edits a borrowed configuration through values held in the dialog. LoadValues formats the
 * parameters into m_text and the flags, DoDataExchange moves those to and from the controls and
 * parses m_number, and StoreValues writes the numbers back. A store therefore needs a successful
 * UpdateData(TRUE) first, or it uses the numbers of an earlier exchange. SetConfiguration has to
 * come before OnInitDialog for the fields to be filled there. OnCancel undoes stores made through
 * Enter by copying m_original back.
 */
#include "data/records/ui/logic/MsInstrumentSettingsDlg.h"

#include "data/records/VXRDataMessages.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

// The position in this table is also the index into m_text and m_number, so a new or moved row
// shifts all three together. A row with a null group belongs to the group box opened above it.
const std::array<MsInstrumentSettingsDlg::Field, MsInstrumentSettingsDlg::kFieldCount> MsInstrumentSettingsDlg::kFields{
    {
        {"Spray chamber", "Spray &tip potential", 25122, 6001},
        {nullptr, "Spray chamber temp &1", 25125, 3004},
        {nullptr, "&VORNA heater temp.", 25127, 3005},
        {"API interface", "No&zzle potential", 25129, 6002},
        {nullptr, "S&kimmer 1 potential", 25131, 6003},
        {nullptr, "&Quad DC potential", 25133, 6004},
        {nullptr, "Deflection volta&ge", 25135, 6016},
        {nullptr, "&Einzel Lens potential", 25137, 6015},
        {nullptr, "&Quad RF voltage", 25139, 6007},
        {nullptr, "No&zzle temp", 25142, 3003},
        {"TOF analyzer", "Pus&h pulse potential", 25144, 6008},
        {nullptr, "Pu&ll pulse potential", 25146, 6010},
        {nullptr, "Pull &bias potential", 25148, 6011},
        {nullptr, "&Acceleration potential", 25150, 6012},
        {nullptr, "&Reflector potential", 25152, 6013},
        {nullptr, "Detector &voltage", 25154, 6014},
        {"Spectrum acquisition", "Se&conds per spectrum", 25160, 8003},
        {nullptr, "&Ion count threshold", 25162, 8007},
        {nullptr, "&First mass", 25164, 8005},
        {nullptr, "Last &mass", 25166, 8006},
    }};

namespace {
// The order the decimal fields are stored in, before the counting threshold and the mass range.
constexpr uint32_t kStoreOrder[] = {3004, 3005, 6001, 6002, 6003, 6004, 6016, 6015, 6007,
                                    3003, 6008, 6010, 6011, 6012, 6013, 6014, 8003};
constexpr uint32_t kFirstMass = 8005, kLastMass = 8006, kMinAnalyzerMass = 8009, kMaxAnalyzerMass = 8011;

// Gives -1 for a parameter without a field. Apply indexes m_number with the result unchecked, so
// each id it passes, those of kStoreOrder included, needs a row in kFields.
int FieldIndex(uint32_t param) {
  for (int i = 0; i < MsInstrumentSettingsDlg::kFieldCount; ++i)
    if (MsInstrumentSettingsDlg::kFields[i].param == param) return i;
  return -1;
}

std::string ParamName(const CInstrumentConfig& c, uint32_t id) {
  CEsiExprParam* p = nullptr;
  if (c.AccessParameter(id, p) && p) return p->GetName();
  return VXRDataMessages::Text(VXRDataMessages::IDS_UNKNOWN);
}

// The arguments have to match the placeholders of IDS_SET_RANGE_F: the name, then a 2 ahead of
// each of the three numbers.
void RangeMessage(const std::string& name, double value, double lo, double hi) {
  VXRDataMessages::Show(
      VXRDataMessages::IDS_SET_RANGE_F,
      StringPrintf(VXRDataMessages::Text(VXRDataMessages::IDS_SET_RANGE_F), name.c_str(), 2, value, 2, lo, 2, hi));
}
}  // namespace

MsInstrumentSettingsDlg::MsInstrumentSettingsDlg() : DialogBase(IDD) {
  // The click handlers change the member and then push it to the control, so the member decides
  // the state shown.
  onNotify(IDC_ACCUMULATE, Notify::clicked, [this](const Notification&) {
    m_accumulate = m_accumulate ? 0 : 1;
    Mark();
    UpdateData(FALSE);
  });
  onNotify(IDC_CENTROID, Notify::clicked, [this](const Notification&) {
    m_centroid = m_centroid ? 0 : 1;
    Mark();
    UpdateData(FALSE);
  });
  onNotify(IDC_POSITIVE, Notify::clicked, [this](const Notification&) {
    m_polarity = 0;
    Mark();
    UpdateData(FALSE);
  });
  onNotify(IDC_NEGATIVE, Notify::clicked, [this](const Notification&) {
    m_polarity = 1;
    Mark();
    UpdateData(FALSE);
  });
  onNotify(IDC_SAVE, Notify::clicked, [this](const Notification&) { OnSaveToMsm(); });
  onNotify(IDC_PEAK_DETECTION, Notify::clicked, [this](const Notification&) { OnPeakDetection(); });
  on(WM_ENHANCED_EDIT_ENTER, [this](const Message&) -> LRESULT {
    OnEnter();
    return 0;
  });
}

MsInstrumentSettingsDlg::~MsInstrumentSettingsDlg() = default;

void MsInstrumentSettingsDlg::SetConfiguration(CInstrumentConfig* config, const std::string& origin) {
  m_config = config;
  m_origin = origin;
  m_stored = false;
  m_original.reset();
  if (config) {
    m_original = std::make_unique<CInstrumentConfig>();
    m_original->CopyConfiguration(*config);
  }
}

bool MsInstrumentSettingsDlg::Present(uint32_t param) const { return m_config && InstHasParameter(*m_config, param); }

void MsInstrumentSettingsDlg::SetTitleText(bool modified) {
  std::string title = "Settings Dialog - ";
  title += m_origin.empty() ? std::string("Untitled") : "[Originated From: " + m_origin + "]";
  if (modified) title += " *";
  setTitle(title);
}

void MsInstrumentSettingsDlg::Mark() {
  m_modified = TRUE;
  SetTitleText(true);
}

BOOL MsInstrumentSettingsDlg::OnInitDialog() {
  CenterWindow();
  if (LoadValues()) SetTitleText(false);
  EnableControls(m_config != nullptr);
  return TRUE;
}

void MsInstrumentSettingsDlg::DoDataExchange(DataExchange* dx) {
  for (int i = 0; i < kFieldCount; ++i) {
    const Field& f = kFields[i];
    DDX_Text(dx, f.id, m_text[i]);
    if (!dx->saving()) continue;
    // Only fields the configuration holds are checked and stored; the others show "0.0", disabled, and the
    // mass-range check takes that shown value, never one left from another configuration.
    if (!Present(f.param)) {
      m_number[i] = CrtAtof(m_text[i].c_str());
      continue;
    }
    if (f.param == kCountingThreshold) {
      // Read as an int, so the cast back to int32_t in Apply loses no fraction.
      int value = 0;
      DDX_TextChecked(dx, f.id, value);
      m_number[i] = value;
    } else {
      DDX_TextChecked(dx, f.id, m_number[i]);
    }
  }
  DDX_Check(dx, IDC_ACCUMULATE, m_accumulate);
  DDX_Check(dx, IDC_CENTROID, m_centroid);
  DDX_Radio(dx, {IDC_POSITIVE, IDC_NEGATIVE}, m_polarity);
}

BOOL MsInstrumentSettingsDlg::LoadValues() {
  if (!m_config) return FALSE;
  const CInstrumentConfig& c = *m_config;
  CEsiExprParam* polarity = nullptr;
  int32_t state = 0;
  // State 2 selects IDC_NEGATIVE, any other IDC_POSITIVE. Unlike the other values this one is read
  // with SetValueRetrieve, and without the parameter m_polarity keeps what it had.
  if (c.AccessParameter(OSPREY_PARM_ION_POLARITY, polarity) && polarity)
    m_polarity = polarity->SetValueRetrieve(&state) && state == 2 ? 1 : 0;
  for (int i = 0; i < kFieldCount; ++i) {
    const uint32_t id = kFields[i].param;
    if (id == kCountingThreshold) {
      int32_t v = 0;
      m_text[i] = InstGetValue(c, id, v) ? StringPrintf("%d", v) : "0";
    } else {
      double v = 0;
      m_text[i] = InstGetValue(c, id, v) ? StringPrintf("%.2f", v) : "0.0";
    }
  }
  int32_t flag = 0;
  // Only 1 means on here; Apply writes 2 for off, not 0.
  m_accumulate = InstGetValue(c, OSPREY_PARM_ACCUMULATE, flag) && flag == 1 ? 1 : 0;
  flag = 0;
  m_centroid = InstGetValue(c, 8026, flag) && flag != 0 ? 1 : 0;
  m_peak = InstPeakValues::Read(c);
  UpdateData(FALSE);
  return TRUE;
}

// The flag kept here also decides whether OnEnter does anything. Even with enable set, a field
// stays disabled when the configuration lacks its parameter, while the peak detection button is
// enabled in either case.
void MsInstrumentSettingsDlg::EnableControls(BOOL enable) {
  m_enabled = enable;
  for (const Field& f : kFields) EnableControl(f.id, enable && Present(f.param));
  for (int id : {IDC_ACCUMULATE, IDC_CENTROID, IDC_POSITIVE, IDC_NEGATIVE}) EnableControl(id, enable);
  EnableControl(IDC_PEAK_DETECTION, true);
  UpdateData(FALSE);
}

// Stores in a fixed order and stops at the first refusal, with the earlier values already written
// to c; StoreValues runs it on a trial copy for that reason. It reads m_number, the flags and
// m_peak, not the controls.
bool MsInstrumentSettingsDlg::Apply(CInstrumentConfig& c) {
  auto set = [&](uint32_t id, double value) {
    if (!InstHasParameter(c, id)) return true;  // a field without a parameter is skipped
    return c.SetInstParameter(id, value) != FALSE;
  };
  auto setInt = [&](uint32_t id, int32_t value) {
    if (!InstHasParameter(c, id)) return true;
    return c.SetInstParameter(id, value) != FALSE;
  };
  for (uint32_t id : kStoreOrder)
    if (!set(id, m_number[FieldIndex(id)])) return false;
  if (!setInt(kCountingThreshold, static_cast<int32_t>(m_number[FieldIndex(kCountingThreshold)]))) return false;

  const double first = m_number[FieldIndex(kFirstMass)], last = m_number[FieldIndex(kLastMass)];
  // These stand when the configuration has no valid limit, since InstGetValue leaves its argument
  // alone on failure.
  double lower = 0, upper = 25000;
  InstGetValue(c, kMinAnalyzerMass, lower);
  InstGetValue(c, kMaxAnalyzerMass, upper);
  // With limits 0 and 25000, a range of 100 to 3000 passes both checks; 500 to 500 passes this one
  // and fails the next, which needs last above first.
  if (!(first >= lower && first <= last)) {
    RangeMessage(ParamName(c, kFirstMass), first, lower, last);
    return false;
  }
  if (!set(kFirstMass, first)) return false;
  if (!(last <= upper && last > first)) {
    RangeMessage(ParamName(c, kLastMass), last, first, upper);
    return false;
  }
  if (!set(kLastMass, last)) return false;

  if (!setInt(OSPREY_PARM_ACCUMULATE, m_accumulate ? 1 : 2)) return false;
  if (!setInt(8026, m_centroid ? 1 : 0)) return false;
  if (!m_peak.Write(c)) return false;
  if (!setInt(OSPREY_PARM_ION_POLARITY, m_polarity == 1 ? 2 : 1)) return false;
  // LoadValues shows the get values, so the accepted set values have to be carried over to appear
  // in the fields.
  c.AssignSetToGet();
  return true;
}

BOOL MsInstrumentSettingsDlg::StoreValues() {
  if (!m_config) return FALSE;
  // A trial on a copy first: the configuration changes only when every value is accepted, and then by the same
  // steps, so its parameter order stays as it was.
  CInstrumentConfig trial;
  trial.CopyConfiguration(*m_config);
  if (!Apply(trial)) return FALSE;
  // An equal copy has just accepted the same values, so the result is not checked.
  Apply(*m_config);
  m_stored = true;
  return TRUE;
}

void MsInstrumentSettingsDlg::OnEnter() {
  if (!m_config || !m_enabled) return;
  if (!UpdateData(TRUE)) return;  // the field that is not a number keeps its text and the focus
  // A refused entry does not stay in the fields: LoadValues, run in either case, puts back what
  // the configuration holds, the peak values included.
  StoreValues();
  LoadValues();
  Mark();
}

void MsInstrumentSettingsDlg::OnSaveToMsm() {
  if (!m_config || !UpdateData(TRUE)) return;
  // A refused store keeps the dialog open with the fields reloaded.
  if (StoreValues()) {
    EndDialog(IDOK);
    postToOwner(WM_END_EDIT_SETTINGS, 1, 0);
  } else {
    LoadValues();
  }
}

void MsInstrumentSettingsDlg::OnCancel() {
  // Without a store this dialog has not changed the configuration, so there is nothing to copy
  // back.
  if (m_config && m_original && m_stored) {
    m_config->CopyConfiguration(*m_original);
    m_stored = false;
  }
  EndDialog(IDCANCEL);
  postToOwner(WM_END_EDIT_SETTINGS, 2, 0);
}

// Changes only m_peak; the configuration receives it with the next StoreValues.
void MsInstrumentSettingsDlg::OnPeakDetection() {
  if (EditInstPeakValues(m_peak, m_runPeakSetup)) Mark();
}
