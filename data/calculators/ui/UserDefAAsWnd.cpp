/*
 * Builds the window for defining amino acids and makes one control id, IDC_NAME, stand for two
 * widgets: a line edit for the text and a list for the items. The edit is the widget registered
 * under that id, so the item methods are overridden to answer from the list, and calls for other
 * ids go on to DialogWindow. A click in the list fills the edit first and then reports a selection
 * change to the dialog.
 */
#include "data/calculators/ui/UserDefAAsWnd.h"

#include "platform/ui/QtText.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace korvane::ui;
using Dlg = CUserDefAAsDlg;

CUserDefAAsWnd::CUserDefAAsWnd(CUserDefAAsDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent), m_dlg(dialog) {
  setWindowTitle("User-defined Amino Acids");
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  m_name = add(Dlg::IDC_NAME, new QLineEdit);
  m_list = new QListWidget;
  m_list->setObjectName("definedAminoAcids");
  auto* nameLabel = new QLabel("&Defined amino acids:");
  nameLabel->setBuddy(m_name);
  left->addWidget(nameLabel);
  left->addWidget(m_name);
  left->addWidget(m_list, 1);
  columns->addLayout(left);
  // A click in the list takes the item's text into the edit and selects it.
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The edit must hold the clicked text before the notification goes out, or a handler that
    // reads the name would still see the previous one.
    m_name->setText(item->text());
    m_dlg.notify(Dlg::IDC_NAME, Notify::selChange);
  });

  auto* grid = new QGridLayout;
  auto* symbol = add(Dlg::IDC_SYMBOL, new QLineEdit);
  symbol->setMaxLength(1);
  grid->addWidget(new QLabel("&Symbol (one char):"), 0, 0);
  grid->addWidget(symbol, 0, 1);
  grid->addWidget(new QLabel("Monoisotopic mass"), 1, 2);
  grid->addWidget(new QLabel("Average mass"), 1, 3);
  // Ties each formula edit to the two mass edits that share its grid row.
  struct FormulaRow {
    const char* label;
    int formula, mono, aver;
  };
  const FormulaRow rows[] = {{"AA &formula:", Dlg::IDC_AA_FORMULA, Dlg::IDC_AA_MONO, Dlg::IDC_AA_AVER},
                             {"Sidechain for&mula:", Dlg::IDC_SC_FORMULA, Dlg::IDC_SC_MONO, Dlg::IDC_SC_AVER},
                             {"Sidechai&n a formula:", Dlg::IDC_SCA_FORMULA, Dlg::IDC_SCA_MONO, Dlg::IDC_SCA_AVER},
                             {"Sidechain &b formula:", Dlg::IDC_SCB_FORMULA, Dlg::IDC_SCB_MONO, Dlg::IDC_SCB_AVER}};
  // Rows 0 and 1 hold the symbol and the mass headings. The four formulas fill rows 2 to 5, which
  // leaves 6 for the immonium mass, 7 for the caption, 8 for the check boxes and 9 for the
  // buttons.
  int r = 2;
  for (const FormulaRow& row : rows) {
    auto* formula = add(row.formula, new QLineEdit);
    auto* label = new QLabel(QString::fromLatin1(row.label));
    label->setBuddy(formula);
    grid->addWidget(label, r, 0);
    grid->addWidget(formula, r, 1);
    grid->addWidget(add(row.mono, new QLineEdit), r, 2);
    grid->addWidget(add(row.aver, new QLineEdit), r, 3);
    ++r;
  }
  auto* immonium = add(Dlg::IDC_IMMONIUM, new QLineEdit);
  grid->addWidget(new QLabel("&Immonium ion mass:"), r, 0);
  grid->addWidget(immonium, r++, 1);
  grid->addWidget(new QLabel("Validity of neutral-loss sequence ions calculations:"), r++, 0, 1, 4);
  auto* losses = new QHBoxLayout;
  for (auto [id, text] : {std::pair{Dlg::IDC_LOSS_H2O, "- H&2O"},
                          {Dlg::IDC_LOSS_NH3, "- NH&3"},
                          {Dlg::IDC_LOSS_PO4, "- PO&4"},
                          {Dlg::IDC_LOSS_SOCH4, "- S&OCH4"}})
    losses->addWidget(add(id, new QCheckBox(QString::fromLatin1(text))));
  grid->addLayout(losses, r++, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  // The pair type is written out with int so that one list can hold both the dialog's own ids and
  // IDCANCEL.
  for (auto [id, text] : {std::pair<int, const char*>{Dlg::IDC_ADD, "&Add"},
                          {Dlg::IDC_UPDATE, "&Update"},
                          {Dlg::IDC_DELETE, "De&lete"},
                          {Dlg::IDC_HELP_BUTTON, "&Help"},
                          {IDCANCEL, "&Close"}}) {
    auto* b = add(id, new QPushButton(QString::fromLatin1(text)));
    // In a QDialog an auto-default button takes over the Enter key when it gets the focus;
    // switching that off leaves Enter with Add.
    b->setAutoDefault(false);
    if (id == Dlg::IDC_ADD) b->setDefault(true);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, r, 0, 1, 4);
  columns->addLayout(grid, 1);
}

int CUserDefAAsWnd::itemCount(int id) const {
  return id == Dlg::IDC_NAME ? m_list->count() : DialogWindow::itemCount(id);
}

// Returns the row really used, which may differ from the one asked for. With three items, an index
// of -1 or 7 appends at row 3, while 1 inserts at row 1.
int CUserDefAAsWnd::insertItem(int id, int index, std::string_view text) {
  if (id != Dlg::IDC_NAME) return DialogWindow::insertItem(id, index, text);
  const int at = index < 0 || index > m_list->count() ? m_list->count() : index;
  m_list->insertItem(at, ToQt(text));
  return at;
}

void CUserDefAAsWnd::deleteItem(int id, int index) {
  if (id != Dlg::IDC_NAME) return DialogWindow::deleteItem(id, index);
  // takeItem hands ownership to the caller, so the item must be deleted here. For a row that
  // doesn't exist it gives null, and the delete does nothing.
  delete m_list->takeItem(index);
}

void CUserDefAAsWnd::clearItems(int id) {
  if (id != Dlg::IDC_NAME) return DialogWindow::clearItems(id);
  m_list->clear();
}

std::string CUserDefAAsWnd::itemText(int id, int index, int column) const {
  if (id != Dlg::IDC_NAME) return DialogWindow::itemText(id, index, column);
  const QListWidgetItem* item = m_list->item(index);
  // A row outside the list has no item and reads as an empty string.
  return item ? FromQt(item->text()) : std::string();
}

int CUserDefAAsWnd::curSel(int id) const {
  return id == Dlg::IDC_NAME ? m_list->currentRow() : DialogWindow::curSel(id);
}

// Selecting an item shows its text in the edit, as a simple combo does.
void CUserDefAAsWnd::setCurSel(int id, int index) {
  if (id != Dlg::IDC_NAME) return DialogWindow::setCurSel(id, index);
  // Changing the row from code does not emit itemClicked, so the dialog gets no selChange from the
  // handler above.
  m_list->setCurrentRow(index);
  if (index >= 0 && index < m_list->count()) {
    const QString text = m_list->item(index)->text();
    // setText drops the edit's undo history and moves the cursor, so it is skipped when the text
    // already matches.
    if (m_name->text() != text) m_name->setText(text);
  } else {
    // An index outside the list, such as -1, removes the highlight but leaves the edit's text as
    // it was.
    m_list->clearSelection();
  }
}
