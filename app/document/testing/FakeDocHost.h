// Recording fakes of the document's seams for tests: a host with settable answers that records every call, an
// output bar, spectrum and chromatogram views and scripted dialogs.
#pragma once

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocChroAxis.h"
#include "app/document/DocDialogs.h"
#include "app/document/DocHost.h"
#include "app/document/DocViews.h"
#include "app/processing/settings/CProcHistoryOptions.h"
#include "platform/ui/core/Document.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace doctesting {

class FakeOutputBar : public DocOutputBar {
 public:
  struct SpecPeak {
    double apexX, apexY, centroid, area;
    int charge;
    double leftX, rightX, relative, signalToNoise, quality, resolution, clusterArea;
  };
  struct ChroPeak {
    double apexX, apexY, area, leftX, rightX;
  };

  void SetSampleInfoText(const std::string& text) override {
    sampleInfo = text;
    calls.push_back("SetSampleInfoText");
  }
  void SetInstrumentSettingText(const std::string& text) override {
    instrumentSetting = text;
    calls.push_back("SetInstrumentSettingText");
  }
  void SetPeakListColumns(BOOL spectrum, BOOL flag) override {
    calls.push_back(std::string("SetPeakListColumns ") + (spectrum ? "1 " : "0 ") + (flag ? "1" : "0"));
  }
  void ClearPeakList(BOOL spectrum) override {
    if (spectrum)
      specPeaks.clear();
    else
      chroPeaks.clear();
    calls.push_back(std::string("ClearPeakList ") + (spectrum ? "1" : "0"));
  }
  void UpdateActivePaneTitles() override { calls.push_back("UpdateActivePaneTitles"); }
  void SetPeakListItemCount(BOOL spectrum, int count) override {
    calls.push_back(std::string("SetPeakListItemCount ") + (spectrum ? "1 " : "0 ") + std::to_string(count));
  }
  void AddSpecPeak(double apexX, double apexY, double centroid, double area, int charge, double leftX, double rightX,
                   double relative, double signalToNoise, double quality, double resolution,
                   double clusterArea) override {
    specPeaks.push_back(SpecPeak{apexX, apexY, centroid, area, charge, leftX, rightX, relative, signalToNoise, quality,
                                 resolution, clusterArea});
  }
  void AddChroPeak(double apexX, double apexY, double area, double leftX, double rightX) override {
    chroPeaks.push_back(ChroPeak{apexX, apexY, area, leftX, rightX});
  }
  void SortPane(int pane, int column) override {
    calls.push_back("SortPane " + std::to_string(pane) + " " + std::to_string(column));
  }
  void ActivateTab(int pane) override {
    activeTab = pane;
    calls.push_back("ActivateTab " + std::to_string(pane));
  }
  void ClearActivePane() override {
    if (activeTab == 0) resultPane.clear();
    calls.push_back("ClearActivePane");
  }
  void WriteToActivePane(const std::string& line) override {
    if (activeTab == 0) resultPane.push_back(line);
    calls.push_back("WriteToActivePane " + line);
  }
  void ShowOutputBar(BOOL show, BOOL force) override {
    calls.push_back(std::string("ShowOutputBar ") + (show ? "1 " : "0 ") + (force ? "1" : "0"));
  }
  BOOL IsTabActive(int tab) const override { return activeTab == tab ? TRUE : FALSE; }

  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  std::string sampleInfo;
  std::string instrumentSetting;
  int activeTab = -1;
  std::vector<std::string> resultPane;
  std::vector<SpecPeak> specPeaks;
  std::vector<ChroPeak> chroPeaks;
  std::vector<std::string> calls;
};

class FakeDocHost : public DocHost {
 public:
  int PeakDetectType() const override { return peakDetectType; }
  int ApplyRegistryDeadTime() const override { return applyRegistryDeadTime; }
  int TDCDeadTime() const override { return tdcDeadTime; }
  CProcHistoryOptions GetProcHistoryOptions() const override { return historyOptions; }
  void SetProcHistoryOptions(const CProcHistoryOptions& options) override {
    historyOptions = options;
    calls.push_back("SetProcHistoryOptions");
  }
  bool IsAutomationClient() const override { return automationClient; }
  bool AutomatedProcessing() const override { return automatedProcessing; }
  bool QuietMode() const override { return quietMode; }
  CZTElementIO* ElementTable() const override { return elementTable; }
  INQPeakDetect* PeakDetector() const override { return peakDetector; }
  INQParameterSet* PeakParameterSet() const override { return parameterSet; }
  void AddToRecentFileList(const std::string& path) override { calls.push_back("AddToRecentFileList " + path); }
  BOOL SetDefaultDataPath(const std::string& path) override {
    calls.push_back("SetDefaultDataPath " + path);
    return TRUE;
  }
  void SetCalibrationFolder(const std::string& folder) override { calls.push_back("SetCalibrationFolder " + folder); }
  void RunFileCloseMacro() override { calls.push_back("RunFileCloseMacro"); }
  void RemoveFromDocuments(CKorvaneDoc*) override { calls.push_back("RemoveFromDocuments"); }
  void RemoveFile(CFileInfo*) override { calls.push_back("RemoveFile"); }
  CKorvaneDoc* ActiveDocument() const override { return activeDocument; }
  void NoActiveDocument() override {
    activeDocument = nullptr;
    calls.push_back("NoActiveDocument");
  }
  void TileChildWindows(int state) override { calls.push_back("TileChildWindows " + std::to_string(state)); }
  korvane::ui::View* ActiveView() const override { return activeView; }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void ProgressStart(const std::string& text) override { calls.push_back("ProgressStart " + text); }
  void ProgressStep() override { ++progressSteps; }
  void ProgressEnd() override { calls.push_back("ProgressEnd"); }
  // Goes on for the first `stopAfter` questions and stops at the next (never, while negative).
  bool ProgressContinue() override { return stopAfter < 0 || progressQuestions++ < stopAfter; }
  void RecordMacroLine(const std::string& line) override { macroLines.push_back(line); }
  void BeginWaitCursor() override { ++waitDepth, ++waitCount; }
  void EndWaitCursor() override { --waitDepth; }
  DocOutputBar* OutputBar() const override { return outputBar; }
  std::vector<std::string> RunFileDialog(const DocFileDialogRequest& request) override {
    fileDialogs.push_back(request);
    if (fileDialogAnswers.empty()) return {};
    std::vector<std::string> answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    return answer;
  }
  bool SetClipboardText(const std::string& text) override {
    clipboard.push_back(text);
    return true;
  }

  int SETFilePreference() const override { return setFilePreference; }
  std::string FileOpenSETFile() const override { return fileOpenSETFile; }
  std::string DefaultSETPath() const override { return defaultSETPath; }
  bool UseOwnSettings() const override { return useOwnSettings; }
  void AddToRecentSettingFileList(const std::string& path) override { recentSettingFiles.push_back(path); }
  std::string ProgramFolder() const override { return programFolder; }
  std::optional<std::string> GetClipboardText() const override {
    if (clipboard.empty()) return std::nullopt;
    return clipboard.back();
  }
  bool ClipboardHasText() const override { return !clipboard.empty(); }

  // The calls of the given name prefix, in order.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  int setFilePreference = 0;
  std::string fileOpenSETFile;
  std::string defaultSETPath;
  bool useOwnSettings = true;
  std::vector<std::string> recentSettingFiles;
  std::string programFolder;
  // Workers and toolkit commands.
  std::string ElementFilePath() const override { return elementFile; }
  ISuperatomSets* SuperatomSets() override { return superatomSets; }
  const kpx::KPXToolsLoader* KPXTools() const override { return kpxTools; }
  bool SilentMode() const override { return silentMode; }
  korvane::ui::TargetHandle MainWindowTarget() const override { return mainWindow; }
  void SetDeconvolutionDocument(korvane::ui::TargetHandle document) override { deconvolutionDocument = document; }
  DocChemistry& Chemistry() override { return chemistry ? *chemistry : DocHost::Chemistry(); }
  std::string elementFile;
  ISuperatomSets* superatomSets = nullptr;
  const kpx::KPXToolsLoader* kpxTools = nullptr;
  bool silentMode = false;
  korvane::ui::TargetHandle mainWindow;
  korvane::ui::TargetHandle deconvolutionDocument;
  DocChemistry* chemistry = nullptr;

  int peakDetectType = 0;
  int applyRegistryDeadTime = 0;
  int tdcDeadTime = 10;
  CProcHistoryOptions historyOptions;
  bool automationClient = false;
  bool automatedProcessing = false;
  bool quietMode = false;
  INQPeakDetect* peakDetector = nullptr;
  CZTElementIO* elementTable = nullptr;
  INQParameterSet* parameterSet = nullptr;
  CKorvaneDoc* activeDocument = nullptr;
  korvane::ui::View* activeView = nullptr;
  DocOutputBar* outputBar = nullptr;
  std::vector<std::string> calls;
  std::vector<std::string> statusTexts;
  std::vector<std::string> macroLines;
  std::vector<DocFileDialogRequest> fileDialogs;
  std::deque<std::vector<std::string>> fileDialogAnswers;  // empty answers cancel
  std::vector<std::string> clipboard;
  int progressSteps = 0;
  int stopAfter = -1, progressQuestions = 0;
  int waitDepth = 0;
  int waitCount = 0;
};

class FakeSpecView : public korvane::ui::View, public SpecViewPort {
 public:
  int GetActiveTraceIndex(BOOL newTrace) override {
    newTraceAsked.push_back(newTrace != FALSE);
    return newTrace && newTraceIndex >= 0 ? newTraceIndex : activeTrace;
  }
  int GetGraphCount() const override { return graphCount; }
  void CopyXRange(int from, int to) override { copiedRanges.push_back({from, to}); }
  // Shows any slot unless `strictGraphs`, which refuses slots at or beyond the graph count as the view does.
  BOOL ShowTrace(int i, BOOL show) override {
    shownTraces.push_back({i, show != FALSE});
    calls.push_back(std::string(show ? "ShowTrace " : "HideTrace ") + std::to_string(i));
    return !strictGraphs || (i >= 0 && i < graphCount) ? TRUE : FALSE;
  }
  BOOL SetActiveTrace(int i) override {
    calls.push_back("SetActiveTrace " + std::to_string(i));
    if (i < 0 || i >= graphCount) return FALSE;
    activeTrace = i;
    return TRUE;
  }
  // A graph shows the range a test gave it; without one the view answers as one without that graph.
  bool GetCurXRange(int trace, double& low, double& high) const override {
    if (trace < 0 || trace >= graphCount || ranges[trace] == std::pair{0.0, 0.0}) return false;
    low = ranges[trace].first;
    high = ranges[trace].second;
    return true;
  }
  bool AddTrace() override {
    calls.push_back("AddTrace");
    if (graphCount >= 8) return false;
    activeTrace = graphCount++;
    return true;
  }
  bool SplitTrace(int segments) override {
    calls.push_back("SplitTrace " + std::to_string(segments));
    return segments >= 2 && segments <= graphCount;
  }
  void LinkTraces(BOOL link) override {
    calls.push_back(std::string("LinkTraces ") + (link ? "1" : "0"));
    for (bool& l : linked) l = link != FALSE;
  }
  bool IsGraphLinked(int trace) const override { return trace >= 0 && trace < 8 && linked[trace]; }
  void ZoomGraphAll(int trace, double low, double high) override {
    for (int i = 0; i < graphCount; ++i)
      if (i == trace || (linked[trace] && linked[i])) ranges[i] = {low, high};
  }
  bool AreTracesOverlaid() const override { return overlaid; }
  void OverlayTraces(BOOL on) override { overlaid = on != FALSE; }
  bool IsActiveTraceExpanded() const override { return expanded; }
  void ExpandActiveTrace(BOOL on) override { expanded = on != FALSE; }
  void DisplayAllX() override { calls.push_back("DisplayAllX"); }
  bool HasFrame() const override { return true; }
  bool IsFrameMaximized() const override { return maximized; }
  void MaximizeFrame(bool maximize) override {
    calls.push_back(maximize ? "MaximizeFrame" : "RestoreFrame");
    maximized = maximize;
  }
  bool SendCommand(UINT id, WORD notifyCode) override {
    commands.push_back({id, notifyCode});
    return true;
  }
  void CopyData() override { calls.push_back("CopyData"); }
  void PasteData() override { calls.push_back("PasteData"); }
  BOOL MultiChargeDeconv(int source, int destination, float inLow, float inHigh, float outLow, float outHigh,
                         float outStep, float adduct) override {
    calls.push_back("MultiChargeDeconv " + std::to_string(source) + " " + std::to_string(destination));
    return multiChargeResult;
  }
  void GetActiveGraphSetup(NQPlotSetupFields& setup) const override {
    if (graphSetup) setup = *graphSetup;
  }
  void ApplyViewSetup() override { ++applyViewSetupCount; }
  void UpdatePeakLabels(int trace) override { peakLabelUpdates.push_back(trace); }
  void OnUpdate(korvane::ui::View*, LPARAM hint, void*) override { hints.push_back(static_cast<uint32_t>(hint)); }
  BOOL IsCalibrationOpen() const override { return calibrationOpen; }
  void UpdatePSDSegData(const CPSDCalMgr& manager) override { psdSegmentUpdates.push_back(manager.GetSize()); }
  void ZoomTraceX(int trace, double low, double high) override { zooms.push_back({trace, low, high}); }
  struct Zoom {
    int trace;
    double low, high;
  };
  std::vector<Zoom> zooms;

  BOOL calibrationOpen = FALSE;
  bool strictGraphs = false;
  std::vector<std::string> calls;
  std::vector<std::pair<UINT, WORD>> commands;  // id and high word of each command sent
  std::pair<double, double> ranges[8] = {};
  bool linked[8] = {};
  bool overlaid = false;
  bool expanded = false;
  bool maximized = false;
  BOOL multiChargeResult = TRUE;
  std::vector<int> psdSegmentUpdates;  // the segment count of each manager handed over
  int activeTrace = 0;
  int newTraceIndex = -1;  // returned for newTrace TRUE when set
  int graphCount = 1;
  std::vector<bool> newTraceAsked;
  std::vector<std::pair<int, int>> copiedRanges;
  std::vector<std::pair<int, bool>> shownTraces;
  std::vector<int> peakLabelUpdates;
  std::vector<uint32_t> hints;
  int applyViewSetupCount = 0;
  std::optional<NQPlotSetupFields> graphSetup;  // the active graph's setup; none leaves the caller's
};

class FakeChroView : public korvane::ui::View, public ChroViewPort {
 public:
  // The first update takes the document's step of the chromatogram view's: its chromatograms and labels on this
  // view's axis.
  void OnInitialUpdate() override {
    if (auto* doc = dynamic_cast<CKorvaneDoc*>(GetDocument())) ShowChroInXAxisUnit(*doc, xAxisTime);
  }
  int GetActiveTraceIndex(BOOL newTrace) override {
    newTraceAsked.push_back(newTrace != FALSE);
    return newTrace && newTraceIndex >= 0 ? newTraceIndex : activeTrace;
  }
  int GetGraphCount() const override { return graphCount; }
  BOOL IsXAxisTime() const override { return xAxisTime; }
  BOOL IsGraphVisible(int i) const override { return i >= 0 && i < 8 && visible[i]; }
  void ShowGraphXAxis(int i, BOOL show, BOOL labels, const std::string& title) override { shownXAxes.push_back(i); }
  void GetActiveGraphSetup(NQPlotSetupFields& setup) const override {
    if (graphSetup) setup = *graphSetup;
  }
  void ApplyViewSetup() override { ++applyViewSetupCount; }
  void UpdatePeakLabels(int trace) override { peakLabelUpdates.push_back(trace); }
  void OnUpdate(korvane::ui::View*, LPARAM hint, void*) override { hints.push_back(static_cast<uint32_t>(hint)); }
  bool GetCurXRange(int trace, double& low, double& high) const override {
    if (trace < 0 || trace >= graphCount) return false;
    low = ranges[trace].first;
    high = ranges[trace].second;
    return true;
  }
  void Activate() override { calls.push_back("Activate"); }
  BOOL SetActiveTrace(int i) override {
    calls.push_back("SetActiveTrace " + std::to_string(i));
    if (i < 0 || i >= graphCount) return FALSE;
    activeTrace = i;
    return TRUE;
  }
  BOOL ShowTrace(int i, BOOL show) override {
    calls.push_back(std::string(show ? "ShowTrace " : "HideTrace ") + std::to_string(i));
    if (i < 0 || i >= graphCount) return FALSE;
    visible[i] = show != FALSE;
    return TRUE;
  }
  bool AddTrace() override {
    calls.push_back("AddTrace");
    if (graphCount >= 8) return false;
    activeTrace = graphCount++;
    visible[activeTrace] = true;
    return true;
  }
  bool SplitTrace(int segments) override {
    calls.push_back("SplitTrace " + std::to_string(segments));
    return segments >= 2 && segments <= graphCount;
  }
  void LinkTraces(BOOL link) override {
    calls.push_back(std::string("LinkTraces ") + (link ? "1" : "0"));
    for (bool& l : linked) l = link != FALSE;
  }
  bool IsGraphLinked(int trace) const override { return trace >= 0 && trace < 8 && linked[trace]; }
  // Linked graphs follow the zoom, as the plot does.
  void ZoomGraphAll(int trace, double low, double high) override {
    calls.push_back("ZoomGraphAll " + std::to_string(trace));
    for (int i = 0; i < graphCount; ++i)
      if (i == trace || (linked[trace] && linked[i] && visible[i])) ranges[i] = {low, high};
  }
  bool AreTracesOverlaid() const override { return overlaid; }
  void OverlayTraces(BOOL on) override { overlaid = on != FALSE; }
  bool IsActiveTraceExpanded() const override { return expanded; }
  void ExpandActiveTrace(BOOL on) override { expanded = on != FALSE; }
  void DisplayAllX() override { calls.push_back("DisplayAllX"); }
  bool HasFrame() const override { return hasFrame; }
  bool IsFrameMaximized() const override { return hasFrame && maximized; }
  void MaximizeFrame(bool maximize) override {
    calls.push_back(maximize ? "MaximizeFrame" : "RestoreFrame");
    maximized = maximize;
  }
  bool SendCommand(UINT id, WORD notifyCode) override {
    commands.push_back({id, notifyCode});
    if (onCommand) onCommand(id);
    return true;
  }
  void CopyData() override { calls.push_back("CopyData"); }
  void PasteData() override { calls.push_back("PasteData"); }

  std::vector<std::string> calls;
  std::vector<std::pair<UINT, WORD>> commands;  // id and high word of each command sent
  std::function<void(UINT)> onCommand;
  std::pair<double, double> ranges[8] = {};
  bool linked[8] = {};
  bool overlaid = false;
  bool expanded = false;
  bool hasFrame = true;
  bool maximized = false;
  int activeTrace = 0;
  int newTraceIndex = -1;
  int graphCount = 1;
  BOOL xAxisTime = FALSE;
  bool visible[8] = {true, false, false, false, false, false, false, false};
  std::vector<int> shownXAxes;  // graphs whose x axis was shown
  std::vector<bool> newTraceAsked;
  std::vector<int> peakLabelUpdates;
  std::vector<uint32_t> hints;
  int applyViewSetupCount = 0;
  std::optional<NQPlotSetupFields> graphSetup;  // the active graph's setup; none leaves the caller's
};

// Dialog answers given in order; a run without a scripted answer cancels and is counted.
class FakeDocDialogs : public DocDialogs {
 public:
  struct HistoryAnswer {
    int result;
    bool dontShowAgain;
  };

  std::optional<int> SelectSpectrum(int count, int current) override {
    selectSpectrumRuns.push_back({count, current});
    if (spectrumAnswers.empty()) return std::nullopt;
    std::optional<int> answer = spectrumAnswers.front();
    spectrumAnswers.pop_front();
    return answer;
  }
  int AskProcessingHistory(const std::string& path, bool& dontShowAgain) override {
    historyPrompts.push_back(path);
    if (historyAnswers.empty()) return 2;
    HistoryAnswer answer = historyAnswers.front();
    historyAnswers.pop_front();
    dontShowAgain = answer.dontShowAgain;
    return answer.result;
  }

  std::optional<std::vector<std::string>> AskResultName(int mode, const std::string& caption,
                                                        const std::vector<std::string>& existing,
                                                        const std::string& proposed) override {
    resultNameRuns.push_back({mode, caption, existing, proposed});
    if (resultNameAnswers.empty()) return std::nullopt;
    std::optional<std::vector<std::string>> answer = resultNameAnswers.front();
    resultNameAnswers.pop_front();
    return answer;
  }
  std::optional<double> AskSignalToNoiseThreshold(double preset) override {
    thresholdPresets.push_back(preset);
    if (thresholdAnswers.empty()) return std::nullopt;
    std::optional<double> answer = thresholdAnswers.front();
    thresholdAnswers.pop_front();
    return answer;
  }

  struct ResultNameRun {
    int mode;
    std::string caption;
    std::vector<std::string> existing;
    std::string proposed;
  };
  std::deque<std::optional<std::vector<std::string>>> resultNameAnswers;
  std::vector<ResultNameRun> resultNameRuns;
  std::deque<std::optional<double>> thresholdAnswers;
  std::vector<double> thresholdPresets;
  std::deque<std::optional<int>> spectrumAnswers;
  std::deque<HistoryAnswer> historyAnswers;
  std::vector<std::pair<int, int>> selectSpectrumRuns;
  std::vector<std::string> historyPrompts;
};

}  // namespace doctesting
