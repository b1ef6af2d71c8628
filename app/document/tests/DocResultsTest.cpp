// Result traces: stored inside electrospray and MALDI compound files or written to separate files, listed,
// restored and deleted through the File menu's commands, with their macro lines.
#include "app/document/tests/DocFixture.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/StringTable.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using doctesting::DocTest;
using korvane::ui::CmdUI;
using korvane::ui::testing::ScriptedBoxes;
namespace fs = std::filesystem;

// Both ids go through OnCmdMsg in the tests below: a null second argument runs the command, a
// CmdUI asks for its enabled state. The last test loads the menu strings under the same numbers.
constexpr UINT kOpenResult = 5139;
constexpr UINT kDeleteResult = 5140;

// The points are copied out one by one, so the vector keeps its values after the trace is
// overwritten; a trace without points gives an empty vector.
std::vector<double> Xs(CKorvaneDoc& doc, int trace) {
  std::vector<double> x(doc.GetSpecTraceSize(trace));
  for (size_t i = 0; i < x.size(); ++i) x[i] = doc.SpecTrace(trace).GetXVal(static_cast<int>(i));
  return x;
}

std::vector<double> Ys(CKorvaneDoc& doc, int trace) {
  std::vector<double> y(doc.GetSpecTraceSize(trace));
  for (size_t i = 0; i < y.size(); ++i) y[i] = doc.SpecTrace(trace).GetYVal(static_cast<int>(i));
  return y;
}

// Each test opens a file first and then calls PutSpectrum, which writes into the open document.
// The scripted dialogs and the recording host and views then show what a save, restore or delete
// did.
class DocResults : public DocTest {
 protected:
  // Spectrum trace 0 of an open file: `n` points from 500, a ramp, with a title and acquisition range of its own.
  void PutSpectrum(int n, const std::string& title) {
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      // With n = 40 the x values run from 500.00 to 500.39. The y values climb by 37 and wrap
      // below 1000: i = 27 gives 999, i = 28 gives 1036 % 1000 = 36.
      x[i] = 500.0 + 0.01 * i;
      y[i] = (i * 37) % 1000;
    }
    ASSERT_TRUE(doc->SetSpecTraceData(x.data(), y.data(), n));
    doc->SpecTrace(0).SetTraceTitle(title);
    // The range is far wider than the points, so a test that reads back 450 to 3500 knows it was
    // carried along and not worked out from the data.
    doc->SetSpecAcqRange(0, 450.0, 3500.0);
    // What the setup itself recorded is dropped here, so that later comparisons of whole lists see
    // just the operation under test.
    host.macroLines.clear();
    specView.hints.clear();
  }
  // A state the handler leaves unset counts as disabled here. The expectation on OnCmdMsg still
  // demands that the document handles the id at all.
  bool Enabled(UINT id) {
    CmdUI ui(id);
    EXPECT_TRUE(doc->OnCmdMsg(id, &ui));
    return ui.enabled().value_or(false);
  }
  // The commands choose between spectrum and chromatogram by the active view, so this has to come
  // before any OnCmdMsg call that should reach a result.
  void Activate(korvane::ui::View* view) { host.activeView = view; }
};

TEST_F(DocResults, ASpectrumStoredInAnElectrosprayFileListsAndRestoresIntoTheActiveTraceOrANewGraph) {
  ASSERT_TRUE(Open(Record("esi")));
  // The compound files differ by storage type: 4 for this electrospray recording, 5 for the MALDI
  // file used in the next test.
  ASSERT_EQ(doc->GetStorageType(), 4u);
  PutSpectrum(40, "Processed Spec=>SM5");
  // The copies are taken before saving because trace 0 is replaced by three points further down.
  const std::vector<double> x = Xs(*doc, 0), y = Ys(*doc, 0);
  Activate(&specView);
  // One queued answer serves one run of the name dialog. A run that finds no answer counts as
  // cancelled, so the list is filled again before each command that should go through.
  dialogs.resultNameAnswers = {std::vector<std::string>{"R1"}};
  doc->OnCmdMsg(korvane::ui::ID_FILE_SAVE_AS, nullptr);
  ASSERT_EQ(dialogs.resultNameRuns.size(), 1u);
  // The dialog serves all three commands and is told apart by its mode: 1 saves, 2 opens and 3
  // deletes.
  EXPECT_EQ(dialogs.resultNameRuns[0].mode, 1);
  EXPECT_EQ(dialogs.resultNameRuns[0].caption, "Save Result Spectrum As");
  EXPECT_EQ(dialogs.resultNameRuns[0].proposed, "Untitled");
  EXPECT_TRUE(dialogs.resultNameRuns[0].existing.empty());
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Save result spectrum", "\tActiveDocument.SpecView.SaveAs \"R1\""}));

  // Replace mode 0: the active trace takes the result.
  const double other[] = {1.0, 2.0, 3.0};
  // Three points take the place of the forty, so a size of 40 after the restore can come from the
  // stored result alone.
  ASSERT_TRUE(doc->SetSpecTraceData(other, other, 3));
  host.macroLines.clear();
  specView.hints.clear();
  dialogs.resultNameAnswers = {std::vector<std::string>{"R1"}};
  doc->OnCmdMsg(kOpenResult, nullptr);
  ASSERT_EQ(dialogs.resultNameRuns.size(), 2u);
  EXPECT_EQ(dialogs.resultNameRuns[1].mode, 2);
  EXPECT_EQ(dialogs.resultNameRuns[1].caption, "Open Result Spectrum");
  EXPECT_EQ(dialogs.resultNameRuns[1].existing, std::vector<std::string>{"R1"});
  ASSERT_EQ(doc->GetSpecTraceSize(0), 40);
  for (int i = 0; i < 40; ++i) {
    EXPECT_NEAR(doc->SpecTrace(0).GetXVal(i), x[i], 1e-3 * x[i]) << i;  // stored as floats
    // The y values are whole numbers below 1000, which single precision holds exactly, so they are
    // compared without a tolerance, unlike x.
    EXPECT_EQ(doc->SpecTrace(0).GetYVal(i), y[i]) << i;
  }
  EXPECT_EQ(doc->GetSpecTraceTitle(0), "Processed Spec=>SM5");
  EXPECT_FALSE(doc->IsSpecCentroid(0));
  // A restored result has a trace type of its own: 9 for a spectrum, 10 for a chromatogram.
  EXPECT_EQ(doc->SpecTrace(0).GetTraceType(), 9u);
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{HINT_SPECTRUM});
  EXPECT_EQ(specView.applyViewSetupCount, 0);  // stored without settings: the view's setup stays
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Retrieve result spectrum",
                                                       "\tActiveDocument.SpecView.RestoreResult \"R1\""}));
  // The sample information shows the result's text once instead of the file's comment.
  EXPECT_NE(doc->GetSampleInfoText(0).find("Comments: Processed Spec=>SM5\n"), std::string::npos);
  EXPECT_EQ(doc->GetSampleInfoText(0).find("Comments: Processed Spec=>SM5\n"), std::string::npos);

  // Replace mode 1: the view opens a new graph for it.
  specView.newTraceIndex = 2;
  // The method is called directly here, without the name dialog. The view answers with index 2, so
  // the forty points must arrive in trace 2.
  ASSERT_TRUE(doc->RestoreResultSpectrum("R1"));
  EXPECT_EQ(specView.newTraceAsked.back(), true);
  EXPECT_EQ(doc->GetSpecTraceSize(2), 40);
}

TEST_F(DocResults, AMaldiResultKeepsCalibrationCentroidRangeAuditAndTheSettingsOfItsTrace) {
  // Peak-table settings are written only where the program has a profile.
  AppProfile profile("Korvane Test", "Korvane");
  SetCurrentAppProfile(&profile);
  // The guard is declared after the profile and is therefore destroyed before it. The global
  // pointer is cleared while the profile still exists, even when a failed ASSERT leaves the test
  // early.
  struct Reset {
    ~Reset() { SetCurrentAppProfile(nullptr); }
  } reset;
  ASSERT_TRUE(Open(WriteMaldiCompound("maldi", 2)));
  ASSERT_EQ(doc->GetStorageType(), 5u);
  PutSpectrum(60, "Vantor Spec #1 CT");
  doc->SpecTrace(0).SetCentroid(1);
  doc->SpecTrace(0).m_history.Import("<Smooth width=\"5\"/>");
  std::string audit;
  // The audit trail is compared in its exported form, before and after, so the check does not
  // depend on Export giving back the exact text that was imported.
  doc->SpecTrace(0).m_history.Export(&audit);
  // Trace 0's detection threshold is stored with the result and comes back to the trace restored into.
  VXPeakDetectSetting setting = doc->SpecTrace(0).GetPeakDetectionSettings(0);
  // The setting is a local copy; changing it has no effect on the trace until
  // UpdateDetectionSettings hands it back. The value 7.5 is exact in binary, which allows the
  // plain equality check after the restore.
  setting.SetRelThreshold(7.5);
  doc->SpecTrace(0).UpdateDetectionSettings(setting, 0);
  // Quotes in a name are doubled in the macro line. Cal "A" therefore ends in three quotes there:
  // two for the one in the name and one that closes the string.
  ASSERT_TRUE(doc->SaveResultSpectrum("Cal \"A\""));
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Save result spectrum",
                                                       "\tActiveDocument.SpecView.SaveAs \"Cal \"\"A\"\"\""}));

  // Restoring into trace 3 keeps the result apart from trace 0, which still holds the original
  // title, range and threshold.
  specView.newTraceIndex = 3;
  ASSERT_TRUE(doc->RestoreResultSpectrum("Cal \"A\""));
  EXPECT_EQ(doc->GetSpecTraceSize(3), 60);
  EXPECT_EQ(doc->GetSpecTraceTitle(3), "Vantor Spec #1 CT");
  EXPECT_TRUE(doc->IsSpecCentroid(3));
  double low = 0.0, high = 0.0;
  doc->GetSpecAcqRange(3, low, high);
  EXPECT_EQ(low, 450.0);
  EXPECT_EQ(high, 3500.0);
  std::string restoredAudit;
  doc->SpecTrace(3).m_history.Export(&restoredAudit);
  EXPECT_EQ(restoredAudit, audit);
  EXPECT_EQ(doc->SpecTrace(3).GetPeakDetectionSettings(0).GetRelThreshold(), 7.5);
  // This result was stored with settings, so the view's setup is applied once; the electrospray
  // result above leaves the count at 0.
  EXPECT_EQ(specView.applyViewSetupCount, 1);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.RestoreResult \"Cal \"\"A\"\"\"");
}

TEST_F(DocResults, TheAcquisitionRangeGoesWithTheTraceIntoProcessingHistoryAndTheStoredResult) {
  ASSERT_TRUE(Open(WriteMaldiCompound("maldi", 2)));
  double fileLow = 0.0, fileHigh = 0.0;
  doc->GetSpectrumAcqRange(1, fileLow, fileHigh);
  // A file range of zero would make the comparison below pass for a slot that merely holds zeros,
  // so the test insists on a real upper bound.
  ASSERT_NE(fileHigh, 0.0);
  // The starting values of -1 make sure that a call which writes nothing does not match the file's
  // range.
  double low = -1.0, high = -1.0;
  doc->GetSpecAcqRange(7, low, high);
  EXPECT_EQ(std::pair(low, high), std::pair(fileLow, fileHigh)) << "a slot never loaded has the file's range";

  PutSpectrum(60, "Base");
  doc->RemoveSpecHistory(nullptr);  // the entry the data put there predates the range
  ASSERT_TRUE(doc->AddSpecTraceToHistory(0));
  ASSERT_EQ(doc->GetSpecHistoryTitles()->size(), 1u);
  const std::string stored = doc->GetSpecHistoryTitles()->back();
  // Each step writes to a trace of its own, 1 to 4, so a range left by an earlier step cannot
  // satisfy a later one. Truncating to 500.1 to 500.4 cuts the points but must leave the
  // acquisition range at 450 to 3500.
  const struct {
    const char* what;
    int dst;
    std::function<BOOL()> run;
  } steps[] = {
      {"smooth", 1, [&] { return doc->SmoothSpectrum(0, 1, 0, 5); }},
      {"truncate", 2, [&] { return doc->TruncateSpectrum(0, 2, 500.1, 500.4); }},
      {"centroid", 3, [&] { return doc->CentroidSpectrum(0, 3); }},
      {"history", 4, [&] { return doc->RestoreSpecHistoryTrace(stored.c_str(), -1, 4); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.run());
    doc->GetSpecAcqRange(step.dst, low, high);
    EXPECT_EQ(std::pair(low, high), std::pair(450.0, 3500.0));
  }
  // The processed trace's range is the one its result keeps.
  specView.activeTrace = 1;
  // Saving takes the view's active trace, here the smoothed trace 1. Trace 5 has not been loaded
  // before and would otherwise report the file's range.
  ASSERT_TRUE(doc->SaveResultSpectrum("Smoothed"));
  specView.newTraceIndex = 5;
  ASSERT_TRUE(doc->RestoreResultSpectrum("Smoothed"));
  doc->GetSpecAcqRange(5, low, high);
  EXPECT_EQ(std::pair(low, high), std::pair(450.0, 3500.0));
}

TEST_F(DocResults, AStoredResultKeepsTheGraphAsTheUserSetItUpUnlessProcessingIsAutomated) {
  ASSERT_TRUE(Open(WriteMaldiCompound("maldi", 2)));
  PutSpectrum(60, "Base");
  // The setup is copied, so changing the colour below alters what the view shows and leaves the
  // document's own settings as they are.
  NQPlotSetupFields shown = doc->m_SpecSettings.PlotSetup;
  shown.PlotColor = doc->m_SpecSettings.PlotSetup.PlotColor + 3;
  specView.graphSetup = shown;
  for (bool automated : {false, true}) {
    SCOPED_TRACE(automated ? "automated" : "by the user");
    host.automatedProcessing = automated;
    // The two sources get different colours. If the document starts with colour p, the graph shows
    // p + 3 and the document holds p + 4, so the colour restored below tells which of them was
    // stored.
    const int own = doc->m_SpecSettings.PlotSetup.PlotColor = shown.PlotColor + 1;
    const std::string name = automated ? "Automated" : "User";
    ASSERT_TRUE(doc->SaveResultSpectrum(name));
    // Zeroing the colour after the save means that the value found after the restore has to come
    // from the stored result.
    doc->m_SpecSettings.PlotSetup.PlotColor = 0;
    specView.newTraceIndex = 3;
    ASSERT_TRUE(doc->RestoreResultSpectrum(name));
    EXPECT_EQ(doc->m_SpecSettings.PlotSetup.PlotColor, automated ? own : shown.PlotColor);
  }
}

TEST_F(DocResults, AMaldiResultLongerThanTheFirstBuffersIsReadWhole) {
  ASSERT_TRUE(Open(WriteMaldiCompound("maldi", 1)));
  // The last of these points lies at 500 + 0.01 * 299999 = 3499.99, still inside the acquisition
  // range that PutSpectrum sets.
  PutSpectrum(300000, "Long");
  const std::vector<double> y = Ys(*doc, 0);
  ASSERT_TRUE(doc->SaveResultSpectrum("Long"));
  const double small[] = {1.0, 2.0, 3.0};
  ASSERT_TRUE(doc->SetSpecTraceData(small, small, 3));
  ASSERT_TRUE(doc->RestoreResultSpectrum("Long"));
  ASSERT_EQ(doc->GetSpecTraceSize(0), 300000);
  const std::vector<double> restored = Ys(*doc, 0);
  // The stored form is packed (single precision, deltas): the values come back close, all of them.
  for (size_t i = 0; i < y.size(); i += 997) EXPECT_NEAR(restored[i], y[i], 2.0) << i;
  EXPECT_NEAR(restored.back(), y.back(), 2.0);
}

TEST_F(DocResults, StoredTitlesComeBackAsTheyWereNotAsFormats) {
  ASSERT_TRUE(Open(Record("esi")));
  // If the title were used as a format string, its percent sequences would be replaced or read
  // arguments that are not there.
  const std::string title = "Sum %d %s %.1f from runs/50%/a.dat";
  PutSpectrum(10, title);
  ASSERT_TRUE(doc->SaveResultSpectrum("P"));
  ASSERT_TRUE(doc->RestoreResultSpectrum("P"));
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
}

TEST_F(DocResults, AFlatFileWritesASeparateResultFileNamedByTheFileDialog) {
  const std::string path = WriteSpc("acq");
  ASSERT_TRUE(Open(path));
  PutSpectrum(10, "Osprey Spec #1");
  Activate(&specView);
  const std::string target = dir / "out.rst";
  host.fileDialogAnswers = {{target}};
  host.calls.clear();
  doc->OnCmdMsg(korvane::ui::ID_FILE_SAVE_AS, nullptr);
  ASSERT_EQ(host.fileDialogs.size(), 1u);
  const DocFileDialogRequest& request = host.fileDialogs[0];
  EXPECT_FALSE(request.open);
  EXPECT_EQ(request.filter, "Result Spectrum Files (*.rs*)|*.rs*||");
  EXPECT_EQ(request.defaultExtension, "rst");
  EXPECT_EQ(request.fileName, "*.rst");
  EXPECT_EQ(request.title, "Save Result Spectrum As");
  EXPECT_TRUE(request.overwritePrompt);
  // A flat file keeps its results in separate files, so the save asks for a path and does not open
  // the name dialog.
  EXPECT_TRUE(dialogs.resultNameRuns.empty());
  ASSERT_TRUE(fs::exists(target));
  // The whole call list is compared: apart from the new entry in the recent files, the save makes
  // no recorded call to the host.
  EXPECT_EQ(host.calls, std::vector<std::string>{"AddToRecentFileList " + target});

  // The result file opens as a document whose spectrum is titled with the data file's path.
  VXAnalysisWrapper result;
  ASSERT_TRUE(result.OpenAnalysis(target.c_str(), 0));
  std::string comment;
  result.GetCommentString(comment);
  // The comment in the result file is put together as the trace title, " from " and the path of
  // the data file.
  EXPECT_NE(comment.find("Osprey Spec #1 from " + path), std::string::npos) << comment;

  // The chromatogram view asks for a ".rct" path; cancelling saves and records nothing.
  Activate(&chroView);
  host.macroLines.clear();
  // The single queued path was used up by the spectrum above, so this dialog gets no answer and
  // counts as cancelled.
  doc->OnCmdMsg(korvane::ui::ID_FILE_SAVE_AS, nullptr);
  ASSERT_EQ(host.fileDialogs.size(), 2u);
  EXPECT_EQ(host.fileDialogs[1].filter, "Result Chromatogram Files (*.rc*)|*.rc*||");
  EXPECT_EQ(host.fileDialogs[1].fileName, "*.rct");
  EXPECT_EQ(host.fileDialogs[1].title, "Save Result Chromatogram As");
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(DocResults, AChromatogramStoredInsideKeepsItsTitleOneWrittenOutsideNamesItsFile) {
  ASSERT_TRUE(Open(Record("esi")));
  doc->ChroTrace(0).SetTraceTitle("TIC=>SM3");
  const int n = doc->GetChroTraceSize(0);
  ASSERT_GT(n, 0);
  ASSERT_TRUE(doc->SaveResultChromatogram("C1"));
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Save result chromatogram", "\tActiveDocument.ChroView.SaveAs \"C1\""}));
  chroView.newTraceIndex = 1;
  host.macroLines.clear();
  ASSERT_TRUE(doc->RestoreResultChromatogram("C1"));
  EXPECT_EQ(doc->GetChroTraceSize(1), n);
  EXPECT_EQ(doc->GetChroTraceTitle(1), "TIC=>SM3");
  EXPECT_EQ(doc->ChroTrace(1).GetTraceType(), 10u);
  EXPECT_TRUE(doc->IsChroBaselineToZero(1));
  // The update hint carries the trace index: trace 1 gives HINT_CHROMATOGRAM + 1, as trace 0 gave
  // the bare HINT_SPECTRUM earlier.
  EXPECT_EQ(chroView.hints.back(), HINT_CHROMATOGRAM + 1);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Restore result chromatogram",
                                                       "\tActiveDocument.ChroView.RestoreResult \"C1\""}));
  EXPECT_FALSE(doc->RestoreResultChromatogram("missing"));
}

TEST_F(DocResults, DeletingReportsEachFailureAtOnceAndTheSuccessesTogether) {
  ASSERT_TRUE(Open(Record("esi")));
  PutSpectrum(10, "S");
  for (const char* name : {"A", "C"}) ASSERT_TRUE(doc->SaveResultSpectrum(name));
  Activate(&specView);
  host.macroLines.clear();
  // B was never saved. Its failure is shown when its turn comes and does not stop C from being
  // deleted; the summary then lists A and C.
  dialogs.resultNameAnswers = {std::vector<std::string>{"A", "B", "C"}};
  {
    ScriptedBoxes boxes;
    boxes.expect("Unable to delete B.");
    boxes.expect("The following result spectra were deleted successfully:\n\nA\nC\n");
    doc->OnCmdMsg(kDeleteResult, nullptr);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].type, korvane::ui::MB_OK | korvane::ui::MB_ICONINFORMATION);
  }
  EXPECT_EQ(dialogs.resultNameRuns.back().mode, 3);
  EXPECT_EQ(dialogs.resultNameRuns.back().caption, "Delete Result Spectrum");
  // Deleting leaves no macro lines, unlike saving and restoring.
  EXPECT_TRUE(host.macroLines.empty());
  // Nothing is left: Open and Delete say so without a dialog.
  const size_t runs = dialogs.resultNameRuns.size();
  ScriptedBoxes boxes;
  boxes.expect("No result spectrum found in this data set");
  boxes.expect("No result spectrum found in this data set");
  doc->OnCmdMsg(kOpenResult, nullptr);
  doc->OnCmdMsg(kDeleteResult, nullptr);
  EXPECT_EQ(dialogs.resultNameRuns.size(), runs);
}

TEST_F(DocResults, FailedSavesAndRestoresAreReported) {
  ASSERT_TRUE(Open(Record("esi")));
  PutSpectrum(10, "S");
  ASSERT_TRUE(doc->SaveResultSpectrum("A"));
  Activate(&specView);
  host.macroLines.clear();
  // The data layer refuses the name; the lines are recorded all the same.
  dialogs.resultNameAnswers = {std::vector<std::string>{"a/b"}};
  {
    ScriptedBoxes boxes;
    boxes.expect("Failed to save result spectrum file.");
    doc->OnCmdMsg(korvane::ui::ID_FILE_SAVE_AS, nullptr);
  }
  // The two lines are the remark and the SaveAs call. A save records them even when it fails,
  // whereas a failed restore further down records nothing.
  EXPECT_EQ(host.macroLines.size(), 2u);
  EXPECT_EQ(dialogs.resultNameRuns[0].existing, std::vector<std::string>{"A"});
  // A line break in a name stays inside the recorded string: replayed, it names the same result.
  host.macroLines.clear();
  // The line break has code 10, so the name is split into "a" and "b" joined by Chr(10). A raw
  // break would cut the macro statement in two.
  EXPECT_FALSE(doc->SaveResultSpectrum("a\nb"));
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.SaveAs \"a\" & Chr(10) & \"b\"");
  // A name that is not stored: nothing changes and nothing is recorded.
  host.macroLines.clear();
  // The points are copied beforehand to show that a failed restore leaves the active trace's y
  // values as they were.
  const std::vector<double> before = Ys(*doc, 0);
  dialogs.resultNameAnswers = {std::vector<std::string>{"Z"}};
  {
    ScriptedBoxes boxes;
    boxes.expect("Failed to restore result spectrum");
    doc->OnCmdMsg(kOpenResult, nullptr);
  }
  EXPECT_EQ(Ys(*doc, 0), before);
  EXPECT_TRUE(host.macroLines.empty());
  // Cancelled dialogs do nothing.
  doc->OnCmdMsg(korvane::ui::ID_FILE_SAVE_AS, nullptr);
  // No answers are queued for these three commands, so each dialog returns without a name.
  doc->OnCmdMsg(kOpenResult, nullptr);
  doc->OnCmdMsg(kDeleteResult, nullptr);
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_EQ(doc->GetResultFileKind().IsResultFile(), FALSE);
}

TEST_F(DocResults, WithoutAnActiveTraceOrViewNothingIsStoredOrRestored) {
  ASSERT_TRUE(Open(Record("esi")));
  // An index of -1 stands for a view without an active trace. The save and restore methods then
  // return false and record no macro lines.
  specView.activeTrace = -1;
  chroView.activeTrace = -1;
  EXPECT_FALSE(doc->SaveResultSpectrum("A"));
  EXPECT_FALSE(doc->RestoreResultSpectrum("A"));
  EXPECT_FALSE(doc->SaveResultChromatogram("A"));
  EXPECT_FALSE(doc->RestoreResultChromatogram("A"));
  EXPECT_TRUE(host.macroLines.empty());
  // Commands with another view, or none, do nothing.
  korvane::ui::View plain;
  // The cast gives both list elements the same pointer type; a bare nullptr beside &plain would
  // not let the loop deduce one.
  for (korvane::ui::View* view : {static_cast<korvane::ui::View*>(nullptr), &plain}) {
    Activate(view);
    doc->OnCmdMsg(korvane::ui::ID_FILE_SAVE_AS, nullptr);
    doc->OnCmdMsg(kOpenResult, nullptr);
    doc->OnCmdMsg(kDeleteResult, nullptr);
  }
  EXPECT_TRUE(dialogs.resultNameRuns.empty());
  EXPECT_TRUE(host.fileDialogs.empty());
}

TEST_F(DocResults, OpenAndDeleteAreOfferedForCompoundFilesDeleteOnlyWhenWritable) {
  NewDoc();
  EXPECT_EQ(korvane::ui::LoadString(kOpenResult), "Open a Result file\nOpen Result File");
  EXPECT_EQ(korvane::ui::LoadString(kDeleteResult), "Delete result data from storage\nDelete Result");
  ASSERT_TRUE(Open(WriteSpc("acq")));
  // Neither command is offered for a flat file, which has no storage inside it to hold results.
  EXPECT_FALSE(Enabled(kOpenResult));
  EXPECT_FALSE(Enabled(kDeleteResult));
  ASSERT_TRUE(Open(WriteMaldiCompound("maldi", 1)));
  EXPECT_TRUE(Enabled(kOpenResult));
  EXPECT_TRUE(Enabled(kDeleteResult));
  const std::string path = Record("esi");
  // Write permission is taken away before the file is opened, so that the document comes up
  // read-only. Opening a result needs reading alone and stays enabled, while deleting has to
  // change the file.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  answers = {true};  // open read-only
  ASSERT_TRUE(Open(path));
  EXPECT_TRUE(Enabled(kOpenResult));
  EXPECT_FALSE(Enabled(kDeleteResult));
  ::chmod(path.c_str(), 0644);
}

}  // namespace
