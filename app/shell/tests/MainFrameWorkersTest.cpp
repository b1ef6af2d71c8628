// The main frame's worker messages against real documents whose deconvolution runs on a scripted toolkit and whose
// composition runs on a scripted chemistry: the Deconvolution dialog's life, the macro block, the statuses of the
// run's own file after a switch or a close, cancels that reach only the run they mean, and the composition's lines.
#include "app/shell/MainFrameWorkers.h"

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocWorkers.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/document/testing/WorkerTesting.h"
#include "deconvolution/KPXToolsLoader.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvane::ui;
using korvane::shell::MainFrameWorkers;
using korvane::shell::WorkerFrame;
using korvane::ui::testing::ScriptedBoxes;

namespace {

using D = CDeconvolutionDlg;

const kpx::KPXToolsLoader& ScriptedTools() {
  static kpx::KPXToolsLoader loader(KORVANE_KPX_SCRIPTED);
  return loader;
}

void ScriptSet(int blockRegion, int iterations) {
  ScriptedTools().function<void (*)(int, int, int, int)>("KPXScript_Set")(blockRegion, iterations, 0, 400);
}
int ScriptBlocked() { return ScriptedTools().function<int (*)()>("KPXScript_Blocked")(); }

// The document's host, whose record of the running deconvolution is the frame's.
class Host : public doctesting::FakeDocHost {
 public:
  void SetDeconvolutionDocument(TargetHandle document) override {
    if (workers) workers->SetDeconvolutionDocument(document);
  }
  MainFrameWorkers* workers = nullptr;
};

class Frame : public WorkerFrame {
 public:
  CKorvaneDoc* ActiveDocument() const override { return active; }
  std::vector<CKorvaneDoc*> Documents() const override { return documents; }
  DocOutputBar* OutputBar() const override { return bar; }
  std::unique_ptr<QWidget> DeconvolutionWindow(CDeconvolutionDlg&) override { return nullptr; }
  CKorvaneDoc* active = nullptr;
  std::vector<CKorvaneDoc*> documents;
  DocOutputBar* bar = nullptr;
};

// A spectrum view that records the calculator messages the frame posts to it.
class CalculatorView : public doctesting::FakeSpecView {
 public:
  LRESULT handleMessage(const Message& m) override {
    if (m.id == WM_USER + 0x3F) calculatorCodes.push_back(m.wParam);
    return FakeSpecView::handleMessage(m);
  }
  BOOL IsElemCompCalculatorOpen() const override { return calculatorOpen; }
  BOOL calculatorOpen = TRUE;
  std::vector<WPARAM> calculatorCodes;
};

CPeakModelParams Model(float centre) {
  CPeakModelParams m;
  m.leftWidth = m.rightWidth = 4.7f;
  m.leftShape = m.rightShape = 2.0f;
  m.center = centre;
  m.height = 1.0f;
  m.degree = 1.0f;
  return m;
}

class FrameWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ScriptedTools().isLoaded()) << ScriptedTools().error();
    ScriptSet(-1, 8);
    host.workers = &workers;
    host.kpxTools = &ScriptedTools();
    host.mainWindow = owner.handle();
    host.chemistry = &chemistry;
    host.elementFile = "/elements.ini";
    frame.bar = &bar;
    workers.Register();
    for (int i = 0; i < 2; ++i) {
      docs[i] = std::make_unique<CKorvaneDoc>(host, dialogs);
      docs[i]->AddView(&views[i]);
      Load(*docs[i]);
      frame.documents.push_back(docs[i].get());
    }
    frame.active = docs[0].get();
  }
  void TearDown() override {
    chemistry.Release();
    for (auto& d : docs) d.reset();
    drain();
  }

  // 512 points from m/z 1000.
  static void Load(CKorvaneDoc& d) {
    std::vector<double> x(512), y(512);
    for (int i = 0; i < 512; ++i) x[i] = 1000.0 + 0.05 * i, y[i] = 100.0 + (i % 24);
    d.SpecTrace(0).UpdateTraceData(x.data(), y.data(), 512, nullptr, nullptr, 1.0, "Spec 1[BP = %.1f, %.0f]", 9, 0, 0,
                                   nullptr);
  }
  D& Open(const CPeakModelParams& model) {
    frame.active->m_SpecSettings.PeakModel = model;
    workers.OnPeakDeconvolution();
    EXPECT_NE(workers.dialog(), nullptr);
    return *workers.dialog();
  }
  static void Calculate(D& dialog, int keepPartial = 1) {
    dialog.m_displayOnCancel = keepPartial;
    dialog.UpdateData(FALSE);
    dialog.notify(IDOK, Notify::clicked);
  }
  static bool Idle(D& d) { return !d.running() && d.controls().isEnabled(IDOK); }
  std::string Status() const { return workers.dialog()->GetDlgItemText(D::IDC_STATUS); }
  bool RunEnded(CKorvaneDoc& d) {
    return doctesting::DrainUntil([&] { return !d.m_bDeconvRunning.load() && !workers.deconvolutionDocument(); });
  }

  korvane::ui::testing::TempRegistry registry;
  ScriptedBoxes boxes;
  MessageTarget owner;
  korvane::views::ToolHost tools{owner};
  Frame frame;
  MainFrameWorkers workers{owner, tools, frame};
  Host host;
  doctesting::FakeDocDialogs dialogs;
  doctesting::FakeOutputBar bar;
  doctesting::FakeChemistry chemistry;
  CalculatorView views[2];
  std::unique_ptr<CKorvaneDoc> docs[2];
};

TEST_F(FrameWorkers, TheDialogOpensOncePerFrameWithTheActiveFilesModel) {
  frame.active = nullptr;
  boxes.expect(MainFrameWorkers::kCommandFailed);
  workers.OnPeakDeconvolution();
  EXPECT_EQ(workers.dialog(), nullptr);

  // A file with a spectrum view but no valid model: Calculate stays off until a model is chosen.
  frame.active = docs[0].get();
  CPeakModelParams invalid = Model(100);
  invalid.height = 0;
  D& dialog = Open(invalid);
  EXPECT_EQ(dialog.GetDlgItemText(D::IDC_LEFT_WIDTH), "4.7000");
  EXPECT_FALSE(dialog.controls().isEnabled(IDOK));
  EXPECT_FALSE(dialog.controls().isEnabled(D::IDC_CANCEL_CALC));
  // The second command brings the same dialog forward; activating a file with a valid model enables Calculate.
  workers.OnPeakDeconvolution();
  EXPECT_EQ(workers.dialog(), &dialog);
  docs[1]->m_SpecSettings.PeakModel = Model(100);
  workers.OnDocumentActivated(docs[1].get());
  EXPECT_TRUE(dialog.controls().isEnabled(IDOK));
  workers.OnDocumentActivated(docs[0].get());
  EXPECT_FALSE(dialog.controls().isEnabled(IDOK));
  // Select Peak Model offers the files with a valid model.
  ASSERT_TRUE(dialog.m_collectModels);
  const std::vector<PeakModelEntry> offered = dialog.m_collectModels();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].model.center, 100.0f);

  // Closing it deletes it; a close without an active file is refused and leaves it open.
  frame.active = nullptr;
  boxes.expect(MainFrameWorkers::kCommandFailed);
  dialog.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(workers.dialog(), &dialog);
  frame.active = docs[0].get();
  dialog.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(workers.dialog(), nullptr);
  EXPECT_EQ(tools.RetiredCount(), 0u);
}

// A file without a spectrum view is not offered, whatever its model.
TEST_F(FrameWorkers, SelectPeakModelOffersOnlyFilesWithASpectrumView) {
  docs[1]->m_SpecSettings.PeakModel = Model(50);
  docs[1]->RemoveView(&views[1]);
  D& dialog = Open(Model(100));
  ASSERT_TRUE(dialog.m_collectModels);
  const std::vector<PeakModelEntry> offered = dialog.m_collectModels();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].model.center, 100.0f);
  EXPECT_EQ(offered[0].title, docs[0]->GetTitleText());
}

TEST_F(FrameWorkers, ACalculationRecordsItsBlockReportsIterationsAndAppliesToItsOwnFileAfterASwitch) {
  ScriptSet(0, 8);
  D& dialog = Open(Model(100));
  dialog.m_rangeChoice = D::kSelectedRange;
  dialog.m_startMass = "1001.5";
  dialog.m_endMass = "1020x";
  Calculate(dialog);
  EXPECT_EQ(Status(), D::kStarting);
  ASSERT_TRUE(doctesting::DrainUntil([] { return ScriptBlocked() == 1; }));
  EXPECT_EQ(workers.deconvolutionDocument(), docs[0]->handle());
  EXPECT_EQ(Status(), "Iterating -> 0");
  EXPECT_FALSE(dialog.controls().isEnabled(IDOK));
  EXPECT_EQ(
      host.macroLines,
      (std::vector<std::string>{
          "\t' Peak Deconvolution", "\tDim dStartMass As Double", "\tDim dEndMass As Double",
          "\t' Parameters used for the calculation", "\tActiveDocument.SpecSetup.PeakDeconvolutionLeftWidth =4.700000",
          "\tActiveDocument.SpecSetup.PeakDeconvolutionLeftShape = 2.000000",
          "\tActiveDocument.SpecSetup.PeakDeconvolutionRightWidth = 4.700000",
          "\tActiveDocument.SpecSetup.PeakDeconvolutionRightShape = 2.000000",
          "\tActiveDocument.SpecSetup.PeakDeconvolutionCenter = 100.000000",
          "\tActiveDocument.SpecSetup.PeakDeconvolutionHeight = 1.000000",
          "\tActiveDocument.SpecSetup.PeakDeconvolutionDegree = 1.000000", "\tdStartMass = 1001.500000",
          "\tdEndMass = 1020.000000", "\t' Perform Deconvolution, dStartMass and dEndMass = 0 means entire spectrum",
          "\tActiveDocument.SpecView.PeakDeconvolution dStartMass, dEndMass"}));

  // The user switches files; the run's end is applied to the file that started it.
  frame.active = docs[1].get();
  docs[0]->CancelPeakDeconvolution();
  ASSERT_TRUE(RunEnded(*docs[0]));
  EXPECT_EQ(Status(), "Completed");
  EXPECT_TRUE(Idle(dialog));
  EXPECT_NE(docs[0]->SpecTrace(0).GetTraceTitle().find("=>PKDCV"), std::string::npos);
  EXPECT_EQ(docs[1]->SpecTrace(0).GetTraceTitle().find("=>PKDCV"), std::string::npos);
  EXPECT_EQ(docs[0]->SpecTrace(0).GetArraySize(), 371);  // 1001.5 .. 1020.0 in steps of 0.05
}

// One file's completion is still queued when another file starts: the result goes to the file that made it, which
// can run again, and the second file's run stays recorded and running.
TEST_F(FrameWorkers, AQueuedCompletionReachesItsOwnFileAfterAnotherStarts) {
  ScriptSet(-1, 8);
  ASSERT_TRUE(docs[0]->StartPeakDeconvolution(0, Model(100), FALSE, 3, 0, 0, 0, FALSE));
  // No drain: the completion waits in the queue while the toolkit is let go.
  ASSERT_TRUE(doctesting::WaitUntil([&] { return docs[0]->GetDeconvState() == kDeconvStateCompleted; }));
  ScriptSet(0, 8);
  ASSERT_TRUE(doctesting::WaitUntil(
      [&] { return docs[1]->StartPeakDeconvolution(0, Model(100), FALSE, 3, 0, 0, 0, FALSE) != FALSE; }));
  ASSERT_TRUE(doctesting::DrainUntil([] { return ScriptBlocked() == 1; }));
  drain();
  EXPECT_NE(docs[0]->SpecTrace(0).GetTraceTitle().find("=>PKDCV"), std::string::npos);
  EXPECT_FALSE(docs[0]->m_bDeconvRunning.load());
  EXPECT_EQ(docs[1]->SpecTrace(0).GetTraceTitle().find("=>PKDCV"), std::string::npos);
  EXPECT_TRUE(docs[1]->m_bDeconvRunning.load());
  EXPECT_EQ(workers.deconvolutionDocument(), docs[1]->handle());

  docs[1]->CancelPeakDeconvolution();
  ASSERT_TRUE(RunEnded(*docs[1]));
  ScriptSet(-1, 8);
  EXPECT_TRUE(docs[0]->StartPeakDeconvolution(0, Model(100), FALSE, 3, 0, 0, 0, FALSE));
  ASSERT_TRUE(RunEnded(*docs[0]));
}

// The run's end and the dialog's buttons, by how the run goes.
TEST_F(FrameWorkers, EveryEndOfARunLeavesTheDialogReadyForTheNext) {
  // No valid active spectrum: the message, and the dialog does not wait for a run that never starts.
  {
    D& dialog = Open(Model(100));
    views[0].activeTrace = -1;
    boxes.expect(MainFrameWorkers::kNoActiveSpectrum);
    Calculate(dialog);
    drain();
    EXPECT_TRUE(Idle(dialog));
    EXPECT_EQ(Status(), D::kStarting);
    EXPECT_TRUE(host.macroLines.empty());
    views[0].activeTrace = 0;
  }
  // The toolkit refuses the model: the worker's box, then "Terminated due to Error".
  {
    D& dialog = *workers.dialog();
    dialog.m_model = Model(600);  // a centre beyond the 512 points
    dialog.ShowModelParams();
    boxes.expect("Error occured in KPX_PeakShape due to bad parameter.");
    Calculate(dialog);
    ASSERT_TRUE(RunEnded(*docs[0]));
    EXPECT_EQ(Status(), "Terminated due to Error");
    EXPECT_TRUE(Idle(dialog));
  }
  // Cancel Calc without partial results: "Terminated by the User"; a second Cancel Calc changes nothing.
  {
    ScriptSet(0, 8);
    D& dialog = *workers.dialog();
    dialog.m_model = Model(100);
    dialog.ShowModelParams();
    Calculate(dialog, 0);
    ASSERT_TRUE(doctesting::DrainUntil([] { return ScriptBlocked() == 1; }));
    dialog.notify(D::IDC_CANCEL_CALC, Notify::clicked);
    ASSERT_TRUE(RunEnded(*docs[0]));
    EXPECT_EQ(Status(), "Terminated by the User");
    EXPECT_EQ(docs[0]->GetDeconvState(), kDeconvStateStopped);
    dialog.notify(D::IDC_CANCEL_CALC, Notify::clicked);
    drain();
    EXPECT_TRUE(Idle(dialog));
  }
  // Another file's run still holds the toolkit: the refusal the document does not report leaves the dialog ready.
  {
    ScriptSet(0, 8);
    ASSERT_TRUE(docs[1]->StartPeakDeconvolution(0, Model(100), FALSE, 3, 0, 0, 0, FALSE));
    ASSERT_TRUE(doctesting::DrainUntil([] { return ScriptBlocked() == 1; }));
    D& dialog = *workers.dialog();
    Calculate(dialog);
    drain();
    EXPECT_TRUE(Idle(dialog));
    EXPECT_EQ(workers.deconvolutionDocument(), docs[1]->handle());
    // Closing the dialog stops that run: it is the one running.
    dialog.notify(IDCANCEL, Notify::clicked);
    ASSERT_TRUE(RunEnded(*docs[1]));
    EXPECT_EQ(workers.dialog(), nullptr);
    EXPECT_EQ(docs[1]->GetDeconvState(), kDeconvStateStopped);
  }
}

// Cancel Calc stops the deconvolution of its file and not another file's composition.
TEST_F(FrameWorkers, CancelCalcStopsOnlyTheDeconvolution) {
  auto& s = docs[1]->m_SpecSettings.ElemComp;
  *s.LimitList(0) = {{"C", 0, 12}};
  s.targetMasses = {181.07};
  s.targetCharges = {1};
  chemistry.slowMasses = {181.07 + 0.000548584};
  ASSERT_TRUE(docs[1]->StartElementalComposition(0));
  ASSERT_TRUE(doctesting::DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 1; }));

  ScriptSet(0, 8);
  D& dialog = Open(Model(100));
  Calculate(dialog, 0);
  ASSERT_TRUE(doctesting::DrainUntil([] { return ScriptBlocked() == 1; }));
  dialog.notify(D::IDC_CANCEL_CALC, Notify::clicked);
  ASSERT_TRUE(RunEnded(*docs[0]));
  EXPECT_EQ(chemistry.SlowSearchesWaiting(), 1);
  EXPECT_TRUE(docs[1]->m_bElemCompRunning.load());
  chemistry.Release();
  ASSERT_TRUE(doctesting::DrainUntil([&] { return !docs[1]->m_bElemCompRunning.load(); }));
}

// A file closed mid-run: its late statuses apply nothing, and the dialog is ready again.
TEST_F(FrameWorkers, AClosedFilesStatusesAreDropped) {
  ScriptSet(0, 8);
  D& dialog = Open(Model(100));
  Calculate(dialog, 1);
  ASSERT_TRUE(doctesting::DrainUntil([] { return ScriptBlocked() == 1; }));
  const TargetHandle closed = docs[0]->handle();
  frame.documents.erase(frame.documents.begin());
  frame.active = docs[1].get();
  docs[0].reset();  // joins the run, which ends with its partial result
  drain();
  EXPECT_FALSE(workers.deconvolutionDocument());
  EXPECT_TRUE(Idle(dialog));
  EXPECT_NE(Status(), "Completed");
  // Late curves or a completion for the closed file reach nothing.
  workers.SetDeconvolutionDocument(closed);
  for (WPARAM code : {WPARAM{kDeconvLiveCurve}, WPARAM{kDeconvIteration}, WPARAM{kDeconvCompleted}})
    post(owner.handle(), WM_DECONV_STATUS, code, ToLParam(closed));
  drain();
  EXPECT_NE(Status(), "Completed");
  EXPECT_EQ(docs[1]->SpecTrace(0).GetTraceTitle().find("=>PKDCV"), std::string::npos);
  EXPECT_FALSE(workers.deconvolutionDocument());
  // Unknown codes do nothing.
  post(owner.handle(), WM_DECONV_STATUS, 9, 0);
  post(owner.handle(), WM_DECONV_COMMAND, 9, 0);
  post(owner.handle(), WM_ELEMCOMP_STATUS, 9, ToLParam(docs[1]->handle()));
  drain();
  EXPECT_EQ(workers.dialog(), &dialog);
  EXPECT_TRUE(bar.calls.empty());
}

// The composition's lines go with the file that computed them, also after a switch; a closed file's are dropped.
TEST_F(FrameWorkers, CompositionLinesAndTheCalculatorsMessageGoToTheComputingFile) {
  auto& s = docs[0]->m_SpecSettings.ElemComp;
  *s.LimitList(0) = {{"C", 0, 12}};
  s.targetMasses = {181.07};
  s.targetCharges = {1};
  const double searched = 181.07 + 0.000548584;
  chemistry.slowMasses = {searched};
  ElemCompHit hit;
  hit.calculatedMass = searched;
  hit.formula = "C6 H13 O6";
  chemistry.hitsByMass[doctesting::FakeChemistry::Key(searched)] = {hit};
  ASSERT_TRUE(docs[0]->StartElementalComposition(0));
  ASSERT_TRUE(doctesting::DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 1; }));
  EXPECT_EQ(bar.calls, (std::vector<std::string>{"ActivateTab 5", "ClearActivePane", "ShowOutputBar 1 0",
                                                 "UpdateActivePaneTitles"}));
  frame.active = docs[1].get();
  chemistry.Release();
  ASSERT_TRUE(doctesting::DrainUntil([&] { return !docs[0]->m_bElemCompRunning.load(); }));
  const std::vector<std::string> lines = docs[0]->GetElemCompResults();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(bar.calls.back(), "WriteToActivePane " + lines[0]);
  EXPECT_EQ(views[0].calculatorCodes, std::vector<WPARAM>{MainFrameWorkers::kElemCompFinished});
  EXPECT_TRUE(views[1].calculatorCodes.empty());

  // With its calculator closed the view gets nothing; a closed file's status writes nothing.
  views[0].calculatorOpen = FALSE;
  post(owner.handle(), WM_ELEMCOMP_STATUS, kElemCompOver, ToLParam(docs[0]->handle()));
  drain();
  EXPECT_EQ(views[0].calculatorCodes.size(), 1u);
  const size_t calls = bar.calls.size();
  const TargetHandle closed = docs[0]->handle();
  docs[0].reset();
  for (WPARAM code : {WPARAM{kElemCompStarted}, WPARAM{kElemCompOver}})
    post(owner.handle(), WM_ELEMCOMP_STATUS, code, ToLParam(closed));
  drain();
  EXPECT_EQ(bar.calls.size(), calls);
}

}  // namespace
