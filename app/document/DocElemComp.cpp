// The elemental-composition search on a worker thread. The start copies everything the worker reads; the worker
// builds its own element table from the element file, so the application's table never leaves the UI thread.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocChemistry.h"
#include "app/document/DocWorkers.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"
#include "platform/core/ThreadPriority.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double kElectronMass = 0.000548584;

// Charge term, end-group and phosphate masses of residue searches, by mass type (0 monoisotopic, 1 average).
struct ResidueMasses {
  double hydrogen = 0.0;
  double water = 0.0;
  double phosphate = 0.0;
};

ResidueMasses ResidueMassesFor(int resultType, int massType, int z) {
  ResidueMasses m;
  if (resultType < 1 || resultType > 4) return m;
  const bool average = massType == 1;
  m.hydrogen = z * (average ? 1.00797 : 1.007825);
  m.water = average ? 18.01534 : 18.01056;
  if (resultType == 2 || resultType == 3) m.phosphate = average ? 79.979663516 : 79.96633236;
  return m;
}

// The toolkit's electron mode (0 odd or even, 1 odd, 2 even) for the settings' electron state.
int ElectronMode(int state, int resultType, int z) {
  int mode = 0;
  const bool swapForCharge = resultType != 1 && z % 2 == 0;
  if (state == 1)
    mode = swapForCharge ? 2 : 1;
  else if (state == 2)
    mode = swapForCharge ? 1 : 2;
  if (resultType >= 1 && resultType <= 4 && mode != 0) mode = 3 - mode;
  return mode;
}

bool KeepSearching(void* user, long, long) { return !static_cast<const CancelToken*>(user)->IsSet(); }

// A value as "%f" writes it (six decimals, C locale), then a blank; the lines are many and printf's parsing of its
// format dominated their cost.
void AppendFixed(std::string& out, double value) {
  char text[400];  // the longest double in fixed notation with six decimals fits
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  out.append(text, r.ec == std::errc() ? r.ptr : text);
  out += ' ';
}

// One result line: "%f %f %f %f %f %f %d %s\n" of the target, the calculated mass, the two errors, the DBE, the
// score, the charge and the formula as the toolkit returned it (the pane reads it to the end of the line).
std::string ResultLine(const double (&values)[6], int charge, const std::string& formula) {
  std::string line;
  line.reserve(96 + formula.size());
  for (double v : values) AppendFixed(line, v);
  char number[16];
  line.append(number, std::to_chars(number, number + sizeof number, charge).ptr);
  line += ' ';
  line += formula;
  line += '\n';
  return line;
}

}  // namespace

BOOL CKorvaneDoc::StartElementalComposition(int trace) {
  if (m_bElemCompRunning.load(std::memory_order_acquire) || !IsTraceIndex(trace)) return FALSE;
  const CElemCompSettings& settings = m_SpecSettings.ElemComp;
  if (!settings.LimitList(settings.resultType)) return FALSE;
  if (!elemCompRun_) elemCompRun_ = std::make_unique<ElemCompRun>();
  ElemCompRun& run = *elemCompRun_;
  if (run.thread.joinable()) run.thread.join();

  auto request = std::make_shared<ElemCompRequest>();
  request->settings = settings;
  request->elementFile = host_.ElementFilePath();
  request->mainWindow = host_.MainWindowTarget();
  request->chemistry = &host_.Chemistry();
  if (const VXPeakTable* current = m_SpecTraces[trace].GetPeakTable(-1); current && current->GetNumPeaks() > 0) {
    VXPeakTable table(*current);
    table.SortPeakTable(0);
    for (int32_t i = 0; i < table.GetNumPeaks(); ++i) {
      const VXPeakTableElement* peak = table.GetPeak(i);
      request->peakMasses.push_back(peak->centroidX);
      request->peakIntensity.push_back(static_cast<float>(peak->area));
    }
  }

  run.cancel.Clear();
  m_bElemCompRunning.store(TRUE, std::memory_order_release);
  run.thread = std::thread([this, &run, request] {
    // Below normal, so the window stays responsive during a long run.
    korvane::LowerCurrentThreadPriority(korvane::kBelowNormalNiceSteps);
    RunElementalComposition(run, *request);
  });
  return TRUE;
}

void CKorvaneDoc::RunElementalComposition(ElemCompRun& run, const ElemCompRequest& request) {
  const CElemCompSettings& s = request.settings;
  const int t = s.resultType;
  const korvane::ui::TargetHandle mainWindow = request.mainWindow;
  const LPARAM self = korvane::ui::ToLParam(handle());
  auto finish = [&] {
    korvane::ui::post(mainWindow, WM_ELEMCOMP_STATUS, kElemCompOver, self);
    EndRun(m_bElemCompRunning);
  };

  std::string failure;
  std::unique_ptr<ChemistrySession> session = request.chemistry->OpenElementFile(request.elementFile, t, failure);
  if (!session) {
    {
      std::lock_guard<std::mutex> lock(run.mutex);
      run.m_ElemCompResults.clear();
      run.failure = failure.empty() ? std::string(kNoElementDatabase) : failure;
    }
    finish();
    return;
  }

  ElemCompSearch search;
  search.limits = *s.LimitList(t);
  search.superatoms = t != 0;
  search.dbeMinimum = s.dbeMin;
  search.dbeMaximum = s.dbeMax;
  search.massMode = s.massType == 1 ? 1 : 0;
  search.maxResults = s.maxResult;
  korvane::ui::post(mainWindow, WM_ELEMCOMP_STATUS, kElemCompStarted, self);

  session->SetPeaks(request.peakMasses, request.peakIntensity);
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.m_ElemCompResults.clear();
    run.failure.clear();
  }

  // A resolving power that is not positive gives no cluster width: such matches score 0.
  const bool canMatch = !request.peakMasses.empty() && s.resolution > 0.0 && std::isfinite(s.resolution);
  const double resolutionPpm = canMatch ? 1e6 / s.resolution : 0.0;
  const size_t targets = std::min(s.targetMasses.size(), s.targetCharges.size());
  std::vector<std::string> lines;
  std::vector<ElemCompHit> hits;
  for (size_t i = 0; i < targets; ++i) {
    const int z = s.targetCharges[i] == 0 ? 1 : s.targetCharges[i];
    const double m = s.targetMasses[i];
    const double ionMass = std::fabs(z * m) + z * kElectronMass;
    const ResidueMasses r = ResidueMassesFor(t, s.massType, z);
    search.mass = ionMass - (r.hydrogen + r.water) + r.phosphate;
    search.toleranceDa = s.resUnit == 1 ? std::fabs(s.resPPM) * search.mass * 1e-6 : std::fabs(s.resDalton);
    search.electronMode = ElectronMode(s.elecState, t, z);
    const bool searched = session->Search(search, hits, KeepSearching, &run.cancel);
    if (run.cancel.IsSet()) break;
    if (!searched) continue;
    for (const ElemCompHit& hit : hits) {
      std::string clusterFormula = hit.formula;
      if (t != 0) {
        const std::string wrapped = "|" + hit.formula + "|";
        if (!session->StandardFormula(wrapped, '|', clusterFormula)) clusterFormula = wrapped;
      }
      float score = 0.0f, intensity = 0.0f;
      if (canMatch &&
          !session->ClusterTarget(clusterFormula, z, resolutionPpm, true, 2.0 * search.toleranceDa, score, intensity))
        score = 0.0f;
      const double calculated = hit.calculatedMass + r.hydrogen + r.water - z * kElectronMass - r.phosphate;
      const double values[6] = {
          m, calculated, hit.mDaError, hit.ppmError, static_cast<double>(hit.dbe), static_cast<double>(score)};
      lines.push_back(ResultLine(values, z, hit.formula));
    }
  }
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.m_ElemCompResults = std::move(lines);
  }
  session.reset();
  finish();
}

void CKorvaneDoc::CancelElementalComposition() {
  if (elemCompRun_) elemCompRun_->cancel.Set();
}

std::vector<std::string> CKorvaneDoc::GetElemCompResults() const {
  if (!elemCompRun_) return {};
  std::lock_guard<std::mutex> lock(elemCompRun_->mutex);
  return elemCompRun_->m_ElemCompResults;
}

std::string CKorvaneDoc::GetElemCompFailure() const {
  if (!elemCompRun_) return {};
  std::lock_guard<std::mutex> lock(elemCompRun_->mutex);
  return elemCompRun_->failure;
}
