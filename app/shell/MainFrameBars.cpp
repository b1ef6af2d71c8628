// The main frame's docked bars: the output window and the document activation that refreshes it.
#include "app/document/CKorvaneDoc.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/OutputBar.h"
#include "app/views/TracePlotView.h"
#include "platform/chart/GraphWidget.h"
#include "platform/core/Text.h"
#include "data/records/ui/QtPrintSurface.h"
#include "platform/ui/Services.h"

#include <QDockWidget>
#include <QMdiArea>

namespace korvane::shell {

using namespace korvane::ui;

// The output bar's view of the application and this frame.
class CMainFrame::OutputHost : public OutputBarHost {
 public:
  OutputHost(CMainFrame& frame, CKorvaneApp& app) : frame_(frame), app_(app) {}
  bool AutomatedProcessing() const override { return app_.m_bAutomatedProcessing; }
  int PeakDetectType() const override { return app_.settings().m_nPeakDetectType; }
  CKorvaneDoc* ActiveDoc() const override {
    ChildFrame* child = frame_.activeChild();
    return child ? dynamic_cast<CKorvaneDoc*>(child->document()) : nullptr;
  }
  void TileChildWindows(bool force) override { frame_.TileChildWindows(force); }
  bool NoAutoShow() const override { return frame_.m_bNoOutputBarAutoShow; }
  void ShowHelp(UINT context) override { frame_.ShowHelp(app_.GetHelpFilePath(), context); }
  bool SetClipboard(const std::string& text) override { return SetClipboardText(text); }
  std::unique_ptr<VXPrintSurface> ChoosePrinter(const std::string& job) override {
    return QtPrintSurface::Choose(job, &frame_, {}, false);
  }
  void SendToActiveView(UINT command) override {
    ChildFrame* child = frame_.activeChild();
    if (View* view = child ? child->view() : nullptr) view->OnCmdMsg(command, nullptr);
  }

 private:
  CMainFrame& frame_;
  CKorvaneApp& app_;
};

// The file view's view of the application's documents and this frame.
class CMainFrame::FileHost : public FileViewHost {
 public:
  FileHost(CMainFrame& frame, CKorvaneApp& app) : frame_(frame), app_(app) {}
  CKorvaneDoc* FindDocument(const std::string& path) const override {
    for (Document* d : app_.docManager().documents()) {
      auto* doc = dynamic_cast<CKorvaneDoc*>(d);
      const CFileInfo* info = doc ? doc->GetFileInfo() : nullptr;
      if (info && EqualsNoCase(info->m_path, path)) return doc;
    }
    return nullptr;
  }
  void ActivateDocument(CKorvaneDoc* document) override {
    if (!document->views().empty())
      if (FrameWindow* f = document->views().front()->frame()) f->activateFrame();
  }
  void RestoreFrames(CKorvaneDoc* document) override {
    for (View* v : document->views())
      if (auto* sub = dynamic_cast<QMdiSubWindow*>(v->frame()))
        if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
  }
  void OpenFile(const std::string& path) override { app_.OpenDocumentFile(path); }
  bool SetClipboard(const std::string& text) override { return SetClipboardText(text); }
  void RunAppCommand(UINT id) override { frame_.executeCommand(id); }

 private:
  CMainFrame& frame_;
  CKorvaneApp& app_;
};

void CMainFrame::CreateOutputBars() {
  fileHost_ = std::make_unique<FileHost>(*this, app_);
  projectBar_ = new CProjWorkSpaceBar(*fileHost_);
  QDockWidget* project = addDockBar("ProjectWorkspace", "Project Workspace", projectBar_, Qt::LeftDockWidgetArea);
  project->resize(180, project->height());
  onCommand(5030, [this, project] {
    project->setVisible(project->isHidden());
    TileChildWindows(false);
  });
  onUpdate(5030, [](CmdUI& ui) { ui.Enable(false); });

  TracePlotView::SetPrintActiveViewHandler([this](bool direct) { PrintActiveView(direct); });

  outputHost_ = std::make_unique<OutputHost>(*this, app_);
  outputBar_ = new COutputBar(*outputHost_);
  QDockWidget* dock = addDockBar("OutputBar", "Output Window", outputBar_, Qt::BottomDockWidgetArea);
  dock->resize(dock->width(), 130);
  QObject::connect(mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    // An arrangement passes through every frame: the one active at its end is settled then.
    if (arranging_ > 0) return;
    ViewActivated(window);
  });
  onCommand(5036, [this] {
    ShowOutputBar(outputBar_->barWindow()->isHidden(), true);
    TileChildWindows(false);
  });
  onCommand(5117, [this] { OnPrintAllViews(); });
  onCommand(57608, [this] { PrintActiveView(true); });
  onUpdate(5036, [this](CmdUI& ui) { ui.SetCheck(outputBar_->barWindow()->isHidden() ? 0 : 1); });
}

void CMainFrame::ViewActivated(QMdiSubWindow* window) {
  activated_ = window;
  auto* child = dynamic_cast<ChildFrame*>(window);
  Document* doc = child ? child->document() : nullptr;
  // A frame of an object that is no analysis document refreshes nothing.
  if (doc && !dynamic_cast<CKorvaneDoc*>(doc)) return;
  OnDocumentActivated(static_cast<CKorvaneDoc*>(doc));
}

void CMainFrame::SettleActivation() {
  // Only a frame that became active without its step takes it here (a minimise, an arrangement, a new frame).
  QMdiSubWindow* active = mdiArea()->activeSubWindow();
  if (active && active != activated_) ViewActivated(active);
}

void CMainFrame::TileChildWindows(bool force) {
  const Arranging arrangement(*this);
  table_.TileChildWindows(force);
}

void CMainFrame::OnDocumentActivated(CKorvaneDoc* document) {
  table_.shownDocument = document;
  if (outputBar_) outputBar_->OnDocumentActivated(document);
  workers_->OnDocumentActivated(document);
  const CFileInfo* info = document ? document->GetFileInfo() : nullptr;
  if (FileView* view = fileView(); view && info) view->FollowActiveFile(info->m_path);
}

void CMainFrame::ShowOutputBar(bool show, bool force) {
  if (outputBar_) outputBar_->core().ShowOutputBar(show, force);
}

FileView* CMainFrame::fileView() const { return projectBar_ ? projectBar_->fileView() : nullptr; }

DocOutputBar* CMainFrame::GetOutputBar() const { return outputBar_ ? &outputBar_->core() : nullptr; }

}  // namespace korvane::shell
