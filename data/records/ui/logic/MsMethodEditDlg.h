// "Mass Spec Method Editor": edits an MS acquisition method (".msm") as a row of segments on the run's time axis,
// each a row of events, and each event's instrument configuration (".bic"). It saves the method itself and always
// ends with the cancel result. Sub-dialogs, file and print dialogs are reached through runners, which the window
// side replaces and tests script.
#pragma once

#include "data/records/VXMsMethod.h"
#include "data/records/ui/logic/GridModel.h"
#include "data/records/ui/logic/MsInstrumentSettingsDlg.h"
#include "data/records/ui/logic/MsMethodEvntSwitchDlg.h"
#include "data/records/ui/logic/MsMethodSubDlgs.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VXPrintSurface;

class MsMethodEditDlg : public korvane::ui::DialogBase, public EnhancedEditOwner {
 public:
  enum {
    IDD = 25001,
    IDC_RUNTIME = 25124,
    IDC_SEGMENTS = 25126,
    IDC_SEGMENTS_SPIN = 25128,
    IDC_SEGMENT_FRAME = 25140,
    IDC_START_TIME = 25143,
    IDC_DURATION = 25145,
    IDC_EVENTS = 25147,
    IDC_EVENTS_SPIN = 25149,
    IDC_EVENT_FRAME = 25141,
    IDC_SEGMENT_CONTACT = 25343,
    IDC_SEGMENT_CONTACT_SET = 25344,
    IDC_RESET_CONTACTS = 25355,
    IDC_ACQUISITION = 25163,
    IDC_EVENT_CONTACT = 25165,
    IDC_EVENT_CONTACT_SET = 25328,
    IDC_REPEAT = 25167,
    IDC_ONCE = 25169,
    IDC_INSTRUMENT = 25161,
    IDC_IMPORT_BIC = 25153,
    IDC_VIEW_BIC = 25116,
    IDC_EXPORT_BIC = 25295,
    IDC_TAGS = 25173,
    IDC_ALWAYS = 25170,
    IDC_CONDITIONAL = 25171,
    IDC_ALWAYS_SEG = 25114,
    IDC_ALWAYS_EVENT = 25115,
    IDC_CONDITION = 25159,
    IDC_TRUE_SEG = 25118,
    IDC_TRUE_EVENT = 25119,
    IDC_FALSE_SEG = 25121,
    IDC_FALSE_EVENT = 25123,
    IDC_SAVE = 25130,
    IDC_SAVE_AS = 25306,
    IDC_PRINT = 25376,
    IDC_CLOSE = 25132,
    IDC_SEGMENT_GRID = 25198,
    IDC_EVENT_GRID = 25199,
  };
  static constexpr int kMaxCount = 20;
  static constexpr float kNewSegmentMinutes = 10.0f;
  static constexpr int kMinCellWidth = 40;
  // The parameters an imported configuration must hold.
  static const std::vector<uint32_t> kRequiredBicParameters;

  MsMethodEditDlg();
  ~MsMethodEditDlg() override;

  // Reads the method; FALSE (a message shown, the editor on a new method) when it cannot be read.
  BOOL LoadMsMethod(const std::string& path);
  static BOOL IsConfigExists(const std::string& path);

  BOOL OnInitDialog() override;
  void OnOK() override {}    // Enter never closes the editor
  void OnCancel() override;  // as Close
  void ReadEditValue(int id) override;

  // The value readers of the edits.
  void GetRuntime();
  void GetSegments();
  void GetEvents();
  void GetSegmentStartTime() {}
  BOOL GetSegmentDuration();
  void SetCurrentSegment(UINT number, BOOL check);
  void SetCurrentEvent(UINT number);
  void AdjustSegments(int count);
  // A segment cell resized to `width`: the current segment's duration becomes its share of the row times the run
  // time; under a second, or for another segment, nothing changes.
  void AdjustSegmentTime(UINT segment, int width);

  // Handlers.
  void OnMsmethodCancel();
  BOOL OnMsMethodSave();
  BOOL OnMsMethodSaveAs();
  void OnInstrumentBrowse();
  void OnInstrumentEdit();
  void OnInstrumentExport();
  void OnApplyInstrumentSettings();
  void OnDataAcquizitionOnoff();
  void OnEventContactOnoff();
  void OnEventContactRadio(int repeat);
  void OnEventSwitchRadio(bool conditional);
  void OnEventMassTableBtn();
  void OnEventTypesBtn();
  void OnCheckSegmentContactOut();
  void OnButtonSegmentContactOut();
  void OnButtonEventContactOut();
  void OnCheckResetContactOut();
  void OnButtonPrint();
  void OnSegmentComboChange(int segCombo);
  void OnEventComboChange(int eventCombo);
  LRESULT OnEndEditSettings(WPARAM wParam, LPARAM lParam);

  // State for owners and tests.
  VXMsMethod& Method() { return *m_method; }
  const std::string& GetPath() const { return m_path; }
  BOOL IsModified() const { return m_modified; }
  UINT CurrentSegment() const { return m_curSeg; }
  UINT CurrentEvent() const { return m_curEvent; }
  int SegmentCount() const { return m_segCount; }
  int EventCount() const { return m_eventCount; }
  GridModel& SegmentGrid() { return m_segGrid; }
  GridModel& EventGrid() { return m_eventGrid; }
  MsInstrumentSettingsDlg* SettingsDialog() const { return m_settings.get(); }
  // The client width of the rows, from the window; cells share it.
  void SetRowClientWidth(int width) { m_rowWidth = width; }

  // Runners. Each returns the sub-dialog's end code.
  std::function<int(MsContactOutDlg&)> m_runContactOut = [](MsContactOutDlg& d) { return d.DoModal(); };
  std::function<int(MsMethodEditErrorDlg&)> m_runEditError = [](MsMethodEditErrorDlg& d) { return d.DoModal(); };
  std::function<int(MsMethodEvntTypeDlg&)> m_runEventType = [](MsMethodEvntTypeDlg& d) { return d.DoModal(); };
  std::function<int(MsMethodEvntSwitchDlg&)> m_runSwitch = [](MsMethodEvntSwitchDlg& d) { return d.DoModal(); };
  // Gives the modeless settings dialog its window before it is created; the result lives as long as the dialog.
  std::function<std::shared_ptr<void>(MsInstrumentSettingsDlg&)> m_makeSettingsWindow;
  struct FileRequest {
    bool open = true;
    std::string defaultExtension;
    std::string fileName;
    std::string filter;
  };
  // The chosen path, empty when cancelled.
  std::function<std::string(const FileRequest&)> m_fileDialog;
  // The printer the user chose, null when cancelled.
  std::function<std::unique_ptr<VXPrintSurface>()> m_choosePrinter;

 private:
  void SetTitle(BOOL modified);
  VXMsSegment* Seg() const { return m_method->GetCurrentSegment(); }
  VXMsEvent* Ev() const { return m_method->GetCurrentEvent(); }
  std::unique_ptr<VXMsEvent> NewEvent(UINT segNo, UINT eventNo) const;
  std::unique_ptr<VXMsSegment> NewSegment(UINT segNo) const;
  void ShowTime(int id, float seconds);
  float ReadTime(int id);
  void ShowCount(int id, int count);
  // Re-reads the counts from the method and lays the rows out.
  void BuildSegmentRow();
  void BuildEventRow();
  void LayoutCells(GridModel& grid, bool segmentRow);
  void FillSegmentCombos();
  void FillEventCombo(int combo, UINT segNo);
  void SelectTargets();
  void SetEventSettings();
  void EnableConditionalBranch(bool conditional);
  void EnableInstrumentButtons();
  void ShowError(const std::string& text, const std::vector<_MsMethodErrorTable>& refs);
  void RefreshSettingsDialog();
  void MoveLaterSegments();
  void ShowSegmentTimes();
  bool CheckBicFiles();
  bool WriteTo(const std::string& path);
  void StartNewMethod();
  std::string ChooseFile(bool open, const char* ext, const char* name, const char* filter);

  std::unique_ptr<VXMsMethod> m_method;
  std::string m_path;
  BOOL m_loaded = FALSE;
  UINT m_curSeg = 1;
  UINT m_curEvent = 1;
  int m_segCount = 1;
  int m_eventCount = 1;
  float m_runtime = 600;
  float m_duration = 600;
  BOOL m_modified = FALSE;
  BOOL m_initialised = FALSE;
  GridModel m_segGrid;
  GridModel m_eventGrid;
  int m_rowWidth = 400;
  // The segment whose events each event combo lists, and how many, so unchanged lists are not refilled.
  struct ComboList {
    UINT segNo = 0;
    UINT count = 0;
  };
  ComboList m_eventCombos[3];
  int m_segComboCount = 0;
  std::unique_ptr<MsInstrumentSettingsDlg> m_settings;
  std::shared_ptr<void> m_settingsWindow;
};
