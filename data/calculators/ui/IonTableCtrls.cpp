/*
 * Shows the calculators' result tables in a table view without copying the cells. The model asks
 * four functions for row count, column count, headings and texts whenever the view needs them, and
 * derived lists supply these through SetSource(), or null ones to detach. The model cannot see the
 * data change, so a change must be followed by Refresh(), which resets the model and lays out the
 * columns. With nothing to show, a two-column blank layout takes over.
 */
#include "data/calculators/ui/IonTableCtrls.h"

#include "data/calculators/IonResultTables.h"
#include "platform/ui/ColumnWidths.h"
#include "platform/ui/QtText.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <algorithm>

using korvane::ui::ToQt;

class IonTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  // Set all together or not at all: Blank() tests rows alone before calling columns(), and calling
  // an empty std::function throws.
  std::function<int()> rows, columns;
  std::function<std::string(int)> header;
  std::function<std::string(int, int)> cell;
  const char* blankHeading = "";

  // Without data, or with a table of no rows, the blank layout: the heading and an empty wide column.
  bool Blank() const { return !rows || (rows() == 0 && columns() <= 2); }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() || !rows ? 0 : rows(); }
  int columnCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    // A table with 0 rows and 5 columns is not blank and keeps its five headings; with 0 rows and
    // 2 columns the blank layout shows.
    return Blank() ? 2 : columns();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Other roles get an empty value, which leaves alignment, font and colours to Qt's defaults.
    if (role != Qt::DisplayRole || !index.isValid() || !cell) return {};
    return ToQt(cell(index.row(), index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (Blank()) return section == 0 ? QString::fromLatin1(blankHeading) : QString();
    return ToQt(header(section));
  }
  // The empty pair is enough: it makes the view drop its selection and ask for counts, headings
  // and cells again. Row changes are not announced in any other way.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
};

// The model is created as a child of the view, so Qt deletes it and the destructor has nothing to
// do.
IonTableView::IonTableView(const char* blankHeading, int divisor, QWidget* parent)
    : QTableView(parent), m_model(new IonTableModel(this)), m_divisor(divisor) {
  m_model->blankHeading = blankHeading;
  setModel(m_model);
  InitCtrl();
}

IonTableView::~IonTableView() = default;

void IonTableView::InitCtrl() {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setFrameShadow(QFrame::Sunken);
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  // No source is set when the constructor comes here, so this lays out the blank columns and does
  // not reach the virtual width functions.
  Refresh();
}

void IonTableView::SetSource(std::function<int()> rows, std::function<int()> columns,
                             std::function<std::string(int)> header, std::function<std::string(int, int)> cell) {
  m_model->rows = std::move(rows);
  m_model->columns = std::move(columns);
  m_model->header = std::move(header);
  m_model->cell = std::move(cell);
  Refresh();
}

void IonTableView::Refresh() {
  // The reset comes first, so that the header has its new number of sections before widths are set
  // by index.
  m_model->Reset();
  LayOutColumns();
}

int IonTableView::GetNumColumns() const { return m_model->columnCount(); }

// A filled column is the control's width over the divisor (truncated); the blank layout gives column 0 a fifth.
// No column is narrower than its title.
void IonTableView::LayOutColumns() {
  const int width = this->width();
  QHeaderView* header = horizontalHeader();
  if (m_model->Blank()) {
    // A control 500 pixels wide gets columns of 100 and 400.
    korvane::ui::SetColumnWidthFittingTitle(header, 0, width / 5);
    korvane::ui::SetColumnWidthFittingTitle(header, 1, width * 4 / 5);
    return;
  }
  const int w = FilledColumnWidth(width);
  for (int c = 0; c < m_model->columnCount(); ++c)
    korvane::ui::SetColumnWidthFittingTitle(header, c, std::max(w, LeastColumnWidth(c)));
}

// With width 830 and divisor 8, 103.75 is cut to 103.
int IonTableView::FilledColumnWidth(int width) const { return static_cast<int>(width * (1.0 / m_divisor)); }

void IonTableView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  LayOutColumns();
}

CIonsReportListCtrl::CIonsReportListCtrl(QWidget* parent) : IonTableView("Ions(charge)", 8, parent) {
  horizontalHeader()->setSectionsClickable(false);
}

// The data is not owned. The functions capture the raw pointer, so it must stay valid until
// Attach() is called again, with null to detach.
void CIonsReportListCtrl::Attach(CIonsTableData* data) {
  m_data = data;
  if (!data) {
    SetSource(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  SetSource([data] { return data->GetNumRows(); }, [data] { return data->GetNumColumns(); },
            [data](int c) { return data->GetHeader(c); }, [data](int r, int c) { return data->GetCellText(r, c); });
}

void CIonsReportListCtrl::Clear() {
  if (m_data) m_data->Clear();
  Refresh();
}

void CIonsReportListCtrl::ReloadData(const CSequenceInfo& info) {
  if (m_data) m_data->ReloadData(info);
  Refresh();
}

CIntrnlFragmListCtrl::CIntrnlFragmListCtrl(QWidget* parent) : IonTableView("Internal sequence", 6, parent) {
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // A handler takes the click over completely; without one the data sorts itself and the view
    // has to be refreshed here.
    if (m_onColClick) {
      m_onColClick(column);
    } else if (m_data) {
      m_data->OnColClick(column);
      Refresh();
    }
  });
}

void CIntrnlFragmListCtrl::Attach(CIntrnlFragmTableData* data) {
  m_data = data;
  if (!data) {
    SetSource(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  SetSource([data] { return data->GetNumRows(); }, [data] { return data->GetNumColumns(); },
            [data](int c) {
              // This table returns its headings as C strings; a null one becomes an empty string,
              // because a std::string must not be built from null.
              const char* h = data->GetHeader(c);
              return std::string(h ? h : "");
            },
            [data](int r, int c) { return data->GetCellText(r, c); });
}

void CIntrnlFragmListCtrl::Clear() {
  if (m_data) m_data->Clear();
  Refresh();
}

void CIntrnlFragmListCtrl::ReloadData(const CSequenceInfo& info) {
  if (m_data) m_data->ReloadData(info);
  Refresh();
}
