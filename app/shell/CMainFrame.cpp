#include "app/shell/CMainFrame.h"

#include "app/document/CKorvaneDoc.h"
#include "app/shell/ActivateFileWindow.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/MainFrameCommands.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/MacroHost.h"
#include "app/shell/OutputBar.h"
#include "app/processing/ui/ElemToolWindows.h"
#include "app/views/ViewEnvironment.h"
#include "data/calculators/ui/ProteinFragmCalcWnd.h"
#include "data/records/ui/QtPrintSurface.h"
#include "app/shell/Shell.h"
#include "app/shell/ToolbarPictures.h"
#include "app/shell/logic/CommandTexts.h"
#include "app/shell/logic/FrameMenus.h"
#include "app/shell/logic/MainFrameRules.h"
#include "app/processing/settings/CProcHistoryOptions.h"
#include "app/processing/ui/ProcessingPrompts.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/Services.h"
#include "platform/ui/QtText.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMdiArea>
#include <QProcess>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include <memory>
#include <optional>
#include <utility>

namespace korvane::shell {

using namespace korvane::ui;

namespace {
// The main frame's resource (its menu while no file is open), which names its help topic.
constexpr UINT kMainFrameResource = 128;
}  // namespace

CDataFrame::CDataFrame(CMainFrame& main, View* view, QWidget* viewWidget, const std::string& caption, bool spectrum)
    : ChildFrame(view, viewWidget, caption), main_(main), spectrum_(spectrum) {
  setWindowIcon(FramePicture(spectrum));
}

void CDataFrame::initialUpdateFrame() {
  // The view is filled before anything reads it: the activation that follows fills the output panes from it.
  if (View* v = view()) v->OnInitialUpdate();
  // The caption names the view's kind and the file (marked when read-only).
  if (Document* d = document()) {
    auto* doc = dynamic_cast<CKorvaneDoc*>(d);
    setWindowTitle(ToQt((spectrum_ ? "SPEC - " : "CHRO - ") + (doc ? doc->GetTitleText() : d->GetTitle())));
  }
  main_.AddDataFrame(this);
}

// The MDI client as the frame table sees it.
class CMainFrame::QtMdiHost : public MdiHost {
 public:
  explicit QtMdiHost(CMainFrame& frame) : frame_(frame) {}
  // An arrangement starts here; the frames it activates on its way leave the one the person had active known.
  void RecalcLayout() override { before_ = frame_.mdiArea()->activeSubWindow(); }
  FrameWindow* ActiveFrame() const override { return dynamic_cast<CDataFrame*>(frame_.mdiArea()->activeSubWindow()); }
  bool IsSpectrumFrame(FrameWindow* f) const override {
    auto* d = dynamic_cast<CDataFrame*>(f);
    return d && d->isSpectrumFrame();
  }
  // While alive, the arrangement that follows a window command leaves the minimised frames down: the person put
  // them there (activating the file's frames would otherwise restore them behind the tiles).
  struct KeepMinimized {
    explicit KeepMinimized(QtMdiHost& h) : host(h), was(std::exchange(h.keepMinimized_, true)) {}
    ~KeepMinimized() { host.keepMinimized_ = was; }
    QtMdiHost& host;
    bool was;
  };
  void Activate(FrameWindow* f) override {
    if (auto* d = dynamic_cast<CDataFrame*>(f)) {
      if (!frame_.mdiArea()->subWindowList().contains(d)) return;
      if (d->isMinimized() && keepMinimized_) return;
      const Arranging quiet(frame_);
      if (d->isMinimized()) d->showNormal();
      frame_.mdiArea()->setActiveSubWindow(d);
    }
  }
  void Tile(bool horizontal) override {
    const Arranging quiet(frame_);
    frame_.tile(horizontal);
  }
  void Cascade() override {
    const Arranging quiet(frame_);
    // The frames of the file that was active come on top once the windows are placed: raised first, they take the
    // front places of the cascade, where the title bars of the windows behind them stay in sight.
    if (auto* active = dynamic_cast<CDataFrame*>(before_.data())) {
      for (QMdiSubWindow* w : frame_.mdiArea()->subWindowList(QMdiArea::StackingOrder))
        if (auto* d = dynamic_cast<CDataFrame*>(w); d && d != active && d->document() == active->document()) d->raise();
      active->raise();
    }
    frame_.cascade();
  }
  bool GetPlacement(FrameWindow* f, int& show) const override {
    auto* d = dynamic_cast<CDataFrame*>(f);
    if (!d) return false;
    show = d->isMinimized() ? kShowMinimized : d->isMaximized() ? kShowMaximized : kShowNormal;
    return true;
  }
  void SetPlacement(FrameWindow* f, int show) override {
    auto* d = dynamic_cast<CDataFrame*>(f);
    if (!d) return;
    const Arranging quiet(frame_);
    if (show == kShowMaximized)
      d->showMaximized();
    else if (show == kShowMinimized)
      d->showMinimized();
    else
      d->showNormal();
  }

 private:
  CMainFrame& frame_;
  QPointer<QMdiSubWindow> before_;
  bool keepMinimized_ = false;
};

// What the worker handlers need of the frame.
class CMainFrame::WorkerHost : public WorkerFrame {
 public:
  explicit WorkerHost(CMainFrame& frame) : frame_(frame) {}
  CKorvaneDoc* ActiveDocument() const override {
    ChildFrame* child = frame_.activeChild();
    return child ? dynamic_cast<CKorvaneDoc*>(child->document()) : nullptr;
  }
  std::vector<CKorvaneDoc*> Documents() const override {
    std::vector<CKorvaneDoc*> out;
    for (Document* d : frame_.app_.docManager().documents())
      if (auto* doc = dynamic_cast<CKorvaneDoc*>(d)) out.push_back(doc);
    return out;
  }
  DocOutputBar* OutputBar() const override { return frame_.GetOutputBar(); }
  std::unique_ptr<QWidget> DeconvolutionWindow(CDeconvolutionDlg& dialog) override {
    return std::make_unique<CDeconvolutionWnd>(dialog, &frame_);
  }

 private:
  CMainFrame& frame_;
};

CMainFrame::CMainFrame(CKorvaneApp& app)
    : MainFrame(&app),
      app_(app),
      host_(std::make_unique<QtMdiHost>(*this)),
      table_(*host_),
      commands_(std::make_unique<MainFrameCommands>(*this, app)),
      workerHost_(std::make_unique<WorkerHost>(*this)),
      workers_(std::make_unique<MainFrameWorkers>(*this, tools_, *workerHost_)) {
  setWindowTitle("Korvane");
  workers_->Register();
  // The spectrum views hand their picks to the open Deconvolution dialog.
  korvane::views::Environment().deconvolutionDialog = [this] { return workers_->dialog(); };
  korvane::views::Environment().proteinCalculatorWindow = [](CProteinFragmCalcDlg& calc, QWidget* parent) {
    return std::unique_ptr<QWidget>(std::make_unique<CProteinFragmCalcWnd>(calc, parent));
  };
  // F1 in a view and the Help of its tools open the program's help file.
  korvane::views::Environment().showHelp = [this](UINT context) { return ShowHelp(app_.GetHelpFilePath(), context); };
  // A press in a graph makes its window the active one, here before the window system gets to it, so the open
  // Select File to Activate dialog selects the file pressed.
  korvane::views::Environment().graphPressed = [this](View& view) {
    if (!table_.ActivateFileDialogOpen()) return;
    if (view.frame()) view.frame()->activateFrame();
    UpdateActivateFileList(2);
  };
  // A recent settings file restores the processing group of the active document.
  commands_->restoreSettings = [](Document& document, const std::string& path) {
    auto* doc = dynamic_cast<CKorvaneDoc*>(&document);
    return doc && doc->RestorePreferences(path, FALSE, TRUE, FALSE, TRUE, TRUE);
  };
}

CMainFrame::~CMainFrame() {
  korvane::views::Environment().deconvolutionDialog = nullptr;
  korvane::views::Environment().proteinCalculatorWindow = nullptr;
  korvane::views::Environment().graphPressed = nullptr;
  korvane::views::Environment().showHelp = nullptr;
  tools_.CloseAll();
  CloseActivateDialog();
  // The bar's panes go before the host they call.
  delete outputBar_;
  outputBar_ = nullptr;
  delete projectBar_;
  projectBar_ = nullptr;
  // Frames still open go while the frame table they report to exists.
  for (QMdiSubWindow* w : mdiArea()->subWindowList()) delete w;
  // Frames that go later (with the base) must not report to the table, which goes first.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, &QObject::destroyed, this, nullptr);
}

LRESULT CMainFrame::handleMessage(const korvane::ui::Message& message) {
  korvane::views::ToolHost::Delivery delivery(tools_, message);
  return MainFrame::handleMessage(message);
}

void CMainFrame::Create() {
  const AppSettings& s = app_.settings();
  // The views choose their peak-detection sheet by the application's detector.
  korvane::views::Environment().peakDetectType = s.m_nPeakDetectType;
  korvane::views::Environment().newFeaturesEnabled = s.m_bNewFeaturesEnabled;
  PlaceWindow(s.m_rcMainWindow);
  maximizeOnShow_ = s.m_bMaximized;
  table_.m_nTileState = s.m_nChildTileState;
  table_.m_bChildrenMaximized = false;
  table_.automatedProcessing = app_.m_bAutomatedProcessing;
  table_.fileName = [](Document* d) {
    return d ? QFileInfo(ToQt(d->GetPathName())).fileName().toStdString() : std::string();
  };
  // A file brought forward from Select File to Activate shows its panes in the output bar.
  table_.documentActivated = [this](Document* d) {
    if (auto* doc = dynamic_cast<CKorvaneDoc*>(d)) OnDocumentActivated(doc);
  };
  RegisterFrameCommands();
  commands_->Register();
  BuildMenus(FrameMenuKind::Main);
  setPopupHook([this](Menu& menu, int popupIndex) { OnMenuPopup(menu, popupIndex); });
  // The menu bar is the active child's: the spectrum or chromatogram frame's, or the frame's own without a file.
  connect(mdiArea(), &QMdiArea::subWindowActivated, this, [this] { FollowActiveChild(); });
  BuildBars();
  CreateOutputBars();
  setStatusPanes({"", "", ""});
  progressText_ = new QLabel(this);
  progress_ = new QProgressBar(this);
  progress_->setMaximumWidth(200);
  statusBar()->addWidget(progressText_);
  statusBar()->addWidget(progress_);
  progressText_->hide();
  progress_->hide();
  setMessageText("Ready");
  loadBarState("KorvaneBarState");
  if (outputBar_) {
    if (QWidget* pane = outputBar_->GetActivePane()) pane->setFocus();
    outputBar_->core().SetPeakListColumns(FALSE, FALSE);
    outputBar_->core().SetPeakListColumns(TRUE, FALSE);
  }
}

void CMainFrame::PlaceWindow(const std::array<int, 4>& rect) {
  if (UsesSavedPlacement(rect)) {
    setGeometry(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    return;
  }
  resize(1024, 720);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - QPoint(width() / 2, height() / 2));
  }
}

void CMainFrame::RegisterFrameCommands() {
  RegisterString(57651, "Arrange windows as non-overlapping tiles\nTile Horizontal");
  RegisterString(57652, "Arrange windows side by side\nTile Vertical");
  RegisterString(57650, "Arrange windows so they overlap\nCascade Windows");
  RegisterString(5245, "Select the file to activate\nActivate File");
  RegisterString(5273, "Help contents and index\nHelp");
  RegisterString(5268, "Help on the automation object model\nAutomation Help");
  RegisterString(5249, "Open an existing document\nOpen");
  RegisterString(57664, "Display program information, version number and copyright\nAbout");
  RegisterString(57665, "Quit the application; prompts to save documents\nExit");
  RegisterButtonTexts();
  onCommand(57651, [this] {
    table_.m_nTileState = 1;
    TileChildWindows(true);
  });
  onCommand(57652, [this] {
    table_.m_nTileState = 2;
    TileChildWindows(true);
  });
  onCommand(57650, [this] {
    table_.m_nTileState = 3;
    TileChildWindows(true);
  });
  for (UINT id : {57651u, 57652u, 57650u}) {
    const int state = id == 57651 ? 1 : id == 57652 ? 2 : 3;
    onUpdate(id, [this, state](CmdUI& ui) {
      ui.Enable(activeChild() != nullptr);
      ui.SetCheck(table_.m_nTileState == state && !table_.m_bChildrenMaximized ? 1 : 0);
    });
  }
  onCommand(5245, [this] { OnActivateFile(); });
  onCommand(MainFrameWorkers::kPeakDeconvolution, [this] { workers_->OnPeakDeconvolution(); });
  onCommand(kPeriodicTable, [this] { OnPeriodicTable(); });
  onUpdate(5245, [this](CmdUI& ui) { ui.Enable(!table_.entries().empty()); });
  // Contents and Index: its topic, else the top of the help file.
  onCommand(5273, [this] { WinHelp(0x20C1E); });
  // Without the help file, Contents and Index and the Help button are disabled rather than silent.
  onCommand(57669, [this] { WinHelp(0x20C1E); });
  for (UINT id : {5273u, 57669u})
    onUpdate(id, [this](CmdUI& ui) { ui.Enable(QFileInfo::exists(ToQt(app_.GetHelpFilePath()))); });
  // Automation help is a compiled help file: the desktop's viewer for its type opens it, when it exists.
  onCommand(5268, [this] {
    const std::string file = app_.GetAppDirectory() + "Automation.chm";
    // An argument list, never a shell line: the path reaches the viewer as one argument.
    if (QFileInfo::exists(ToQt(file))) QProcess::startDetached("xdg-open", {ToQt(file)});
  });
  onUpdate(5268, [this](CmdUI& ui) { ui.Enable(QFileInfo::exists(ToQt(app_.GetAppDirectory() + "Automation.chm"))); });
  // F1 goes to the active view first (its own topic); without a view the frame's topic opens.
  auto* helpKey = new QAction(this);
  helpKey->setShortcut(QKeySequence(Qt::Key_F1));
  connect(helpKey, &QAction::triggered, this, [this] { executeIfEnabled(ID_HELP); });
  addAction(helpKey);
  onCommand(ID_HELP, [this] { WinHelp(DialogBase::kHelpTopicBase + kMainFrameResource); });
  onUpdate(57665, [this](CmdUI& ui) { ui.Enable(!app_.m_bStartedAsServer); });
  onCommand(57606, [this] { PageSetup(this); });
  onCommand(5210, [this] {
    AppSettings& s = app_.settings();
    CProcHistoryOptions options;
    options.Set(s.historyEnableState, s.historyActionOnClose, s.historyDontShowAgain);
    if (const auto chosen = ProcessingPrompts::RunHistoryOptions(this, options)) {
      s.historyEnableState = chosen->enableState;
      s.historyActionOnClose = chosen->actionOnClose;
      s.historyDontShowAgain = chosen->showDialog;
    }
  });
  onCommand(5056, [this] { RestoreView(true); });
  onCommand(5055, [this] { RestoreView(false); });
  for (const bool chromatogram : {true, false}) {
    onUpdate(chromatogram ? 5056 : 5055, [this, chromatogram](CmdUI& ui) {
      ChildFrame* child = activeChild();
      auto* doc = child ? dynamic_cast<CKorvaneDoc*>(child->document()) : nullptr;
      bool enable = doc && !doc->GetResultFileKind().IsResultFile();
      if (enable && chromatogram) enable = doc->GetNumSpectra(1) >= 2 && !doc->FindChroView();
      if (enable && !chromatogram) enable = !doc->FindSpecView();
      ui.Enable(enable);
    });
  }
  // Printing the active file, from its menu item or the toolbar's Print button, needs a file's window in front.
  for (UINT id : {57607u, 57608u})
    onUpdate(id, [this](CmdUI& ui) { ui.Enable(activeChild() && activeChild()->document()); });
  onCommand(59393, [this] { statusBar()->setVisible(statusBar()->isHidden()); });
  onUpdate(59393, [this](CmdUI& ui) { ui.SetCheck(statusBar()->isHidden() ? 0 : 1); });
  onCommand(5040, [this] { setTabbedView(mdiArea()->viewMode() != QMdiArea::TabbedView, tabIcons_); });
  onUpdate(5040, [this](CmdUI& ui) { ui.SetCheck(mdiArea()->viewMode() == QMdiArea::TabbedView ? 1 : 0); });
  onCommand(5041, [this] {
    tabIcons_ = !tabIcons_;
    setTabbedView(true, tabIcons_);
  });
  onUpdate(5041, [this](CmdUI& ui) {
    ui.Enable(mdiArea()->viewMode() == QMdiArea::TabbedView);
    ui.SetCheck(tabIcons_ ? 1 : 0);
  });
  // The dialog tags its messages; the table drops those of a dialog that is gone.
  on(WM_ACTIVATE_FILE, [this](const Message& m) {
    const int id = static_cast<int>(m.lParam);
    ActivateFileState* state = table_.activateFileDialog();
    if (state && activateDlg_ && id == table_.activateFileDialogId()) {
      state->current = activateDlg_->m_nSelected;
      state->choice = activateDlg_->m_nMaximize;
    }
    LRESULT result = 0;
    {
      const Arranging activation(*this);
      result = table_.OnActivateFileMessage(id, m.wParam);
    }
    if (!table_.ActivateFileDialogOpen()) CloseActivateDialog();
    return result;
  });
}

void CMainFrame::BuildMenus(FrameMenuKind kind) {
  menuKind_ = kind;
  setMenus(FrameMenus(kind));
  // The recent settings files apply to an open file: without one the submenu stays out of sight.
  if (kind != FrameMenuKind::Main) return;
  for (QAction* a : menuBar()->actions().front()->menu()->actions())
    if (a->menu() && a->text() == kSettingFilesText) a->setVisible(false);
}

void CMainFrame::FollowActiveChild() {
  // While the area has frames but none active (the main window lost the focus), the bar stays as it is.
  QMdiSubWindow* active = mdiArea()->activeSubWindow();
  if (!active && !mdiArea()->subWindowList().isEmpty()) return;
  auto* frame = dynamic_cast<CDataFrame*>(active);
  const FrameMenuKind kind = !frame                     ? FrameMenuKind::Main
                             : frame->isSpectrumFrame() ? FrameMenuKind::Spectrum
                                                        : FrameMenuKind::Chromatogram;
  if (kind != menuKind_) BuildMenus(kind);
}

void CMainFrame::OnMenuPopup(Menu& menu, int popupIndex) {
  if (popupIndex < 0) return;
  const QList<QAction*> top = menuBar()->actions();
  const std::string text = popupIndex < top.size() ? FromQt(top[popupIndex]->text()) : std::string();
  commands_->OnPopup(menu, text);
  // Popups whose state their commands decide: the history list the views fill, and the charge conversions' popup
  // greyed with its command.
  const CommandRoute r = route();
  for (int i = 0; i < menu.count(); ++i) {
    if (menu.idAt(i) != Menu::kPopupId) continue;
    const std::string popupText = menu.textAt(i);
    Menu* popup = menu.popupAt(i);
    if (!popup || popup->count() == 0) continue;
    if (popupText == kHistoryPopupText) {
      CmdUI ui(popup->idAt(0), &menu, i);
      if (!r.update(ui)) menu.enableAt(i, false);
    } else if (popupText == kMultipleChargePopupText) {
      CmdUI ui(popup->idAt(0));
      r.updateOrDisable(ui);
      menu.enableAt(i, ui.enabled().value_or(true));
    }
  }
  if (text != "&File" || !app_.recentFiles()) return;
  for (int i = 0; i < menu.count(); ++i) {
    if (menu.idAt(i) >= ID_FILE_MRU_FILE1 && menu.idAt(i) < ID_FILE_MRU_FILE1 + 16) {
      app_.recentFiles()->UpdateMenu(menu);
      break;
    }
  }
}

void CMainFrame::BuildBars() {
  const std::vector<std::string> names = {"FileBar", "FunctionBar", "GraphBar", "WindowBar", "MacrosBar"};
  std::vector<ToolbarSpec> bars = DefaultToolbars(app_.settings().m_nDefaultSystemType);
  commands_->LoadToolbarButtons(bars, names);
  for (size_t i = 0; i < bars.size(); ++i) {
    QToolBar* bar = addCommandBar(names[i], bars[i].title, bars[i].buttons);
    bar->setVisible(bars[i].visible);
    SetButtonTips(bar);
    SetButtonPictures(bar);
  }
}

namespace {
// Before a frame closes, its view's state goes into the document: the active graph's setup, and for the
// chromatogram frame the x unit too; the document's settings then carry them.
void SaveViewState(CDataFrame& frame) {
  auto* doc = dynamic_cast<CKorvaneDoc*>(frame.document());
  if (!doc) return;
  if (frame.isSpectrumFrame()) {
    if (auto* spec = dynamic_cast<SpecViewPort*>(frame.view()))
      spec->GetActiveGraphSetup(doc->m_SpecSettings.PlotSetup);
    return;
  }
  if (auto* chro = dynamic_cast<ChroViewPort*>(frame.view())) {
    chro->GetActiveGraphSetup(doc->m_ChroSettings.PlotSetup);
    doc->m_ChroSettings.XAxisUnit = chro->IsXAxisTime() ? 0 : 1;
  }
}
}  // namespace

void CMainFrame::AddDataFrame(CDataFrame* frame) {
  Document* doc = frame->document();
  frame->onFirstActivate([this, frame, doc](int) {
    if (doc) table_.AddDocFrame(doc, frame, frame->isSpectrumFrame());
    const Arranging quiet(*this);
    if (table_.m_bChildrenMaximized)
      frame->showMaximized();
    else
      frame->showNormal();
    UpdateActivateFileList(1);
  });
  // Set when the person closed the frame: whether it was maximised then.
  auto closedMaximized = std::make_shared<std::optional<bool>>();
  frame->onSysCommand([this, frame, closedMaximized](int command, bool after) {
    // States the frame itself sets while tiling or placing windows are not the user's commands.
    if (!after || arranging_ > 0) return true;
    if (command == 3) {
      table_.m_bChildrenMaximized = true;
      UpdateActivateFileList(2);
      return true;
    }
    // A maximised frame restored, minimised or closed takes the maximised state with it: the rest are tiled.
    const bool wasMaximized = frame->wasMaximized();
    if (command == 0x10 && !mdiArea()->subWindowList().contains(frame)) {
      // Tiled once the frame table has let go of the closed frame.
      *closedMaximized = wasMaximized;
      return true;
    }
    // The minimised frame stays down; the next window that is not minimised becomes the active one, with its
    // activation step once the windows are arranged.
    const Arranging arrangement(*this);
    if (command == 6) {
      const QList<QMdiSubWindow*> stack = mdiArea()->subWindowList(QMdiArea::StackingOrder);
      for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (*it != frame && !(*it)->isMinimized() && !(*it)->isHidden()) {
          mdiArea()->setActiveSubWindow(*it);
          break;
        }
    }
    const QtMdiHost::KeepMinimized keep(*host_);
    TileChildWindows(wasMaximized);
    UpdateActivateFileList(0);
    return true;
  });
  frame->onCaptionDoubleClick([this] { table_.m_bChildrenMaximized = true; });
  frame->onClose([frame] {
    SaveViewState(*frame);
    return true;
  });
  // Destroyed inside its document's close or its own, before the document is freed: the table lets go at once.
  frame->onDestroy([this, frame, doc, closedMaximized] {
    table_.RemoveDocFrame(doc, static_cast<FrameWindow*>(static_cast<CDataFrame*>(frame)));
    UpdateActivateFileList(1);
    // The rest are tiled again once the close has ended; the menu bar follows the new front.
    QMetaObject::invokeMethod(
        this,
        [this, closedMaximized] {
          const std::optional<bool> closed = *closedMaximized;
          const QtMdiHost::KeepMinimized keep(*host_);
          TileChildWindows(closed.value_or(false));
          if (closed) UpdateActivateFileList(0);
          FollowActiveChild();
        },
        Qt::QueuedConnection);
  });
  // The frame's first activation places it and enters it in the frame table; its view's activation follows.
  const Arranging joining(*this);
  addChild(frame, true);
}

bool CMainFrame::RestoreView(bool chromatogram) {
  ChildFrame* child = activeChild();
  auto* doc = child ? dynamic_cast<CKorvaneDoc*>(child->document()) : nullptr;
  if (doc && (chromatogram ? doc->FindChroView() != nullptr : doc->FindSpecView() != nullptr)) return true;
  if (!doc || !app_.CreateFrame(chromatogram ? IDR_CHRO_TEMPLATE : IDR_DATA_TEMPLATE, *doc)) {
    ask("Failed to execute command.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  TileChildWindows(false);
  return true;
}

void CMainFrame::ProgressStart(const std::string& text, int range) {
  progressText_->setText(ToQt(text));
  progress_->setRange(0, range > 0 ? range : 100);
  progress_->setValue(0);
  progressText_->show();
  progress_->show();
  progressText_->repaint();
  progress_->repaint();
}

void CMainFrame::ProgressStep() {
  if (progress_->value() < progress_->maximum()) progress_->setValue(progress_->value() + 1);
  progress_->repaint();
}

void CMainFrame::ProgressEnd() {
  progress_->hide();
  progressText_->hide();
  progress_->setValue(0);
}

bool CMainFrame::progressVisible() const { return progress_ && !progress_->isHidden(); }
int CMainFrame::progressValue() const { return progress_ ? progress_->value() : 0; }
int CMainFrame::progressMaximum() const { return progress_ ? progress_->maximum() : 0; }

bool CMainFrame::ShowHelp(const std::string& helpFile, UINT context) {
  std::string why;
  if (korvane::ui::ShowHelpTopic(helpFile, HelpTopic(context), this, &why)) return true;
  korvane::ui::ask("Help cannot be shown: " + why + ".", MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool CMainFrame::WinHelp(UINT context) {
  const std::string& file = app_.GetHelpFilePath();
  const QWidget* active = QApplication::activeWindow();
  if (active && active->windowTitle().contains("Macros") &&
      korvane::ui::ShowHelpTopic(file, HelpTopic(0x30009), this, nullptr))
    return true;
  // A topic the file lacks opens the file at its top, where its contents are.
  if (korvane::ui::ShowHelpTopic(file, HelpTopic(context), this, nullptr)) return true;
  return ShowHelp(file, 0);
}

void CMainFrame::UpdateActivateFileList(int mode) {
  table_.UpdateActivateFileList(mode);
  ActivateFileState* state = table_.activateFileDialog();
  if (!activateDlg_ || !state) return;
  activateDlg_->m_nMaximize = state->choice;
  if (mode == 0) {
    // The Maximize setting only: the file the person picked in the list stays picked.
    activateDlg_->UpdateData(FALSE);
    return;
  }
  activateDlg_->m_fileNames = state->names;
  activateDlg_->m_nSelected = state->current;
  activateDlg_->Refresh(mode == 1);
}

void CMainFrame::CloseActivateDialog() {
  if (activateDlg_) activateDlg_->DestroyWindow();
  activateWnd_.reset();
  activateDlg_.reset();
}

void CMainFrame::OnPeriodicTable() {
  CZTElementIO* table = app_.elementTable();
  if (!table) return;
  CPeriodicTableDlg dialog(table);
  elemtools::RunModal(ElemToolRunner(this), dialog);
}

void CMainFrame::OnActivateFile() {
  // One dialog at a time: a second request brings the open one to the front.
  if (!table_.OpenActivateFileDialog()) {
    if (activateWnd_) {
      activateWnd_->raise();
      activateWnd_->activateWindow();
    }
    return;
  }
  CloseActivateDialog();
  activateDlg_ = std::make_unique<CActivateFileDlg>();
  activateDlg_->tag = table_.activateFileDialogId();
  activateWnd_ = std::make_unique<ActivateFileWindow>(*activateDlg_, this);
  if (ActivateFileState* state = table_.activateFileDialog()) {
    activateDlg_->m_fileNames = state->names;
    activateDlg_->m_nSelected = state->current;
    activateDlg_->m_nMaximize = state->choice;
  }
  activateDlg_->Create(handle());
}

void CMainFrame::EnableSystemClose(bool enable) {
  if (enable == systemCloseEnabled_) return;
  systemCloseEnabled_ = enable;
  // Window managers that honour the hints grey or drop their Close; closeEvent refuses it for those that do not.
  Qt::WindowFlags flags = flagsWithClose_;
  if (!enable) {
    flagsWithClose_ = windowFlags();
    flags = flagsWithClose_ | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowMinMaxButtonsHint;
    flags &= ~Qt::WindowCloseButtonHint;
  }
  if (QWindow* window = windowHandle()) {
    // Changed in place: setWindowFlags would hide the shown window and build it again.
    overrideWindowFlags(flags);
    window->setFlags(flags);
  } else {
    setWindowFlags(flags);
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (event->spontaneous() && !systemCloseEnabled_) {
    event->ignore();
    return;
  }
  // A running macro keeps the program; the close comes again when the run has ended.
  if (!app_.macros().QueryClose(*this)) {
    event->ignore();
    return;
  }
  // A cancelled save question keeps the program running with every document open.
  if (!app_.SaveAllModified()) {
    event->ignore();
    return;
  }
  if (app_.settingFileList() && app_.settingFileList()->count() > 0) app_.settingFileList()->WriteList(app_.profile());
  saveBarState("KorvaneBarState");
  commands_->SaveToolbarButtons();
  AppSettings& s = app_.settings();
  const QRect g = isMaximized() ? normalGeometry() : geometry();
  s.m_rcMainWindow = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  s.m_bMaximized = isMaximized();
  s.m_nChildTileState = table_.m_nTileState;
  s.m_bChildMaximized = table_.m_bChildrenMaximized;
  CloseActivateDialog();
  // The editor goes with the main window: left on screen it would keep the program alive without its project.
  app_.macros().CloseEditor();
  // Out of sight first: the files' windows then go without being watched one by one.
  hide();
  app_.CloseAllDocuments();
  app_.macros().CloseVBAProject();
  event->accept();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  MainFrame::resizeEvent(event);
  if (activeChild()) TileChildWindows(false);
}

void CMainFrame::showEvent(QShowEvent* event) {
  MainFrame::showEvent(event);
  if (maximizeOnShow_) {
    maximizeOnShow_ = false;
    showMaximized();
  }
}

bool CMainFrame::event(QEvent* e) {
  // Macros deleted or renamed in the editor drop off their buttons whenever the main window becomes active.
  if (e->type() == QEvent::WindowActivate) app_.macros().OnActivate();
  return MainFrame::event(e);
}

}  // namespace korvane::shell
