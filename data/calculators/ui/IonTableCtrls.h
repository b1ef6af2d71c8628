// The ion calculator's two result lists: report views over the table data (a model reads the cells; no item is
// made per cell). The ions list's header cannot be clicked; a click on the internal list's header sorts it.
#pragma once

#include <QTableView>
#include <functional>

class CIonsTableData;
class CIntrnlFragmTableData;
class CSequenceInfo;
class IonTableModel;

// Shared by both lists: the model, the column widths and the blank layout.
class IonTableView : public QTableView {
 public:
  // Column 0's heading in the blank layout; `divisor` gives a filled column's width (the control's width over it).
  IonTableView(const char* blankHeading, int divisor, QWidget* parent);
  ~IonTableView() override;
  // Report mode with the blank layout.
  void InitCtrl();
  // Reads the data again (after it changed) and lays the columns out.
  void Refresh();
  int GetNumColumns() const;

 protected:
  void SetSource(std::function<int()> rows, std::function<int()> columns, std::function<std::string(int)> header,
                 std::function<std::string(int, int)> cell);
  void resizeEvent(QResizeEvent* event) override;
  // A filled column's width for a control `width` pixels wide.
  virtual int FilledColumnWidth(int width) const;
  // The least width of a filled column, beyond its title's.
  virtual int LeastColumnWidth(int) const { return 0; }

 private:
  void LayOutColumns();
  IonTableModel* m_model;
  int m_divisor;
};

class CIonsReportListCtrl : public IonTableView {
 public:
  explicit CIonsReportListCtrl(QWidget* parent = nullptr);
  void Attach(CIonsTableData* data);
  void Clear();
  void ReloadData(const CSequenceInfo& info);

 private:
  CIonsTableData* m_data = nullptr;
};

class CIntrnlFragmListCtrl : public IonTableView {
 public:
  explicit CIntrnlFragmListCtrl(QWidget* parent = nullptr);
  void Attach(CIntrnlFragmTableData* data);
  void Clear();
  void ReloadData(const CSequenceInfo& info);
  // A header click: by default the data sorts itself; the calculator routes it through its dialog.
  std::function<void(int column)> m_onColClick;

 private:
  CIntrnlFragmTableData* m_data = nullptr;
};
