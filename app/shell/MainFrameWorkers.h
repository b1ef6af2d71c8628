// The main frame's side of the documents' two workers and its Deconvolution dialog: command 5205 opens the dialog,
// WM_DECONV_COMMAND carries the dialog's buttons, WM_DECONV_STATUS and WM_ELEMCOMP_STATUS the workers' reports.
// Every document is held by its weak handle: a report of a file closed meanwhile is dropped, and a cancel reaches
// only the run of the document it means.
#pragma once

#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/views/ViewTools.h"
#include "platform/ui/core/Messages.h"

#include <memory>
#include <string>
#include <vector>

class CKorvaneDoc;
class DocOutputBar;
class QWidget;

namespace korvane::shell {

// What the handlers need of the main frame.
class WorkerFrame {
 public:
  virtual ~WorkerFrame() = default;
  // The document of the active child frame; null without one.
  virtual CKorvaneDoc* ActiveDocument() const = 0;
  // The open documents in the order they were opened.
  virtual std::vector<CKorvaneDoc*> Documents() const = 0;
  // Null while the frame has no output bar.
  virtual DocOutputBar* OutputBar() const = 0;
  // The dialog's window under the frame; null when tools run without windows.
  virtual std::unique_ptr<QWidget> DeconvolutionWindow(CDeconvolutionDlg& dialog) = 0;
};

class MainFrameWorkers {
 public:
  static constexpr UINT kPeakDeconvolution = 5205;
  static constexpr UINT kElemCompFinished = 116;  // wParam of the calculator's message to its view
  static constexpr const char* kNoActiveSpectrum =
      "You must select an active spectrum to perform resolution calculations";
  static constexpr const char* kCommandFailed = "Failed to execute command.";

  // `owner` is the frame: it receives the messages and owns the dialog through `tools`.
  MainFrameWorkers(korvane::ui::MessageTarget& owner, korvane::views::ToolHost& tools, WorkerFrame& frame);
  // Registers the three message handlers on the owner.
  void Register();

  // Command 5205: opens the dialog for the active document, or brings the open one forward.
  void OnPeakDeconvolution();
  LRESULT OnElemCompStatus(const korvane::ui::Message& message);
  LRESULT OnDeconvCommand(const korvane::ui::Message& message);
  LRESULT OnDeconvStatus(const korvane::ui::Message& message);
  // Another document became active: Calculate follows its peak model.
  void OnDocumentActivated(CKorvaneDoc* document);

  CDeconvolutionDlg* dialog() const { return m_pDeconvDlg.get(); }
  // The document whose deconvolution runs; set by the document when its worker starts.
  korvane::ui::TargetHandle deconvolutionDocument() const { return m_pDeconvDoc; }
  void SetDeconvolutionDocument(korvane::ui::TargetHandle document) { m_pDeconvDoc = document; }

  // The macro block of a deconvolution start, from the document's model and the masses.
  static std::vector<std::string> DeconvolutionMacroLines(const CPeakModelParams& model, double start, double end);

 private:
  CKorvaneDoc* ActiveDocumentOrFail() const;
  // Calculate enabled exactly when the document has no spectrum view or a valid peak model.
  void SyncCalculate(CKorvaneDoc& document);
  void Idle(CDeconvolutionDlg& dialog);
  void StartDeconvolution(CKorvaneDoc& document, CDeconvolutionDlg& dialog);

  korvane::ui::MessageTarget& owner_;
  WorkerFrame& frame_;
  korvane::ui::TargetHandle m_pDeconvDoc;
  korvane::views::Tool<CDeconvolutionDlg> m_pDeconvDlg;
};

// The open document behind a weak handle; null once it closed or while it closes.
CKorvaneDoc* LiveDocument(korvane::ui::TargetHandle handle);

}  // namespace korvane::shell
