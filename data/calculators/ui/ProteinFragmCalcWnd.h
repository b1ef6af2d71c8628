// The Qt windows of the Protein Calculator: the calculator with its sequence edit, and the results list. They
// only move values and report events; the dialogs hold the rules.
#pragma once

#include "data/calculators/ui/IonTableCtrls.h"
#include "data/calculators/ui/logic/CPFragmResultsDlg.h"
#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"
#include "platform/ui/DialogWindow.h"

#include <QPlainTextEdit>

#include <string>
#include <vector>

// The sequence edit: wraps at its width (anywhere in a line without blanks) and keeps the calculator's CUR, POS,
// LEN, line numbers, list buttons and peptide mass current as the user types, moves the caret and the pointer.
class CPFragmSeqEdit : public QPlainTextEdit {
 public:
  CPFragmSeqEdit(CProteinFragmCalcDlg& calc, QWidget* parent = nullptr);

  // The characters of each line as the edit wraps them (line breaks not counted) and the index of the line at
  // the viewport's top-left.
  std::vector<size_t> WrappedLineLengths() const;
  size_t FirstVisibleLine() const;

  // What the edit reports to the calculator.
  void ShowCaretPos();
  void ShowLineNumbers();
  // The text changed (after the calculator took it).
  void OnTextChanged();
  // The edit gained the focus or its window became active.
  void OnActivated();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CProteinFragmCalcDlg& m_calc;
};

class CProteinFragmCalcWnd : public korvane::ui::DialogWindow {
 public:
  // `parent` is the view's window (null: none).
  CProteinFragmCalcWnd(CProteinFragmCalcDlg& dialog, QWidget* parent = nullptr);
  ~CProteinFragmCalcWnd() override;
  CPFragmSeqEdit* SequenceEdit() const { return m_sequence; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  CProteinFragmCalcDlg& m_dlg;
  CPFragmSeqEdit* m_sequence;
};

// The results list: a report view over the results data (no item per cell); columns of width / (columns + 1)
// whole pixels; a header click is the dialog's.
class CPFragmResultsListCtrl : public IonTableView {
 public:
  CPFragmResultsListCtrl(CPFragmResultsDlg& dialog, QWidget* parent = nullptr);

 protected:
  int FilledColumnWidth(int width) const override;
  int LeastColumnWidth(int column) const override;

 private:
  CPFragmResultsDlg& m_dlg;
};

class CPFragmResultsWnd : public korvane::ui::DialogWindow {
 public:
  CPFragmResultsWnd(CPFragmResultsDlg& dialog, QWidget* parent = nullptr);
  ~CPFragmResultsWnd() override;
  CPFragmResultsListCtrl* List() const { return m_list; }

 private:
  CPFragmResultsDlg& m_dlg;
  CPFragmResultsListCtrl* m_list;
};
