#include "platform/ui/Services.h"

#include "platform/ui/DefaultPrinter.h"
#include "platform/ui/core/WaitScope.h"

#include "platform/ui/QtText.h"
#include "platform/ui/core/MessageBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <mutex>
#include <sstream>

namespace korvane::ui {

bool SetClipboardText(const std::string& cp1252) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(ToQt(cp1252));
  return true;
}

std::optional<std::string> GetClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasText()) return std::nullopt;
  return FromQt(data->text());
}

bool ClipboardHasText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasText();
}

std::vector<std::string> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  const auto trim = [](std::string text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    // Qt takes the patterns from the name's last parentheses, separated by blanks: the name shows the pattern part
    // itself there, and "*.*" (every file on the desktop the filters were written for) becomes "*".
    std::string patterns;
    std::stringstream list(parts[i + 1]);
    for (std::string p; std::getline(list, p, ';');) {
      p = trim(p);
      if (p.empty()) continue;
      // Cut to its "*": as a Qt pattern "*.*" would hide every file whose name has no dot.
      if (p == "*.*") p.resize(1);
      patterns += (patterns.empty() ? "" : " ") + p;
    }
    std::string name = trim(parts[i]);
    if (const size_t open = name.rfind('('); open != std::string::npos && name.back() == ')')
      name = trim(name.substr(0, open));
    out.push_back(name + " (" + patterns + ")");
  }
  return out;
}

namespace {
std::function<std::vector<std::string>(const FileDialogRequest&)>& fileScript() {
  static std::function<std::vector<std::string>(const FileDialogRequest&)> script;
  return script;
}
}  // namespace

void SetFileDialogScript(std::function<std::vector<std::string>(const FileDialogRequest&)> script) {
  fileScript() = std::move(script);
}

namespace {
// The program's file dialog. A name with wildcards ("*.txt", "data/*.msm;*.bic") is a filter, as file dialogs take
// it: OK or Enter on it moves to its folder and lists only the files its patterns match, and never names a file.
// With `onAccept`, OK hands the selection on and keeps the dialog open (a folder still opens as usual).
class ProgramFileDialog : public QFileDialog {
 public:
  ProgramFileDialog(QWidget* parent, const QString& title, const QString& folder,
                    std::function<void(const std::vector<std::string>&)> onAccept)
      : QFileDialog(parent, title, folder), onAccept_(std::move(onAccept)) {
    // Qt's own dialog on every desktop, so the name field behaves the same everywhere.
    setOption(QFileDialog::DontUseNativeDialog);
    if (QLineEdit* name = nameField()) name->installEventFilter(this);
  }
  void accept() override {
    if (FilterByTypedName()) return;
    const QStringList chosen = selectedFiles();
    if (!onAccept_ || (chosen.size() == 1 && QFileInfo(chosen.front()).isDir())) {
      QFileDialog::accept();
      return;
    }
    std::vector<std::string> paths;
    for (const QString& f : chosen)
      if (QFileInfo(f).isFile()) paths.push_back(FromQt(f));
    if (paths.empty()) return;
    onAccept_(paths);
    // What was added leaves the listing's selection and the name field, ready for the next name. A selection left
    // would write its name back into the emptied field, and the emptied name selects the folder itself (the button
    // would then read "Open"), so the selection is cleared on both sides of it. The two views share one selection.
    auto* listing = findChild<QAbstractItemView*>("listView");
    if (listing) listing->clearSelection();
    if (QLineEdit* name = nameField()) name->clear();
    if (listing) listing->clearSelection();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Enter on a pattern filters even where OK is off (an open dialog's OK waits for an existing file).
    if (event->type() == QEvent::KeyPress && watched == nameField()) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FilterByTypedName()) return true;
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  QLineEdit* nameField() const { return findChild<QLineEdit*>("fileNameEdit"); }

  // With wildcards in the name field: its folder part opened, its patterns made the listing's filter, the patterns
  // left in the field; true. False for a plain name.
  bool FilterByTypedName() {
    QLineEdit* name = nameField();
    if (!name) return false;
    const QString typed = name->text().trimmed();
    if (!typed.contains(u'*') && !typed.contains(u'?')) return false;
    const qsizetype slash = typed.lastIndexOf(u'/');
    if (slash >= 0) {
      const QString part = typed.left(slash + 1);
      const QFileInfo folder(QDir::isAbsolutePath(part) ? part : directory().absoluteFilePath(part));
      // A folder that is not there leaves the listing as it was; the name stays for the user to mend.
      if (!folder.isDir()) return true;
      setDirectory(folder.absoluteFilePath());
    }
    const QString patternText = typed.mid(slash + 1);
    QStringList patterns;
    for (const QString& p : patternText.split(u';', Qt::SkipEmptyParts))
      if (!p.trimmed().isEmpty()) patterns << p.trimmed();
    if (auto* model = findChild<QFileSystemModel*>(); model && !patterns.isEmpty()) model->setNameFilters(patterns);
    name->setText(patternText);
    return true;
  }

  std::function<void(const std::vector<std::string>&)> onAccept_;
};
}  // namespace

std::vector<std::string> RunFileDialog(const FileDialogRequest& given, QWidget* parent) {
  // A dialog that names no folder opens in the current one (where the last file opened lies), not in the folder a
  // dialog last showed.
  FileDialogRequest request = given;
  if (request.folder.empty()) request.folder = FromQt(QDir::currentPath());
  if (fileScript()) return fileScript()(request);
  ProgramFileDialog dialog(parent, ToQt(request.title), ToQt(request.folder), request.onAccept);
  QStringList filters;
  for (const std::string& f : ParseFilter(request.filter)) filters << ToQt(f);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
  if (!request.fileName.empty()) dialog.selectFile(ToQt(request.fileName));
  if (request.open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple    ? QFileDialog::ExistingFiles
                       : request.mustExist ? QFileDialog::ExistingFile
                                           : QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  }
  if (request.extra) {
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(request.extra, grid->rowCount(), 0, 1, grid->columnCount());
    // The dialog took its size before the controls came; they add to its height rather than take it from the
    // folder listing, as far as the screen has room.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() -
                                  dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog)
                            : dialog.height();
    dialog.resize(dialog.width(),
                  std::max(dialog.height(), std::min(dialog.height() + request.extra->sizeHint().height(), room)));
  }
  if (!request.acceptLabel.empty()) dialog.setLabelText(QFileDialog::Accept, ToQt(request.acceptLabel));
  // The listing's size, type and date columns are as wide as their texts, so none is cut short.
  if (auto* listing = dialog.findChild<QTreeView*>("treeView"); listing && listing->header()->count() == 4)
    for (int c : {1, 2, 3}) listing->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  if (request.onAccept) {
    if (auto* box = dialog.findChild<QDialogButtonBox*>())
      if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->hide();
    // A typed name completes in place: a completion popup would take the first click on Add to close itself.
    if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"); name && name->completer())
      name->completer()->setCompletionMode(QCompleter::InlineCompletion);
  }
  std::vector<std::string> out;
  if (dialog.exec() == QDialog::Accepted)
    for (const QString& f : dialog.selectedFiles()) out.push_back(FromQt(f));
  if (request.extra) request.extra->setParent(nullptr);  // the caller keeps its controls
  return out;
}

namespace {
QPrinter& appPrinter() {
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}
}  // namespace

QPrinter* ChoosePrinter(const std::string& docName, QWidget* parent, const std::string& outputPdf, bool pageChoice) {
  QPrinter& printer = appPrinter();
  printer.setDocName(ToQt(docName));
  if (!outputPdf.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQt(outputPdf));
    return &printer;
  }
  printer.setOutputFormat(QPrinter::NativeFormat);
  if (AutomationMode()) return &printer;
  QPrintDialog dialog(&printer, parent);
  if (!pageChoice) {
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  }
  return dialog.exec() == QDialog::Accepted ? &printer : nullptr;
}

QPrinter* DefaultPrinter(const std::string& docName) {
  QPrinter& printer = appPrinter();
  printer.setDocName(ToQt(docName));
  printer.setOutputFormat(QPrinter::NativeFormat);
  return &printer;
}

bool Print(const PrintJob& job, QWidget* parent, const std::string& outputPdf) {
  QPrinter* chosen = ChoosePrinter(job.name, parent, outputPdf);
  if (!chosen) return false;
  QPrinter& printer = *chosen;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  for (int i = 0; i < job.pages; ++i) {
    if (i > 0 && !printer.newPage()) return false;
    if (job.printPage) job.printPage(painter, QRect(QPoint(0, 0), page.size()), i + 1);
  }
  return painter.end();
}

bool PageSetup(QWidget* parent) {
  QPageSetupDialog dialog(&appPrinter(), parent);
  return dialog.exec() == QDialog::Accepted;
}

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

namespace {

// Window-less code's wait scopes show Qt's wait cursor once this layer is loaded (and an application runs).
const bool kWaitCursorHooks = [] {
  SetWaitCursorHooks(
      [] {
        if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      },
      [] {
        if (qGuiApp && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
      });
  return true;
}();

}  // namespace

void SetCursorShape(QWidget* widget, CursorShape shape) {
  static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,   Qt::IBeamCursor,        Qt::WaitCursor,
                                           Qt::CrossCursor,   Qt::SizeHorCursor,      Qt::SizeVerCursor,
                                           Qt::SizeAllCursor, Qt::PointingHandCursor, Qt::ForbiddenCursor};
  if (widget) widget->setCursor(shapes[static_cast<int>(shape)]);
}

namespace {
std::mutex g_beepMutex;
bool g_recordBeeps = false;
std::vector<UINT> g_beeps;
}  // namespace

void MessageBeep(UINT type) {
  {
    std::lock_guard lock(g_beepMutex);
    if (g_recordBeeps) {
      g_beeps.push_back(type);
      return;
    }
  }
  QApplication::beep();
}

void RecordBeeps(bool on) {
  std::lock_guard lock(g_beepMutex);
  g_recordBeeps = on;
  g_beeps.clear();
}

std::vector<UINT> RecordedBeeps() {
  std::lock_guard lock(g_beepMutex);
  return g_beeps;
}

void ClampToRect(int& x, int& y, const ClipRect& r) {
  x = std::clamp(x, r.left, std::max(r.left, r.right - 1));
  y = std::clamp(y, r.top, std::max(r.top, r.bottom - 1));
}

}  // namespace korvane::ui
