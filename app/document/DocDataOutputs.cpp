// Commands that write a new data file (a centroided copy), a configuration file, or convert the open data file into
// the compound format.
#include "app/document/CKorvaneDoc.h"
#include "app/document/CResultFileWriter.h"
#include "app/document/DocOutputKernels.h"
#include "app/document/DocRules.h"
#include "app/document/DocStagedFiles.h"
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/records/LcMethod.h"
#include "data/records/VXMsMethod.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "platform/core/RegistryBatch.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/core/MessageBox.h"

#include <strings.h>

#include <filesystem>
#include <utility>

namespace {

// Fills the program-wide command and string tables; RegisterOutputCommands runs it once per
// process through a static, then binds the handlers of each document itself.
void RegisterOutputStrings() {
  const std::pair<UINT, const char*> commands[] = {{ID_CONVERT_TO_CENTROID, "&Centroid ..."},
                                                   {ID_NEW_DATA_FORMAT, "&New Data Format..."},
                                                   {ID_EXPORT_CONFIGURATION, "Con&figuration ..."},
                                                   {ID_EXPORT_RESULT, "&Result Spectrum ..."}};
  for (const auto& [id, text] : commands) {
    korvane::ui::CommandInfo info;
    info.id = id;
    info.menuText = text;
    korvane::ui::RegisterCommand(info);
  }
  korvane::ui::RegisterStrings({{ID_EXPORT_CONFIGURATION, "Export Instrument Configuration to *.BIC/*.MSM file"},
                                {ID_EXPORT_RESULT, "Export result data from storage"}});
}

void Warn(const std::string& text) { korvane::ui::ask(text, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION); }

}  // namespace

void CKorvaneDoc::RegisterOutputCommands() {
  // The program's command and string tables are the same for every document: the first one fills them.
  [[maybe_unused]] static const bool registered = (RegisterOutputStrings(), true);
  onCommand(ID_CONVERT_TO_CENTROID, [this] { OnConvertToCentroid(); });
  onCommand(ID_NEW_DATA_FORMAT, [this] { OnNewDataFormat(); });
  onCommand(ID_EXPORT_CONFIGURATION, [this] { OnExportConfiguration(); });
  onCommand(ID_EXPORT_RESULT, [this] { OnExportResult(); });
  onUpdate(ID_CONVERT_TO_CENTROID, [this](korvane::ui::CmdUI& ui) { OnUpdateConvertToCentroid(ui); });
  onUpdate(ID_NEW_DATA_FORMAT, [this](korvane::ui::CmdUI& ui) { OnUpdateNewDataFormat(ui); });
  onUpdate(ID_EXPORT_CONFIGURATION, [this](korvane::ui::CmdUI& ui) { OnUpdateExportConfiguration(ui); });
  onUpdate(ID_EXPORT_RESULT, [this](korvane::ui::CmdUI& ui) { OnUpdateExportResult(ui); });
}

// ---- configuration export ----

BOOL CKorvaneDoc::ExportConfiguration(const std::string& path) {
  // The extension alone picks the writer, in any letter case. An .msm or .lcm path whose method is
  // absent falls through the remaining tests and ends at FALSE.
  if (!m_pAnalysis || path.empty()) return FALSE;
  const std::string extension = dockernels::ConfigurationExtension(path);
  if (strcasecmp(extension.c_str(), "msm") == 0) {
    if (VXMsMethod* method = m_pAnalysis->GetMsMethodConfig(0)) {
      try {
        method->WriteMethod(path);
        return TRUE;
      } catch (int code) {
        // WriteMethod reports failure by throwing an int. It is caught here so that a caller sees
        // only FALSE; from the menu command the user then gets this box and the general one of
        // OnExportConfiguration.
        Warn(StringPrintf("Error Saving MS Method due to %s.", dockernels::MsMethodErrorCause(code).c_str()));
        return FALSE;
      }
    }
  }
  if (strcasecmp(extension.c_str(), "lcm") == 0) {
    // The method writes beside the target and replaces it only when the whole method is written.
    if (LcMethod* method = m_pAnalysis->GetLcMethodConfig(0)) return method->Save(path);
  }
  if (strcasecmp(extension.c_str(), "bic") == 0) return m_pAnalysis->SaveConfiguration(path) ? TRUE : FALSE;
  return FALSE;
}

void CKorvaneDoc::OnExportConfiguration() {
  if (!m_pAnalysis) return;
  // The suggested name, extension and filter follow the instrument's configuration type, but the
  // user may type another extension, and ExportConfiguration goes by the one in the chosen path.
  const dockernels::ConfigurationDialog defaults =
      dockernels::ConfigurationDialogFor(m_pAnalysis->GetInstrConfigType());
  DocFileDialogRequest request;
  request.open = false;
  request.defaultExtension = defaults.extension;
  request.fileName = defaults.fileName;
  request.filter = defaults.filter;
  request.title = "Save Configuration As...";
  request.mustExist = false;
  const std::vector<std::string> chosen = host_.RunFileDialog(request);
  if (chosen.empty()) return;
  const std::string& path = chosen.front();
  if (path.empty() || !ExportConfiguration(path)) {
    Warn("Failed to export configuration data!");
    return;
  }
  // Recorded only after a successful export, so a failed or cancelled one leaves no line in the
  // macro.
  RecordMacroLines({"\t' Export Configuration data", "\tActiveDocument.ExportConfiguration " + VbaStringLiteral(path)});
}

void CKorvaneDoc::OnUpdateExportConfiguration(korvane::ui::CmdUI& ui) {
  const ResultFileKind& kind = m_ResultFileKind;
  // Either "other result" flag rules the file out, even when one of the plain result flags is set
  // too.
  const bool currentResult = (kind.bResultChro || kind.bResultSpec) && !kind.bOtherResultChro && !kind.bOtherResultSpec;
  const unsigned type = GetStorageType();
  ui.Enable(m_pAnalysis && (currentResult || ((type == 4 || type == 5) && m_pAnalysis->GetInstrConfigType() != 0)));
}

// ---- conversion into the compound format ----

void CKorvaneDoc::OnNewDataFormat() {
  if (!m_pAnalysis) return;
  const std::string path = GetPathName();
  // An empty optional means the dialog was dismissed; nothing has been saved or changed up to that
  // point.
  const std::optional<StorageSummaryTexts> texts = dialogs_.AskStorageConvert(
      path, "Do you want to convert " + path + " to new format (.DAT) ?", StorageSummaryTexts{});
  if (!texts) return;
  // A ".dat" open here or in another program cannot be replaced: its document would be left holding a file no
  // longer under its name.
  if (std::string target; MakeConvertedFileName(path, "dat", target) && StgIsFileInUse(target)) {
    Warn(StringPrintf("%s is open.\nClose it before converting to new format (.DAT).", target.c_str()));
    return;
  }
  // Settings, labels and summary texts go into the analysis before Convert, because Convert is
  // given just the path and two numbers: what it writes of them has to come from there.
  SaveDocumentSettings();
  SaveUserPeakLabels(m_pChroUserLabels, m_pSpecUserLabels);
  m_pAnalysis->SetAuthor(texts->author);
  m_pAnalysis->SetComments(texts->comments);
  m_pAnalysis->SetStorageTitle(texts->title);
  // The dialog's fields and the analysis use different names for the same slots: keywords become
  // the sample type, and subject becomes the sample name further down.
  m_pAnalysis->SetSampleType(texts->keywords);
  m_pAnalysis->SetCompanyName(texts->company);
  m_pAnalysis->SetSampleName(texts->subject);
  BOOL converted = FALSE;
  {
    DocWaitCursor wait(host_);
    // The inner scope ends the wait cursor before either message box below opens.
    converted = m_pAnalysis->Convert(path, 0, 1) ? TRUE : FALSE;
  }
  std::string newName;
  if (!converted || !MakeConvertedFileName(path, "dat", newName)) {
    Warn("Unable to Convert to New Format (.DAT)");
    return;
  }
  // A notice, not a warning: a box without an icon would get the exclamation mark.
  korvane::ui::ask(StringPrintf("Conversion complete. New file\nname is %s", newName.c_str()),
                   korvane::ui::MB_OK | korvane::ui::MB_ICONINFORMATION);
}

void CKorvaneDoc::OnUpdateNewDataFormat(korvane::ui::CmdUI& ui) { ui.Enable(GetStorageType() == ANALYSIS_SPC); }

// ---- settings carried by the outputs ----

void CKorvaneDoc::CollectViewSettings(bool chromatogram, VXStringList& list) {
  const char* section = chromatogram ? "ChroView" : "SpecView";
  RegistryBatch batch;  // the profile copies are saved once
  // The view's state joins the settings first; without a display the plot setups stay as they are.
  if (chromatogram) {
    if (ChroViewPort* view = FindChroView()) {
      // The axis flag is stored inverted: 0 stands for time and 1 for the other unit. Without an
      // open chromatogram view the stored unit stays as it was.
      m_ChroSettings.XAxisUnit = view->IsXAxisTime() ? 0 : 1;
      if (!host_.QuietMode()) view->GetActiveGraphSetup(m_ChroSettings.PlotSetup);
    }
    SaveChroSettings(FALSE, TRUE, TRUE, &list);
    SaveChroSettings(TRUE, TRUE, TRUE, nullptr);
  } else {
    if (SpecViewPort* view = FindSpecView(); view && !host_.QuietMode())
      view->GetActiveGraphSetup(m_SpecSettings.PlotSetup);
    SaveSpecSettings(FALSE, TRUE, TRUE, &list);
    SaveSpecSettings(TRUE, TRUE, TRUE, nullptr);
  }
  for (int i = 0; i < kTraceCount; ++i) {
    // The two trace arrays hold different classes, so both arms are cast to their common base to
    // let one reference serve the loop.
    CTrace& trace = chromatogram ? static_cast<CTrace&>(m_ChroTraces[i]) : static_cast<CTrace&>(m_SpecTraces[i]);
    trace.PersistPeakTableSettings(section, i, &list, 0x20);
    trace.PersistPeakTableSettings(section, i, nullptr, 1);
  }
}

BOOL CKorvaneDoc::WritePreferencesFile(const std::string& path) {
  if (!m_pAnalysis || path.empty()) return FALSE;
  return SavePreferences(path, TRUE, TRUE);
}

// ---- the centroided copy ----

namespace {

// True when the file exists and holds data.
bool Written(const std::string& path) {
  std::error_code ec;
  // On an error file_size returns the largest value of its type, which is above 0, so the error
  // code has to be tested as well. It is set by the call on the left, which && evaluates first.
  return std::filesystem::file_size(path, ec) > 0 && !ec;
}

}  // namespace

BOOL CKorvaneDoc::AcquiredWithMsMethod() const {
  // Flat files keep no segment records: their method is the one read beside them.
  return m_pAnalysis && (m_pAnalysis->IsMsMethodConfigured(0) || m_pAnalysis->GetMsMethodConfig(0) != nullptr);
}

// Guards the open data: the output may replace neither the source file nor one of the side files
// sharing its base name. With run.spc open, both run.spc and run.msm are refused. Without an
// analysis every path is refused.
BOOL CKorvaneDoc::RefusesOutputTarget(const std::string& path) const {
  if (!m_pAnalysis) return TRUE;
  const std::string source = GetPathName();
  if (SameFile(path, source)) return TRUE;
  for (const char* extension : {".cgm", ".msm", ".bic", ".set", ".sts", ".cts"})
    if (SameFile(path, ReplaceExtension(source, extension))) return TRUE;
  return FALSE;
}

BOOL CKorvaneDoc::StageSideFiles(const std::string& target, StagedFiles& staged) {
  const std::string source = GetPathName();
  const char* method = AcquiredWithMsMethod() ? ".msm" : ".bic";
  for (const char* extension : {".cgm", method}) {
    const std::string from = ReplaceExtension(source, extension), to = ReplaceExtension(target, extension);
    std::error_code ec;
    // Nothing to copy for a side file the source lacks; never a copy onto itself.
    if (!std::filesystem::exists(from, ec) || SameFile(from, to)) continue;
    const std::string temporary = staged.Stage(to);
    if (temporary.empty() || !CopyFileA(from.c_str(), temporary.c_str(), FALSE)) return FALSE;
  }
  return TRUE;
}

// Writes a copy of the data in which every spectrum is reduced to its centroids. Everything goes
// to staged temporaries, and the target names are touched only by CommitAll on the last line, so a
// return before that leaves an existing target as it was.
BOOL CKorvaneDoc::ConvertDataToCentroid(const std::string& path) {
  if (!m_pAnalysis || path.empty()) return FALSE;
  const unsigned type = m_pAnalysis->GetStorageType();
  if (type < 1 || type > 4) return FALSE;
  // The active spectrum trace supplies the peak detection settings for the whole run, so without
  // one there is nothing to centroid by.
  const int active = GetActiveSpecTrace(FALSE);
  if (!IsTraceIndex(active) || RefusesOutputTarget(path)) return FALSE;

  StagedFiles staged;
  // The data file is staged first, so it is the first to take its place.
  const std::string dataTemporary = staged.Stage(path);
  if (dataTemporary.empty()) return FALSE;
  std::unique_ptr<VXAnalysisBase> writer;
  // A compound target is one storage that also takes in configurations, calibration and raw
  // streams further down. The flat format keeps such data beside the spectra, so its side files
  // and the .set preferences are staged here instead.
  if (type == ANALYSIS_ESI_COMPOUND) {
    writer = std::make_unique<VXAnalysisStorage>();
  } else {
    if (!StageSideFiles(path, staged)) return FALSE;
    const std::string settings = staged.Stage(ReplaceExtension(path, ".set"));
    if (settings.empty() || !WritePreferencesFile(settings)) return FALSE;
    writer = std::make_unique<VXAnalysisData>();
  }

  std::string version;
  m_pAnalysis->GetSoftwareVersion(version);
  const unsigned long segmentCount = m_pAnalysis->GetNumSegments();
  if (!writer->OpenSpecFile(dataTemporary.c_str(), AcquiredWithMsMethod(), version, segmentCount)) return FALSE;
  bool ok = true;
  std::vector<SEGMENTRECORD_V40> segments(segmentCount);
  if (type == ANALYSIS_ESI_COMPOUND) {
    SEGMENTRECORD_V40* records = segments.data();
    // When the raw segment records cannot be read the vector is emptied, which later also skips
    // SaveRawSegmentData; the copy itself goes on.
    if (segmentCount > 0 && !m_pAnalysis->GetRawSegments(records)) segments.clear();
    ok = outputcopies::CopySegmentConfigurations(*m_pAnalysis, *writer, segments) &&
         outputcopies::CopyNewCalibration(*m_pAnalysis, *writer);
    // From here on `ok` chains the steps: after a first failure the && skips later writes, while
    // the clean-up after the loop still runs.
    ok = ok && outputcopies::CopyRawStream(*m_pAnalysis, *writer, true) &&
         outputcopies::CopyRawStream(*m_pAnalysis, *writer, false);
    VXStringList list;
    if (FindChroView()) CollectViewSettings(true, list);
    if (FindSpecView()) CollectViewSettings(false, list);
    m_pAnalysis->SaveSettingsData(list, std::string());
  }

  // The loop moves the analysis from spectrum to spectrum. The current index is kept here and set
  // again after the loop, so the document stays on the spectrum the user had selected.
  const long remembered = m_pAnalysis->GetSpectrumIndex(WRAPPER_MS_DATA);
  const unsigned long n = m_pAnalysis->GetNumSpectra(WRAPPER_MS_DATA);
  double acqLow = 0.0, acqHigh = 0.0;
  m_pAnalysis->GetSpectrumAcqRange(WRAPPER_MS_DATA, acqLow, acqHigh);
  std::string comment;
  m_pAnalysis->GetCommentString(comment);
  ok = ok && writer->SaveSpecAnalysisHeader(static_cast<int>(n), acqLow, acqHigh, comment.c_str());

  // A single copy of the trace's settings is taken before the loop, so all spectra are centroided
  // by the same parameters.
  VXPeakTableList settings;
  m_SpecTraces[active].GetPeakTableList(settings);
  host_.ProgressStart("Centroiding Data...");
  const unsigned long every = dockernels::ProgressInterval(n);
  std::vector<double> x, y;
  for (unsigned long i = 0; ok && i < n; ++i) {
    // A stop leaves no copy: the staged files are dropped.
    if (!host_.ProgressContinue()) {
      ok = false;
      break;
    }
    // A spectrum that cannot be reached or read is written with no points, never with the previous one's.
    long points = 0;
    if (m_pAnalysis->SetCurSpectrum(WRAPPER_MS_DATA, static_cast<long>(i)) >= 0) {
      unsigned long size = m_pAnalysis->GetSpectrumSize(WRAPPER_MS_DATA);
      // A count beyond what a file holds, or no memory for it, fails the copy before anything is allocated.
      if (x.size() < size && SizeFileBuffers(size, x, y) != FileBuffers::kSized) {
        ok = false;
        break;
      }
      VXAnalysisCalEngine* engine = nullptr;
      const int read =
          size > 0 && m_pAnalysis->GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &size, engine, nullptr);
      // The engine handed back by the read belongs to this loop and is not needed for centroiding.
      // It starts as null in each pass, so deleting it is harmless when the read supplied none.
      delete engine;
      // CentroidPoints works on the same buffers that SaveSpecData writes from, and `points`
      // limits how much of them is written. A negative result counts as no points.
      if (read) points = std::max(0L, dockernels::CentroidPoints(settings, x, y, size));
    }
    // Called for every index, even with 0 points, so spectrum i of the copy matches spectrum i of
    // the source and the count given in the header holds.
    ok = writer->SaveSpecData(x.data(), y.data(), static_cast<int>(points), static_cast<int>(i), 1,
                              m_pAnalysis->GetMsMethodSegmentNo(), m_pAnalysis->GetMsMethodEventNo(), nullptr, 0);
    // The test for 0 comes first, as a remainder by 0 is undefined. With an interval of 25 the bar
    // steps at spectra 0, 25, 50 and so on; with 0 it steps at each one.
    if (every == 0 || i % every == 0) host_.ProgressStep();
  }

  double constants[2] = {0.0, 0.0};
  bool haveConstants = false;
  if (VXAnalysisCalEngine* pending = GetPendingCalEngine()) {
    // At least two elements are allocated even for an engine with fewer constants; such an engine
    // then fails the count test and the original constants are tried instead.
    std::vector<double> all(std::max<int32_t>(2, pending->GetNumCalConsts()), 0.0);
    if (pending->GetNumCalConsts() >= 2 && pending->GetCalConsts(all.data())) {
      constants[0] = all[0], constants[1] = all[1];
      haveConstants = true;
    }
  }
  if (!haveConstants) haveConstants = GetOrigCalibConst(constants) != FALSE;
  // Having no constants from either source is no failure: the log data is left out and the copy
  // still counts as complete.
  if (ok && haveConstants) ok = writer->SaveLogData(constants[0], constants[1]);
  if (ok && type == ANALYSIS_ESI_COMPOUND && !segments.empty()) {
    const SEGMENTRECORD_V40* records = segments.data();
    const unsigned count = static_cast<unsigned>(segments.size());
    ok = writer->SaveRawSegmentData(records, count);
  }
  // Failures in the loop break out rather than return, so this point is reached after a stop too.
  // The writer must be closed before the size test and the commit below, which need the finished
  // file on disk.
  writer->CloseAnalysis();
  writer.reset();
  host_.ProgressEnd();
  m_pAnalysis->SetCurSpectrum(WRAPPER_MS_DATA, remembered);
  if (!ok || !Written(dataTemporary)) return FALSE;
  return staged.CommitAll() ? TRUE : FALSE;
}

void CKorvaneDoc::OnConvertToCentroid() {
  const unsigned type = GetStorageType();
  // The menu state allows fewer types than this handler, and ConvertDataToCentroid makes its own
  // check of the storage type, since a macro can call it directly.
  if (!m_pAnalysis || type == ANALYSIS_T2D) return;
  const bool compound = type == ANALYSIS_ESI_COMPOUND || type == ANALYSIS_MALDI_COMPOUND;
  DocFileDialogRequest request;
  request.open = false;
  request.mustExist = false;
  request.defaultExtension = compound ? "dat" : "spc";
  request.filter = compound ? "Centroid Data Files (*.dat)|*.dat||" : "Centroid Data Files (*.spc)|*.spc||";
  request.fileName = dockernels::CentroidCopyName(GetPathName());
  request.title = "Save Converted Centroid data as";
  const std::vector<std::string> chosen = host_.RunFileDialog(request);
  if (chosen.empty() || chosen.front().empty()) return;
  BOOL done = FALSE;
  {
    // The wait cursor lasts for the conversion alone and is gone before the warning opens.
    DocWaitCursor wait(host_);
    done = ConvertDataToCentroid(chosen.front());
  }
  if (!done) {
    Warn("Failed to save centroid data file.");
    return;
  }
  RecordMacroLines({"\t' Convert data file to centroid spectra",
                    "\tActiveDocument.ConvertDataToCentroid " + VbaStringLiteral(chosen.front())});
}

void CKorvaneDoc::OnUpdateConvertToCentroid(korvane::ui::CmdUI& ui) {
  const unsigned type = GetStorageType();
  // Data that is already centroided and result files are excluded, as well as storage types other
  // than the two named.
  ui.Enable(m_pAnalysis && (type == ANALYSIS_SPC || type == ANALYSIS_ESI_COMPOUND) &&
            !m_pAnalysis->IsSpectrumCentroid() && !m_ResultFileKind.IsResultFile());
}
