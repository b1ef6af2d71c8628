// The output window: a dock bar with seven tabbed panes (report text, the two peak lists, the sample and
// instrument texts, the elemental lists). Its rows and texts live in OutputBarCore; these widgets show them.
#pragma once

#include "app/shell/logic/OutputPanes.h"

#include <QWidget>
#include <memory>

class CKorvaneDoc;
class VXPrintSurface;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace korvane::shell {

class ListPaneModel;

// What the bar needs of the main frame.
class OutputBarHost : public OutputBarContext {
 public:
  virtual CKorvaneDoc* ActiveDoc() const = 0;
  virtual void TileChildWindows(bool force) = 0;
  // While set, the program does not show or hide the bar on its own.
  virtual bool NoAutoShow() const { return false; }
  virtual void ShowHelp(UINT context) {}
  virtual bool SetClipboard(const std::string& text) = 0;
  // The printer a pane prints on, for a job of that name; null when the user cancelled.
  virtual std::unique_ptr<VXPrintSurface> ChoosePrinter(const std::string& job) = 0;
  // Runs a command in the active view of the active child frame.
  virtual void SendToActiveView(UINT command) {}

  // OutputBarContext over the active document.
  bool HasActiveDocument() const override { return ActiveDoc() != nullptr; }
  std::string ActiveTitleText() const override;
  std::string ActiveTraceTitle(bool spectrum) const override;
};

// The bar's content; the main frame docks it under the object name "OutputBar".
class COutputBar : public QWidget, private OutputBarListener {
 public:
  explicit COutputBar(OutputBarHost& host, QWidget* parent = nullptr);
  ~COutputBar() override;

  OutputBarCore& core() { return core_; }
  QTabWidget* tabs() const { return tabs_; }
  QWidget* pane(int tab) const;
  QWidget* GetActivePane() const { return pane(core_.ActiveTab()); }

  // The bar's commands: 5042, 57634, 1318, 57607, 57604, 5209, 5148 and 43041 (Hide).
  void RunCommand(UINT id);
  // The context menu: "Hide", then the bar's items.
  void ShowContextMenu(const QPoint& globalPos);

  // The active document changed (null: none). Refills or clears the panes of a different document.
  void OnDocumentActivated(CKorvaneDoc* document);
  // A file that closes leaves the panes when they show it.
  void OnDocumentClosing(CKorvaneDoc* document) {
    if (document == shownDoc_) OnDocumentActivated(nullptr);
  }
  // A view's peak list refill: the pane of its kind, only while that tab is showing.
  void UpdateOutputPeakList(CKorvaneDoc* document, bool spectrum);
  // A double click on a list row (the first selected one): a peak re-centres its view's active trace, a formula
  // runs the isotope calculation with the document's isotope settings.
  void OnRowDoubleClicked(int tab);

  // Pending row additions reach the list widgets.
  void FlushRows();
  // The window shown and hidden: the dock around the bar, else the bar itself.
  QWidget* barWindow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void PaneReset(int tab) override;
  void RowsAdded(int tab) override;
  void TextAppended(int tab, const std::string& added) override;
  void TabActivated(int tab) override;
  void ShowBar(bool show, bool force) override;

  void OnCopy();
  void OnCopyMassList();
  void OnDeletePeak();
  void OnSaveAs();
  void OnActiveTabChanged(int tab);
  void PrintActivePane();
  void SendToView(bool spectrum, UINT command);

  OutputBarHost& host_;
  OutputBarCore core_;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* texts_[kOutputTabCount] = {};
  QTableView* lists_[kOutputTabCount] = {};
  std::unique_ptr<ListPaneModel> models_[kOutputTabCount];
  CKorvaneDoc* shownDoc_ = nullptr;
  bool flushPending_ = false;
  bool syncingTab_ = false;
};

}  // namespace korvane::shell
