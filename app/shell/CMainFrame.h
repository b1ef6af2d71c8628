// The program's MDI main window: menus and the toolbar set of the installation's system type, the status bar with
// its message and progress panes, the per-file frame table with tiling and file activation, help, and the close
// order.
#pragma once

#include "app/shell/MainFrameWorkers.h"
#include "app/shell/logic/DocFrameTable.h"
#include "app/shell/logic/FrameMenus.h"
#include "app/views/ViewTools.h"
#include "platform/ui/MainFrame.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPrinter;
class QtPrintSurface;
class CKorvaneDoc;
class DocOutputBar;

namespace korvane::shell {

class CKorvaneApp;
class CMainFrame;
class CActivateFileDlg;
class ActivateFileWindow;
class MainFrameCommands;
class COutputBar;
class OutputBarHost;
class CProjWorkSpaceBar;
class FileView;
class FileViewHost;

// A child frame of one document: the spectrum frame or the chromatogram frame of its file.
class CDataFrame : public korvane::ui::ChildFrame {
 public:
  // Made for a document before it opens; it joins `main`'s MDI area at its initial update.
  CDataFrame(CMainFrame& main, korvane::ui::View* view, QWidget* viewWidget, const std::string& caption, bool spectrum);
  bool isSpectrumFrame() const { return spectrum_; }
  // Joins the MDI area, gives its view the first update, names the file in the caption and comes forward.
  void initialUpdateFrame() override;

 private:
  CMainFrame& main_;
  bool spectrum_;
};

class CMainFrame : public korvane::ui::MainFrame {
 public:
  explicit CMainFrame(CKorvaneApp& app);
  ~CMainFrame() override;

  // Builds menus, bars, status panes and places the window from the application's settings.
  void Create();

  DocFrameTable& frames() { return table_; }
  // User tools, toolbar customisation, splash and the Setting Files submenu.
  MainFrameCommands& commands() { return *commands_; }
  // A new frame of a document joins the MDI area; its first activation registers it in the frame table.
  void AddDataFrame(CDataFrame* frame);
  void TileChildWindows(bool force);

  // The progress pane: a text and a range, a step at a time, then gone. Each step repaints at once, without
  // running the event loop.
  void ProgressStart(const std::string& text, int range);
  void ProgressStep();
  void ProgressEnd();
  bool progressVisible() const;
  int progressValue() const;
  int progressMaximum() const;

  // Shows `context` of `helpFile` in the program's help window. False when it cannot, after telling the person why.
  bool ShowHelp(const std::string& helpFile, UINT context);
  // The help the framework asks for (a dialog without help of its own, F1 outside the views): the program's help
  // at `context`, except that the macro windows share one topic.
  bool WinHelp(UINT context);
  // Command 5245: the Select File to Activate dialog; one at a time.
  void OnActivateFile();
  CActivateFileDlg* activateFileDialog() const { return activateDlg_.get(); }
  // Command 5141: the Periodic Table over the application's element table, for reference; its result is unused.
  static constexpr UINT kPeriodicTable = 5141;
  void OnPeriodicTable();
  // Commands 5056 and 5055: the active file's chromatogram or spectrum frame made again when it was closed.
  bool RestoreView(bool chromatogram);
  // The menu bar's current kind.
  FrameMenuKind menuKind() const { return menuKind_; }

  // The output window: its panes as the document sees them (null before creation), the bar itself, the
  // refresh when another document becomes active (null: none), and its visibility.
  DocOutputBar* GetOutputBar() const;
  COutputBar* outputBar() const { return outputBar_; }
  void OnDocumentActivated(CKorvaneDoc* document);
  // Prints the active file's views under the page header; `direct` goes to the default printer without a
  // dialog.
  void PrintActiveView(bool direct);
  // Command 5117: every shown frame of every file on one page.
  void OnPrintAllViews();
  // While set, view prints go without a dialog into PDF files in this folder, named after their jobs (tests and
  // batch runs).
  static void SetPrintOutputFolder(const std::string& folder);

  // The project workspace's file tree.
  FileView* fileView() const;
  void ShowOutputBar(bool show, bool force);
  // While set the program does not show or hide the output bar on its own.
  bool m_bNoOutputBarAutoShow = false;

  // The window system's Close (title-bar button, Alt+F4); off while automation clients hold the program, and then
  // offered no more through the window's hints. A close the program itself asks for still goes through.
  void EnableSystemClose(bool enable);
  bool IsSystemCloseEnabled() const { return systemCloseEnabled_; }

  // The saved rectangle (left, top, right, bottom) places the window when every value is positive; else centred.
  void PlaceWindow(const std::array<int, 4>& rect);

  // The document whose deconvolution runs: set by the document when its worker starts; a weak handle, so a
  // document closed meanwhile reads as dead.
  korvane::ui::TargetHandle deconvolutionDocument() const { return workers_->deconvolutionDocument(); }
  void SetDeconvolutionDocument(korvane::ui::TargetHandle document) { workers_->SetDeconvolutionDocument(document); }
  // The Deconvolution dialog and the workers' messages.
  MainFrameWorkers& workers() { return *workers_; }

  // The frame's modeless tools.
  korvane::views::ToolHost& tools() { return tools_; }
  LRESULT handleMessage(const korvane::ui::Message& message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* e) override;

 private:
  class QtMdiHost;
  // While alive, child-window state changes come from the frame itself. The frames an arrangement activates on its
  // way take their activation step once, when it ends, for the frame then active.
  struct Arranging {
    explicit Arranging(CMainFrame& f) : frame(f) { ++frame.arranging_; }
    ~Arranging() {
      if (--frame.arranging_ == 0) frame.SettleActivation();
    }
    CMainFrame& frame;
  };
  int arranging_ = 0;
  // The activation step of every frame that becomes active: the output panes, the file tree's selection and the
  // Deconvolution dialog follow its document.
  void ViewActivated(QMdiSubWindow* window);
  void SettleActivation();
  QPointer<QMdiSubWindow> activated_;
  bool systemCloseEnabled_ = true;
  Qt::WindowFlags flagsWithClose_;
  class OutputHost;
  class FileHost;
  class WorkerHost;
  void CreateOutputBars();
  std::unique_ptr<QtPrintSurface> ChooseViewPrinter(const std::string& job, bool direct, bool allViews = false);
  void BuildMenus(FrameMenuKind kind);
  // The menu bar of the active child's kind.
  void FollowActiveChild();
  void OnMenuPopup(korvane::ui::Menu& menu, int popupIndex);
  void BuildBars();
  void RegisterFrameCommands();
  // The table's Select File to Activate state brought up to date (mode 1 the list, 2 the active file, 0 only the
  // Maximize setting), and the open dialog showing it.
  void UpdateActivateFileList(int mode);
  void CloseActivateDialog();
  CKorvaneApp& app_;
  std::unique_ptr<QtMdiHost> host_;
  DocFrameTable table_;
  QLabel* progressText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  std::unique_ptr<MainFrameCommands> commands_;
  std::unique_ptr<CActivateFileDlg> activateDlg_;
  std::unique_ptr<ActivateFileWindow> activateWnd_;
  bool maximizeOnShow_ = false;
  FrameMenuKind menuKind_ = FrameMenuKind::Main;
  bool tabIcons_ = true;
  std::unique_ptr<OutputBarHost> outputHost_;
  COutputBar* outputBar_ = nullptr;
  std::unique_ptr<FileViewHost> fileHost_;
  CProjWorkSpaceBar* projectBar_ = nullptr;
  std::unique_ptr<QPrinter> directPrinter_;
  std::unique_ptr<WorkerHost> workerHost_;
  // Declared before the tool members, which it outlives.
  korvane::views::ToolHost tools_{*this};
  std::unique_ptr<MainFrameWorkers> workers_;
};

}  // namespace korvane::shell
