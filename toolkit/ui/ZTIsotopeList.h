// The isotope list control: one element and its isotopes from the container's element table, each row with a
// check box, symbol, mass, relative abundance and an editable integer minimum and maximum. Rows keep the index
// of the isotope they show, so a row the table could not give leaves no gap in what methods and events name.
#pragma once

#include "platform/ui/control/Control.h"
#include "toolkit/ZTControlInterfaces.h"

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <string>
#include <vector>

namespace zt::ui {

class CZTIsotopeList : public korvane::ui::ControlObject<CZTIsotopeList, IZTIsotopeList> {
 public:
  static constexpr int kListId = 1001;
  static constexpr int kEditId = 1002;
  static constexpr int kMinimumColumn = 4;
  static constexpr int kMaximumColumn = 5;

  CZTIsotopeList();
  ~CZTIsotopeList() override;
  static const korvane::com::DispatchTable& Dispatch();
  std::vector<CLSID> Pages() const override { return {CLSID_StockColorPage}; }

  HRESULT get_ElementIO(IDispatch** pVal) override;
  HRESULT put_ElementIO(IDispatch* newVal) override;
  HRESULT get_AtomicNumber(LONG* pVal) override;
  HRESULT put_AtomicNumber(LONG newVal) override;
  HRESULT SelectAll() override;
  HRESULT DeselectAll() override;
  HRESULT SelectElement() override;
  HRESULT DeselectElement() override;
  HRESULT SelectIsotope(LONG isotope) override;
  HRESULT DeselectIsotope(LONG isotope) override;
  HRESULT SetElementRange(LONG minimum, LONG maximum) override;
  HRESULT SetIsotopeRange(LONG isotope, LONG minimum, LONG maximum) override;

  void OnDraw(QPainter& painter, const QRect& bounds) override;
  void OnSize(int width, int height) override;
  void OnCreateWindow(QWidget& window) override;
  void OnDestroyWindow() override;

  QTreeWidget* list() const { return list_; }
  QLineEdit* editBox() const { return edit_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Starts editing a range cell, as a click on it does.
  void BeginEdit(int row, int column);

 private:
  struct Row {
    int isotope = -1;  // -1: the element row
    std::string columns[6];
    bool checked = false;
  };
  void fill();
  void showRows();
  int rowOfIsotope(LONG isotope) const;
  void setChecked(int row, bool checked);
  void reportState(int row);
  HRESULT setRange(int row, LONG minimum, LONG maximum);
  void endEdit(int key, bool shift);
  void finishEdit();
  bool filter(QObject* watched, QEvent* event);

  korvane::com::ComPtr<IZTElementIO> elements_;
  LONG atomicNumber_ = 0;
  std::vector<Row> rows_;
  QPointer<QTreeWidget> list_;
  QPointer<QLineEdit> edit_;
  QObject* filter_ = nullptr;
  bool editModified_ = false;
  bool editing_ = false;
  bool syncing_ = false;
  int editRow_ = -1, editColumn_ = -1, nextRow_ = -1, nextColumn_ = -1;
};

}  // namespace zt::ui
