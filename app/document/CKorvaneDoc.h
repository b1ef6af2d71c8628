// One open data file: its analysis, eight chromatogram and eight spectrum traces, user peak labels, processing
// histories and settings. Every command of the views, dialogs, main frame and automation ends in an operation
// here. The application, the main frame and the dialogs are reached through DocHost and DocDialogs, the views
// through SpecViewPort and ChroViewPort.
#pragma once

#include "app/document/DocDialogs.h"
#include "app/document/DocHost.h"
#include "app/document/DocOutputKernels.h"
#include "app/document/DocSettings.h"
#include "app/document/DocTypes.h"
#include "app/document/DocViews.h"
#include "data/analysis/CChroTrace.h"
#include "data/analysis/CSpecTrace.h"
#include "data/analysis/CTraceList.h"
#include "data/analysis/VXAnalysisWrapperTypes.h"
#include "platform/ui/core/Document.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFileInfo;
class CIntMassCalibDlg;
class StagedFiles;
struct DeconvRequest;
struct DeconvRun;
struct ElemCompRequest;
struct ElemCompRun;
class CPSDCalMgr;
class CRefMassInfo;
class VXCalibReport;
class VXPeakTableElement;
struct RangeInt;
struct tagVXPeakFilterStruct;
class CProcHistoryOptions;
class VXAnalysisCalEngine;
class VXAnalysisWrapper;
class VXPeakTable;
class VXPeakTableList;
class VXUserPkLabels;
struct INQParameterSet;
struct INQPeakList;
struct VARIANT;

// Navigation commands routed to the document.
inline constexpr UINT ID_SPECTRUM_AT = 5000;
inline constexpr UINT ID_NEXT_SPECTRUM = 5001;
inline constexpr UINT ID_PREVIOUS_SPECTRUM = 5002;
// Calibration commands routed to the document.
inline constexpr UINT ID_APPLY_CALIBRATION = 5073;
inline constexpr UINT ID_EXPORT_CALIBRATION = 5135;
inline constexpr UINT ID_APPLY_CALIBRATION_TO_ALL = 5266;
// Data-file output commands routed to the document.
inline constexpr UINT ID_CONVERT_TO_CENTROID = 5120;
inline constexpr UINT ID_NEW_DATA_FORMAT = 5128;
inline constexpr UINT ID_EXPORT_CONFIGURATION = 5136;
inline constexpr UINT ID_EXPORT_RESULT = 5264;

// The mark the zero-charge deconvolution puts in its output's title; later steps keep it in their short titles.
inline constexpr char kZeroChargeTitleMark[] = "=>DECONV";

// One processing step through the document's frame: source and destination trace, the title suffix, and the
// macro lines recorded before any check or after the work succeeded.
struct ProcessingStep {
  int source = -1;
  int destination = -1;
  std::string suffix;
  std::vector<std::string> macroFirst;
  std::vector<std::string> macroOnSuccess;
  bool waitCursor = true;
};

class CKorvaneDoc : public korvane::ui::Document {
 public:
  static constexpr int kTraceCount = 8;

  CKorvaneDoc(DocHost& host, DocDialogs& dialogs);
  ~CKorvaneDoc() override;
  CKorvaneDoc(const CKorvaneDoc&) = delete;
  CKorvaneDoc& operator=(const CKorvaneDoc&) = delete;

  DocHost& host() const { return host_; }

  // ---- framework ----
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(const std::string& path) override;
  void OnCloseDocument() override;
  BOOL SaveModified() override;

  // ---- core ----
  SpecViewPort* FindSpecView() const;
  ChroViewPort* FindChroView() const;
  int GetActiveSpecTrace(BOOL newTrace);
  int GetActiveChroTrace(BOOL newTrace);
  BOOL IsActiveTraceMS(BOOL chromatogramFirst);
  BOOL IsSpecCentroid(int i) const;
  // A spectrum of neutral masses: the zero-charge deconvolution's output, or a trace derived from it (its title
  // keeps the deconvolution's mark), whose x axis carries masses rather than m/z.
  BOOL IsSpecZeroCharge(int i) const;
  int GetChroTraceCount() const;
  int GetSpecTraceCount() const;
  int GetSpecGraphCount() const;
  std::string GetTitleText();
  VXAnalysisWrapper* GetAnalysis() const { return m_pAnalysis; }
  const ResultFileKind& GetResultFileKind() const { return m_ResultFileKind; }
  static bool IsTraceIndex(int i) { return i >= 0 && i < kTraceCount; }

  // ---- steps of open and close that the settings, labels and calibration blocks fill ----
  // Open: the user labels stored with the file, the settings restored for it, the first spectrum of a PSD file,
  // the stored tandem-TOF calibration. Close: settings and labels written back. Until those blocks exist they do
  // nothing (the PSD file's first spectrum is read as a plain spectrum).
  void LoadDocumentLabels() { LoadUserPeakLabels(m_pChroUserLabels, m_pSpecUserLabels); }
  void RestoreDocumentSettings() { RestoreInstrumentSettingsFile(); }
  BOOL LoadFirstPSDSpectrum(int trace);
  void ApplyStoredTandemCalibration();
  void SaveDocumentSettings() { SavePreferences("", TRUE, TRUE); }
  void SaveDocumentLabels() { SaveUserPeakLabels(m_pChroUserLabels, m_pSpecUserLabels); }

  // ---- loading and navigation ----
  BOOL LoadSpectrum(int dataKind, int trace, long spectrum);
  BOOL LoadChromatogram(int dataKind, int channel, int settingsTrace, int trace, BOOL baselineToZero,
                        double timeOffset);
  BOOL DisplaySpectrum(long spectrum);
  BOOL DisplaySpectrumAtTime(double time);
  BOOL ShowSpectrumAt(long spectrum, BOOL newTrace);
  void OnNextSpectrum();
  void OnPreviousSpectrum();
  void OnSpectrumAt();
  void OnUpdateNextSpectrum(korvane::ui::CmdUI& ui);
  void OnUpdatePreviousSpectrum(korvane::ui::CmdUI& ui);
  void OnUpdateSpectrumAt(korvane::ui::CmdUI& ui);
  BOOL CreateSpecDefaultSegment(int trace);

  // ---- processing frame and macro lines ----
  using TraceWork = std::function<bool(std::vector<double>& x, std::vector<double>& y)>;
  // Runs a processing command on spectrum trace step.destination: copy from the source, work on copies of the
  // arrays (y written back; its length must stay), suffix, peaks, x range, hint, history. FALSE leaves the
  // destination as the copy made it.
  BOOL RunSpecProcessing(const ProcessingStep& step, const TraceWork& work);
  BOOL RunChroProcessing(const ProcessingStep& step, const TraceWork& work);
  void RecordMacroLine(const std::string& line);
  void RecordMacroLines(const std::vector<std::string>& lines);
  // Shows the Result pane and writes the line, followed by " <<" + the document title + ">>".
  void ShowResultLine(const std::string& line);
  void ShowResultPane();

  // ---- processing history ----
  BOOL IsHistoryEnabled() const;
  CProcHistoryOptions GetHistoryOptions() const;
  void SetHistoryOptions(const CProcHistoryOptions& options);
  BOOL AddChroTraceToHistory(int trace);
  BOOL AddSpecTraceToHistory(int trace);
  BOOL RestoreChroHistoryTrace(const char* title, int settingsTrace, int trace);
  BOOL RestoreSpecHistoryTrace(const char* title, int settingsTrace, int trace);
  const std::vector<std::string>* GetChroHistoryTitles() const {
    LoadPendingHistory();
    return m_ChroHistory.GetTitles();
  }
  const std::vector<std::string>* GetSpecHistoryTitles() const {
    LoadPendingHistory();
    return m_SpecHistory.GetTitles();
  }
  void RemoveChroHistory(const char* title);
  void RemoveSpecHistory(const char* title);
  static void UpdateHistoryMenu(const std::vector<std::string>* titles, korvane::ui::CmdUI& ui);
  BOOL SaveProcessingHistory();
  BOOL LoadProcessingHistory();

  // ---- calibration: automatic, manual, PSD; applying, reverting, importing, exporting ----
  static inline const char* const kNoCalibrationMessage =
      "No calibration information is available for the selected spectrum: the spectrum is either a result spectrum "
      "or a composite that you have accessed from Processing History. Before calibrating, regenerate the composite "
      "or select a segment spectrum.";
  // Matches the trace's current peaks to the references (the settings' first ten when null), fits, reports and on
  // success recalibrates the trace; " AC" or " AC-Failed" is appended after the engine check.
  BOOL AutoCalibrate(int spec, const std::vector<CRefMassInfo>* refs = nullptr);
  int ReportCalibrationFit(const std::string& header, const VXCalibReport& report);
  BOOL MatchAllCalibrationStandards(const std::vector<CRefMassInfo>& refs, int spec, double window, long windowType,
                                    unsigned long filterFlags, const tagVXPeakFilterStruct* filter,
                                    std::vector<VXPeakTableElement>& peaksOut, std::vector<CRefMassInfo>& refsOut,
                                    int useCentroid);
  // segments null: the pending engine fits the points; otherwise one data-file spectrum index a point and the
  // fit is the PSD manager's, its constants set into the pending engine.
  BOOL ComputeCalibration(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                          int count, int weightType, int useCentroid, const long* segments);
  // The largest absolute error (ppm when inPpm); 0 without both engines.
  double ReportManualCalibration(VXAnalysisCalEngine* oldEngine, VXAnalysisCalEngine* newEngine,
                                 const std::vector<VXPeakTableElement>& peaks,
                                 const std::vector<double>& referenceMasses, int useCentroid, int inPpm);
  BOOL RemoveCalibrationOutlier(int spec, CIntMassCalibDlg* dialog, long minimum);
  BOOL ExportManualCalibration(int spec, CIntMassCalibDlg* dialog);
  BOOL SetPendingCalEngine(VXAnalysisCalEngine* engine);
  VXAnalysisCalEngine* GetPendingCalEngine() const { return m_pPendingCalEngine.get(); }
  VXAnalysisCalEngine* GetSpecCalEngineOrWarn(int spec);
  BOOL DoesOrigCalExist() const;
  BOOL IsMassRecalibrated() const;
  static std::string FormatCalConsts(const std::vector<double>& constants);
  static std::string FormatEngineCalConsts(VXAnalysisCalEngine* engine);

  BOOL BuildPSDCalMgr(std::unique_ptr<CPSDCalMgr>& out);
  BOOL GetPSDCalMgr(CPSDCalMgr& out);
  BOOL MatchPSDCalibrationStandards(const std::vector<CRefMassInfo>& refs, std::vector<VXPeakTableElement>& peaksOut,
                                    std::vector<CRefMassInfo>& refsOut, std::vector<double>& ratiosOut,
                                    std::vector<long>& segmentsOut, double tolerance, long toleranceType,
                                    unsigned long filterFlags, const tagVXPeakFilterStruct* filter, int useCentroid);
  double ReportPSDCalibration(CPSDCalMgr& manager, VXAnalysisCalEngine* oldEngine, VXAnalysisCalEngine* newEngine,
                              const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                              int useCentroid, int inPpm, const long* segments);
  BOOL LoadStitchedPSDSpectrum(int spec, CPSDCalMgr* manager);
  BOOL ComputePSDCalibration(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                             int count, int weightType, int useCentroid, const long* segments);

  void RegisterCalibrationCommands();
  BOOL RecalibrateSpectra(int src);
  BOOL ApplyCalibration();
  void OnApplyCalibration() { ApplyCalibration(); }
  void OnUpdateApplyCalibration(korvane::ui::CmdUI& ui);
  void OnApplyCalibrationToAll();
  void OnUpdateApplyCalibrationToAll(korvane::ui::CmdUI& ui);
  BOOL RevertCalibration(int spec);
  BOOL ImportCalibration(const std::string& path);
  BOOL ExportCalibration(const std::string& path, VXAnalysisCalEngine* engine);
  std::string PromptExportCalibration(VXAnalysisCalEngine* engine);
  void OnExportCalibration();
  void OnUpdateExportCalibration(korvane::ui::CmdUI& ui);
  BOOL ApplyStoredCalibration(int src);

  // ---- measurements ----
  double CalcResolution(int spec, double mass, double percentHeight);
  double CalcSignalToNoise(int kind, int i, double x, double baseline, double noise, BOOL estimate);
  // The baseline level and noise CalcSignalToNoise estimates for the peak under x; FALSE when no peak lies there.
  BOOL EstimatePeakBaseline(int kind, int i, double x, double& baseline, double& noise);
  BOOL ComputeBaseline(int kind, int i, double x1, double x2, int trim, double& baseline, double& noise);
  double GetDataMaxInRange(int kind, int i, double x1, double x2);

  // ---- smoothing, noise reduction and filters ----
  BOOL SmoothSpectrum(int src, int dst, int filterType, int filterWidth);
  BOOL SmoothChromatogram(int src, int dst, int filterType, int filterWidth);
  BOOL ResolutionSmoothSpectrum(int src, int dst);
  BOOL ReduceSpecNoise(int src, int dst, double stdev);
  BOOL ReduceChroNoise(int src, int dst, double stdev);
  BOOL OffsetSpecBaseline(int src, int dst);
  BOOL OffsetChroBaseline(BOOL timeAxis, int src, int dst);
  BOOL CorrectSpecBaseline(int src, int dst);
  BOOL CorrectChroBaseline(int src, int dst);
  BOOL NotchFilterSpectrum(int src, int dst, long lo, long hi);
  BOOL NotchFilterChromatogram(int src, int dst, long lo, long hi);
  BOOL DerivativeSpectrum(int src, int dst);
  BOOL GaussFitPeaks(int src, int dst);
  BOOL TruncateSpectrum(int src, int dst, double x1, double x2);
  BOOL CentroidSpectrum(int src, int dst);

  // ---- extracted chromatograms and combined spectra ----
  BOOL SetExtractedIonChro(int type, int src, int dst, const double* a, const double* b, int count, BOOL individual);
  // y holds count arrays of capacity points each; 0 (nothing written) when the chromatogram is longer.
  BOOL GetMultipleXIC(BOOL rangeMode, const double* a, const double* b, int count, double** y, int capacity);
  // Fills chromatogram slots from built chromatograms: one summed trace, or one a slot from dst on. Shared by the
  // extracted ion and absorbance commands.
  struct BuiltChromatograms {
    const double* time = nullptr;
    const double* scan = nullptr;
    const unsigned long* events = nullptr;
    std::vector<const double*> values;
    std::vector<double> maxima;
    long count = 0;
  };
  void FillExtractedSlots(const BuiltChromatograms& built, int src, int dst, BOOL individual, const std::string& prefix,
                          const std::vector<std::string>& parts, unsigned long traceType, int baselineToZero,
                          bool copySourcePeakSettings);
  // Every graph of the chromatogram view but the last visible one shows its x axis (untitled).
  void ShowChroXAxesAboveLast();
  // Extracted absorbance chromatograms of the diode-array spectra ("XAC ...", trace type 6); FALSE for a file
  // without diode-array spectra.
  BOOL SetExtractedAbsorbanceChro(int type, int src, int dst, const double* a, const double* b, int count,
                                  BOOL individual);
  BOOL CombineSpectra(int dst, const RangeInt* sum, int sumCount, const RangeInt* background, int backgroundCount,
                      int mode, unsigned long eventFilter, double window, BOOL diodeArray);
  // Decimals of the masses in extraction titles; the spectrum view sets it.
  int m_nMassPrecision = 2;

  // ---- spectrum trace queries ----
  BOOL CopySpecTrace(int from, int to);
  int GetSpecXData(int i, double** out);
  int GetSpecYData(int i, double** out);
  int GetSpecTraceSize(int i) const;
  void GetSpecPeakTable(int i, VXPeakTable& out) const;
  void GetSpecPeakTableList(int i, VXPeakTableList& out) const;
  void SetSpecPeakTableList(int i, const VXPeakTableList& in);
  double GetSpecMaxY(int i) const;
  double GetSpecBaseX(int i) const;
  VXAnalysisCalEngine* GetSpecCalEngine(int i, int segment);
  long GetSpecSegment(int i, double mass);
  std::string GetSpecTraceTitle(int i) const;
  std::string GetSpecTraceShortTitle(int i) const;
  int GetSpecUseResolutionFlag(int i) const;
  double GetSpecLinearFactor(int i);
  BOOL SetSpecTraceData(const double* x, const double* y, long n);

  // ---- chromatogram trace queries ----
  BOOL CopyChroTrace(int from, int to);
  int GetChroXData(int i, double** out);
  int GetChroYData(int i, double** out);
  int GetChroTraceSize(int i) const;
  void GetChroPeakTable(int i, VXPeakTable& out) const;
  void GetChroPeakTableList(int i, VXPeakTableList& out) const;
  void SetChroPeakTableList(int i, const VXPeakTableList& in);
  double GetChroMaxY(int i) const;
  double GetChroMinY(int i) const;
  std::string GetChroTraceTitle(int i) const;
  BOOL IsChroBaselineToZero(int i) const;
  double GetChroXVal(int i, int n) const;
  double GetChroTimeXVal(int i, int n) const;
  double GetChroScanXVal(int i, int n) const;
  BOOL SetChroTraceData(const double* x, const double* y, long n);
  std::string GetActiveTraceTitle(int kind);

  // ---- data-file queries ----
  unsigned GetStorageType() const;
  int GetInstrumentMode() const;
  BOOL IsTOFTOFData() const;
  unsigned GetNumSpectra(int kind) const;
  long GetSpectrumIndex(int kind) const;
  long SetCurSpectrum(int kind, long index);
  long GetSpecIndexAtTime(int kind, double time) const;
  void GetSpectrumAcqRange(int kind, double& low, double& high) const;
  double GetBaseMassAt(unsigned n) const;
  BOOL IsChroChannelAvailable(int kind, int channel) const;
  BOOL HasDADSpectrum(unsigned n) const;
  CFileInfo* GetFileInfo() const;
  const char* GetFileName() const;
  int GetNumSegments() const;
  BOOL IsSpectrumInSegment(unsigned spectrum, unsigned segment) const;
  double GetBinSize() const;
  BOOL GetOrigCalibConst(double* constants) const;
  BOOL IsMsMethodConfigured(long index) const;
  VXAnalysisCalEngine* GetCurrentCalEngine() const;
  BOOL GetInstrumentSetting(InstParamEnum param, unsigned long index, double& value) const;
  BOOL GetInstrumentState(InstParamEnum param, unsigned long index, long& state) const;
  BOOL GetInstrumentString(StringParams param, unsigned long index, std::string* text) const;
  void SetTDCSaturationCorrection(BOOL on);
  BOOL GetTDCSaturationCorrection() const;

  // ---- sample-information and instrument-settings panes ----
  std::string GetSampleInfoText(int n);
  void GetInstrumentSettingsText(unsigned n, std::string& text) const;
  void UpdateInstrumentSettingsPane(unsigned n);
  void UpdateSampleInfoPane(int n);
  void GetComments(std::string& text) const;
  std::string GetSoftwareVersion() const;
  std::string GetAcqDateTime() const;
  std::string GetSampleID(int n) const;
  int GetSampleType(int n) const;
  double GetDilutionFactor(int n) const;
  double GetSampleAmount(int n) const;
  double GetISTDAmount(int n) const;
  double GetInjectionVolume(int n) const;
  std::string GetVialNumber(int n) const;
  std::string GetRackNumber(int n) const;

  // ---- peak detection ----
  int DetectSpecPeaks(int trace);
  int DetectChroPeaks(int trace);
  int DetectPeaksWithSPL(int source, int target);
  BOOL DetectPeaksWithToolkit(int source, int target);
  BOOL SetSPLPeakParameters(int source, int target, INQPeakList** list);
  BOOL BuildPeakListFromCentroids(int source, INQPeakList* list);
  // `source` is the spectrum the list was taken from, for the Result pane's line on peaks passed over.
  BOOL FlagSPLPeaks(INQPeakList* list, int source = -1);
  int ConvertPeakListToPeakTable(int source, int target, INQPeakList* list);
  // Each throws korvane::com::ComError when the insertion fails (E_POINTER without a set).
  static void InsertShortParameter(INQParameterSet* set, const char* name, unsigned short value);
  static void InsertDoubleParameter(INQParameterSet* set, const char* name, double value);
  static void InsertStringParameter(INQParameterSet* set, const char* name, const std::string& value);
  static void InsertBoolParameter(INQParameterSet* set, const char* name, BOOL value);
  static BOOL InsertDoubleArrayParameter(INQParameterSet* set, const char* name, const double* values, int n);
  static BOOL MakeDoubleArrayVariant(const double* values, int n, VARIANT* out);
  static int ReadDoubleArrayVariant(const VARIANT& in, double* out, int capacity);
  // The message box of a failed signal-processing call.
  static void ShowComError(HRESULT hr);

  // The traces; views and later commands read them through the queries above.
  CChroTrace& ChroTrace(int i) { return m_ChroTraces[i]; }
  CSpecTrace& SpecTrace(int i) { return m_SpecTraces[i]; }
  VXUserPkLabels* GetChroUserLabels() const { return m_pChroUserLabels; }
  VXUserPkLabels* GetSpecUserLabels() const { return m_pSpecUserLabels; }
  // The acquisition range kept in a spectrum trace; a trace that has none reports the data file's range of its
  // data kind, a bad index 0 to 2000.
  void GetSpecAcqRange(int i, double& low, double& high) const;
  void SetSpecAcqRange(int i, double low, double high);

  ChroViewSettings m_ChroSettings;
  SpecViewSettings m_SpecSettings;
  std::string m_strResultComments;
  std::unique_ptr<VXAnalysisCalEngine> m_pPendingCalEngine;
  double m_PendingCalConst[2] = {0.0, 0.0};
  // Set before a worker starts, cleared (release) after its last post; see the worker block below.
  std::atomic<BOOL> m_bElemCompRunning{FALSE};
  std::atomic<BOOL> m_bDeconvRunning{FALSE};
  BOOL m_bDeconvResultPending = FALSE;
  BOOL m_bHistoryEnabled = TRUE;

  // ---- result traces, peak edits, peak lists, user labels and chromatogram events ----
  // Result traces: stored inside compound files under a name, or written as separate result files; the commands
  // act on the active view of the main frame's active frame. Without an active trace of the kind the four store
  // and restore operations return FALSE and change nothing.
  void OnFileSaveAs();
  void OnOpenResult();
  void OnDeleteResult();
  void OnUpdateOpenResult(korvane::ui::CmdUI& ui);
  void OnUpdateDeleteResult(korvane::ui::CmdUI& ui);
  BOOL SaveResultSpectrum(const std::string& name);
  BOOL RestoreResultSpectrum(const std::string& name);
  BOOL SaveResultChromatogram(const std::string& name);
  BOOL RestoreResultChromatogram(const std::string& name);

  // Replaces the peaks of spectrum trace `target` (a copy of `source`) by a signal-to-noise scan; FALSE for bad
  // indices or a cancelled threshold.
  BOOL DetectPeaksBySignalToNoise(int source, int target);
  // The centroid of [x1, x2] of a spectrum (traceKind 1) or chromatogram trace, added as a peak unless
  // `checkExisting` finds one there; the lowest double when it cannot be computed.
  double CalculateCentroid(int traceKind, int trace, double x1, double x2, bool checkExisting);
  // Deletes the peak nearest x (by centroid mass when byCentroid truncates to nonzero) of the view's active trace.
  void DeletePeakNear(BOOL spectrum, double x, double byCentroid);

  // Peak-list panes (paneKind 0 spectrum, 1 chromatogram) and the clipboard copies.
  void UpdatePeakListPane(int paneKind, int trace);
  void CopyPeaksToClipboard(int paneKind, int trace, double x1, double x2);
  void CopyMassListToClipboard(int trace, double x1, double x2);

  // User peak labels kept with the data file. Chromatogram labels are in the chromatogram view's x unit while the
  // document is open and in retention time in the file.
  BOOL SaveUserPeakLabels(VXUserPkLabels* chroLabels, VXUserPkLabels* specLabels);
  BOOL LoadUserPeakLabels(VXUserPkLabels* chroLabels, VXUserPkLabels* specLabels);
  void MergeSpecUserLabels(VXUserPkLabels* incoming, BOOL append);
  // Trace indices outside 0..7 match all eight traces.
  void MatchSpecUserLabels(int trace);
  void MatchChroUserLabels(int trace);
  void ConvertChroUserLabels(BOOL toTime, VXUserPkLabels* labels);

  // Chromatogram event tags, event and injection filtering, x units.
  BOOL IsChroEvented(int trace) const;
  DWORD GetAllChroEvents(int trace) const;
  DWORD GetChroEventFilter(int trace) const;
  BOOL IsEventAvailable(int trace, DWORD event, unsigned injection) const;
  static BOOL IsSameEvent(DWORD a, DWORD b);
  BOOL FilterChroByEvent(int source, int target, DWORD eventFilter, int injection);
  BOOL ConvertChroPeakDetectSegments(BOOL toTime, int trace);
  BOOL ChangeChroXAxisUnits(BOOL toTime, int trace);

  // ---- data-file outputs: centroided copy, compound conversion, configuration and result files ----
  // New files are written under temporary names beside their targets and put in place once complete; a target
  // that is the open data file or one of its side files is refused.
  void OnNewDataFormat();
  void OnUpdateNewDataFormat(korvane::ui::CmdUI& ui);
  BOOL ConvertDataToCentroid(const std::string& path);
  void OnConvertToCentroid();
  void OnUpdateConvertToCentroid(korvane::ui::CmdUI& ui);
  BOOL ExportConfiguration(const std::string& path);
  void OnExportConfiguration();
  void OnUpdateExportConfiguration(korvane::ui::CmdUI& ui);
  BOOL ExportResultSpectrum(const std::string& path);
  BOOL ExportResultChromatogram(const std::string& path);
  void OnExportResult();
  void OnUpdateExportResult(korvane::ui::CmdUI& ui);

  // ---- spectrum transforms through the toolkit ----
  BOOL DeisotopeSpectrum(int nSrc, int nDst, const std::string& strBaseFormula, const std::string& strAdduct);
  BOOL DeconvoluteSpectrum(int nSrc, int nDst, float fInLow, float fInHigh, float fOutLow, float fOutHigh,
                           float fOutStep, float fAdduct);
  // At most 100 selections are used; mode 0 finds the series from the first two, mode 1 uses all.
  BOOL DeconvoluteSelectedPeaks(int nSrc, int nDst, const double* pMasses, const double* pIntensities, int nSelected,
                                double dMinMass, double dMaxMass, int nMode, BOOL bUseCentroid, double dAdduct,
                                BOOL bGenerate);
  BOOL SingleChargeConversion(int nSrc, int nDst, std::string strAdduct, BOOL bPositive);
  static double InterpolateY(double x, const double* pX, const double* pY, int n);
  static BOOL ComputeChargeSeriesMass(const dockernels::SelectedPeak* pRecords, int n, double dAdduct, double* pMean,
                                      double* pStdDev, double* pWeighted, double* pWeightedDev);
  // nOp: 0 add, 1 subtract, 2 compare, 3 and, 4 or, 5 not.
  void DualTraceArithmetic(int nFirst, int nSecond, int nDst, int nOp);
  BOOL ReducePeaks(int nSrc, int nDst, long nLargestPeaks, long nWindowWidth);

  // ---- settings blocks, preference files and the layout commands ----
  // The groups of each block as "Section\Key=value" lines (appended to `list` when given, into the profile when
  // toProfile), and back from a key map (flags PERSIST_FROM_TEXT) or the profile (PERSIST_FROM_PROFILE).
  void SaveChroSettings(BOOL toProfile, BOOL graphic, BOOL processing, VXStringList* list);
  void RestoreChroSettings(unsigned flags, BOOL graphic, BOOL processing, const VXStringMap& map);
  void SaveSpecSettings(BOOL toProfile, BOOL graphic, BOOL processing, VXStringList* list);
  void RestoreSpecSettings(unsigned flags, BOOL graphic, BOOL processing, const VXStringMap& map);
  // An empty name: the data file's own settings and the profile; otherwise that settings file only.
  BOOL SavePreferences(const std::string& file, BOOL graphic, BOOL processing);
  BOOL RestorePreferences(const std::string& file, BOOL graphic, BOOL processing, BOOL fromProfile, BOOL updateViews,
                          BOOL applyViewSetup);
  void RestoreInstrumentSettingsFile();
  // The default settings file of an instrument line, relative to the program's folder ("Settings/Osprey/Osprey.set").
  static std::string DefaultSettingsFile(unsigned storageType, BOOL tandemTOF, int instrumentMode);
  void OnSaveLayout();
  void OnRestoreLayout();
  void OnRestoreProcessingSettings();
  void OnSaveProcessingSettings();
  void OnRestoreGraphicSettings();
  void OnSaveGraphicSettings();
  void OnWhiteBackground();
  void OnDarkBackground();
  void OnRevertGraphicSettings();
  void OnRevertAllSettings();

  // ---- one trace as text ----
  // kind 0 spectrum, else chromatogram; the points whose x (spectrum numbers when the chromatogram view shows them)
  // lies in [low, high], both ends included.
  void CopyTraceDataToClipboard(int kind, int index, double low, double high);
  // The active trace of the kind within the x range its graph shows. FALSE without a view or trace of the kind,
  // for the data file or one of its side files as target, or when the file cannot be written.
  BOOL ExportASCIITrace(int kind, const std::string& path);
  // source 1 the clipboard, else the file at path.
  BOOL ImportASCIITrace(int source, int kind, const std::string& path);
  BOOL IsClipboardTextAvailable() const;

  // ---- every spectrum of the file as text ----
  // The spectra of the active trace's kind (diode-array spectra for an absorbance trace) as an ASCII listing or a
  // JCAMP-DX file; the macro lines are recorded either way. FALSE without a data file, for the data file or one of
  // its side files as target, or when the file cannot be written (the target is then untouched).
  BOOL ConvertDataToASCII(const std::string& path);
  BOOL ConvertDataToJCAMPDX(const std::string& path);
  void OnExportASCII();
  void OnUpdateExportASCII(korvane::ui::CmdUI& ui);
  void OnExportJCAMPDX();
  // The open data file's name without folder and extension.
  std::string DataFileBaseName() const;
  bool IsDataFileOrSideFile(const std::string& target) const;

 private:
  struct TraceTextPoints;
  bool GetTraceTextPoints(int kind, int index, TraceTextPoints& out);
  void RegisterPreferenceCommands();
  void RegisterExportCommands();
  BOOL ConvertData(const std::string& path, bool jcamp);
  std::string AskSettingsFile(bool open, const std::string& title);
  BOOL RestoreBackground(const char* file);

 public:
  // ---- worker threads: elemental composition and peak deconvolution ----
  // Each runs in a run object of this document with its own cancel token; results stay in the run until its next
  // start. Status messages go to the host's main window (WM_ELEMCOMP_STATUS, WM_DECONV_STATUS in DocWorkers.h).
  // Starts a search on spectrum trace `trace` (0..7) over a copy of the request and of the trace's peaks. Nothing
  // while a search of this document runs or for another index; TRUE when a run started.
  BOOL StartElementalComposition(int trace);
  void CancelElementalComposition();
  // The lines of the last search ("%f %f %f %f %f %f %d %s\n" each), and why it made none when its table or
  // super-atom set could not be had (empty otherwise).
  std::vector<std::string> GetElemCompResults() const;
  std::string GetElemCompFailure() const;
  // Deconvolves spectrum trace `trace` with the model on a worker: range mode 0 every peak of the current table,
  // 1 the peak nearest `position`, 2 [start, end], 3 the whole trace; `keepPartial` applies the regions done when
  // cancelled; `peakTable` rebuilds the peaks from the toolkit's. Nothing while a deconvolution of this or another
  // document runs, for a trace index outside 0..7 or another mode; a refused request shows its box and posts
  // failed. TRUE when the worker started.
  BOOL StartPeakDeconvolution(int trace, const CPeakModelParams& model, BOOL keepPartial, int rangeMode,
                              double position, double start, double end, BOOL peakTable);
  // On WM_DECONV_STATUS 3 (final curve) or 5 (live curve): writes the curve into the active graph's trace. The
  // final apply ends the run, also when nothing can be applied.
  void ApplyPeakDeconvolution(int trace, int phase);
  // The final apply's peak table from the toolkit's records of every region.
  void ApplyDeconvolutedPeaks(int trace, int phase);
  // ---- KPX_TOOLS noise filter and advanced baseline ----
  // FALSE, nothing changed, without the library or its function, for bad indices or settings, an empty source or
  // any toolkit failure; the destination is written only after the toolkit succeeded.
  BOOL NoiseFilterSpectrum(int src, int dst, int passes, float strength) {
    return NoiseFilterTrace(true, src, dst, passes, strength);
  }
  BOOL NoiseFilterChromatogram(int src, int dst, int passes, float strength) {
    return NoiseFilterTrace(false, src, dst, passes, strength);
  }
  // The baseline fit takes KPXBaselinePeakWidth, KPXBaselineFlex and KPXBaselineDegree of the view's settings.
  BOOL AdvancedCorrectSpecBaseline(int src, int dst) { return AdvancedCorrectBaseline(true, src, dst); }
  BOOL AdvancedCorrectChroBaseline(int src, int dst) { return AdvancedCorrectBaseline(false, src, dst); }

  // ---- isotope distribution and elemental targets (UI thread, the application's element table) ----
  // The profile of the formula's isotope cluster into the active (or, in add-trace mode, a new) spectrum trace,
  // titled "ISO:" and the formula; formula type 0 elements, 1 amino acids, 2 DNA, 3 RNA, 4 carbohydrates (another
  // value: 0); resolution unit 0 Da, 1 ppm, 2 resolving power. With `bReport` the cluster goes to the Result pane.
  BOOL CalculateIsotopeDistribution(int nFormulaType, const char* pszFormula, const char* pszAdduct, double dResolution,
                                    int nResolutionUnit, BOOL bFWHH, int nCharge, double dThreshold, BOOL bReport);
  // The same with the resolution (of the IsotopeCalcResUnit kind), peak-width definition, charge (negated for
  // IsotopeCalcPolarity 1) and threshold of the document's isotope-calculator settings.
  BOOL CalculateIsotopeDistributionFromSettings(int nFormulaType, const std::string& formula, const std::string& adduct,
                                                BOOL bReport);
  // Blanks between the symbols of a sequence ("GlyAlaSer" gives "Gly Ala Ser"); FALSE for empty text.
  static BOOL SeparateSequenceSymbols(std::string& text);
  // Matches each target formula's cluster against the peaks of spectrum trace `nSpecTrace` at 1e6 / R ppm and writes
  // the matched ones to the "Elemental Target" pane. The dialog's resolution is not used.
  void CalculateElementalTargets(int nSpecTrace, double dResolvingPower, const char** ppszFormulas,
                                 const long* pCharges, int nTargets, BOOL bToleranceInDa, float fTolerance,
                                 BOOL bResolutionInDa, float fResolution);

  // Asks this document's deconvolution to stop; 1 failed or refused, 2 stopped, 3 completed, 4 running.
  void CancelPeakDeconvolution();
  int GetDeconvState() const;
  // The trace of the last deconvolution start and the toolkit's last iteration number (0 before any run).
  int DeconvolutionTrace() const;
  int DeconvolutionIteration() const;
  // Cancels every run of every document (for callers that know no document).
  static void RequestCancelProcessing();
  // Cancels this document's runs and waits for their threads.
  void StopWorkers();
  // Cancels the composition run and waits for its thread.
  void StopElementalComposition();
  // Waits until the composition (or deconvolution) run no longer runs, at most `limit`; whether it ended.
  bool WaitForRunEnd(bool deconvolution, std::chrono::milliseconds limit);

 private:
  void RunElementalComposition(ElemCompRun& run, const ElemCompRequest& request);
  void RunPeakDeconvolution(DeconvRun& run, const DeconvRequest& request);
  // Shows the texts a worker queued for the user.
  void ShowWorkerBoxes();
  BOOL NoiseFilterTrace(bool spectrum, int src, int dst, int passes, float strength);
  BOOL AdvancedCorrectBaseline(bool spectrum, int src, int dst);
  // Clears a run's running flag and wakes the waits on its end.
  void EndRun(std::atomic<BOOL>& running);
  std::unique_ptr<ElemCompRun> elemCompRun_;
  std::unique_ptr<DeconvRun> deconvRun_;
  std::mutex runEndMutex_;
  std::condition_variable runEnd_;

 private:
  // Spectrum trace dst takes (x, y) with what the transforms carry over from src: its engine, short title (as
  // text) followed by `suffix` (whose base-peak pair the trace fills), type, stitched flag and PSD calibration.
  BOOL WriteDerivedSpectrum(int src, int dst, const std::vector<double>& x, const std::vector<double>& y,
                            const std::string& suffix, int centroid);
  void RegisterOutputCommands();
  // The view settings and the eight traces' detection settings of one view, into `list` and the profile.
  void CollectViewSettings(bool chromatogram, VXStringList& list);
  // The current graphic and processing settings as a settings file at `path`.
  BOOL WritePreferencesFile(const std::string& path);
  // The sample was acquired with an MS method (the first segment's flag, or the method of a flat file).
  BOOL AcquiredWithMsMethod() const;
  // The open data file itself or one of its side files.
  BOOL RefusesOutputTarget(const std::string& path) const;
  // Stages copies of the chromatogram and method side files under the target's base name.
  BOOL StageSideFiles(const std::string& target, StagedFiles& staged);
  void RegisterResultCommands();
  // The result names of one kind stored in the file, in the file's order.
  std::vector<std::string> GetResultNames(bool spectrum) const;
  // Labels read at open before chromatogram trace 0 had data wait here for the conversion to scan numbers.
  void ConvertPendingChroLabels();
  bool chroLabelsAwaitScanUnits_ = false;

 private:
  void RegisterCommands();
  void ApplyDeadTime();
  // Peaks, the view hint and the instrument-settings pane after a navigation load.
  void AfterSpectrumChange(int trace, unsigned spectrum);
  // Checks a processing step's indices and copies source to destination; false ends the step.
  template <class Trace>
  bool PrepareStep(const ProcessingStep& step, Trace* traces);
  // Shows the full-list message once per document and list.
  void ReportHistoryFull(bool spectrum);
  // LoadChromatogram without detecting the trace's peaks.
  BOOL LoadChromatogramData(int dataKind, int channel, int settingsTrace, int trace, BOOL baselineToZero,
                            double timeOffset);
  // Reads the history lists from the run's history file; the open leaves this to the first use.
  void ReadHistoryLists() const;
  void LoadPendingHistory() const {
    if (historyPending_) ReadHistoryLists();
  }

  DocHost& host_;
  DocDialogs& dialogs_;
  VXAnalysisWrapper* m_pAnalysis = nullptr;
  // Set once the close began (its close macro may ask for the close again).
  bool m_bCloseStarted = false;
  ResultFileKind m_ResultFileKind;
  CChroTrace m_ChroTraces[kTraceCount];
  // The history is read from its file when first wanted, not while the run opens: nothing drawn first shows it.
  mutable CChroTraceList m_ChroHistory;
  CSpecTrace m_SpecTraces[kTraceCount];
  mutable CSpecTraceList m_SpecHistory;
  mutable bool historyPending_ = false;
  VXUserPkLabels* m_pChroUserLabels = nullptr;
  VXUserPkLabels* m_pSpecUserLabels = nullptr;
  bool chroHistoryFullShown_ = false;
  bool specHistoryFullShown_ = false;
  // The spectrum (trace, size and end masses) whose peaks passed over by characterisation were last reported.
  std::string passedOverShown_;
};
