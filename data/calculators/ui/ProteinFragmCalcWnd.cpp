/*
 * Builds the protein calculator's window and its results window, and implements the sequence edit
 * between them and the calculator. The edit turns typing, caret and mouse moves, scrolling and
 * wrapping into texts for the position and line-number displays. The calculator opens other
 * windows through callbacks that its window sets in the constructor and clears in the destructor;
 * the results window does the same for row changes and label options. The results list reuses the
 * shared table view, reads the results dialog's data directly and passes header clicks to that
 * dialog.
 */
#include "data/calculators/ui/ProteinFragmCalcWnd.h"

#include "data/calculators/ui/EnzymesWnd.h"
#include "data/calculators/ui/UserDefAAsWnd.h"
#include "data/calculators/ui/logic/PFragmSeqText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace korvane::ui;
using Calc = CProteinFragmCalcDlg;
using Results = CPFragmResultsDlg;

namespace {

constexpr int kSequenceColumn = 2;  // after "Num" and "From-To"

QLabel* Label(const char* text, QWidget* buddy) {
  auto* label = new QLabel(QString::fromLatin1(text));
  label->setBuddy(buddy);
  return label;
}

QPushButton* Button(const char* text) {
  auto* b = new QPushButton(QString::fromLatin1(text));
  // Leaves the Enter key with the button that the window marks as default, even while this one has
  // the focus.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// ---- the sequence edit ----

CPFragmSeqEdit::CPFragmSeqEdit(CProteinFragmCalcDlg& calc, QWidget* parent) : QPlainTextEdit(parent), m_calc(calc) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Breaks inside a word when it does not fit, since a long sequence may have no spaces to break
  // at.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A scroll bar that came and went would change the text width, and with it the wrapping and the
  // line numbers.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without tracking, move events arrive only while a button is held, and the position under the
  // mouse would not follow plain hovering.
  viewport()->setMouseTracking(true);
  // The numbers beside the edit follow the lines shown.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowLineNumbers(); });
}

// Gives one length per displayed line, not per paragraph: 25 letters wrapped at 10 give 10, 10 and
// 5. An empty document gives an empty list.
std::vector<size_t> CPFragmSeqEdit::WrappedLineLengths() const {
  std::vector<size_t> lengths;
  const QTextDocument* doc = document();
  if (doc->isEmpty()) return lengths;
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    layout->blockBoundingRect(block);  // lays the block out when it was not yet
    const QTextLayout* lines = block.layout();
    const int count = lines ? lines->lineCount() : 0;
    if (count <= 0) {
      // A block without laid-out lines counts as one line. Its length includes the paragraph
      // separator, hence the 1 taken off: "ABC" has length 4 and gives 3, an empty block gives 0.
      lengths.push_back(static_cast<size_t>(block.length() - 1));
      continue;
    }
    for (int i = 0; i < count; ++i) lengths.push_back(static_cast<size_t>(lines->lineAt(i).textLength()));
  }
  return lengths;
}

// Returns the zero-based index of the top displayed line, counted as in WrappedLineLengths(), so
// that it can serve as a position in that list. With blocks of 3 and 1 lines above, and the second
// line of the next block on top, the result is 3 + 1 + 1 = 5.
size_t CPFragmSeqEdit::FirstVisibleLine() const {
  // The top-left of the text, inside the document's margin (the corner itself hits the first character).
  const int margin = static_cast<int>(document()->documentMargin());
  const QTextCursor top = cursorForPosition(QPoint(margin, margin));
  const QTextBlock first = top.block();
  size_t index = 0;
  // Adds up the displayed lines of the blocks above the top one; a block with no lines yet counts
  // as one, matching the single entry it gets in WrappedLineLengths().
  for (QTextBlock block = document()->begin(); block.isValid() && block != first; block = block.next())
    index += static_cast<size_t>(std::max(1, block.layout() ? block.layout()->lineCount() : 1));
  if (const QTextLayout* lines = first.layout()) {
    // A long paragraph may be scrolled part of the way, so the line within the top block is added
    // too.
    const QTextLine line = lines->lineForTextPosition(top.positionInBlock());
    if (line.isValid()) index += static_cast<size_t>(line.lineNumber());
  }
  return index;
}

void CPFragmSeqEdit::ShowCaretPos() { m_calc.UpdateCaretPosTxtCtrl(pfragmseq::PositionText(textCursor().position())); }

// Lengths and first line are worked out afresh on each call, walking the blocks from the start, so
// nothing cached can go stale after an edit, a scroll or a resize.
void CPFragmSeqEdit::ShowLineNumbers() {
  m_calc.UpdateLineNumTxtCtrl(pfragmseq::LineNumbersText(WrappedLineLengths(), FirstVisibleLine()));
}

void CPFragmSeqEdit::OnTextChanged() {
  ShowCaretPos();
  ShowLineNumbers();
}

// Runs when the edit gets the focus and when the window becomes active. The calculator is told of
// the sequence first, before the displays are rewritten; the caret position comes last, so it is
// current whatever SetPosToNA() has set.
void CPFragmSeqEdit::OnActivated() {
  m_calc.OnSequenceChanged();
  m_calc.SetPosToNA();
  ShowLineNumbers();
  ShowCaretPos();
}

void CPFragmSeqEdit::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  OnActivated();
}

void CPFragmSeqEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // The position under the mouse no longer applies once the focus is gone; the next mouse move
  // over the text fills it in again.
  m_calc.SetPosToNA();
}

void CPFragmSeqEdit::mouseReleaseEvent(QMouseEvent* event) {
  // A click moves the caret without changing the text, so textChanged would not report it.
  if (event->button() == Qt::LeftButton) ShowCaretPos();
  QPlainTextEdit::mouseReleaseEvent(event);
}

void CPFragmSeqEdit::mouseMoveEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseMoveEvent(event);
  // Converts the mouse point into the nearest text position; the caret itself stays where it is.
  m_calc.UpdatePosTxtCtrl(pfragmseq::PositionText(cursorForPosition(event->position().toPoint()).position()));
}

// The arrow keys move the caret on the key press, so by the release the new position can be read.
// Typed text is reported through textChanged instead.
void CPFragmSeqEdit::keyReleaseEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      ShowCaretPos();
      break;
    default:
      break;
  }
  QPlainTextEdit::keyReleaseEvent(event);
}

void CPFragmSeqEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  ShowLineNumbers();  // the lines wrap anew
}

// ---- the calculator ----

CProteinFragmCalcWnd::CProteinFragmCalcWnd(CProteinFragmCalcDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), m_dlg(dialog) {
  setWindowTitle("Protein Calculator");
  auto* layout = new QVBoxLayout(this);

  // Created before its label and row because the label needs it as buddy and the line numbers copy
  // its font.
  m_sequence = new CPFragmSeqEdit(dialog);
  layout->addWidget(Label("&Sequence:", m_sequence));
  auto* sequenceRow = new QHBoxLayout;
  auto* lines = add(Calc::IDC_LINE_NUMBERS, new QLabel);
  lines->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // The same font gives the numbers the same line height as the text, which keeps the two columns
  // level.
  lines->setFont(m_sequence->font());
  lines->setMinimumWidth(48);
  sequenceRow->addWidget(lines);
  // The stretch gives extra width to the edit, while the number column stays near its minimum of
  // 48 pixels.
  sequenceRow->addWidget(add(Calc::IDC_SEQUENCE, m_sequence), 1);
  layout->addLayout(sequenceRow, 1);
  // After the window's own report of the change, so the calculator has the text first.
  connect(m_sequence, &QPlainTextEdit::textChanged, this, [this] { m_sequence->OnTextChanged(); });

  auto* indicators = new QHBoxLayout;
  for (auto [id, text] :
       {std::pair<int, const char*>{Calc::IDC_CUR, " CUR:"}, {Calc::IDC_POS, " POS:"}, {Calc::IDC_LEN, " LEN:"}}) {
    indicators->addWidget(new QLabel(QString::fromLatin1(text)));
    auto* value = add(id, new QLabel("0"));
    value->setMinimumWidth(50);
    indicators->addWidget(value);
  }
  indicators->addWidget(add(Calc::IDC_MH_TYPE, Button("MH+")));
  indicators->addWidget(add(Calc::IDC_MASS_TYPE, Button("Mono")));
  indicators->addWidget(new QLabel(" Peptide Mass:"));
  auto* mass = add(Calc::IDC_PEPTIDE_MASS, new QLabel("0"));
  mass->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  mass->setMinimumWidth(120);
  indicators->addWidget(mass);
  indicators->addStretch();
  layout->addLayout(indicators);

  auto* grid = new QGridLayout;
  // Registers a new combo box under its id and returns it, so that it can serve both as a label's
  // buddy and as a grid cell.
  auto combo = [this](int id) { return add(id, new QComboBox); };
  QComboBox* nTerm = combo(Calc::IDC_NTERM);
  QComboBox* cTerm = combo(Calc::IDC_CTERM);
  auto* tolerance = add(Calc::IDC_TOLERANCE, new QLineEdit);
  grid->addWidget(Label("&N-terminus", nTerm), 0, 0);
  grid->addWidget(nTerm, 0, 1);
  grid->addWidget(Label("C-termin&us", cTerm), 0, 2);
  grid->addWidget(cTerm, 0, 3);
  grid->addWidget(Label("&Tolerance:", tolerance), 0, 4);
  grid->addWidget(tolerance, 0, 5);
  grid->addWidget(add(Calc::IDC_TOLER_UNIT, Button("ppm")), 0, 6);
  QComboBox* cystines = combo(Calc::IDC_CYSTINES);
  QComboBox* enzyme = combo(Calc::IDC_ENZYME);
  grid->addWidget(Label("C&ysteines are modified by:", cystines), 1, 0);
  grid->addWidget(cystines, 1, 1);
  grid->addWidget(Label("&Enzyme specificity:", enzyme), 1, 2);
  grid->addWidget(enzyme, 1, 3, 1, 2);
  QComboBox* missed = combo(Calc::IDC_MISSED_CLEAVAGES);
  QComboBox* mode = combo(Calc::IDC_MODE);
  grid->addWidget(Label("Missed clea&vages:", missed), 2, 0);
  grid->addWidget(missed, 2, 1);
  grid->addWidget(Label("&Interpretation mode:", mode), 2, 2);
  grid->addWidget(mode, 2, 3, 1, 2);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  auto* listAll = add(Calc::IDC_LIST_ALL, new QPushButton("&List All"));
  // List All answers the Enter key; the buttons made by Button() do not compete for it.
  listAll->setDefault(true);
  buttons->addWidget(listAll);
  for (auto [id, text] : {std::pair<int, const char*>{Calc::IDC_LIST_MATCHES, "List &Matched Masses"},
                          {Calc::IDC_LOAD_SEQUENCE, "Load Se&quence..."},
                          {Calc::IDC_USER_AAS, "Edit &Amino Acid List..."},
                          {Calc::IDC_EDIT_ENZYMES, "Edit En&zyme List..."},
                          {IDCANCEL, "&Close"}})
    buttons->addWidget(add(id, Button(text)));
  layout->addLayout(buttons);

  // As with the two callbacks after it, the window is a local object built around the dialog it is
  // given, and it is gone once DoModal() has returned its result.
  dialog.m_runResults = [this](CPFragmResultsDlg& results) {
    CPFragmResultsWnd window(results, this);
    return results.DoModal();
  };
  dialog.m_runEnzymes = [this](CEnzymesDlg& enzymes) {
    CEnzymesWnd window(enzymes, this);
    return enzymes.DoModal();
  };
  dialog.m_runUserDefAAs = [this](CUserDefAAsDlg& aas) {
    CUserDefAAsWnd window(aas, this);
    return aas.DoModal();
  };
  // Asks for an existing file to open and returns the first path, or an empty string when none was
  // chosen.
  dialog.m_fileDialog = [this](const CProteinFragmCalcDlg::FileRequest& r) {
    FileDialogRequest request;
    request.open = true;
    request.filter = r.filter;
    const std::vector<std::string> paths = RunFileDialog(request, this);
    return paths.empty() ? std::string() : paths.front();
  };
  // Selects the whole loaded text, so typing or pasting replaces it.
  dialog.m_onSequenceLoaded = [this] { m_sequence->selectAll(); };
  resize(760, 520);
}

// The callbacks capture this window, while the dialog is only referenced and may be used after it;
// they are cleared so that none can reach a destroyed window.
CProteinFragmCalcWnd::~CProteinFragmCalcWnd() {
  m_dlg.m_runResults = nullptr;
  m_dlg.m_runEnzymes = nullptr;
  m_dlg.m_runUserDefAAs = nullptr;
  m_dlg.m_fileDialog = nullptr;
  m_dlg.m_onSequenceLoaded = nullptr;
}

void CProteinFragmCalcWnd::changeEvent(QEvent* event) {
  DialogWindow::changeEvent(event);
  // Losing activation raises the same event and is filtered out by isActiveWindow(). OnActivated()
  // writes to the calculator's displays, so it also waits until the dialog has a window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_dlg.hasWindow()) m_sequence->OnActivated();
}

// ---- the results ----

CPFragmResultsListCtrl::CPFragmResultsListCtrl(CPFragmResultsDlg& dialog, QWidget* parent)
    : IonTableView("", dialog.GetNumColumns() + 1, parent), m_dlg(dialog) {
  // The functions read the dialog's own data through this pointer, so the dialog must outlive the
  // list. SetSource() lays the columns out at once and calls the overrides below, which need
  // m_dlg; it is already initialised here.
  const CPFragmResultsData* data = &dialog.Data();
  SetSource([data] { return data->GetNumRows(); }, [data] { return data->GetNumColumns(); },
            [data](int c) {
              const char* h = data->GetHeader(c);
              return std::string(h ? h : "");
            },
            [data](int r, int c) { return data->GetCellText(r, c); });
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The list does not sort itself: the dialog gets the column, and the list is redrawn when the
    // dialog calls m_onRowsChanged.
    Notification n{Results::IDC_LIST, Notify::headerClick};
    n.column = column;
    m_dlg.notify(n);
  });
}

// Replaces the base's fixed divisor with the dialog's own rule, asking for the column count at
// each layout.
int CPFragmResultsListCtrl::FilledColumnWidth(int width) const {
  return CPFragmResultsDlg::ColumnWidth(width, m_dlg.GetNumColumns());
}

// A fragment's sequence is read whole: its column widens to the longest one listed.
int CPFragmResultsListCtrl::LeastColumnWidth(int column) const {
  // The layout takes the larger of this and the filled width: if that is 80 and the sequences need
  // 210, the column gets 210. Zero leaves the other columns to the filled width and their titles.
  return column == kSequenceColumn ? sizeHintForColumn(column) : 0;
}

CPFragmResultsWnd::CPFragmResultsWnd(CPFragmResultsDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), m_dlg(dialog) {
  setWindowTitle("Protein Fragmentation Results");
  auto* layout = new QVBoxLayout(this);
  m_list = new CPFragmResultsListCtrl(dialog);
  m_list->setObjectName("results");
  layout->addWidget(Label("&Fragments", m_list));
  layout->addWidget(m_list, 1);
  auto* buttons = new QHBoxLayout;
  for (auto [id, text] : {std::pair<int, const char*>{Results::IDC_LABEL_PEAKS, "La&bel Peaks"},
                          {Results::IDC_LABEL_OPTIONS, "Label &Options..."},
                          {Results::IDC_SEND_TO, "&Send To ..."},
                          {Results::IDC_PRINT, "&Print..."}})
    buttons->addWidget(add(id, Button(text)));
  buttons->addStretch();
  // Close is registered as IDCANCEL and is the default button, so Enter closes the window; there
  // is no OK.
  auto* close = add(IDCANCEL, new QPushButton("&Close"));
  close->setDefault(true);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  // The list reads its rows live but cannot notice a change, so the dialog has to announce new or
  // reordered rows here.
  dialog.m_onRowsChanged = [this] { m_list->Refresh(); };
  dialog.m_runLblOpts = [this](CPFragmLblOptsDlg& options) {
    CPFragmLblOptsWnd window(options, this);
    return options.DoModal();
  };
  resize(640, 420);
  dialog.m_listWidth = m_list->width();
}

// Both callbacks capture this window and would dangle if the dialog kept them.
CPFragmResultsWnd::~CPFragmResultsWnd() {
  m_dlg.m_onRowsChanged = nullptr;
  m_dlg.m_runLblOpts = nullptr;
}
