/*
 * Builds the windows of the prompts: each constructor creates the widgets, registers those the
 * presenter works with under its ids and lays them out. Two windows also give their presenter a
 * function, one to measure text and one to ask for a file name, and these use the window, so they
 * may be called only while it exists. The history removal window does more work when it is shown,
 * because its width depends on titles that are not there yet during construction.
 */
#include "app/processing/ui/PromptWindows.h"

#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

using namespace korvane::ui;

namespace {

QString Text(const char* text) { return QString::fromLatin1(text); }

// Buttons in a row at the right, each under its id.
QHBoxLayout* ButtonRow(DialogWindow& w, std::initializer_list<std::pair<int, const char*>> buttons) {
  // The row starts without a parent; the layout it is added to takes it over.
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const auto& [id, text] : buttons) row->addWidget(w.add(id, new QPushButton(Text(text), &w)));
  return row;
}

QHBoxLayout* OkCancel(DialogWindow& w) { return ButtonRow(w, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}); }

}  // namespace

CProcHistoryOptionsWnd::CProcHistoryOptionsWnd(CProcHistoryOptionsDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Processing History Options");
  auto* layout = new QVBoxLayout(this);
  auto* turn = new QGroupBox("Turn processing history", this);
  auto* turnRow = new QHBoxLayout(turn);
  // The radio buttons are children of their group box, so On and Off exclude each other without
  // affecting the Purge and Save pair below.
  turnRow->addWidget(add(CProcHistoryOptionsDlg::IDC_OFF, new QRadioButton("O&ff", turn)));
  turnRow->addWidget(add(CProcHistoryOptionsDlg::IDC_ON, new QRadioButton("O&n", turn)));
  layout->addWidget(turn);
  // The group box is registered as well: Qt enables and disables children with their parent, so
  // one id can switch all three controls.
  auto* closing = add(CProcHistoryOptionsDlg::IDC_CLOSE_GROUP, new QGroupBox("When closing data file", this));
  auto* closingRows = new QVBoxLayout(closing);
  closingRows->addWidget(
      add(CProcHistoryOptionsDlg::IDC_PURGE, new QRadioButton("&Purge processing history", closing)));
  closingRows->addWidget(add(CProcHistoryOptionsDlg::IDC_SAVE, new QRadioButton("&Save processing history", closing)));
  closingRows->addWidget(add(CProcHistoryOptionsDlg::IDC_SHOW, new QCheckBox("Sho&w 'save history' dialog", closing)));
  layout->addWidget(closing);
  layout->addLayout(OkCancel(*this));
}

CProcessingHistoryWnd::CProcessingHistoryWnd(CProcessingHistoryDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle(Text(CProcessingHistoryDlg::kTitle));
  auto* layout = new QGridLayout(this);
  auto* icon = add(CProcessingHistoryDlg::IDC_ICON, new QLabel(this));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  layout->addWidget(icon, 0, 0);
  layout->addWidget(new QLabel("Do you want to save the file's processing history?", this), 0, 1);
  layout->addWidget(add(CProcessingHistoryDlg::IDC_DONT_SHOW, new QCheckBox("Don't show this dialog again", this)), 1,
                    1);
  layout->addLayout(ButtonRow(*this, {{CProcessingHistoryDlg::IDSAVE, "&Save"},
                                      {CProcessingHistoryDlg::IDPURGE, "&Purge"},
                                      {IDCANCEL, "Cancel"}}),
                    2, 0, 1, 2);
  // Makes Purge, not Save, the default button. The result of the cast is used unchecked, so this
  // must follow the ButtonRow call that registers a push button under that id.
  qobject_cast<QPushButton*>(control(CProcessingHistoryDlg::IDPURGE))->setDefault(true);
}

CRemoveHistoryWnd::CRemoveHistoryWnd(CRemoveHistoryDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), dialog_(dialog) {
  setWindowTitle("Remove Processing History");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Select data to remove", this));
  list_ = add(CRemoveHistoryDlg::IDC_LIST, new QListWidget(this));
  // Several titles can be selected at once, with Shift or Ctrl.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(list_);
  layout->addLayout(ButtonRow(
      *this, {{CRemoveHistoryDlg::IDC_SELECT_ALL, CRemoveHistoryDlg::kSelectAll}, {IDOK, "OK"}, {IDCANCEL, "Cancel"}}));
  QListWidget* list = list_;
  // The metrics are built at each call, so the width follows the list's current font. The length
  // is passed explicitly and the bytes are read as Latin-1.
  dialog.m_textWidth = [list](const std::string& text) {
    return QFontMetrics(list->font())
        .horizontalAdvance(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
  };
}

void CRemoveHistoryWnd::setVisible(bool visible) {
  // The fit is made just before a hidden window appears, so its first size is already right. A
  // repeated call on a visible window does not measure again.
  if (visible && !isVisible()) FitListToTitles();
  DialogWindow::setVisible(visible);
}

void CRemoveHistoryWnd::FitListToTitles() {
  // Titles of successive steps differ only at their end: every row is as wide as the widest title, and the list
  // shows that whole where the screen has room and scrolls sideways over it where it has not.
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSizeHint(QSize());
  // Qt's item views draw text with this margin plus one pixel on each side: a style margin of 2
  // adds 2 * 3 = 6 pixels to the text width.
  const int textMargins = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
  // The hints were cleared above, so the column reports the natural width of its rows. Left in
  // place, the widths of an earlier fit would be measured again and the list could not get
  // narrower.
  const int widest = std::max(dialog_.horizontalExtent() + textMargins, list_->sizeHintForColumn(0));
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSizeHint(QSize(widest, list_->sizeHintForRow(i)));

  const int least = 60 * QFontMetrics(list_->font()).averageCharWidth();
  // Room for a vertical scroll bar is included, so that its appearance does not cut off the widest
  // title.
  const int wanted =
      widest + 2 * list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
  // The owner's screen is preferred, because this window has not been placed yet.
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  const QScreen* screen = owner ? owner->screen() : this->screen();
  int room = wanted;
  if (screen) {
    // Before it is shown the window's frame is not known: the owner's borders stand in for its own.
    const int borders = owner ? owner->frameGeometry().width() - owner->geometry().width() : 0;
    const QMargins around = layout()->contentsMargins();
    room = screen->availableGeometry().width() - borders - around.left() - around.right();
  }
  // The screen limits the width, but the minimum of 60 average characters wins over both. With
  // least 420 and room 1200, a wanted width of 1500 gives 1200 and one of 300 gives 420.
  list_->setMinimumWidth(std::max(least, std::min(wanted, room)));
}

CSelectSpectrumWnd::CSelectSpectrumWnd(CSelectSpectrumDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Select Spectrum for Display");
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Spectrum #", this), 0, 0);
  layout->addWidget(add(CSelectSpectrumDlg::IDC_NUMBER, new QLineEdit(this)), 0, 1);
  // The arrows are a separate control with their own id; no range is set here.
  layout->addWidget(add(CSelectSpectrumDlg::IDC_SPIN, new SpinArrows(this)), 0, 2);
  layout->addLayout(OkCancel(*this), 1, 0, 1, 3);
}

CSignalToNoiseThresholdWnd::CSignalToNoiseThresholdWnd(CSignalToNoiseThresholdDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Signal To Noise Threshold");
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Enter S/N Threshold", this), 0, 0);
  layout->addWidget(add(CSignalToNoiseThresholdDlg::IDC_THRESHOLD, new QLineEdit(this)), 0, 1);
  layout->addLayout(OkCancel(*this), 1, 0, 1, 2);
}

CCalibrationExportWnd::CCalibrationExportWnd(CCalibrationExportDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Dialog");
  auto* layout = new QGridLayout(this);
  auto* list = add(CCalibrationExportDlg::IDC_LIST, new ReportList(this));
  // One row at most can be selected.
  list->setMultipleSelection(false);
  layout->addWidget(list, 0, 0, 1, 2);
  layout->addWidget(new QLabel("Title", this), 1, 0);
  auto* title = add(CCalibrationExportDlg::IDC_TITLE, new QLineEdit(this));
  // The user can select and copy the title but not type in it.
  title->setReadOnly(true);
  layout->addWidget(title, 1, 1);
  layout->addLayout(ButtonRow(*this, {{CCalibrationExportDlg::IDC_EXPORT, "Export ..."}, {IDCANCEL, "Cancel"}}), 2, 0,
                    1, 2);
  dialog.m_saveDialog = [this](const CCalibrationExportDlg::SaveRequest& r) {
    FileDialogRequest request;
    // Turns the shared file dialog request into one for saving.
    request.open = false;
    request.filter = r.filter;
    request.defaultExtension = r.defaultExtension;
    request.fileName = r.fileName;
    request.overwritePrompt = r.overwritePrompt;
    const std::vector<std::string> paths = RunFileDialog(request, this);
    // No path, as after a cancel, becomes an empty string; otherwise the first path is returned.
    return paths.empty() ? std::string() : paths.front();
  };
}
