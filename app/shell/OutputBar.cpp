#include "app/shell/OutputBar.h"

#include "app/document/CKorvaneDoc.h"
#include "VXUtil/src/CFileDirectory.h"
#include "app/document/DocViews.h"
#include "app/shell/logic/OutputPrinting.h"
#include "data/records/VXPrintSurface.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/ColumnWidths.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WaitScope.h"

#include <QAbstractTableModel>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QDockWidget>

namespace korvane::shell {

using korvane::ui::FromQt;
using korvane::ui::SetColumnWidthFittingTitle;
using korvane::ui::ToQt;

// A list pane's rows as a table model: cells are formatted when shown, so no widget or string per cell is kept.
class ListPaneModel : public QAbstractTableModel {
 public:
  explicit ListPaneModel(ListPaneData& pane) : pane_(pane) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shownRows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : pane_.GetColumnCount(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= pane_.RowCount()) return {};
    return ToQt(pane_.CellText(index.row(), index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= pane_.GetColumnCount())
      return {};
    return ToQt(pane_.Columns()[static_cast<size_t>(section)].heading);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  void Reset() {
    beginResetModel();
    shownRows_ = pane_.RowCount();
    endResetModel();
  }
  // Shows rows added since the last reset or growth as one insertion.
  void Grow() {
    const int rows = pane_.RowCount();
    if (rows <= shownRows_) {
      if (rows < shownRows_) Reset();
      return;
    }
    beginInsertRows(QModelIndex(), shownRows_, rows - 1);
    shownRows_ = rows;
    endInsertRows();
  }

 private:
  ListPaneData& pane_;
  int shownRows_ = 0;
};

std::string OutputBarHost::ActiveTitleText() const {
  CKorvaneDoc* doc = ActiveDoc();
  return doc ? doc->GetTitleText() : std::string();
}

std::string OutputBarHost::ActiveTraceTitle(bool spectrum) const {
  CKorvaneDoc* doc = ActiveDoc();
  return doc ? doc->GetActiveTraceTitle(spectrum ? 0 : 1) : std::string();
}

COutputBar::COutputBar(OutputBarHost& host, QWidget* parent) : QWidget(parent), host_(host), core_(host) {
  setObjectName("OutputBarPanes");
  setWindowTitle("Output Window");
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("OutputTabs");
  tabs_->setTabPosition(QTabWidget::South);
  QFont mono("Courier New", 10);
  mono.setStyleHint(QFont::TypeWriter);
  for (int tab = 0; tab < kOutputTabCount; ++tab) {
    QWidget* widget = nullptr;
    if (ListPaneData* list = core_.ListPane(tab)) {
      auto* view = new QTableView(tabs_);
      models_[tab] = std::make_unique<ListPaneModel>(*list);
      view->setModel(models_[tab].get());
      view->setSelectionBehavior(QAbstractItemView::SelectRows);
      view->setSelectionMode(QAbstractItemView::SingleSelection);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);
      view->setWordWrap(false);
      view->verticalHeader()->hide();
      view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
      view->horizontalHeader()->setSectionsClickable(true);
      view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      view->horizontalHeader()->setStretchLastSection(false);
      QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, tab](int column) {
        core_.ListPane(tab)->SortByColumn(column);
        PaneReset(tab);
      });
      QObject::connect(view, &QAbstractItemView::doubleClicked, this, [this, tab] { OnRowDoubleClicked(tab); });
      lists_[tab] = view;
      widget = view;
    } else {
      auto* text = new QPlainTextEdit(tabs_);
      text->setReadOnly(true);
      text->setUndoRedoEnabled(false);
      text->setFont(mono);
      text->setLineWrapMode(QPlainTextEdit::NoWrap);
      texts_[tab] = text;
      widget = text;
    }
    widget->setObjectName(QString("OutputPane%1").arg(tab));
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, this,
                     [this, widget](const QPoint& pos) { ShowContextMenu(widget->mapToGlobal(pos)); });
    widget->installEventFilter(this);
    tabs_->addTab(widget, OutputTabLabel(tab));
  }
  for (int tab : {kElemAnalysisTab, kElemTargetTab}) PaneReset(tab);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(tabs_);
  core_.SetListener(this);
  QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    core_.SetActiveTabFromUser(tab);
    OnActiveTabChanged(tab);
  });
  tabs_->setCurrentIndex(kResultTab);
}

COutputBar::~COutputBar() { core_.SetListener(nullptr); }

QWidget* COutputBar::pane(int tab) const {
  if (tab < 0 || tab >= kOutputTabCount) return nullptr;
  return lists_[tab] ? static_cast<QWidget*>(lists_[tab]) : static_cast<QWidget*>(texts_[tab]);
}

void COutputBar::PaneReset(int tab) {
  if (ListPaneData* list = core_.ListPane(tab)) {
    models_[tab]->Reset();
    const std::vector<PaneColumn>& columns = list->Columns();
    for (size_t c = 0; c < columns.size(); ++c)
      SetColumnWidthFittingTitle(lists_[tab]->horizontalHeader(), static_cast<int>(c), columns[c].width);
  } else if (texts_[tab]) {
    texts_[tab]->setPlainText(ToQt(core_.Text(tab).Text()));
  }
}

void COutputBar::RowsAdded(int) {
  if (flushPending_) return;
  flushPending_ = true;
  QTimer::singleShot(0, this, [this] { FlushRows(); });
}

void COutputBar::FlushRows() {
  flushPending_ = false;
  for (int tab = 0; tab < kOutputTabCount; ++tab)
    if (models_[tab]) models_[tab]->Grow();
}

void COutputBar::TextAppended(int tab, const std::string& added) {
  QPlainTextEdit* text = texts_[tab];
  if (!text) return;
  QTextCursor cursor(text->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ToQt(added));
  // The last line comes into view.
  text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
}

void COutputBar::TabActivated(int tab) {
  if (tabs_->currentIndex() != tab) tabs_->setCurrentIndex(tab);
}

void COutputBar::ShowBar(bool show, bool force) {
  if (!force && host_.NoAutoShow()) return;
  QWidget* window = barWindow();
  if (window->isHidden() != show) return;
  window->setVisible(show);
  host_.TileChildWindows(false);
}

void COutputBar::OnActiveTabChanged(int tab) {
  CKorvaneDoc* doc = host_.ActiveDoc();
  if (!doc) return;
  if (tab == kSpecPeakTab) UpdateOutputPeakList(doc, true);
  if (tab == kChroPeakTab) UpdateOutputPeakList(doc, false);
}

void COutputBar::UpdateOutputPeakList(CKorvaneDoc* document, bool spectrum) {
  if (!document || !core_.IsTabActive(spectrum ? kSpecPeakTab : kChroPeakTab)) return;
  if (spectrum) {
    if (SpecViewPort* view = document->FindSpecView())
      document->UpdatePeakListPane(0, view->GetActiveTraceIndex(FALSE));
  } else if (ChroViewPort* view = document->FindChroView()) {
    document->UpdatePeakListPane(1, view->GetActiveTraceIndex(FALSE));
  }
}

void COutputBar::OnDocumentActivated(CKorvaneDoc* document) {
  if (!document) {
    core_.ClearPeakList(FALSE);
    core_.ClearPeakList(TRUE);
    core_.ClearSampleInfo();
    core_.ClearInstrumentSetting();
  } else if (document != shownDoc_) {
    const long n = document->GetSpectrumIndex(1);
    core_.SetSampleInfoText(document->GetSampleInfoText(static_cast<int>(n)));
    std::string settings;
    document->GetInstrumentSettingsText(static_cast<unsigned>(n), settings);
    core_.SetInstrumentSettingText(settings);
    if (document->FindSpecView())
      UpdateOutputPeakList(document, true);
    else
      core_.ClearPeakList(TRUE);
    if (document->FindChroView())
      UpdateOutputPeakList(document, false);
    else
      core_.ClearPeakList(FALSE);
  }
  shownDoc_ = document;
}

void COutputBar::SendToView(bool spectrum, UINT command) {
  CKorvaneDoc* doc = host_.ActiveDoc();
  if (!doc) return;
  korvane::ui::View* view = spectrum ? dynamic_cast<korvane::ui::View*>(doc->FindSpecView())
                                     : dynamic_cast<korvane::ui::View*>(doc->FindChroView());
  if (view) view->OnCmdMsg(command, nullptr);
}

void COutputBar::OnCopy() {
  korvane::ui::WaitScope wait;
  const int tab = core_.ActiveTab();
  if (tab == kChroPeakTab || tab == kSpecPeakTab) {
    SendToView(tab == kSpecPeakTab, 5254);
  } else if (ListPaneData* list = core_.ListPane(tab)) {
    host_.SetClipboard(ListCopyText(*list));
  } else if (QPlainTextEdit* text = texts_[tab]) {
    const QString selected = text->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    const std::string copy = selected.isEmpty() ? core_.Text(tab).Text() : FromQt(selected);
    if (!copy.empty()) host_.SetClipboard(copy);
  }
}

void COutputBar::OnCopyMassList() {
  if (!host_.ActiveDoc()) {
    korvane::ui::ask("Failed to copy mass list to the clipboard.");
    return;
  }
  if (core_.ActiveTab() == kSpecPeakTab && host_.ActiveDoc()->FindSpecView()) SendToView(true, 5255);
}

void COutputBar::OnDeletePeak() {
  CKorvaneDoc* doc = host_.ActiveDoc();
  const int tab = core_.ActiveTab();
  if (!doc || (tab != kChroPeakTab && tab != kSpecPeakTab)) return;
  QTableView* view = lists_[tab];
  const QModelIndexList selected = view->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  PeakListPane& list = core_.PeakList(tab == kSpecPeakTab);
  const bool centroidShown = list.CentroidMass();
  PeakListRow row;
  if (list.RemoveRow(selected.front().row(), row) < 0) return;
  PaneReset(tab);
  // The row's x is a centroid mass only when the list shows centroids and the peak has one.
  doc->DeletePeakNear(tab == kSpecPeakTab, row.x, centroidShown && row.centroid != 0 ? 1.0 : 0.0);
}

void COutputBar::OnRowDoubleClicked(int tab) {
  QTableView* view = tab >= 0 && tab < kOutputTabCount ? lists_[tab] : nullptr;
  CKorvaneDoc* doc = host_.ActiveDoc();
  if (!view || !doc) return;
  const QModelIndexList selected = view->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  const int row = selected.front().row();
  if (tab == kChroPeakTab || tab == kSpecPeakTab) {
    // The active trace of the list's kind re-centres on the peak.
    const double x = core_.PeakList(tab == kSpecPeakTab).Row(row).x;
    if (tab == kSpecPeakTab) {
      if (SpecViewPort* port = doc->FindSpecView()) port->CenterActiveTraceAt(x);
    } else if (ChroViewPort* port = doc->FindChroView()) {
      port->CenterActiveTraceAt(x);
    }
  } else if ((tab == kElemAnalysisTab || tab == kElemTargetTab) && doc->FindSpecView()) {
    const std::string& formula =
        tab == kElemAnalysisTab ? core_.ElemAnalysis().Row(row).formula : core_.ElemTarget().Row(row).formula;
    doc->CalculateIsotopeDistributionFromSettings(0, TrimElementFormula(formula), "", FALSE);
  }
}

void COutputBar::OnSaveAs() {
  CKorvaneDoc* doc = host_.ActiveDoc();
  const int tab = core_.ActiveTab();
  if (!doc || (tab != kChroPeakTab && tab != kSpecPeakTab)) return;
  korvane::ui::FileDialogRequest request;
  request.open = false;
  request.defaultExtension = "pkt";
  request.fileName = PeakTableFileName(doc->GetTitleText(), tab == kSpecPeakTab);
  request.filter = "Peak table files (*.pkt)|*.pkt||";
  request.title = "Save Peak List As";
  request.overwritePrompt = true;
  const std::vector<std::string> chosen = korvane::ui::RunFileDialog(request, this);
  if (chosen.empty()) return;
  const std::string& path = chosen.front();
  const FileResult result = WriteFileAtomically(path, core_.PeakList(tab == kSpecPeakTab).PeakTableText());
  if (!result.Ok())
    korvane::ui::ask("Failed to save the peak list.\n" + result.Message(path),
                     korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
}

void COutputBar::PrintActivePane() {
  const int tab = core_.ActiveTab();
  static const char* const kJobs[kOutputTabCount] = {"Korvane Output",
                                                     "List",
                                                     "List",
                                                     "Korvane Output",
                                                     "Korvane Output",
                                                     "Korvane Elemental Analysis",
                                                     "Korvane Elemental Targeting"};
  if (tab < 0 || tab >= kOutputTabCount) return;
  std::unique_ptr<VXPrintSurface> printer = host_.ChoosePrinter(kJobs[tab]);
  if (!printer) return;
  switch (tab) {
    case kChroPeakTab:
    case kSpecPeakTab:
      PrintPeakList(*printer, core_.PeakList(tab == kSpecPeakTab));
      break;
    case kElemAnalysisTab:
      PrintElemAnalysis(*printer, core_.ElemAnalysis());
      break;
    case kElemTargetTab:
      PrintElemTarget(*printer, core_.ElemTarget());
      break;
    default: {
      CKorvaneDoc* doc = host_.ActiveDoc();
      const std::string title = doc ? CFileDirectory::GetFileNameFromPath(doc->GetTitleText()) : std::string();
      PrintTextPane(*printer, core_.Text(tab).Text(), title);
      break;
    }
  }
}

void COutputBar::RunCommand(UINT id) {
  switch (id) {
    case 5042:
      core_.ClearActivePane();
      break;
    case 57634:
      OnCopy();
      break;
    case 1318:
      OnCopyMassList();
      break;
    case 57604:
      OnSaveAs();
      break;
    case 5209:
      OnDeletePeak();
      break;
    case 57607:
      PrintActivePane();
      break;
    case 5148:
      host_.SendToActiveView(5148);
      break;
    case 43041:
      barWindow()->hide();
      if (barWindow()->isHidden()) host_.TileChildWindows(false);
      break;
    default:
      break;
  }
}

void COutputBar::ShowContextMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.addAction("Hide")->setData(43041);
  for (const OutputMenuItem& item : core_.ContextMenuItems()) {
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(ToQt(item.text));
    action->setData(item.id);
    action->setEnabled(item.enabled);
  }
  if (QAction* chosen = menu.exec(globalPos)) RunCommand(chosen->data().toUInt());
}

void COutputBar::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(event->globalPos()); }

bool COutputBar::eventFilter(QObject* watched, QEvent* event) {
  // F1 in a pane is the bar's help, not the main window's F1 key.
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape does nothing in the panes; other keys keep their meaning.
    if (key->key() == Qt::Key_Escape) return true;
    if (key->key() == Qt::Key_F1) {
      host_.ShowHelp(0x30001);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QWidget* COutputBar::barWindow() {
  auto* dock = qobject_cast<QDockWidget*>(parentWidget());
  return dock ? static_cast<QWidget*>(dock) : this;
}

}  // namespace korvane::shell
