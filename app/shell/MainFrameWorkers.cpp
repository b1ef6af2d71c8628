#include "app/shell/MainFrameWorkers.h"

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocWorkers.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::shell {

using namespace korvane::ui;

namespace {

constexpr UINT WM_ELEMCOMP_CALC = WM_USER + 0x3F;  // the Elemental Composition calculator's message to its view

}  // namespace

CKorvaneDoc* LiveDocument(TargetHandle handle) {
  auto* document = dynamic_cast<CKorvaneDoc*>(Resolve(handle));
  return document && !document->closing() ? document : nullptr;
}

MainFrameWorkers::MainFrameWorkers(MessageTarget& owner, korvane::views::ToolHost& tools, WorkerFrame& frame)
    : owner_(owner), frame_(frame), m_pDeconvDlg(tools) {}

void MainFrameWorkers::Register() {
  owner_.on(WM_ELEMCOMP_STATUS, [this](const Message& m) { return OnElemCompStatus(m); });
  owner_.on(WM_DECONV_COMMAND, [this](const Message& m) { return OnDeconvCommand(m); });
  owner_.on(WM_DECONV_STATUS, [this](const Message& m) { return OnDeconvStatus(m); });
}

CKorvaneDoc* MainFrameWorkers::ActiveDocumentOrFail() const {
  CKorvaneDoc* document = frame_.ActiveDocument();
  if (!document) ask(kCommandFailed, MB_OK | MB_ICONEXCLAMATION);
  return document;
}

void MainFrameWorkers::SyncCalculate(CKorvaneDoc& document) {
  if (!m_pDeconvDlg) return;
  const bool usable = !document.FindSpecView() || document.m_SpecSettings.PeakModel.IsValid();
  m_pDeconvDlg->DisableCalculate(usable ? FALSE : TRUE);
}

void MainFrameWorkers::Idle(CDeconvolutionDlg& dialog) {
  dialog.ClearRunning();
  dialog.EnableCalculate(TRUE);
}

void MainFrameWorkers::OnPeakDeconvolution() {
  CKorvaneDoc* document = ActiveDocumentOrFail();
  if (!document) return;
  if (m_pDeconvDlg) {
    m_pDeconvDlg.BringForward();
    return;
  }
  auto dialog = std::make_unique<CDeconvolutionDlg>();
  dialog->m_model = document->m_SpecSettings.PeakModel;
  // Select Peak Model offers every open file with a spectrum view and a valid model, titled as its window.
  dialog->m_collectModels = [this] {
    std::vector<PeakModelEntry> entries;
    for (CKorvaneDoc* d : frame_.Documents())
      if (d && d->FindSpecView() && d->m_SpecSettings.PeakModel.IsValid())
        entries.push_back({d->GetTitleText(), d->m_SpecSettings.PeakModel});
    return entries;
  };
  CDeconvolutionDlg* opened = m_pDeconvDlg.OpenIfEmpty(
      [&] {
        std::unique_ptr<QWidget> window = frame_.DeconvolutionWindow(*dialog);
        return std::pair{std::move(dialog), std::move(window)};
      },
      [&](CDeconvolutionDlg& d) { return d.Create(owner_.handle()) != FALSE; });
  if (!opened) return;
  m_pDeconvDlg.BringForward();
  SyncCalculate(*document);
}

void MainFrameWorkers::OnDocumentActivated(CKorvaneDoc* document) {
  if (document) SyncCalculate(*document);
}

std::vector<std::string> MainFrameWorkers::DeconvolutionMacroLines(const CPeakModelParams& m, double start,
                                                                   double end) {
  auto f = [](const char* format, double v) { return StringPrintf(format, v); };
  return {"\t' Peak Deconvolution",
          "\tDim dStartMass As Double",
          "\tDim dEndMass As Double",
          "\t' Parameters used for the calculation",
          f("\tActiveDocument.SpecSetup.PeakDeconvolutionLeftWidth =%lf", m.leftWidth),
          f("\tActiveDocument.SpecSetup.PeakDeconvolutionLeftShape = %lf", m.leftShape),
          f("\tActiveDocument.SpecSetup.PeakDeconvolutionRightWidth = %lf", m.rightWidth),
          f("\tActiveDocument.SpecSetup.PeakDeconvolutionRightShape = %lf", m.rightShape),
          f("\tActiveDocument.SpecSetup.PeakDeconvolutionCenter = %lf", m.center),
          f("\tActiveDocument.SpecSetup.PeakDeconvolutionHeight = %lf", m.height),
          f("\tActiveDocument.SpecSetup.PeakDeconvolutionDegree = %lf", m.degree),
          f("\tdStartMass = %lf", start),
          f("\tdEndMass = %lf", end),
          "\t' Perform Deconvolution, dStartMass and dEndMass = 0 means entire spectrum",
          "\tActiveDocument.SpecView.PeakDeconvolution dStartMass, dEndMass"};
}

void MainFrameWorkers::StartDeconvolution(CKorvaneDoc& document, CDeconvolutionDlg& dialog) {
  const int trace = document.GetActiveSpecTrace(FALSE);
  if (trace < 0 || trace >= document.GetSpecGraphCount()) {
    ask(kNoActiveSpectrum, MB_OK);
    // Without a run to end it, the dialog would wait for Cancel Calc.
    Idle(dialog);
    return;
  }
  CPeakModelParams& model = document.m_SpecSettings.PeakModel;
  model = dialog.m_model;
  dialog.m_traceIndex = trace;
  dialog.m_document = &document;
  const double start = CrtAtof(dialog.m_startMass.c_str());
  const double end = CrtAtof(dialog.m_endMass.c_str());
  const double target = CrtAtof(dialog.m_targetMass.c_str());
  for (const std::string& line : DeconvolutionMacroLines(model, start, end)) document.host().RecordMacroLine(line);
  // A refusal the document reports posts a failure, which idles the dialog; one it does not report (a run of some
  // file still ending) must not leave the dialog waiting.
  if (!document.StartPeakDeconvolution(trace, model, dialog.m_displayOnCancel, dialog.m_rangeChoice, target, start, end,
                                       dialog.m_overwrite))
    Idle(dialog);
}

LRESULT MainFrameWorkers::OnDeconvCommand(const Message& message) {
  CKorvaneDoc* document = ActiveDocumentOrFail();
  if (!document) return 0;
  switch (message.wParam) {
    case CDeconvolutionDlg::kOkCode:
      if (m_pDeconvDlg) StartDeconvolution(*document, *m_pDeconvDlg.get());
      break;
    case CDeconvolutionDlg::kCancelCode:
      if (CKorvaneDoc* running = LiveDocument(m_pDeconvDoc)) running->CancelPeakDeconvolution();
      m_pDeconvDlg.Close();
      break;
    case CDeconvolutionDlg::kCancelCalc:
      if (CKorvaneDoc* running = LiveDocument(m_pDeconvDoc)) running->CancelPeakDeconvolution();
      if (m_pDeconvDlg) Idle(*m_pDeconvDlg.get());
      break;
    default:
      break;
  }
  return 0;
}

LRESULT MainFrameWorkers::OnDeconvStatus(const Message& message) {
  // Each status names the document whose run sent it; once that file closed it means nothing. The dialog and the
  // record follow only the recorded run (or a refusal before any was recorded): a status still queued when another
  // file started leaves that run alone.
  const TargetHandle sender = HandleFromLParam(message.lParam);
  CKorvaneDoc* running = LiveDocument(sender);
  const bool recorded = sender && (!m_pDeconvDoc || sender == m_pDeconvDoc);
  CDeconvolutionDlg* dialog = recorded ? m_pDeconvDlg.get() : nullptr;
  switch (message.wParam) {
    case kDeconvFailed:
    case kDeconvStopped:
      if (dialog) {
        dialog->SetStatus(message.wParam == kDeconvFailed ? "Terminated due to Error" : "Terminated by the User");
        // The run has ended: nothing is left to cancel, so the dialog is idled here rather than by a posted code 3,
        // which could stop a run started meanwhile.
        Idle(*dialog);
      }
      if (recorded) m_pDeconvDoc = {};
      break;
    case kDeconvCompleted:
      if (running) {
        if (dialog) dialog->SetStatus("Completed");
        running->ApplyPeakDeconvolution(running->DeconvolutionTrace(), kDeconvCompleted);
      }
      if (recorded) m_pDeconvDoc = {};
      if (dialog) Idle(*dialog);
      break;
    case kDeconvIteration:
      if (dialog && running)
        dialog->SetStatus(StringPrintf("Iterating -> %d", running->DeconvolutionIteration()));
      break;
    case kDeconvLiveCurve:
      if (running) running->ApplyPeakDeconvolution(running->DeconvolutionTrace(), kDeconvLiveCurve);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT MainFrameWorkers::OnElemCompStatus(const Message& message) {
  // The computing document, not the active one: after a file switch its lines still go with it.
  CKorvaneDoc* document = LiveDocument(HandleFromLParam(message.lParam));
  if (!document) return 0;
  DocOutputBar* bar = frame_.OutputBar();
  switch (message.wParam) {
    case kElemCompStarted:
      if (!bar) break;
      bar->ActivateTab(5);
      bar->ClearActivePane();
      bar->ShowOutputBar(TRUE, FALSE);
      bar->UpdateActivePaneTitles();
      break;
    case kElemCompOver: {
      if (bar)
        for (const std::string& line : document->GetElemCompResults()) bar->WriteToActivePane(line);
      SpecViewPort* view = document->FindSpecView();
      auto* target = dynamic_cast<MessageTarget*>(view);
      if (target && view->IsElemCompCalculatorOpen()) post(target->handle(), WM_ELEMCOMP_CALC, kElemCompFinished, 0);
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace korvane::shell
