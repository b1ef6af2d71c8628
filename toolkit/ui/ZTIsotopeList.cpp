/*
 * Keeps a list of one element and its isotopes in rows_ and mirrors it in a Qt tree view while a
 * window exists. A new atomic number makes fill() read the element table into rows_, and
 * showRows() copies the rows to the view. Check marks come from the methods or the user, and
 * either way a change goes into rows_ first and is then reported to the host. Range cells are
 * edited in one hidden line edit that filter() opens, moves and closes, and finishEdit() writes
 * its text back. While syncing_ is set, the view's signals are ignored, so the control's own
 * writes are not taken for user actions.
 */
#include "toolkit/ui/ZTIsotopeList.h"

#include "platform/com/ComApi.h"
#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "platform/ui/ColumnWidths.h"
#include "platform/ui/DialogWindow.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QValidator>

#include <charconv>
#include <optional>

using korvane::com::ComPtr;
using korvane::com::DispatchBuilder;
using korvane::com::DispatchTable;
using korvane::com::Variant;

namespace zt::ui {

namespace {

// Lets a member function serve as a Qt event filter, so the control need not be a QObject itself.
// A true result from the callable stops the event before the watched widget sees it.
class Filter : public QObject {
 public:
  explicit Filter(std::function<bool(QObject*, QEvent*)> f) : f_(std::move(f)) {}
  bool eventFilter(QObject* watched, QEvent* event) override { return f_(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> f_;
};

// A range cell's count: digits only, an empty cell counting 0; nothing when the count cannot hold the value.
std::optional<int32_t> CountOf(std::string_view text) {
  int32_t value = 0;
  if (text.empty()) return value;
  // The end check refuses text with trailing characters: "12a" parses as 12 but stops before the
  // "a". A value such as 2147483648 sets the error code, and the sign test is needed because
  // from_chars accepts a leading minus.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Takes only the digits of a count the events can carry, so a keystroke past 2147483647 is refused as it is typed.
class CountValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Empty input is Acceptable because CountOf() reads it as 0, so the user can clear a cell before
  // typing a new number.
  State validate(QString& input, int&) const override {
    for (const QChar c : input)
      if (c < u'0' || c > u'9') return Invalid;
    return CountOf(input.toStdString()) ? Acceptable : Invalid;
  }
};

// Takes ownership of the string and frees it, so a caller must not use or free it afterwards. Null
// gives an empty text.
std::string Text(BSTR b) {
  std::string s = Utf16ToCp1252(b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view());
  SysFreeString(b);
  return s;
}

}  // namespace

CZTIsotopeList::CZTIsotopeList() : ControlObject(DIID__ZTIsotopeListEvents) {}

// The window's event filter and signal handlers hold this pointer, so the window is taken down
// here, while the members they use still exist.
CZTIsotopeList::~CZTIsotopeList() { DestroyControlWindow(); }

const DispatchTable& CZTIsotopeList::Dispatch() {
  using D = DispatchBuilder<IZTIsotopeList>;
  // ElementIO is registered for both put and putref, so a script can assign the object with or
  // without Set and reach the same setter.
  static const DispatchTable table{
      D::PropGet("ElementIO", 1, &IZTIsotopeList::get_ElementIO),
      D::PropPut("ElementIO", 1, &IZTIsotopeList::put_ElementIO),
      D::PropPutRef("ElementIO", 1, &IZTIsotopeList::put_ElementIO),
      D::PropGet("AtomicNumber", 2, &IZTIsotopeList::get_AtomicNumber),
      D::PropPut("AtomicNumber", 2, &IZTIsotopeList::put_AtomicNumber),
      D::Method("SelectAll", 3, &IZTIsotopeList::SelectAll),
      D::Method("DeselectAll", 4, &IZTIsotopeList::DeselectAll),
      D::Method("SelectElement", 5, &IZTIsotopeList::SelectElement),
      D::Method("DeselectElement", 6, &IZTIsotopeList::DeselectElement),
      D::Method("SelectIsotope", 7, &IZTIsotopeList::SelectIsotope),
      D::Method("DeselectIsotope", 8, &IZTIsotopeList::DeselectIsotope),
      D::Method("SetElementRange", 9, &IZTIsotopeList::SetElementRange),
      D::Method("SetIsotopeRange", 10, &IZTIsotopeList::SetIsotopeRange),
  };
  return table;
}

// ---- properties and methods ----

HRESULT CZTIsotopeList::get_ElementIO(IDispatch** pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = nullptr;
  // QueryInterface adds the reference the caller has to release. With no element table the result
  // is null and still S_OK.
  if (elements_) elements_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
  return S_OK;
}

HRESULT CZTIsotopeList::put_ElementIO(IDispatch* newVal) {
  ComPtr<IZTElementIO> io;
  // An object without the IZTElementIO interface leaves io empty, which clears the table just as a
  // null argument does; the call succeeds in both cases.
  if (newVal) newVal->QueryInterface(io.GetAddressOf());
  auto lock = Lock();
  elements_ = io;  // the rows stay until the next AtomicNumber put
  if (window()) Repaint();
  return S_OK;
}

HRESULT CZTIsotopeList::get_AtomicNumber(LONG* pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = atomicNumber_;
  return S_OK;
}

HRESULT CZTIsotopeList::put_AtomicNumber(LONG newVal) {
  if (newVal < 1) return E_INVALIDARG;
  auto lock = Lock();
  // Without a table the new number is dropped, not kept for later, so the table has to be put
  // before the atomic number.
  if (!elements_) return S_OK;
  // Stored even when no window exists: fill() then does nothing, and OnCreateWindow() fills the
  // list from this number.
  atomicNumber_ = newVal;
  fill();
  return S_OK;
}

// The test for >= 0 keeps an argument of -1 from matching the element row, which carries -1 as its
// isotope. The answer is a row position, which differs from the isotope index: with all rows
// present, isotope 0 is in row 1.
int CZTIsotopeList::rowOfIsotope(LONG isotope) const {
  for (size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r].isotope >= 0 && rows_[r].isotope == isotope) return static_cast<int>(r);
  return -1;
}

HRESULT CZTIsotopeList::SelectAll() {
  auto lock = Lock();
  // Each row that really changes fires its own event. The row count is read again on every pass
  // because a host may refill the list from inside such an event.
  for (int r = 0; r < rowCount(); ++r) setChecked(r, true);
  return S_OK;
}

HRESULT CZTIsotopeList::DeselectAll() {
  auto lock = Lock();
  for (int r = 0; r < rowCount(); ++r) setChecked(r, false);
  return S_OK;
}

HRESULT CZTIsotopeList::SelectElement() {
  auto lock = Lock();
  // Row 0 is the element only if the table could supply it; otherwise the first row is an isotope
  // and must not be taken for the element.
  if (rows_.empty() || rows_[0].isotope != -1) return E_INVALIDARG;
  setChecked(0, true);
  return S_OK;
}

HRESULT CZTIsotopeList::DeselectElement() {
  auto lock = Lock();
  if (rows_.empty() || rows_[0].isotope != -1) return E_INVALIDARG;
  setChecked(0, false);
  return S_OK;
}

HRESULT CZTIsotopeList::SelectIsotope(LONG isotope) {
  auto lock = Lock();
  const int row = rowOfIsotope(isotope);
  if (row < 0) return E_INVALIDARG;
  setChecked(row, true);
  return S_OK;
}

HRESULT CZTIsotopeList::DeselectIsotope(LONG isotope) {
  auto lock = Lock();
  const int row = rowOfIsotope(isotope);
  if (row < 0) return E_INVALIDARG;
  setChecked(row, false);
  return S_OK;
}

// Shared by both range methods, which pass -1 for a row that does not exist. Equal limits are
// allowed, so 5 to 5 is a valid range. The new range is shown without an event, unlike one typed
// by the user.
HRESULT CZTIsotopeList::setRange(int row, LONG minimum, LONG maximum) {
  if (row < 0 || minimum < 0 || maximum < minimum) return E_INVALIDARG;
  Row& r = rows_[static_cast<size_t>(row)];
  r.columns[kMinimumColumn] = StringPrintf("%ld", static_cast<long>(minimum));
  r.columns[kMaximumColumn] = StringPrintf("%ld", static_cast<long>(maximum));
  showRows();
  return S_OK;
}

HRESULT CZTIsotopeList::SetElementRange(LONG minimum, LONG maximum) {
  auto lock = Lock();
  return setRange(!rows_.empty() && rows_[0].isotope == -1 ? 0 : -1, minimum, maximum);
}

HRESULT CZTIsotopeList::SetIsotopeRange(LONG isotope, LONG minimum, LONG maximum) {
  auto lock = Lock();
  return setRange(rowOfIsotope(isotope), minimum, maximum);
}

// ---- rows ----

void CZTIsotopeList::reportState(int row) {
  // Also absorbs the -1 that the view returns for an item it does not hold.
  if (row < 0 || row >= rowCount()) return;
  const Row& r = rows_[static_cast<size_t>(row)];
  // Events 1 and 2 report the element as checked and unchecked, 3 and 4 do the same for an isotope
  // and add its index.
  if (r.isotope < 0)
    Fire(r.checked ? 1 : 2, {Variant(int32_t(atomicNumber_))});
  else
    Fire(r.checked ? 3 : 4, {Variant(int32_t(atomicNumber_)), Variant(int32_t(r.isotope))});
}

// The row must be valid; callers check it or loop within rowCount(). A row already in the wanted
// state fires nothing. The report comes last because the host may replace rows_ during the event,
// after which r would refer to a row that is gone.
void CZTIsotopeList::setChecked(int row, bool checked) {
  Row& r = rows_[static_cast<size_t>(row)];
  if (r.checked == checked) return;
  r.checked = checked;
  if (list_) {
    syncing_ = true;
    list_->topLevelItem(row)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
  }
  reportState(row);
}

void CZTIsotopeList::fill() {
  if (!list_) return;  // filled only while the window exists
  // The old rows go first, so a failure further down leaves an empty list and not the isotopes of
  // the previous element.
  rows_.clear();
  showRows();
  LONG count = 0;
  if (!elements_ || FAILED(elements_->get_IsotopeCount(atomicNumber_, &count)) || count < 0) return;
  ComPtr<IZTElementData> data;
  if (FAILED(CoCreateInstance(CLSID_ZTElementData, nullptr, CLSCTX_INPROC_SERVER, IID_IZTElementData,
                              reinterpret_cast<void**>(data.GetAddressOf()))))
    return;
  // Collected in a local vector and moved into rows_ only when complete, so rows_ does not hold a
  // partly read element.
  std::vector<Row> rows;
  // Runs to count inclusive because the element takes the first pass. With a count of 2 the passes
  // 0, 1 and 2 give the isotope values -1, 0 and 1.
  for (LONG r = 0; r <= count; ++r) {
    Row row;
    row.isotope = static_cast<int>(r) - 1;
    row.columns[kMinimumColumn] = row.columns[kMaximumColumn] = "0";
    BSTR b = nullptr;
    if (r == 0) {
      if (FAILED(elements_->GetElement(atomicNumber_, data.Get()))) continue;
      if (SUCCEEDED(data->get_Symbol(&b))) row.columns[1] = Text(b);
    } else {
      // A row the table cannot give is left out; the others keep their isotope index.
      if (FAILED(elements_->GetIsotope(atomicNumber_, r - 1, data.Get()))) continue;
      if (SUCCEEDED(data->get_IsotopeSymbol(&b))) row.columns[1] = Text(b);
      // A value the table cannot supply leaves its cell empty; the row itself is still listed.
      double v = 0;
      if (SUCCEEDED(data->get_MonoisotopicMass(&v))) row.columns[2] = StringPrintf("%.5f", v);
      if (SUCCEEDED(data->get_Abundance(&v))) row.columns[3] = StringPrintf("%.4f", v);
    }
    rows.push_back(std::move(row));
  }
  rows_ = std::move(rows);
  showRows();
  // Every new row's cleared check box is a state change like any other.
  for (int r = 0; r < rowCount(); ++r) reportState(r);
}

void CZTIsotopeList::showRows() {
  if (!list_) return;
  // Clearing the tree and setting texts or check states emits the same signals as user input, so
  // they are muted until the copy is done.
  syncing_ = true;
  list_->setUpdatesEnabled(false);
  // Items are rebuilt only when the number of rows differs. Otherwise they are reused, which keeps
  // the current row in place when only a range has changed.
  if (list_->topLevelItemCount() != rowCount()) {
    list_->clear();
    for (int r = 0; r < rowCount(); ++r) {
      auto* item = new QTreeWidgetItem(list_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
  }
  for (int r = 0; r < rowCount(); ++r) {
    const Row& row = rows_[static_cast<size_t>(r)];
    QTreeWidgetItem* item = list_->topLevelItem(r);
    // Starts at 1 because column 0 shows only the check box.
    for (int c = 1; c < 6; ++c) {
      item->setText(c, QString::fromLatin1(row.columns[c].c_str()));
      item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
  }
  list_->setUpdatesEnabled(true);
  syncing_ = false;
}

// ---- window ----

void CZTIsotopeList::OnDraw(QPainter&, const QRect&) {}  // the list view covers the control

void CZTIsotopeList::OnSize(int width, int height) {
  if (list_) list_->setGeometry(0, 0, width, height);
}

void CZTIsotopeList::OnCreateWindow(QWidget& window) {
  auto* list = new korvane::ui::ReportList(&window);
  list->setObjectName(QString::number(kListId));
  list->setGeometry(window.rect());
  list->setRootIsDecorated(false);
  list->setColumnCount(6);
  list->setHeaderLabels({"", "Isotope", "Mass", "Rel. Abund.", "Minimum", "Maximum"});
  const int widths[] = {20, 50, 70, 70, 60, 60};
  for (int c = 0; c < 6; ++c) {
    korvane::ui::SetColumnWidthFittingTitle(list->header(), c, widths[c]);
    list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  list_ = list;
  // A child of the viewport, not of the list, so the item rectangles that BeginEdit() computes can
  // be used as its geometry unchanged.
  auto* edit = new QLineEdit(list->viewport());
  edit->setObjectName(QString::number(kEditId));
  edit->setAlignment(Qt::AlignRight);
  // Matches the 31 characters that BeginEdit() loads and finishEdit() reads back.
  edit->setMaxLength(31);
  edit->setValidator(new CountValidator(edit));
  edit->hide();
  edit_ = edit;
  filter_ = new Filter([this](QObject* w, QEvent* e) { return filter(w, e); });
  // Owned by the window, so the filter goes away together with the widgets it watches.
  filter_->setParent(&window);
  edit->installEventFilter(filter_);
  list->viewport()->installEventFilter(filter_);

  // The view already shows the user's click here, so only rows_ is brought up to date and the
  // change reported. Changes in other columns are texts and carry no check state.
  QObject::connect(list, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int column) {
    if (syncing_ || column != 0 || !list_) return;
    auto lock = Lock();
    const int row = list_->indexOfTopLevelItem(item);
    if (row < 0 || row >= rowCount()) return;
    const bool checked = item->checkState(0) == Qt::Checked;
    Row& r = rows_[static_cast<size_t>(row)];
    if (r.checked == checked) return;
    r.checked = checked;
    reportState(row);
  });
  // Moving to another row reports that row's check state again although it has not changed, so a
  // host can get the same event repeatedly for one state.
  QObject::connect(list, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (syncing_ || !list_ || !current) return;
    auto lock = Lock();
    reportState(list_->indexOfTopLevelItem(current));
  });
  // Catches up on a number that was put before the window existed.
  if (elements_ && atomicNumber_ > 0) fill();
}

void CZTIsotopeList::OnDestroyWindow() {
  // Ends the edit without saving it, and a late focus loss then finds nothing to finish. The rows
  // themselves stay in rows_.
  editing_ = false;
  list_ = nullptr;
  edit_ = nullptr;
}

bool CZTIsotopeList::filter(QObject* watched, QEvent* event) {
  auto lock = Lock();
  if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // Taking the focus away from an open edit makes it lose focus, so its text is saved before
    // BeginEdit() reuses the same line edit for another cell.
    if (window()) window()->setFocus();
    QTreeWidgetItem* item = list_->itemAt(mouse->position().toPoint());
    if (!item) return true;  // no row: taken, nothing happens
    const int column = list_->columnAt(mouse->position().toPoint().x());
    if (column == 0) return false;  // the check box is the list's
    if (column == kMinimumColumn || column == kMaximumColumn) BeginEdit(list_->indexOfTopLevelItem(item), column);
    return true;
  }
  if (edit_ && watched == edit_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
          endEdit(key->key(), key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
          return true;
        default:
          // Keys that produce no text, such as the arrows, do not count as a change. Returning
          // false lets the edit handle the key itself.
          if (!key->text().isEmpty()) editModified_ = true;
          return false;
      }
    }
    if (event->type() == QEvent::FocusOut) finishEdit();
  }
  return false;
}

void CZTIsotopeList::BeginEdit(int row, int column) {
  auto lock = Lock();
  if (!list_ || !edit_ || row < 0 || row >= rowCount()) return;
  QTreeWidgetItem* item = list_->topLevelItem(row);
  const QRect itemRect = list_->visualItemRect(item);
  QRect cell(list_->header()->sectionViewportPosition(column), itemRect.top(), list_->header()->sectionSize(column),
             itemRect.height());
  cell.adjust(-2, -2, 1, 1);  // one pixel larger on every side, one more at the top and left
  editRow_ = row;
  editColumn_ = column;
  // Forgets the target of an earlier Tab, so that Enter ends this edit without opening another
  // cell.
  nextRow_ = nextColumn_ = -1;
  edit_->setGeometry(cell);
  edit_->setFont(list_->font());
  edit_->setText(QString::fromLatin1(rows_[static_cast<size_t>(row)].columns[column].substr(0, 31).c_str()));
  edit_->selectAll();
  editModified_ = false;
  editing_ = true;
  edit_->show();
  edit_->setFocus();
}

// Tab and Enter end the edit; Tab also names the cell edited next.
void CZTIsotopeList::endEdit(int key, bool shift) {
  const int last = rowCount() - 1;
  // Tab runs minimum, maximum, then the next row's minimum, and wraps at the ends. With three
  // rows, Tab in the maximum of row 2 goes to the minimum of row 0, and Shift+Tab in the minimum
  // of row 0 goes to the maximum of row 2.
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    if (!shift) {
      if (editColumn_ == kMinimumColumn) {
        nextRow_ = editRow_;
        nextColumn_ = kMaximumColumn;
      } else {
        nextRow_ = editRow_ + 1 > last ? 0 : editRow_ + 1;
        nextColumn_ = kMinimumColumn;
      }
    } else if (editColumn_ == kMaximumColumn) {
      nextRow_ = editRow_;
      nextColumn_ = kMinimumColumn;
    } else {
      nextRow_ = editRow_ - 1 < 0 ? last : editRow_ - 1;
      nextColumn_ = kMaximumColumn;
    }
  }
  // Copied before finishEdit(), whose event hands control to the host. BeginEdit() checks the row
  // again in case the list has become shorter by then.
  const int row = nextRow_, column = nextColumn_;
  finishEdit();
  if (window()) window()->setFocus();
  if (row >= 0) BeginEdit(row, column);
}

void CZTIsotopeList::finishEdit() {
  if (!editing_ || !edit_) return;
  // Cleared before the edit is hidden, because hiding it causes a focus loss that calls this
  // method again.
  editing_ = false;
  const std::string text = edit_->text().left(31).toStdString();
  edit_->hide();
  // An unchanged edit writes nothing back.
  if (!editModified_ || editRow_ < 0 || editRow_ >= rowCount()) return;
  editModified_ = false;
  Row& r = rows_[static_cast<size_t>(editRow_)];
  // A text the count cannot hold leaves the cell as it was and reports nothing.
  if (!CountOf(text)) return;
  r.columns[editColumn_] = text;
  showRows();
  // An emptied cell stays empty on the screen and is reported as 0.
  const LONG minimum = CountOf(r.columns[kMinimumColumn]).value_or(0);
  const LONG maximum = CountOf(r.columns[kMaximumColumn]).value_or(0);
  if (r.isotope < 0)
    Fire(5, {Variant(int32_t(atomicNumber_)), Variant(int32_t(minimum)), Variant(int32_t(maximum))});
  else
    Fire(6, {Variant(int32_t(atomicNumber_)), Variant(int32_t(r.isotope)), Variant(int32_t(minimum)),
             Variant(int32_t(maximum))});
}

}  // namespace zt::ui
