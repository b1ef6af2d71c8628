// User peak labels kept with the data file, merged and matched to the traces; chromatogram event tags, event and
// injection filtering, and the chromatogram x units.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocChroEvents.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr UINT IDS_LABEL_TYPE_DIFFERS = 9038;
constexpr char kLabelTypeDiffers[] =
    "The new list of labels differes from the existing list by label type.  In order to complete the operation, the "
    "existing label list must be cleared. Do you want to continue and substitute the existing label list with the new "
    "label list?";

}  // namespace

// ---- user labels ----

BOOL CKorvaneDoc::SaveUserPeakLabels(VXUserPkLabels* chroLabels, VXUserPkLabels* specLabels) {
  // Either list may be null and is then skipped. Past this check the result is TRUE, whether or
  // not any text was written.
  if (!m_pAnalysis || (!chroLabels && !specLabels)) return FALSE;
  // An empty list stores no text; it clears the file's text only when the file holds some.
  std::string text, stored;
  if (chroLabels) {
    // Chromatogram labels are stored only while a view exists, because the view tells which unit
    // the list is in.
    if (ChroViewPort* view = FindChroView()) {
      // The file keeps retention times; the document's list stays in the view's unit.
      VXUserPkLabels copy(*chroLabels);
      if (!view->IsXAxisTime()) ConvertChroUserLabels(TRUE, &copy);
      text.clear();
      // When no text is produced, the stored labels are cleared only if the list is really empty;
      // a list that has labels but yields no text leaves the file's copy untouched.
      if (copy.SaveLabelsToFile(0, nullptr, 0, text))
        m_pAnalysis->SaveChroPeakLabel(text, "");
      else if (copy.GetNumUserLabels() == 0 && m_pAnalysis->GetChroPeakLabel(stored, "") && !stored.empty())
        m_pAnalysis->SaveChroPeakLabel("", "");
    }
  }
  if (specLabels) {
    text.clear();
    if (specLabels->SaveLabelsToFile(1, nullptr, 0, text))
      m_pAnalysis->SaveSpecPeakLabel(text, "");
    else if (specLabels->GetNumUserLabels() == 0 &&
             m_pAnalysis->GetSpecPeakLabel(stored, "", m_pAnalysis->IsFileReadOnly(nullptr)) && !stored.empty())
      m_pAnalysis->SaveSpecPeakLabel("", "");
  }
  return TRUE;
}

BOOL CKorvaneDoc::LoadUserPeakLabels(VXUserPkLabels* chroLabels, VXUserPkLabels* specLabels) {
  if (!m_pAnalysis) return FALSE;
  BOOL found = FALSE;
  std::string text;
  if (chroLabels) {
    found = m_pAnalysis->GetChroPeakLabel(text, "") ? TRUE : FALSE;
    if (found) {
      chroLabels->LoadLabelsFromFile(nullptr, 0, text);
      // Labels are stored in retention time; the chromatogram shows spectrum numbers unless its view shows time
      // (at open the view of data that carries chromatograms comes later, and its first update converts both).
      ChroViewPort* view = FindChroView();
      if (!view || !view->IsXAxisTime()) {
        // At open the chromatogram is read after the labels: the conversion waits for its axes.
        if (m_ChroTraces[0].GetArraySize() > 0)
          ConvertChroUserLabels(FALSE, chroLabels);
        else if (chroLabels == m_pChroUserLabels)
          chroLabelsAwaitScanUnits_ = true;
      }
    }
  }
  if (specLabels) {
    // The file's real read-only state: the data layer keeps the label storage in the mode it first opened it.
    found = m_pAnalysis->GetSpecPeakLabel(text, "", m_pAnalysis->IsFileReadOnly(nullptr)) ? TRUE : FALSE;
    if (found) specLabels->LoadLabelsFromFile(nullptr, 0, text);
  }
  return found;
}

// Finishes the conversion that loading put off because the chromatogram had no points yet. The
// flag is cleared first, so a request is handled once, and nothing is converted when the view
// shows time, the unit the labels were stored in.
void CKorvaneDoc::ConvertPendingChroLabels() {
  if (!chroLabelsAwaitScanUnits_) return;
  chroLabelsAwaitScanUnits_ = false;
  ChroViewPort* view = FindChroView();
  if ((view && view->IsXAxisTime()) || m_ChroTraces[0].GetArraySize() == 0) return;
  ConvertChroUserLabels(FALSE, m_pChroUserLabels);
  MatchChroUserLabels(0);
}

void CKorvaneDoc::MergeSpecUserLabels(VXUserPkLabels* incoming, BOOL append) {
  if (!incoming) return;
  // The document's own list handed in is merged from a copy.
  std::unique_ptr<VXUserPkLabels> own;
  if (incoming == m_pSpecUserLabels) {
    own = std::make_unique<VXUserPkLabels>(*incoming);
    incoming = own.get();
  }
  // Replacing drops the document's list altogether, so the branch below builds a new one of the
  // incoming type and no question about types is asked.
  if (!append) {
    delete m_pSpecUserLabels;
    m_pSpecUserLabels = nullptr;
  }
  if (m_pSpecUserLabels) {
    // This changes the caller's list, not the document's: the incoming labels take over the charge
    // state setting in force.
    incoming->SetUseChargeState(m_pSpecUserLabels->GetUseChargeState());
    // Lists of different types are not mixed. Any answer but Yes leaves the document's labels as
    // they are; Yes empties the list, forgets its label file and adopts the new type before the
    // labels are added.
    if (incoming->GetUserLabelType() != m_pSpecUserLabels->GetUserLabelType()) {
      korvane::ui::RegisterString(IDS_LABEL_TYPE_DIFFERS, kLabelTypeDiffers);
      if (korvane::ui::ask(kLabelTypeDiffers, korvane::ui::MB_YESNO | korvane::ui::MB_ICONQUESTION) !=
          korvane::ui::IDYES)
        return;
      m_pSpecUserLabels->DeleteAllUserLabels();
      m_SpecSettings.PeakLabelUserFile.clear();
      m_pSpecUserLabels->SetUserLabelType(incoming->GetUserLabelType());
    }
  } else {
    m_pSpecUserLabels = new VXUserPkLabels;
    m_pSpecUserLabels->SetUserLabelType(incoming->GetUserLabelType());
  }
  m_pSpecUserLabels->AppendListReplaceDup(incoming);
  m_pSpecUserLabels->SetLabelsChanged(1);
}

void CKorvaneDoc::MatchSpecUserLabels(int trace) {
  const CGlobalPeakSettings& global = m_SpecSettings.GlobalPeaks;
  for (int i = 0; i < kTraceCount; ++i) {
    // A valid index limits the work to that trace; any other value matches all traces.
    if (IsTraceIndex(trace) && i != trace) continue;
    CSpecTrace& t = m_SpecTraces[i];
    tagVXPeakFilterStruct filter;
    // The threshold is a percentage of this trace's own maximum, so it differs between traces: 5
    // percent of a maximum of 2000 gives 100.
    filter.minIntensity = global.labelThresholdPercent * 0.01 * t.GetMaxYVal();
    filter.charge = global.labelChargeState;
    t.MatchUserPeakLabels(m_pSpecUserLabels, global.topType == 1 ? 1 : 0, global.labelFilterFlags, &filter);
  }
}

void CKorvaneDoc::MatchChroUserLabels(int trace) {
  for (int i = 0; i < kTraceCount; ++i) {
    if (IsTraceIndex(trace) && i != trace) continue;
    // Unlike the spectrum labels, these are matched without an intensity or charge filter.
    m_ChroTraces[i].MatchUserPeakLabels(m_pChroUserLabels, 0, VX_FILTER_ALL, nullptr);
  }
}

void CKorvaneDoc::ConvertChroUserLabels(BOOL toTime, VXUserPkLabels* labels) {
  if (!labels || labels->GetNumUserLabels() == 0) return;
  // Every chromatogram trace shares the one list, so trace 0's axes stand for them all.
  const CChroTrace& axis = m_ChroTraces[0];
  const int n = axis.GetArraySize();
  if (n <= 0) return;
  std::vector<double> scan(static_cast<size_t>(n)), time(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    scan[i] = axis.GetScanXVal(i);
    time[i] = axis.GetTimeXVal(i);
  }
  const std::vector<double>& from = toTime ? scan : time;
  const std::vector<double>& to = toTime ? time : scan;
  const int32_t count = labels->GetNumUserLabels();
  for (int32_t k = 0; k < count; ++k) {
    std::string text;
    double x = 0.0, tolerance = 0.0;
    int charge = 0;
    if (!labels->GetUserLabel(k, text, x, tolerance, charge)) continue;
    const int32_t j = VXKorvaneUtils::HuntNearestIndex(from.data(), static_cast<uint32_t>(n), x);
    // The nearest point counts only when it lies within the label's own tolerance. Otherwise the
    // label keeps its text and its place in the list but gets position -1 and tolerance 0, so its
    // old position is lost.
    if (j >= 0 && from[j] >= x - tolerance && from[j] <= x + tolerance)
      labels->SetUserLabel(k, text.c_str(), to[j], tolerance, 0);
    else
      labels->SetUserLabel(k, text.c_str(), -1.0, 0.0, 0);
  }
}

// ---- chromatogram events ----

BOOL CKorvaneDoc::IsSameEvent(DWORD a, DWORD b) { return IsSameChroEvent(a, b) ? TRUE : FALSE; }

BOOL CKorvaneDoc::IsChroEvented(int trace) const {
  return IsTraceIndex(trace) && m_ChroTraces[trace].IsChroEvented() ? TRUE : FALSE;
}

// These queries answer 0 for an index outside the traces instead of reading past the array.
DWORD CKorvaneDoc::GetAllChroEvents(int trace) const {
  return IsTraceIndex(trace) ? m_ChroTraces[trace].GetAllChroEvents() : 0;
}

DWORD CKorvaneDoc::GetChroEventFilter(int trace) const {
  return IsTraceIndex(trace) ? static_cast<DWORD>(m_ChroTraces[trace].GetEvent()) : 0;
}

BOOL CKorvaneDoc::IsEventAvailable(int trace, DWORD event, unsigned injection) const {
  if (!IsTraceIndex(trace)) return FALSE;
  // An event the trace carries is enough by itself. Otherwise the injection number decides:
  // without a data file only 0 passes, with one any number up to the segment count.
  if (m_ChroTraces[trace].IsEventAvailable(event)) return TRUE;
  if (!m_pAnalysis) return injection == 0 ? TRUE : FALSE;
  return injection <= m_pAnalysis->GetNumSegments() ? TRUE : FALSE;
}

// Copies the source's points, keeps those that fit the event filter and injection, and writes them
// to the target, which may be the source itself. At least one of the two criteria must be given.
// The target is not touched until some points are known to remain.
BOOL CKorvaneDoc::FilterChroByEvent(int source, int target, DWORD eventFilter, int injection) {
  if ((eventFilter == 0 && injection <= 0) || !IsTraceIndex(source) || !IsTraceIndex(target)) return FALSE;
  const CChroTrace& src = m_ChroTraces[source];
  const int n = src.GetArraySize();
  if (n <= 0) return FALSE;
  DWORD* rawEvents = nullptr;
  // The event array is handed over to this function, so it is released on the failure path as well
  // as after the copy. Its length must equal the point count, since events and points are paired
  // by index.
  if (src.GetEventArr(&rawEvents) != n || !rawEvents) {
    delete[] rawEvents;
    return FALSE;
  }
  ChroPoints points;
  points.events.assign(rawEvents, rawEvents + n);
  delete[] rawEvents;
  points.scan.resize(static_cast<size_t>(n));
  points.time.resize(static_cast<size_t>(n));
  points.y.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    points.scan[i] = src.GetScanXVal(i);
    points.time[i] = src.GetTimeXVal(i);
    points.y[i] = src.GetYVal(i);
  }

  // Injections are numbered from 1 and cover 1-based spectrum numbers, as the scan numbers are; a file without
  // injections puts every spectrum in each.
  std::optional<SpectrumRange> range;
  if (injection > 0 && m_pAnalysis && m_pAnalysis->GetNumSegments() > 0) {
    unsigned first = 0, last = 0;
    range = SpectrumRange{1, 0};  // none, unless the injection exists
    // Injections count from 1 but the range lookup counts from 0, hence the subtraction. An
    // injection that is not found keeps the empty range 1 to 0.
    if (static_cast<unsigned long>(injection) <= m_pAnalysis->GetNumSegments() &&
        m_pAnalysis->GetSpectrumRange(static_cast<unsigned>(injection - 1), first, last))
      range = SpectrumRange{first, last};
  }
  size_t kept = 0;
  ChroPoints result = FilterChroPoints(points, eventFilter, range, kept);
  if (kept == 0) {
    korvane::ui::ask("No chromatogram data matching given filters !", korvane::ui::MB_OK);
    return FALSE;
  }
  const auto [minIt, maxIt] = std::minmax_element(result.y.begin(), result.y.end());
  const double minY = *minIt, maxY = *maxIt;

  // The source may be the target: take what the update needs first.
  const std::string title = src.GetTraceTitle();
  const unsigned long traceType = src.GetTraceType();
  const int baselineToZero = src.IsBaseLineToZero();
  const int inScan = src.IsXAxisUnitsInScan();
  const DWORD previousFilter = static_cast<DWORD>(src.GetEvent());
  CChroTrace& dst = m_ChroTraces[target];
  if (!dst.UpdateTraceData(result.time.data(), result.scan.data(), result.y.data(), result.events.data(),
                           static_cast<int>(result.size()), minY, maxY, m_pChroUserLabels, title, traceType,
                           baselineToZero, inScan, 0.0, 0))
    return FALSE;
  DetectChroPeaks(target);
  // Filters accumulate over repeated use: 0x1 followed by 0x4 leaves 0x5.
  dst.SetEvent(previousFilter | eventFilter);
  const std::string list = EventFilterList(previousFilter, eventFilter, injection);
  // The title came over from the source, so it may already name this filter; the search keeps the
  // same list from being appended twice.
  if (!list.empty() && dst.GetTraceTitle().find(list) == std::string::npos) dst.AppendTitle("=>EF" + list);
  UpdateAllViews(nullptr, HINT_CHROMATOGRAM + target);
  // The history entry comes last, when data, peaks, event mask and title are all in place.
  AddChroTraceToHistory(target);
  return TRUE;
}

BOOL CKorvaneDoc::ConvertChroPeakDetectSegments(BOOL toTime, int trace) {
  if (!IsTraceIndex(trace)) return FALSE;
  return m_ChroTraces[trace].ConvertPeakDetectSegments(toTime ? 1 : 0) ? TRUE : FALSE;
}

BOOL CKorvaneDoc::ChangeChroXAxisUnits(BOOL toTime, int trace) {
  if (!IsTraceIndex(trace)) return FALSE;
  // The flag is the reverse of the one for the detection segments above: here 0 stands for time,
  // there 1 does.
  m_ChroTraces[trace].ChangeXAxisUnits(toTime ? 0 : 1, m_pChroUserLabels);
  // Peaks are detected again after the switch, so that they are expressed on the new axis.
  DetectChroPeaks(trace);
  return TRUE;
}
