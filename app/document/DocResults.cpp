// Result traces: a processed spectrum or chromatogram stored under a name inside a compound data file, or written
// as a separate result file, and brought back; the File menu's Save As, Open Result and Delete Result.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "data/analysis/VXAnalysisBase.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// Each id serves twice, as the command the handlers are attached to and as the key of its
// string-table entry, so both uses must change together.
constexpr UINT ID_RESULT_OPEN = 5139;
constexpr UINT ID_RESULT_DELETE = 5140;

void RegisterResultStrings() {
  // Save As gets only its menu text here; the open and delete ids also get a string-table entry
  // below.
  const std::pair<UINT, const char*> commands[] = {
      {korvane::ui::ID_FILE_SAVE_AS, "Save &As..."}, {ID_RESULT_OPEN, "Open ..."}, {ID_RESULT_DELETE, "Delete ..."}};
  for (const auto& [id, text] : commands) {
    korvane::ui::CommandInfo info;
    info.id = id;
    info.menuText = text;
    korvane::ui::RegisterCommand(info);
  }
  korvane::ui::RegisterStrings({{ID_RESULT_OPEN, "Open a Result file\nOpen Result File"},
                                {ID_RESULT_DELETE, "Delete result data from storage\nDelete Result"}});
}

// Decides in OnFileSaveAs between a name inside the data file and a separate result file. Type 4
// takes both kinds, types 5 and 8 take spectra only, so a chromatogram from type 5 goes to a
// separate .rct file.
bool StoresResultsInside(unsigned storageType, bool spectrum) {
  return storageType == 4 || (spectrum && (storageType == 5 || storageType == 8));
}

// The stored trace index of a result spectrum's settings; `fallback` when missing or not an index.
int StoredTraceIndex(const VXStringMap& map, int fallback) {
  const auto it = map.find("ResultSpectras\\ResultTraceIndex");
  if (it == map.end()) return fallback;
  double value = 0.0;
  const char* end = ParseCNumber(it->second, value);
  // Parsing has to end at the last character of the stored text, so "2x" gives the fallback
  // although it starts with a number.
  if (!end || end != it->second.data() + it->second.size()) return fallback;
  // A fraction is refused too: 1.5 becomes 1 in the cast and no longer equals the parsed value. A
  // whole number must still pass IsTraceIndex before it may select a trace's keys.
  if (value != static_cast<int>(value) || !CKorvaneDoc::IsTraceIndex(static_cast<int>(value))) return fallback;
  return static_cast<int>(value);
}

// Sizes a buffer from a count that may come from the data file. Both ways resize can refuse, no
// memory and a count beyond the vector's limit, become false, so the restoring methods return
// FALSE instead of letting an exception leave the command.
template <class T>
bool Allocate(std::vector<T>& v, size_t n) {
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The results the active view deals with: spectra (true), chromatograms (false), none with another view.
std::optional<bool> ActiveResultKind(const DocHost& host) {
  // Without an active view both casts yield null, so the answer is nullopt and the commands that
  // ask return at once.
  korvane::ui::View* active = host.ActiveView();
  if (dynamic_cast<SpecViewPort*>(active)) return true;
  if (dynamic_cast<ChroViewPort*>(active)) return false;
  return std::nullopt;
}

// Tells the user when there is nothing to choose from.
bool SayWhenNone(bool spectrum, const std::vector<std::string>& names) {
  // False means there are names to offer and nothing was shown; true means the user has been told
  // and the caller should stop.
  if (!names.empty()) return false;
  korvane::ui::ask(
      spectrum ? "No result spectrum found in this data set" : "No result chromatogram found in this data set",
      korvane::ui::MB_OK);
  return true;
}

}  // namespace

// The lambdas hold `this`, so the handlers may run only while the document exists.
void CKorvaneDoc::RegisterResultCommands() {
  // The program's command and string tables are the same for every document: the first one fills them.
  [[maybe_unused]] static const bool registered = (RegisterResultStrings(), true);
  onCommand(korvane::ui::ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
  onCommand(ID_RESULT_OPEN, [this] { OnOpenResult(); });
  onCommand(ID_RESULT_DELETE, [this] { OnDeleteResult(); });
  onUpdate(ID_RESULT_OPEN, [this](korvane::ui::CmdUI& ui) { OnUpdateOpenResult(ui); });
  onUpdate(ID_RESULT_DELETE, [this](korvane::ui::CmdUI& ui) { OnUpdateDeleteResult(ui); });
}

// Asks the data layer for the count first and then for that many names. A failure at either step,
// or a document without data, gives an empty list: opening and deleting then say that nothing was
// found, while Save As just has no existing names to offer.
std::vector<std::string> CKorvaneDoc::GetResultNames(bool spectrum) const {
  std::vector<std::string> names;
  if (!m_pAnalysis) return names;
  unsigned long count = 0;
  const int counted = spectrum ? m_pAnalysis->GetNumResultSpcs(&count) : m_pAnalysis->GetNumResultChros(&count);
  if (!counted || count == 0 || count > 0xFFFFFFFFul) return names;
  auto list = std::make_unique<std::string[]>(count);
  std::string* raw = list.get();
  const unsigned capacity = static_cast<unsigned>(count);
  const int listed =
      spectrum ? m_pAnalysis->GetResultSpcList(raw, capacity) : m_pAnalysis->GetResultChroList(raw, capacity);
  if (!listed) return names;
  // Blank entries are dropped, so the list can be shorter than the count: three slots with an
  // empty second one give two names.
  for (unsigned i = 0; i < capacity; ++i)
    if (!list[i].empty()) names.push_back(list[i]);
  return names;
}

void CKorvaneDoc::OnFileSaveAs() {
  const std::optional<bool> kind = ActiveResultKind(host_);
  if (!kind) return;
  const bool spectrum = *kind;
  const char* failure = spectrum ? "Failed to save result spectrum file." : "Failed to save result chromatogram file.";
  // Both routes below save through this one call; only the meaning of the string differs, a stored
  // name in the first and a file path in the second.
  const auto save = [&](const std::string& name) {
    return spectrum ? SaveResultSpectrum(name) : SaveResultChromatogram(name);
  };
  if (StoresResultsInside(GetStorageType(), spectrum)) {
    const std::optional<std::vector<std::string>> chosen = dialogs_.AskResultName(
        1, spectrum ? "Save Result Spectrum As" : "Save Result Chromatogram As", GetResultNames(spectrum), "Untitled");
    // A missing answer and an empty one both mean that nothing was chosen; the test also keeps
    // front() from being called on an empty vector.
    if (!chosen || chosen->empty()) return;
    if (!save(chosen->front())) korvane::ui::ask(failure, korvane::ui::MB_OK);
    return;
  }
  DocFileDialogRequest request;
  request.open = false;
  request.defaultExtension = spectrum ? "rst" : "rct";
  // Gives "*.rst" or "*.rct" as the first file name, while the filter is wider and lists every
  // extension that starts with rs or rc.
  request.fileName = "*." + request.defaultExtension;
  request.filter = spectrum ? "Result Spectrum Files (*.rs*)|*.rs*||" : "Result Chromatogram Files (*.rc*)|*.rc*||";
  request.title = spectrum ? "Save Result Spectrum As" : "Save Result Chromatogram As";
  request.mustExist = false;
  request.overwritePrompt = true;
  const std::vector<std::string> paths = host_.RunFileDialog(request);
  if (paths.empty()) return;
  // A path joins the recent files only after its save succeeded. Results kept inside the data file
  // have no path of their own and leave by the return above.
  if (!save(paths.front()))
    korvane::ui::ask(failure, korvane::ui::MB_OK);
  else
    host_.AddToRecentFileList(paths.front());
}

// Collects the active trace's points, title, calibration, acquisition range and history together
// with the view's settings, and hands them to the data layer in one call. RestoreResultSpectrum
// takes the same parts back.
BOOL CKorvaneDoc::SaveResultSpectrum(const std::string& name) {
  DocWaitCursor wait(host_);
  const int i = GetActiveSpecTrace(FALSE);
  if (i < 0 || !m_pAnalysis) return FALSE;
  CSpecTrace& trace = m_SpecTraces[i];
  VXStringList settings;
  // The settings are gathered only while a spectrum view exists; otherwise the list stays empty
  // and the points are saved without them.
  if (SpecViewPort* view = FindSpecView()) {
    // The loop below stores the peak settings of all traces, so this index tells the restore which
    // of them belong to the saved points.
    VXPersistUtils::WriteParamSetting(nullptr, "ResultSpectras", "ResultTraceIndex", i, &settings, 0);
    // The graph the user set up is what restoring the result brings back.
    if (!host_.AutomatedProcessing()) view->GetActiveGraphSetup(m_SpecSettings.PlotSetup);
    // Has to follow the refresh of PlotSetup above, or the saved settings would carry the graph
    // setup from before the user's last changes.
    SaveSpecSettings(FALSE, TRUE, TRUE, &settings);
    for (int t = 0; t < kTraceCount; ++t) m_SpecTraces[t].PersistPeakTableSettings("SpecView", t, &settings, 0);
  }
  const int n = trace.GetArraySize();
  if (n <= 0) return FALSE;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    x[k] = trace.GetXVal(k);
    y[k] = trace.GetYVal(k);
  }
  std::string title = trace.GetTraceTitle();
  const unsigned type = GetStorageType();
  // Results of types 4 and 5 keep the bare title; for other types the source is added, as in
  // "Title from run1.dat".
  if (type != 4 && type != 5) title += " from " + m_pAnalysis->GetCurDocFileName();
  VXAnalysisCalEngine* copy = nullptr;
  trace.GetCalibEngine(&copy, -1);
  // Takes ownership at once, so the engine is freed on return; the save call below only gets a
  // plain pointer to it.
  std::unique_ptr<VXAnalysisCalEngine> engine(copy);
  std::string audit;
  trace.m_history.Export(&audit);
  double low = 0.0, high = 0.0;
  GetSpecAcqRange(i, low, high);
  const BOOL saved = m_pAnalysis->SaveSpecDataFile(name.c_str(), x.data(), y.data(), n, title.c_str(), low, high,
                                                   engine.get(), trace.IsCentroid(), settings, audit)
                         ? TRUE
                         : FALSE;
  RecordMacroLine("\t' Save result spectrum");
  RecordMacroLine("\tActiveDocument.SpecView.SaveAs " + VbaStringLiteral(name));
  return saved;
}

// The chromatogram counterpart stores less: times, intensities and a title, without settings,
// calibration or history.
BOOL CKorvaneDoc::SaveResultChromatogram(const std::string& name) {
  DocWaitCursor wait(host_);
  const int i = GetActiveChroTrace(FALSE);
  if (i < 0 || !m_pAnalysis) return FALSE;
  const CChroTrace& trace = m_ChroTraces[i];
  const int n = trace.GetArraySize();
  if (n <= 0) return FALSE;
  std::vector<double> time(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    time[k] = trace.GetTimeXVal(k);
    y[k] = trace.GetYVal(k);
  }
  std::string title = trace.GetTraceTitle();
  // Only type 4 leaves the source name out here, whereas SaveResultSpectrum leaves it out for type
  // 5 as well.
  if (GetStorageType() != 4) title += " from " + m_pAnalysis->GetCurDocFileName();
  const BOOL saved =
      m_pAnalysis->SaveChroDataFile(name.c_str(), time.data(), y.data(), n, title.c_str()) ? TRUE : FALSE;
  RecordMacroLine("\t' Save result chromatogram");
  RecordMacroLine("\tActiveDocument.ChroView.SaveAs " + VbaStringLiteral(name));
  return saved;
}

// Reads and checks the whole result before putting anything into the destination trace, so a
// failed read does not replace the trace's points.
BOOL CKorvaneDoc::RestoreResultSpectrum(const std::string& name) {
  DocWaitCursor wait(host_);
  if (!m_pAnalysis) return FALSE;
  const int dst = GetActiveSpecTrace(TRUE);
  if (dst < 0) return FALSE;

  // The buffers are sized before the data layer tells the count; a longer MALDI result answers with the size it
  // needs, and is read once more into buffers of that size.
  unsigned long capacity = VXAnalysisWrapper::kResultCapacity;
  std::vector<double> x, y;
  if (!Allocate(x, capacity) || !Allocate(y, capacity)) return FALSE;
  // Goes in as the room in the buffers and comes back as the number of points read, or needed when
  // they did not fit.
  unsigned long count = capacity;
  VXAnalysisCalEngine* raw = nullptr;
  std::string comment, audit;
  VXStringMap settings;
  int read = m_pAnalysis->ReadResultSpectrum(x.data(), y.data(), &count, name, raw, comment, &settings, audit);
  // Owned even when the read failed, so the early returns below cannot leak an engine.
  std::unique_ptr<VXAnalysisCalEngine> engine(raw);
  if (!read && count > capacity) {
    capacity = count;
    if (!Allocate(x, capacity) || !Allocate(y, capacity)) return FALSE;
    // The first engine still belongs to `engine`. If the second read left the old pointer in
    // `raw`, the reset below would delete that object and go on pointing to it.
    raw = nullptr;
    read = m_pAnalysis->ReadResultSpectrum(x.data(), y.data(), &count, name, raw, comment, &settings, audit);
    engine.reset(raw);
  }
  // The count must fit the buffers, also after the second read, and must fit an int because
  // UpdateTraceData is given one.
  if (!read || count == 0 || count > capacity || count > 0x7FFFFFFFul) return FALSE;
  m_strResultComments = comment;

  // The call takes no name, so it has to come after the read of the result it describes.
  const int centroid = m_pAnalysis->IsResultSpectrumCentroid() ? 1 : 0;
  // A result saved from trace 0 and brought into trace 2 finds its peak settings under index 0.
  // Without a usable stored index the destination's own index is tried.
  const int storedIndex = StoredTraceIndex(settings, dst);
  CSpecTrace& trace = m_SpecTraces[dst];
  if (!settings.empty()) {
    // The settings go in before the points, so that DetectSpecPeaks below works with the restored
    // peak settings.
    RestoreSpecSettings(0x200, TRUE, TRUE, settings);
    if (SpecViewPort* view = FindSpecView()) view->ApplyViewSetup();
    trace.RestorePeakTableSettings("SpecView", settings, storedIndex, 0x200, m_pSpecUserLabels, GetBinSize());
  }
  const uint32_t traceType = ResultFileKind::GetTraceTypeFromTitle(FALSE, comment);
  // The stored title is text, not a template: its '%' signs must survive the title's formatting.
  trace.UpdateTraceData(x.data(), y.data(), static_cast<int>(count), engine.get(), m_pSpecUserLabels, GetBinSize(),
                        EscapePercent(comment), traceType, centroid, 0, nullptr);
  DetectSpecPeaks(dst);
  double low = 0.0, high = 0.0;
  if (m_pAnalysis->ReadResultSpectrumXRange(&low, &high) == 1) SetSpecAcqRange(dst, low, high);
  trace.m_history.Import(audit.c_str());
  UpdateAllViews(nullptr, HINT_SPECTRUM + dst);
  RecordMacroLine("\t' Retrieve result spectrum");
  RecordMacroLine("\tActiveDocument.SpecView.RestoreResult " + VbaStringLiteral(name));
  return TRUE;
}

// Here the size can be asked for beforehand, so one read into exact buffers is enough, unlike the
// two attempts for a spectrum.
BOOL CKorvaneDoc::RestoreResultChromatogram(const std::string& name) {
  DocWaitCursor wait(host_);
  if (!m_pAnalysis) return FALSE;
  const int dst = GetActiveChroTrace(TRUE);
  if (dst < 0) return FALSE;
  unsigned long count = 0;
  // No chromatogram the data layer reads holds more points than it has spectra.
  if (!m_pAnalysis->GetResultChroSize(name, count, 0) || count == 0 || count > VXAnalysisBase::kMaxSpectra)
    return FALSE;
  std::vector<double> time, scan, y;
  std::vector<unsigned long> events;
  if (!Allocate(time, count) || !Allocate(scan, count) || !Allocate(y, count) || !Allocate(events, count)) return FALSE;
  std::string comment;
  const unsigned read =
      m_pAnalysis->ReadResultChromatogram(time.data(), scan.data(), y.data(), events.data(), name, comment);
  // A partial read is given up here, before the trace is changed.
  if (read != count) return FALSE;
  double maxY = 0.0, minY = 0.0;
  m_pAnalysis->GetResultChroMax(maxY);
  m_pAnalysis->GetResultChroMin(minY);
  ChroViewPort* view = FindChroView();
  // Becomes 0 only when a chromatogram view exists and shows time on its x axis; without a view it
  // is 1.
  const int inScan = view && view->IsXAxisTime() ? 0 : 1;
  const uint32_t traceType = ResultFileKind::GetTraceTypeFromTitle(TRUE, comment);
  const int baselineToZero = traceType & TRACE_ABSORBANCE ? 0 : 1;
  // Copied element by element, which works whatever the width of unsigned long is compared with
  // DWORD.
  const std::vector<DWORD> codes(events.begin(), events.end());
  m_ChroTraces[dst].UpdateTraceData(time.data(), scan.data(), y.data(), codes.data(), static_cast<int>(count), minY,
                                    maxY, m_pChroUserLabels, comment, traceType, baselineToZero, inScan, 0.0, 0);
  DetectChroPeaks(dst);
  UpdateAllViews(nullptr, HINT_CHROMATOGRAM + dst);
  RecordMacroLine("\t' Restore result chromatogram");
  RecordMacroLine("\tActiveDocument.ChroView.RestoreResult " + VbaStringLiteral(name));
  return TRUE;
}

void CKorvaneDoc::OnOpenResult() {
  const std::optional<bool> kind = ActiveResultKind(host_);
  if (!kind) return;
  const bool spectrum = *kind;
  const std::vector<std::string> names = GetResultNames(spectrum);
  if (SayWhenNone(spectrum, names)) return;
  const std::optional<std::vector<std::string>> chosen =
      dialogs_.AskResultName(2, spectrum ? "Open Result Spectrum" : "Open Result Chromatogram", names, "");
  if (!chosen || chosen->empty()) return;
  const BOOL restored = spectrum ? RestoreResultSpectrum(chosen->front()) : RestoreResultChromatogram(chosen->front());
  if (!restored)
    korvane::ui::ask(spectrum ? "Failed to restore result spectrum" : "Failed to restore result chromatogram",
                     korvane::ui::MB_OK);
}

void CKorvaneDoc::OnDeleteResult() {
  const std::optional<bool> kind = ActiveResultKind(host_);
  // The data layer is used directly in the loop below, so it is checked here; OnOpenResult leaves
  // that check to the restoring methods.
  if (!kind || !m_pAnalysis) return;
  const bool spectrum = *kind;
  const std::vector<std::string> names = GetResultNames(spectrum);
  if (SayWhenNone(spectrum, names)) return;
  const std::optional<std::vector<std::string>> chosen =
      dialogs_.AskResultName(3, spectrum ? "Delete Result Spectrum" : "Delete Result Chromatogram", names, "");
  if (!chosen) return;
  std::string deleted;
  // Several names may be chosen and each is deleted on its own, so one failure does not stop the
  // rest. Failures are reported one by one, successes together at the end.
  for (const std::string& name : *chosen) {
    const int ok = spectrum ? m_pAnalysis->DeleteResultSpec(name) : m_pAnalysis->DeleteResultChro(name);
    if (ok)
      deleted += name + "\n";
    else
      korvane::ui::ask(StringPrintf("Unable to delete %s.", name.c_str()), korvane::ui::MB_OK);
  }
  if (!deleted.empty())
    korvane::ui::ask(StringPrintf("The following result %s were deleted successfully:\n\n%s",
                                  spectrum ? "spectra" : "chromatograms", deleted.c_str()),
                     korvane::ui::MB_OK | korvane::ui::MB_ICONINFORMATION);
}

void CKorvaneDoc::OnUpdateOpenResult(korvane::ui::CmdUI& ui) {
  const unsigned type = GetStorageType();
  ui.Enable(type == 4 || type == 5);
}

void CKorvaneDoc::OnUpdateDeleteResult(korvane::ui::CmdUI& ui) {
  const unsigned type = GetStorageType();
  // The pointer is tested before it is used for the file name. A read-only file disables Delete
  // but leaves Open available.
  ui.Enable((type == 4 || type == 5) && m_pAnalysis &&
            !m_pAnalysis->IsFileReadOnly(m_pAnalysis->GetCurDocFileName().c_str()));
}
