#include "data/records/ui/logic/MsMethodEditDlg.h"

#include "data/records/VXPrintSurface.h"
#include "data/records/VXRDataMessages.h"
#include "data/records/ui/logic/RecordDialogStrings.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"
#include "platform/serial/ByteReader.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_map>

using namespace korvane::ui;

const std::vector<uint32_t> MsMethodEditDlg::kRequiredBicParameters = {
    3004, 3005, 6001, 6002, 6003, 6004, 6016, 6015, 6007, 3002, 3003, 6008, 6010, 6011, 6012, 6013, 6014,
    8009, 8011, 9001, 1008, 8005, 8006, 8003, 8007, 5002, 8018, 8019, 4020, 4027, 4005, 4009, 4025, 4024,
    3015, 3016, 8015, 8016, 8020, 8021, 8022, 8023, 8024, 8025, 8026, 8027, 8028, 8035, 8029, 8034};

namespace {
constexpr UBHID kFirstContactIn = 22;
constexpr const char* kBicFilter = "Instrument Configuration File(*.bic)|*.bic||";
constexpr const char* kMsmFilter = "MsMethod Configuration File(*.msm)|*.msm||";
constexpr size_t kMaxBicFile = size_t{64} << 20;
constexpr int kSegCombos[3] = {MsMethodEditDlg::IDC_ALWAYS_SEG, MsMethodEditDlg::IDC_TRUE_SEG,
                               MsMethodEditDlg::IDC_FALSE_SEG};
constexpr int kEventCombos[3] = {MsMethodEditDlg::IDC_ALWAYS_EVENT, MsMethodEditDlg::IDC_TRUE_EVENT,
                                 MsMethodEditDlg::IDC_FALSE_EVENT};

std::string FileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A count typed into a field: a whole decimal number, else 0 (which the range check refuses).
int ReadCount(const std::string& text) {
  CNumberRules rules;
  rules.whole = true;
  rules.infNan = false;
  double v = 0;
  if (!ParseCNumber(text, v, rules) || v != std::floor(v) || v < 0 || v > 1e6) return 0;
  return static_cast<int>(v);
}

std::string LoadFailureText(int code) {
  switch (code) {
    case 1:
      return "Unable to load MS Method due to\nMemory allocation failure.";
    case 5:
      return "Unable to load MS Method due to\nMS Method file read error.";
    case 6:
      return "Unable to load MS Method due to\nEmpty MS Method file.";
    case 7:
      return "Unable to load MS Method due to\nMS Method file open failure.";
    case 8:
      return "Unable to load MS Method due to\nOlder version of MS Method file.";
    case 2:  // a repeated event: the file is not a method we can use
    case 9:
      return "File you are trying to open is\nnot a vaild or Unsupported MS Method File.";
    default:
      return StringPrintf("Unable to load MS Method due to\nError Code: %d", code);
  }
}

std::string EventInsertFailureText(int code) {
  switch (code) {
    case 1:
      return "Unable to Insert Event due to\nMemory allocation Error.";
    case 2:
      return "Unable to Insert Event due to\nDuplicate Event Found.";
    case 3:
      return "Unable to Insert Event due to\nDuplicate Segment Found.";
    case 4:
      return "Unable to Insert Event due to\nOverlaped Segment Found.";
    default:
      return StringPrintf("Unable to Insert Event due to\nError Code: %d", code);
  }
}

// The links of one event as the link queries see them: one for "always", else on-true and on-false.
template <class F>
void ForEachLink(const VXMsMethod& m, F&& f) {
  for (UINT s = 0; s < m.GetNumSegments(); ++s) {
    const VXMsSegment* seg = m.GetSegmentAt(static_cast<int>(s));
    for (UINT e = 0; e < seg->GetNumEvents(); ++e) {
      const VXMsEvent* ev = seg->GetEventAt(static_cast<int>(e));
      if (ev->GetEventSwitchMode() == EVENT_SWITCH_ALWAYS) {
        f(*seg, *ev, ev->GetJumpSegment());
      } else {
        f(*seg, *ev, ev->GetOnTrueJumpSegment());
        f(*seg, *ev, ev->GetOnFalseJumpSegment());
      }
    }
  }
}
}  // namespace

MsMethodEditDlg::MsMethodEditDlg() : DialogBase(IDD), m_method(std::make_unique<VXMsMethod>("GenericMsMethod", 0)) {
  auto click = [this](int id, std::function<void()> f) {
    onNotify(id, Notify::clicked, [f = std::move(f)](const Notification&) { f(); });
  };
  click(IDC_CLOSE, [this] { OnMsmethodCancel(); });
  click(IDC_SAVE, [this] { OnMsMethodSave(); });
  click(IDC_SAVE_AS, [this] { OnMsMethodSaveAs(); });
  click(IDC_IMPORT_BIC, [this] { OnInstrumentBrowse(); });
  click(IDC_VIEW_BIC, [this] { OnInstrumentEdit(); });
  click(IDC_EXPORT_BIC, [this] { OnInstrumentExport(); });
  click(IDC_INSTRUMENT, [this] { OnApplyInstrumentSettings(); });
  click(IDC_ACQUISITION, [this] { OnDataAcquizitionOnoff(); });
  click(IDC_EVENT_CONTACT, [this] { OnEventContactOnoff(); });
  click(IDC_REPEAT, [this] { OnEventContactRadio(1); });
  click(IDC_ONCE, [this] { OnEventContactRadio(0); });
  click(IDC_ALWAYS, [this] { OnEventSwitchRadio(false); });
  click(IDC_CONDITIONAL, [this] { OnEventSwitchRadio(true); });
  click(IDC_CONDITION, [this] { OnEventMassTableBtn(); });
  click(IDC_TAGS, [this] { OnEventTypesBtn(); });
  click(IDC_SEGMENT_CONTACT, [this] { OnCheckSegmentContactOut(); });
  click(IDC_SEGMENT_CONTACT_SET, [this] { OnButtonSegmentContactOut(); });
  click(IDC_EVENT_CONTACT_SET, [this] { OnButtonEventContactOut(); });
  click(IDC_RESET_CONTACTS, [this] { OnCheckResetContactOut(); });
  click(IDC_PRINT, [this] { OnButtonPrint(); });
  for (int i = 0; i < 3; ++i) {
    onNotify(kSegCombos[i], Notify::selChange, [this, i](const Notification&) { OnSegmentComboChange(i); });
    onNotify(kEventCombos[i], Notify::selChange, [this, i](const Notification&) { OnEventComboChange(i); });
  }
  // The counts apply when Enter is released, when the field is left and on each spin step; not on every
  // keystroke, where typing "12" over "3" would first delete down to one segment.
  onNotify(IDC_SEGMENTS, Notify::killFocus, [this](const Notification&) { GetSegments(); });
  onNotify(IDC_EVENTS, Notify::killFocus, [this](const Notification&) { GetEvents(); });
  onNotify(IDC_DURATION, Notify::killFocus, [this](const Notification&) { GetSegmentDuration(); });
  for (int spin : {IDC_SEGMENTS_SPIN, IDC_EVENTS_SPIN})
    onNotify(spin, Notify::deltaPos, [this, spin](const Notification& n) {
      n.handled = true;
      const bool segments = spin == IDC_SEGMENTS_SPIN;
      const int now = segments ? m_segCount : m_eventCount;
      const int next = std::clamp(now + n.delta, 1, std::max(now, kMaxCount));
      if (next == now) return;
      ShowCount(segments ? IDC_SEGMENTS : IDC_EVENTS, next);
      if (segments)
        GetSegments();
      else
        GetEvents();
    });
  on(WM_END_EDIT_SETTINGS, [this](const Message& m) { return OnEndEditSettings(m.wParam, m.lParam); });
  on(WM_ENHANCED_EDIT_ENTER, [](const Message&) -> LRESULT { return 0; });
}

MsMethodEditDlg::~MsMethodEditDlg() {
  if (m_settings) m_settings->DestroyWindow();
  m_settingsWindow.reset();
  m_settings.reset();
}

BOOL MsMethodEditDlg::IsConfigExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

void MsMethodEditDlg::SetTitle(BOOL modified) {
  m_modified = modified;
  std::string title = "MS Method Editor - " + (m_path.empty() ? std::string("Untitled") : m_path);
  if (modified) title += " *";
  setTitle(title);
}

void MsMethodEditDlg::StartNewMethod() {
  m_method = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  m_path.clear();
  m_loaded = FALSE;
}

BOOL MsMethodEditDlg::LoadMsMethod(const std::string& path) {
  auto method = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  try {
    method->ReadMethod(path);
  } catch (int code) {
    // Nothing of the failed file stays: a later Save must not overwrite it with another method.
    StartNewMethod();
    ask(LoadFailureText(code), MB_OK);
    return FALSE;
  }
  m_method = std::move(method);
  m_path = path;
  m_loaded = TRUE;
  return TRUE;
}

std::unique_ptr<VXMsEvent> MsMethodEditDlg::NewEvent(UINT segNo, UINT eventNo) const {
  auto e = std::make_unique<VXMsEvent>(static_cast<int>(eventNo));
  e->EnableAcquizition(TRUE);
  e->EnableEventContact(FALSE);
  e->SetContactRepeatMode(TRUE);
  e->EnableInstrSettings(TRUE);
  e->SetJumpSegment({segNo, 1});
  e->SetOnTrueJumpSegment({segNo, 1});
  e->SetOnFalseJumpSegment({segNo, eventNo});
  e->SetEventType(0);
  e->SetEventSwitchMode(EVENT_SWITCH_ALWAYS);
  e->SetContactIn(kFirstContactIn);
  return e;
}

std::unique_ptr<VXMsSegment> MsMethodEditDlg::NewSegment(UINT segNo) const {
  // A new segment starts where the one before it ends, so the segments of a run never overlap.
  float start = 0;
  if (const VXMsSegment* last = m_method->GetSegmentAt(static_cast<int>(m_method->GetNumSegments()) - 1))
    start = last->GetRetTime() + last->GetDuration();
  auto s = std::make_unique<VXMsSegment>(start, kNewSegmentMinutes, segNo);
  s->AddEvent(NewEvent(segNo, 1));
  return s;
}

void MsMethodEditDlg::ShowTime(int id, float seconds) {
  std::string digits;
  VXMsMethod::ConvertTime(0, digits, seconds);
  // The masked field shows the six digits as HH:MM:SS.
  SetDlgItemText(id, digits.substr(0, 2) + ":" + digits.substr(2, 2) + ":" + digits.substr(4, 2));
}

float MsMethodEditDlg::ReadTime(int id) {
  std::string text = GetDlgItemText(id);
  float seconds = 0;
  VXMsMethod::ConvertTime(1, text, seconds);
  return seconds;
}

void MsMethodEditDlg::ShowCount(int id, int count) { SetDlgItemText(id, StringPrintf("%d", count)); }

void MsMethodEditDlg::LayoutCells(GridModel& grid, bool segmentRow) {
  const int n = grid.GetColCount();
  if (n <= 0) return;
  // Cells share the row; none is narrower than its label, the row scrolls instead.
  const int width = std::max(kMinCellWidth, (segmentRow ? m_rowWidth - 2 : m_rowWidth) / n);
  for (int c = 1; c <= n; ++c) grid.SetColWidth(c, width);
}

void MsMethodEditDlg::BuildSegmentRow() {
  const int n = static_cast<int>(m_method->GetNumSegments());
  auto changed = std::move(m_segGrid.onChanged);  // one update for the whole row
  m_segGrid.SetRowCount(1);
  m_segGrid.SetColCount(n);
  for (int c = 1; c <= n; ++c)
    m_segGrid.SetValue(1, c, StringPrintf("# %d", m_method->GetSegmentAt(c - 1)->GetSegmentNo()));
  LayoutCells(m_segGrid, true);
  m_segGrid.SetCurrentCell(1, static_cast<int>(m_curSeg));
  m_segGrid.onChanged = std::move(changed);
  if (m_segGrid.onChanged) m_segGrid.onChanged();
  m_segCount = n;
}

void MsMethodEditDlg::BuildEventRow() {
  const VXMsSegment* seg = Seg();
  const int n = seg ? static_cast<int>(seg->GetNumEvents()) : 0;
  auto changed = std::move(m_eventGrid.onChanged);
  m_eventGrid.SetRowCount(1);
  m_eventGrid.SetColCount(n);
  for (int c = 1; c <= n; ++c) m_eventGrid.SetValue(1, c, StringPrintf("# %d", seg->GetEventAt(c - 1)->GetEventNo()));
  LayoutCells(m_eventGrid, false);
  m_eventGrid.SetCurrentCell(1, static_cast<int>(m_curEvent));
  m_eventGrid.onChanged = std::move(changed);
  if (m_eventGrid.onChanged) m_eventGrid.onChanged();
  m_eventCount = n;
}

void MsMethodEditDlg::FillSegmentCombos() {
  const int n = static_cast<int>(m_method->GetNumSegments());
  if (n == m_segComboCount) return;
  Controls& c = controls();
  for (int combo : kSegCombos) {
    const int sel = c.curSel(combo);
    c.clearItems(combo);
    for (int i = 1; i <= n; ++i) c.insertItem(combo, -1, StringPrintf("%d", i));
    c.setCurSel(combo, sel < n ? sel : -1);
  }
  m_segComboCount = n;
}

void MsMethodEditDlg::FillEventCombo(int combo, UINT segNo) {
  const VXMsSegment* seg = m_method->FindSegment(segNo);
  const UINT n = seg ? seg->GetNumEvents() : 0;
  ComboList& held = m_eventCombos[combo];
  if (held.segNo == segNo && held.count == n) return;
  Controls& c = controls();
  c.clearItems(kEventCombos[combo]);
  for (UINT i = 0; i < n; ++i)
    c.insertItem(kEventCombos[combo], -1, StringPrintf("%u", seg->GetEventAt(i)->GetEventNo()));
  held = {segNo, n};
}

void MsMethodEditDlg::SelectTargets() {
  const VXMsEvent* ev = Ev();
  if (!ev) return;
  FillSegmentCombos();
  const MsBranchTarget targets[3] = {ev->GetJumpSegment(), ev->GetOnTrueJumpSegment(), ev->GetOnFalseJumpSegment()};
  Controls& c = controls();
  for (int i = 0; i < 3; ++i) {
    const MsBranchTarget& t = targets[i];
    c.setCurSel(kSegCombos[i], t.segNo >= 1 && static_cast<int>(t.segNo) <= m_segComboCount ? t.segNo - 1 : -1);
    FillEventCombo(i, t.segNo);
    c.setCurSel(kEventCombos[i],
                t.eventNo >= 1 && t.eventNo <= m_eventCombos[i].count ? static_cast<int>(t.eventNo) - 1 : -1);
  }
}

void MsMethodEditDlg::EnableConditionalBranch(bool conditional) {
  for (int id : {IDC_CONDITION, IDC_TRUE_SEG, IDC_TRUE_EVENT, IDC_FALSE_SEG, IDC_FALSE_EVENT})
    EnableControl(id, conditional);
  EnableControl(IDC_ALWAYS_SEG, !conditional);
  EnableControl(IDC_ALWAYS_EVENT, !conditional);
  CheckRadioButton(IDC_ALWAYS, IDC_CONDITIONAL, conditional ? IDC_CONDITIONAL : IDC_ALWAYS);
}

void MsMethodEditDlg::EnableInstrumentButtons() {
  const VXMsEvent* ev = Ev();
  const bool on = ev && ev->IsInstrumentSettingsEnabled();
  const bool file = on && !ev->GetConfigFile().empty();
  CheckDlgButton(IDC_INSTRUMENT, on ? 1 : 0);
  EnableControl(IDC_IMPORT_BIC, on);
  EnableControl(IDC_EXPORT_BIC, file);
  EnableControl(IDC_VIEW_BIC, file);
}

void MsMethodEditDlg::RefreshSettingsDialog() {
  if (!m_settings) return;
  VXMsEvent* ev = Ev();
  // Borrowed only while the current event has a configuration file; otherwise the dialog lets go of it.
  const bool file = ev && !ev->GetConfigFile().empty();
  m_settings->SetConfiguration(file ? ev : nullptr, file ? FileNameOf(ev->GetConfigFile()) : std::string());
  m_settings->LoadValues();
  m_settings->EnableControls(file && ev->IsInstrumentSettingsEnabled());
}

void MsMethodEditDlg::SetEventSettings() {
  const VXMsEvent* ev = Ev();
  if (!ev) return;
  CheckDlgButton(IDC_ACQUISITION, ev->IsAcquizitionEnabled() ? 1 : 0);
  const bool contact = ev->IsEventContactEnabled();
  CheckDlgButton(IDC_EVENT_CONTACT, contact ? 1 : 0);
  for (int id : {IDC_EVENT_CONTACT_SET, IDC_REPEAT, IDC_ONCE}) EnableControl(id, contact);
  CheckRadioButton(IDC_REPEAT, IDC_ONCE, ev->GetContactRepeatMode() == 1 ? IDC_REPEAT : IDC_ONCE);
  EnableInstrumentButtons();
  RefreshSettingsDialog();
  const uint32_t mode = ev->GetEventSwitchMode();
  EnableConditionalBranch(mode >= EVENT_SWITCH_CONTACT && mode <= EVENT_SWITCH_MASS);
  SelectTargets();
}

void MsMethodEditDlg::ShowSegmentTimes() {
  float total = 0, duration = 0;
  m_method->GetTotalTime(total);
  if (const VXMsSegment* s = Seg()) duration = s->GetDuration();
  m_runtime = total * 60;
  m_duration = duration * 60;
  ShowTime(IDC_RUNTIME, m_runtime);
  ShowTime(IDC_DURATION, m_duration);
}

BOOL MsMethodEditDlg::OnInitDialog() {
  Controls& c = controls();
  c.setRange(IDC_SEGMENTS_SPIN, 1, kMaxCount);
  c.setRange(IDC_EVENTS_SPIN, 1, kMaxCount);
  m_curSeg = 1;
  m_curEvent = 1;
  m_segComboCount = 0;
  for (ComboList& l : m_eventCombos) l = {};
  // A method without segments opens as a new one.
  if (!m_loaded || m_method->GetNumSegments() == 0) {
    if (m_method->GetNumSegments() == 0) {
      m_method->AddSegment(NewSegment(1));
      m_method->SetResetContactOutAtEnd(TRUE);
    }
    m_method->SwitchSegment(UINT{1});
    m_method->SwitchEvent(UINT{1});
    BuildSegmentRow();
    BuildEventRow();
    ShowSegmentTimes();
    CheckDlgButton(IDC_RESET_CONTACTS, 1);
    CheckDlgButton(IDC_ACQUISITION, 1);
    CheckDlgButton(IDC_INSTRUMENT, 1);
    CheckDlgButton(IDC_SEGMENT_CONTACT, 0);
    CheckDlgButton(IDC_EVENT_CONTACT, 0);
    for (int id : {IDC_SEGMENT_CONTACT_SET, IDC_EVENT_CONTACT_SET, IDC_REPEAT, IDC_ONCE, IDC_EXPORT_BIC, IDC_VIEW_BIC,
                   IDC_CONDITION})
      EnableControl(id, false);
    EnableControl(IDC_IMPORT_BIC, true);
    CheckRadioButton(IDC_REPEAT, IDC_ONCE, IDC_REPEAT);
    SelectTargets();
    EnableConditionalBranch(false);
    ShowCount(IDC_SEGMENTS, m_segCount);
    ShowCount(IDC_EVENTS, m_eventCount);
    SetTitle(TRUE);
  } else {
    m_method->SwitchSegment(m_method->GetSegmentAt(0)->GetSegmentNo());
    m_curSeg = m_method->GetCurrentSegmentNo();
    m_curEvent = m_method->GetCurrentEventNo() ? m_method->GetCurrentEventNo() : 1;
    BuildSegmentRow();
    BuildEventRow();
    ShowSegmentTimes();
    CheckDlgButton(IDC_RESET_CONTACTS, m_method->ResetContactOutAtEnd() ? 1 : 0);
    const BOOL segContact = Seg()->IsSegmentContactEnabled();
    CheckDlgButton(IDC_SEGMENT_CONTACT, segContact ? 1 : 0);
    EnableControl(IDC_SEGMENT_CONTACT_SET, segContact);
    ShowCount(IDC_SEGMENTS, m_segCount);
    ShowCount(IDC_EVENTS, m_eventCount);
    SetEventSettings();
    SetTitle(FALSE);
  }
  m_initialised = TRUE;
  return TRUE;
}

void MsMethodEditDlg::ReadEditValue(int id) {
  switch (id) {
    case IDC_START_TIME:
      GetSegmentStartTime();
      break;
    case IDC_DURATION:
      GetSegmentDuration();
      break;
    case IDC_RUNTIME:
      GetRuntime();
      break;
    case IDC_SEGMENTS:
      GetSegments();
      break;
    case IDC_EVENTS:
      GetEvents();
      break;
    default:
      break;
  }
}

void MsMethodEditDlg::GetRuntime() {
  // The run time is the sum of the durations; the field only shows it.
  LayoutCells(m_segGrid, true);
  if (m_segGrid.onChanged) m_segGrid.onChanged();
  float total = 0;
  m_method->GetTotalTime(total);
  m_runtime = total * 60;
  ShowTime(IDC_RUNTIME, m_runtime);
}

void MsMethodEditDlg::MoveLaterSegments() {
  for (UINT i = 1; i < m_method->GetNumSegments(); ++i) {
    const VXMsSegment* before = m_method->GetSegmentAt(static_cast<int>(i) - 1);
    const VXMsSegment* s = m_method->GetSegmentAt(static_cast<int>(i));
    const float start = before->GetRetTime() + before->GetDuration();
    if (s->GetRetTime() != start) m_method->ChangeSegmentRetTime(s->GetSegmentNo(), start);
  }
}

void MsMethodEditDlg::AdjustSegmentTime(UINT segment, int width) {
  const int row = m_rowWidth - 2;
  if (segment != m_curSeg || !Seg() || row <= 0 || width <= 0) return;
  float total = 0;
  m_method->GetTotalTime(total);
  const float minutes = static_cast<float>(width) / static_cast<float>(row) * total;
  if (!(minutes >= 1.0f / 60)) return;
  if (Seg()->GetDuration() != minutes) {
    m_method->ChangeSegmentDuration(m_curSeg, minutes);
    MoveLaterSegments();
    SetTitle(TRUE);
  }
  m_duration = minutes * 60;
  ShowTime(IDC_DURATION, m_duration);
  m_method->GetTotalTime(total);
  m_runtime = total * 60;
  ShowTime(IDC_RUNTIME, m_runtime);
}

BOOL MsMethodEditDlg::GetSegmentDuration() {
  const float seconds = ReadTime(IDC_DURATION);
  if (!(seconds > 0)) {
    ask(StringPrintf("Invalid Segment Duration entered for\nSegment #%d, Value must be greater than 0.",
                     static_cast<int>(m_curSeg)),
        MB_OK);
    m_segGrid.SetCurrentCell(1, static_cast<int>(m_curSeg));
    return FALSE;
  }
  const float minutes = seconds / 60;
  if (Seg() && Seg()->GetDuration() != minutes) {
    m_method->ChangeSegmentDuration(m_curSeg, minutes);
    MoveLaterSegments();
    SetTitle(TRUE);
  }
  m_duration = seconds;
  float total = 0;
  m_method->GetTotalTime(total);
  m_runtime = total * 60;
  ShowTime(IDC_RUNTIME, m_runtime);
  return TRUE;
}

void MsMethodEditDlg::ShowError(const std::string& text, const std::vector<_MsMethodErrorTable>& refs) {
  MsMethodEditErrorDlg dlg;
  dlg.SetMessageText(text);
  const UINT count = static_cast<UINT>(refs.size());
  dlg.SetReferences(count, refs.data());
  m_runEditError(dlg);
}

void MsMethodEditDlg::AdjustSegments(int count) {
  ShowCount(IDC_SEGMENTS, count);
  GetSegments();
}

void MsMethodEditDlg::GetSegments() {
  if (!m_initialised) return;
  const int wanted = ReadCount(GetDlgItemText(IDC_SEGMENTS));
  const int now = static_cast<int>(m_method->GetNumSegments());
  if (wanted == now) return;
  if (wanted == 0 || wanted > kMaxCount) {
    ask(StringPrintf("Value entered is beyond Min/Max range.\nThe Segment range is between 1 and %d.", kMaxCount),
        MB_OK);
    ShowCount(IDC_SEGMENTS, now);
    return;
  }
  if (wanted > now) {
    for (int k = now + 1; k <= wanted; ++k) {
      try {
        m_method->AddSegment(NewSegment(static_cast<UINT>(k)));
      } catch (int code) {
        ask(StringPrintf("Unable to Insert Segment due to\nError Code: %d", code), MB_OK);
        break;
      }
    }
    m_method->SwitchSegment(m_curSeg);
    m_method->SwitchEvent(m_curEvent);
  } else {
    // Links between segments, by target and source, counted once; the link query runs only for the segment that
    // stops the deletion.
    std::unordered_map<UINT, std::unordered_map<UINT, int>> from;
    ForEachLink(*m_method, [&](const VXMsSegment& s, const VXMsEvent&, const MsBranchTarget& t) {
      if (t.segNo != s.GetSegmentNo()) ++from[t.segNo][s.GetSegmentNo()];
    });
    for (int k = now; k > wanted; --k) {
      int links = 0;
      for (const auto& [source, n] : from[static_cast<UINT>(k)])
        if (source <= static_cast<UINT>(k)) links += n;  // segments above k are deleted already
      if (links > 0) {
        UINT count = 0;
        std::vector<_MsMethodErrorTable> refs;
        const UINT segNo = static_cast<UINT>(k);
        m_method->GetReferenceSegmentLinks(segNo, count, refs);
        ShowError(StringPrintf("The Segment # %d you are trying to delete has been referenced by the following "
                               "Event(s), Please remove the references before deleting.",
                               k),
                  refs);
        break;
      }
      if (m_settings) {
        // The settings dialog must not keep an event that goes with the segment.
        const VXMsSegment* s = m_method->FindSegment(static_cast<UINT>(k));
        for (UINT e = 0; s && e < s->GetNumEvents(); ++e)
          if (m_settings->GetConfiguration() == s->GetEventAt(static_cast<int>(e))) {
            m_settings->SetConfiguration(nullptr, {});
            m_settings->LoadValues();
            m_settings->EnableControls(FALSE);
          }
      }
      const UINT segNo = static_cast<UINT>(k);
      m_method->DeleteSegment(segNo);
    }
    const UINT left = m_method->GetNumSegments();
    if (m_curSeg > left) {
      m_curSeg = left;
      m_curEvent = 1;
    }
    m_method->SwitchSegment(m_curSeg);
    m_method->SwitchEvent(m_curEvent);
    BuildEventRow();
    ShowCount(IDC_EVENTS, m_eventCount);
    SetEventSettings();
  }
  // The field and the count always show what the method holds.
  BuildSegmentRow();
  FillSegmentCombos();
  SelectTargets();
  ShowCount(IDC_SEGMENTS, m_segCount);
  ShowSegmentTimes();
  SetTitle(TRUE);
}

void MsMethodEditDlg::GetEvents() {
  if (!m_initialised || !Seg()) return;
  const int wanted = ReadCount(GetDlgItemText(IDC_EVENTS));
  VXMsSegment* seg = Seg();
  const int now = static_cast<int>(seg->GetNumEvents());
  if (wanted == now) return;
  if (wanted == 0 || wanted > kMaxCount) {
    ask(StringPrintf("Value entered is beyond Min/Max range.\nThe Event range is between 1 and %d.", kMaxCount), MB_OK);
    ShowCount(IDC_EVENTS, now);
    return;
  }
  if (wanted > now) {
    for (int k = now + 1; k <= wanted; ++k) {
      try {
        seg->AddEvent(NewEvent(m_curSeg, static_cast<UINT>(k)));
      } catch (int code) {
        ask(EventInsertFailureText(code), MB_OK);
        break;
      }
    }
  } else {
    // The method knows every link to the event, also one from an event of the same number in another segment;
    // events above k of this segment are gone already. At most 20 events a segment: a query each is cheap.
    for (int k = now; k > wanted; --k) {
      const UINT eventNo = static_cast<UINT>(k);
      UINT count = 0;
      std::vector<_MsMethodErrorTable> refs;
      if (m_method->GetReferenceEventLinks(m_curSeg, eventNo, count, refs)) {
        ShowError(StringPrintf("The Event # %d you are trying to delete has been referenced by the following other "
                               "Event(s), Please remove the references before deleting.",
                               k),
                  refs);
        break;
      }
      if (m_settings && m_settings->GetConfiguration() == seg->FindEvent(eventNo)) {
        m_settings->SetConfiguration(nullptr, {});
        m_settings->LoadValues();
        m_settings->EnableControls(FALSE);
      }
      seg->DeleteEvent(eventNo);
    }
    if (m_curEvent > seg->GetNumEvents()) m_curEvent = std::max<UINT>(seg->GetNumEvents(), 1);
  }
  m_method->SwitchSegment(m_curSeg);
  m_method->SwitchEvent(m_curEvent);
  BuildEventRow();
  ShowCount(IDC_EVENTS, m_eventCount);
  // The event lists of targets in this segment changed.
  for (ComboList& l : m_eventCombos)
    if (l.segNo == m_curSeg) l = {};
  SetEventSettings();
  SetTitle(TRUE);
}

void MsMethodEditDlg::SetCurrentSegment(UINT number, BOOL check) {
  if (!GetSegmentDuration()) return;
  if (number == 0 || number > m_method->GetNumSegments()) return;
  if (number != m_curSeg) {
    if (check && Seg()) {
      const VXMsSegment* leaving = Seg();
      for (UINT e = 0; e < leaving->GetNumEvents(); ++e) {
        const VXMsEvent* ev = leaving->GetEventAt(static_cast<int>(e));
        if (ev->IsInstrumentSettingsEnabled() && ev->GetConfigFile().empty())
          ask(StringPrintf("Instrument Settings for Event # %d\nfor Segment # %d has been enabled,\nPlease define "
                           "Instrument Settings by\nimporting a BIC file",
                           static_cast<int>(ev->GetEventNo()), static_cast<int>(m_curSeg)),
              MB_OK);
      }
    }
    m_method->SwitchSegment(number);
    m_curSeg = number;
    m_curEvent = 1;
    m_method->SwitchEvent(1);
    m_duration = Seg()->GetDuration() * 60;
    ShowTime(IDC_DURATION, m_duration);
    const BOOL contact = Seg()->IsSegmentContactEnabled();
    CheckDlgButton(IDC_SEGMENT_CONTACT, contact ? 1 : 0);
    EnableControl(IDC_SEGMENT_CONTACT_SET, contact);
    BuildEventRow();
    ShowCount(IDC_EVENTS, m_eventCount);
    SetEventSettings();
  }
  m_segGrid.SetCurrentCell(1, static_cast<int>(m_curSeg));
}

void MsMethodEditDlg::SetCurrentEvent(UINT number) {
  if (number == 0) number = 1;
  const VXMsSegment* seg = Seg();
  if (!seg) return;
  // Events are numbered by position; stepping to the next one needs no search through the segment.
  const VXMsEvent* at = seg->GetEventAt(static_cast<int>(number) - 1);
  const VXMsEvent* now = Ev();
  if (at && at->GetEventNo() == number && now && seg->GetEventAt(static_cast<int>(number) - 2) == now)
    m_method->SwitchNextEvent();
  else if (seg->FindEvent(number))
    m_method->SwitchEvent(number);
  else
    return;
  m_curEvent = number;
  SetEventSettings();
  m_eventGrid.SetCurrentCell(1, static_cast<int>(m_curEvent));
}

void MsMethodEditDlg::OnDataAcquizitionOnoff() {
  if (!Ev()) return;
  Ev()->EnableAcquizition(IsDlgButtonChecked(IDC_ACQUISITION) == 1);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnEventContactOnoff() {
  if (!Ev()) return;
  const bool on = IsDlgButtonChecked(IDC_EVENT_CONTACT) == 1;
  Ev()->EnableEventContact(on);
  for (int id : {IDC_EVENT_CONTACT_SET, IDC_REPEAT, IDC_ONCE}) EnableControl(id, on);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnEventContactRadio(int repeat) {
  if (!Ev()) return;
  Ev()->SetContactRepeatMode(repeat);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnEventSwitchRadio(bool conditional) {
  if (!Ev()) return;
  if (conditional)
    Ev()->SetEventSwitchMode(EVENT_SWITCH_CONTACT), Ev()->SetContactIn(kFirstContactIn);
  else
    Ev()->SetEventSwitchMode(EVENT_SWITCH_ALWAYS), Ev()->SetContactIn(UBHID_NONE);
  EnableConditionalBranch(conditional);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnSegmentComboChange(int i) {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  const int sel = controls().curSel(kSegCombos[i]);
  if (sel < 0) return;
  const UINT segNo = static_cast<UINT>(sel) + 1;
  FillEventCombo(i, segNo);
  controls().setCurSel(kEventCombos[i], m_eventCombos[i].count ? 0 : -1);
  const MsBranchTarget t{segNo, 1};
  if (i == 0) ev->SetJumpSegment(t);
  if (i == 1) ev->SetOnTrueJumpSegment(t);
  if (i == 2) ev->SetOnFalseJumpSegment(t);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnEventComboChange(int i) {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  const int segSel = controls().curSel(kSegCombos[i]);
  const int evSel = controls().curSel(kEventCombos[i]);
  if (segSel < 0 || evSel < 0) return;
  const MsBranchTarget t{static_cast<UINT>(segSel) + 1, static_cast<UINT>(evSel) + 1};
  if (i == 0) ev->SetJumpSegment(t);
  if (i == 1) ev->SetOnTrueJumpSegment(t);
  if (i == 2) ev->SetOnFalseJumpSegment(t);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnEventMassTableBtn() {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  const uint32_t mode = ev->GetEventSwitchMode();
  const UINT criterion = mode == EVENT_SWITCH_TIC ? 1 : mode == EVENT_SWITCH_BI ? 2 : mode == EVENT_SWITCH_MASS ? 3 : 0;
  MsMethodEvntSwitchDlg dlg(criterion);
  if (mode == EVENT_SWITCH_CONTACT) {
    const UBHID in = ev->GetContactIn();
    dlg.m_contactIndex = in >= kFirstContactIn && in <= kFirstContactIn + 2 ? in - kFirstContactIn : 0;
  }
  dlg.m_ticValue = static_cast<float>(ev->GetTicValue());
  dlg.m_bpiValue = static_cast<float>(ev->GetBaseInten());
  dlg.m_intensityMode = ev->GetEventIntensityMode();
  MassTable table;
  ev->GetMassTable(table);
  dlg.SetMassTable(table);
  dlg.SetInstrumentConfig(ev->GetConfigFile().empty() ? nullptr : ev);
  dlg.m_instrumentOff = !ev->IsInstrumentSettingsEnabled();
  if (m_runSwitch(dlg) != IDOK) return;
  switch (dlg.m_criterion) {
    case MsMethodEvntSwitchDlg::kContact:
      ev->SetEventSwitchMode(EVENT_SWITCH_CONTACT);
      ev->SetContactIn(kFirstContactIn + std::min<UINT>(dlg.m_contactIndex, 2));
      break;
    case MsMethodEvntSwitchDlg::kTic:
      ev->SetEventSwitchMode(EVENT_SWITCH_TIC);
      ev->SetContactIn(UBHID_NONE);
      ev->SetTicValue(dlg.m_ticValue);
      break;
    case MsMethodEvntSwitchDlg::kBpi:
      ev->SetEventSwitchMode(EVENT_SWITCH_BI);
      ev->SetContactIn(UBHID_NONE);
      ev->SetBaseInten(dlg.m_bpiValue);
      break;
    case MsMethodEvntSwitchDlg::kMass:
      ev->SetEventSwitchMode(EVENT_SWITCH_MASS);
      ev->SetContactIn(UBHID_NONE);
      ev->SetEventIntensityMode(dlg.m_intensityMode == 1 ? 1 : 0);
      ev->SetMassTable(dlg.GetMassTable());  // an empty table keeps the event's
      break;
    default:
      return;
  }
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnEventTypesBtn() {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  MsMethodEvntTypeDlg dlg;
  dlg.SetEventMask(ev->GetEventType());
  if (m_runEventType(dlg) != IDOK) return;
  ev->SetEventType(dlg.GetEventMask());
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnCheckSegmentContactOut() {
  const BOOL on = IsDlgButtonChecked(IDC_SEGMENT_CONTACT) == 1;
  m_method->EnableSegmentContact(on, m_curSeg);
  EnableControl(IDC_SEGMENT_CONTACT_SET, on);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnButtonSegmentContactOut() {
  if (!Seg()) return;
  IOContactTable table = Seg()->GetContactOut();
  MsContactOutDlg dlg;
  dlg.SetContactTable(&table);
  dlg.SetTitleText(StringPrintf("ContactOut Settings for Segment #%d", static_cast<int>(m_curSeg)));
  if (m_runContactOut(dlg) != IDOK || !dlg.IsModified()) return;
  m_method->SetSegmentContactOutTable(table);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnButtonEventContactOut() {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  IOContactTable table = ev->GetContactOut();
  MsContactOutDlg dlg;
  dlg.SetContactTable(&table);
  dlg.SetTitleText(StringPrintf("ContactOut Settings for Event #%d", static_cast<int>(m_curEvent)));
  if (m_runContactOut(dlg) != IDOK || !dlg.IsModified()) return;
  ev->SetContactOut(table);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnCheckResetContactOut() {
  m_method->SetResetContactOutAtEnd(IsDlgButtonChecked(IDC_RESET_CONTACTS) == 1);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnButtonPrint() {
  if (!m_choosePrinter) return;
  std::unique_ptr<VXPrintSurface> printer = m_choosePrinter();
  if (!printer) return;
  if (!m_method->Print(*printer, m_path) || !printer->Succeeded())
    ask(kPrintFailedText, MB_OK | MB_ICONEXCLAMATION);
}

void MsMethodEditDlg::OnApplyInstrumentSettings() {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  const bool on = IsDlgButtonChecked(IDC_INSTRUMENT) == 1;
  ev->EnableInstrSettings(on);
  EnableInstrumentButtons();
  if (m_settings) {
    if (on)
      RefreshSettingsDialog();
    else
      m_settings->EnableControls(FALSE);
  }
  SetTitle(TRUE);
}

std::string MsMethodEditDlg::ChooseFile(bool open, const char* ext, const char* name, const char* filter) {
  if (!m_fileDialog) return {};
  return m_fileDialog(FileRequest{open, ext, name, filter});
}

void MsMethodEditDlg::OnInstrumentBrowse() {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  const std::string path = ChooseFile(true, "bic", "*.bic", kBicFilter);
  if (path.empty()) return;
  std::string data;
  const FileResult read = ReadRegularFile(path, kMaxBicFile, data);
  if (!read.Ok()) {
    ask(read.status == FileStatus::OpenFailed ? StringPrintf("Unable to Open %s", path.c_str())
                                              : StringPrintf("Unable to read %s file", path.c_str()),
        MB_OK);
    return;
  }
  if (data.empty()) {
    ask(StringPrintf("No configuration information available in %s", path.c_str()), MB_OK);
    return;
  }
  if (data.size() < 8) {
    ask(StringPrintf("Unable to read %s file", path.c_str()), MB_OK);
    return;
  }
  uint32_t word1 = 0, word2 = 0;
  std::memcpy(&word1, data.data(), 4);
  std::memcpy(&word2, data.data() + 4, 4);
  if (word1 != CInstrumentConfig::kPrefixWord1 && word2 != CInstrumentConfig::kPrefixWord2) {
    ask(StringPrintf("%s is a older version file,\nPlease choose a new BIC file.", path.c_str()), MB_OK);
    return;
  }
  // Every parameter a method needs must be in the file.
  CInstrumentConfig config;
  serial::ByteReader r(reinterpret_cast<const uint8_t*>(data.data()) + 8, data.size() - 8);
  bool complete = config.read(r);
  for (size_t i = 0; complete && i < kRequiredBicParameters.size(); ++i) {
    CEsiExprParam* p = nullptr;
    complete = config.AccessParameter(kRequiredBicParameters[i], p) && p && p->HasValue();
  }
  if (!complete) {
    VXRDataMessages::Show(vxrecdlg::IDS_BIC_INCOMPLETE, vxrecdlg::RecordDialogText(vxrecdlg::IDS_BIC_INCOMPLETE));
    return;
  }
  if (!m_method->SetInstrumentConfig(path, OspreyParameterList{})) {
    VXRDataMessages::Show(vxrecdlg::IDS_BIC_READ_ERROR, vxrecdlg::RecordDialogText(vxrecdlg::IDS_BIC_READ_ERROR));
    return;
  }
  RefreshSettingsDialog();
  EnableControl(IDC_EXPORT_BIC, true);
  EnableControl(IDC_VIEW_BIC, true);
  SetTitle(TRUE);
}

void MsMethodEditDlg::OnInstrumentEdit() {
  VXMsEvent* ev = Ev();
  if (m_settings) {
    m_settings->ShowWindow(true);
    return;
  }
  if (!ev || ev->GetConfigFile().empty()) return;
  m_settings = std::make_unique<MsInstrumentSettingsDlg>();
  m_settings->SetConfiguration(ev, FileNameOf(ev->GetConfigFile()));
  if (m_makeSettingsWindow) m_settingsWindow = m_makeSettingsWindow(*m_settings);
  m_settings->Create(handle());
}

LRESULT MsMethodEditDlg::OnEndEditSettings(WPARAM wParam, LPARAM) {
  if (m_settings) {
    if (wParam == 1 && m_settings->IsModified()) SetTitle(TRUE);
    m_settings->DestroyWindow();
    m_settingsWindow.reset();
    m_settings.reset();
  }
  return 1;
}

void MsMethodEditDlg::OnInstrumentExport() {
  VXMsEvent* ev = Ev();
  if (!ev) return;
  const std::string path = ChooseFile(false, "bic", "*.bic", kBicFilter);
  if (path.empty()) return;
  if (!ev->SaveConfiguration(path.c_str(), CFG_FILE_TYPE_BIC))
    VXRDataMessages::Show(vxrecdlg::IDS_BIC_READ_ERROR, vxrecdlg::RecordDialogText(vxrecdlg::IDS_BIC_READ_ERROR));
}

bool MsMethodEditDlg::CheckBicFiles() {
  UINT count = 0;
  std::vector<_MsMethodErrorTable> table;
  if (m_method->IsValidBicFiles(count, table)) return true;
  ShowError(
      "You have enabled Instrument settings for the following Event(s) but did not specify BIC file(s). "
      "Please specify BIC file(s). Unable to Save.",
      table);
  return false;
}

bool MsMethodEditDlg::WriteTo(const std::string& path) {
  try {
    m_method->WriteMethod(path);
    return true;
  } catch (int code) {
    ask(code == 5   ? std::string("Unable to save MS Method due to\nFile write error.")
        : code == 7 ? std::string("Unable to save MS Method due to\nFile open for write failure.")
                    : StringPrintf("Unable to save MS Method due to\nError Code: %d", code),
        MB_OK);
    ask("Error occured, Unable to Save.", MB_OK);
    return false;
  }
}

BOOL MsMethodEditDlg::OnMsMethodSave() {
  if (m_path.empty()) return OnMsMethodSaveAs();
  if (!GetSegmentDuration() || !CheckBicFiles()) return FALSE;
  if (!WriteTo(m_path)) return FALSE;
  SetTitle(FALSE);
  return TRUE;
}

BOOL MsMethodEditDlg::OnMsMethodSaveAs() {
  if (!GetSegmentDuration() || !CheckBicFiles()) return FALSE;
  const std::string path = ChooseFile(false, "msm", "Default", kMsmFilter);
  if (path.empty() || !WriteTo(path)) return FALSE;
  m_path = path;
  SetTitle(FALSE);
  return TRUE;
}

void MsMethodEditDlg::OnMsmethodCancel() {
  if (m_modified) {
    const int answer = ask("MS Method has been edited,\nDo you want to save changes ?", MB_YESNO);
    // A save that fails or is cancelled keeps the editor open with the edits.
    if (answer == IDYES && !OnMsMethodSave()) return;
  }
  EndDialog(IDCANCEL);
}

void MsMethodEditDlg::OnCancel() { OnMsmethodCancel(); }
