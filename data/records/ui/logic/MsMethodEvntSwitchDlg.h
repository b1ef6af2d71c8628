// "Event Switch Conditions": what ends an MS-method event (a contact input, a TIC or base-peak threshold, or a
// table of masses), and for the mass choice the instrument's peak-detection values. The caller fills it from the
// event and reads it back after OK; Cancel also undoes what the peak-detection setup wrote into the configuration.
#pragma once

#include "data/records/VXMsMethod.h"
#include "data/records/ui/logic/GridModel.h"
#include "data/records/ui/logic/InstPeakValues.h"
#include "data/records/ui/logic/MsInstrumentSettingsDlg.h"
#include "platform/ui/core/Dialog.h"

#include <memory>
#include <string>

class MsMethodEvntSwitchDlg : public korvane::ui::DialogBase, public EnhancedEditOwner {
 public:
  enum {
    IDD = 25002,
    IDC_CONTACT = 25178,
    IDC_CONTACT_LIST = 25180,
    IDC_TIC = 25181,
    IDC_TIC_VALUE = 25184,
    IDC_TIC_UNITS = 25307,
    IDC_BPI = 25182,
    IDC_BPI_VALUE = 25187,
    IDC_BPI_UNITS = 25186,
    IDC_MASS = 25183,
    IDC_PEAK_DETECTION = 25374,
    IDC_ADD_ROW = 25175,
    IDC_REMOVE_ROWS = 25176,
    IDC_GRID_FRAME = 25179,
    IDC_OK = 25185,
    IDC_GRID = 25200,
  };
  enum Criterion { kContact = 0, kTic = 1, kBpi = 2, kMass = 3 };
  static constexpr int kMinGridRows = 10;
  static constexpr double kMaxThreshold = 100000000.0;

  explicit MsMethodEvntSwitchDlg(UINT initialCriterion = kContact);
  ~MsMethodEvntSwitchDlg() override;

  // Values set before the dialog runs and read after OK.
  int m_criterion = 0;
  UINT m_contactIndex = 0;  // 0..2: inputs 22..24
  float m_ticValue = 0;
  float m_bpiValue = 0;
  UINT m_intensityMode = 0;
  BOOL m_instrumentOff = FALSE;
  void SetMassTable(const MassTable& table) { m_mass = table; }
  const MassTable& GetMassTable() const { return m_mass; }
  void SetInstrumentConfig(CInstrumentConfig* config) { m_config = config; }

  GridModel& Grid() { return m_grid; }
  bool GridEnabled() const { return m_gridEnabled; }

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void OnCriterion(int criterion);
  void OnAddRow();
  void OnRemoveRows();
  void OnOk();
  void OnPeakDetection();
  // The readers the threshold edits call on Enter; a text that is not a number leaves the value.
  void ReadTicValue();
  void ReadBpiValue();
  void ReadEditValue(int id) override;

  PeakSetupRunner m_runPeakSetup;

 private:
  void ModeSetup(int criterion, bool fill);
  void EnableForCriterion();
  bool PeakDetectionAllowed() const { return !m_instrumentOff && m_config; }

  UINT m_initial;
  MassTable m_mass;
  CInstrumentConfig* m_config = nullptr;
  std::unique_ptr<CInstrumentConfig> m_original;  // as opened, for Cancel
  bool m_configWritten = false;
  GridModel m_grid;
  bool m_gridEnabled = false;
};
