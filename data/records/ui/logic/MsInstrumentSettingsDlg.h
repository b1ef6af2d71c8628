// "Instrument Settings": the modeless editor of one event's instrument configuration, opened by the MS Method
// Editor (its owner). Values are stored only as a whole: a refused value leaves the configuration as it was, and
// Cancel brings back the configuration held when the dialog was given it. Closing posts 0x8A6 to the owner
// (wParam 1 saved, 2 cancelled).
#pragma once

#include "data/records/CInstrumentConfig.h"
#include "data/records/ui/logic/InstPeakValues.h"
#include "platform/ui/core/Dialog.h"

#include <array>
#include <memory>
#include <string>

inline constexpr UINT WM_ENHANCED_EDIT_ENTER = 0x8A5;  // wParam 13, lParam the edit's handle
inline constexpr UINT WM_END_EDIT_SETTINGS = 0x8A6;    // wParam 1 saved, 2 cancelled

// A dialog whose edits read their value when Enter is released in them (before 0x8A5 is posted).
class EnhancedEditOwner {
 public:
  virtual ~EnhancedEditOwner() = default;
  virtual void ReadEditValue(int id) = 0;
};

class MsInstrumentSettingsDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 25007,
    IDC_ACCUMULATE = 25296,
    IDC_CENTROID = 25297,
    IDC_POSITIVE = 25308,
    IDC_NEGATIVE = 25309,
    IDC_PEAK_DETECTION = 25298,
    IDC_SAVE = 25168,
  };
  struct Field {
    const char* group;  // the group box it opens, or null
    const char* label;
    int id;
    uint32_t param;
  };
  static constexpr int kFieldCount = 20;
  static const std::array<Field, kFieldCount> kFields;
  static constexpr uint32_t kCountingThreshold = 8007;  // the one whole-number field

  MsInstrumentSettingsDlg();
  ~MsInstrumentSettingsDlg() override;

  // The configuration edited (borrowed; null detaches) and the file it came from. Remembers the configuration as
  // it is now, for Cancel.
  void SetConfiguration(CInstrumentConfig* config, const std::string& origin);
  CInstrumentConfig* GetConfiguration() const { return m_config; }
  const std::string& GetOrigin() const { return m_origin; }
  BOOL IsModified() const { return m_modified; }

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // FALSE when no configuration is attached.
  BOOL LoadValues();
  void EnableControls(BOOL enable);
  // Takes the values from the fields (which must be read first, UpdateData) and writes them all, or none.
  BOOL StoreValues();

  void OnSaveToMsm();
  void OnEnter();
  void OnPeakDetection();

  // Runs the peak-setup dialog; the window side gives it a window.
  PeakSetupRunner m_runPeakSetup;

  // The values as the dialog holds them.
  const std::array<std::string, kFieldCount>& FieldTexts() const { return m_text; }
  const InstPeakValues& PeakValues() const { return m_peak; }

 private:
  void SetTitleText(bool modified);
  void Mark();
  bool Present(uint32_t param) const;
  // The stores in order on `config`; false at the first refusal (its message shown).
  bool Apply(CInstrumentConfig& config);

  CInstrumentConfig* m_config = nullptr;
  std::unique_ptr<CInstrumentConfig> m_original;  // for Cancel
  std::string m_origin;
  std::array<std::string, kFieldCount> m_text;
  std::array<double, kFieldCount> m_number{};  // the texts as read by the last exchange
  int m_accumulate = 0;
  int m_centroid = 0;
  int m_polarity = -1;
  InstPeakValues m_peak;
  BOOL m_modified = FALSE;
  BOOL m_enabled = TRUE;
  bool m_stored = false;  // something was written since the configuration was given
};
