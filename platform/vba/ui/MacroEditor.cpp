#include "platform/vba/ui/MacroEditor.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace korvane::vba {
namespace {
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

MacroEditor::MacroEditor(MacroRuntime& runtime, Hooks hooks, QWidget* parent)
    : QMainWindow(parent), rt_(runtime), hooks_(std::move(hooks)) {
  setWindowTitle(Q("Macro Editor - " + rt_.ProjectName()));
  // The panes keep the layout's margin from every edge of the window, the right ones as the left.
  auto* central = new QWidget(this);
  auto* outer = new QHBoxLayout(central);
  auto* split = new QSplitter(Qt::Horizontal, central);
  outer->addWidget(split);
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  modules_ = new QListWidget(left);
  leftLayout->addWidget(modules_);
  auto* buttons = new QHBoxLayout();
  auto* add = new QPushButton("Add", left);
  auto* rename = new QPushButton("Rename", left);
  auto* remove = new QPushButton("Remove", left);
  buttons->addWidget(add);
  buttons->addWidget(rename);
  buttons->addWidget(remove);
  leftLayout->addLayout(buttons);
  auto* right = new QSplitter(Qt::Vertical, split);
  stack_ = new QStackedWidget(right);
  errors_ = new QListWidget(right);
  // Debug.Print's text of the runs while the editor exists.
  output_ = new QPlainTextEdit(right);
  output_->setReadOnly(true);
  output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  output_->setMaximumBlockCount(10000);
  rt_.SetDebugOutput([this](const std::string& text) {
    QString t = Q(text);
    t.remove(QLatin1Char('\r'));
    output_->moveCursor(QTextCursor::End);
    output_->insertPlainText(t);
  });
  right->setStretchFactor(0, 4);
  split->setStretchFactor(1, 4);
  setCentralWidget(central);
  position_ = new QLabel(this);
  statusBar()->addPermanentWidget(position_);

  QToolBar* bar = addToolBar("Macro Editor");
  QAction* save = bar->addAction("Save", this, [this] { Save(); });
  save->setShortcut(QKeySequence("Ctrl+S"));
  bar->addAction("Check", this, [this] { Check(); });
  QAction* run = bar->addAction("Run", this, [this] { RunAtCursor(); });
  run->setShortcut(QKeySequence("F5"));

  connect(modules_, &QListWidget::currentRowChanged, this, [this](int row) { ShowModule(row); });
  connect(errors_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    GoTo(item->data(Qt::UserRole).toString().toStdString(), item->data(Qt::UserRole + 1).toInt());
  });
  connect(add, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QString name = QInputDialog::getText(this, "Add Module", "Module name:", QLineEdit::Normal, {}, &ok);
    if (ok) AddModule(name.toStdString());
  });
  connect(rename, &QPushButton::clicked, this, [this] {
    const int row = modules_->currentRow();
    if (row < 0) return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, "Rename Module", "Module name:", QLineEdit::Normal,
                                               modules_->item(row)->text(), &ok);
    if (ok) RenameModule(row, name.toStdString());
  });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveModule(modules_->currentRow()); });
  resize(900, 600);
  Reload();
}

MacroEditor::~MacroEditor() { rt_.SetDebugOutput(nullptr); }

QPlainTextEdit* MacroEditor::MakeEditor(int module) {
  auto* edit = new QPlainTextEdit(stack_);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  syncing_ = true;
  edit->setPlainText(Q(rt_.ModuleText(static_cast<size_t>(module))));
  syncing_ = false;
  connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
    if (syncing_) return;
    for (size_t i = 0; i < editors_.size(); ++i)
      if (editors_[i] == edit) rt_.SetModuleText(i, edit->toPlainText().toStdString());
  });
  connect(edit, &QPlainTextEdit::cursorPositionChanged, this, [this, edit] {
    const QTextCursor c = edit->textCursor();
    position_->setText(QString("Ln %1, Col %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
  });
  return edit;
}

void MacroEditor::Reload() {
  const int current = modules_->currentRow();
  for (QPlainTextEdit* e : editors_) delete e;
  editors_.clear();
  modules_->blockSignals(true);
  modules_->clear();
  for (size_t i = 0; i < rt_.ModuleCount(); ++i) {
    modules_->addItem(Q(rt_.ModuleName(i)));
    QPlainTextEdit* edit = MakeEditor(static_cast<int>(i));
    edit->setReadOnly(static_cast<int>(i) == recording_);
    editors_.push_back(edit);
    stack_->addWidget(edit);
  }
  modules_->blockSignals(false);
  setWindowTitle(Q("Macro Editor - " + rt_.ProjectName()));
  if (!editors_.empty()) ShowModule(current >= 0 && current < static_cast<int>(editors_.size()) ? current : 0);
}

QPlainTextEdit* MacroEditor::editor(int module) const {
  return module >= 0 && module < static_cast<int>(editors_.size()) ? editors_[static_cast<size_t>(module)] : nullptr;
}

int MacroEditor::currentModule() const { return modules_->currentRow(); }

void MacroEditor::ShowModule(int module) {
  if (!editor(module)) return;
  if (modules_->currentRow() != module) modules_->setCurrentRow(module);
  stack_->setCurrentWidget(editor(module));
}

void MacroEditor::GoTo(const std::string& module, int line) {
  const int m = rt_.FindModule(module);
  QPlainTextEdit* edit = editor(m);
  if (!edit) return;
  ShowModule(m);
  const QTextBlock block = edit->document()->findBlockByNumber(line > 0 ? line - 1 : 0);
  QTextCursor c(block);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
  edit->setFocus();
}

std::vector<std::string> MacroEditor::Check() {
  errors_->clear();
  std::vector<std::string> out;
  for (size_t i = 0; i < rt_.ModuleCount(); ++i) {
    const std::optional<CompileError> e = rt_.Check(i);
    if (!e) continue;
    const std::string text = rt_.ModuleName(i) + ": line " + std::to_string(e->line) + ", column " +
                             std::to_string(e->column) + ": " + e->text;
    auto* item = new QListWidgetItem(Q(text), errors_);
    item->setData(Qt::UserRole, Q(rt_.ModuleName(i)));
    item->setData(Qt::UserRole + 1, e->line);
    out.push_back(text);
  }
  if (out.empty()) new QListWidgetItem("No errors.", errors_);
  return out;
}

HRESULT MacroEditor::RunAtCursor() {
  const int m = currentModule();
  QPlainTextEdit* edit = editor(m);
  if (!edit || !hooks_.run) return DISP_E_MEMBERNOTFOUND;
  const int line = edit->textCursor().blockNumber() + 1;
  std::string name;
  for (const ProcedureHeader& h : rt_.Procedures(static_cast<size_t>(m)))
    if (h.line <= line) name = h.name;
  if (name.empty()) return DISP_E_MEMBERNOTFOUND;
  const std::string module = rt_.ModuleName(static_cast<size_t>(m));
  const HRESULT hr = hooks_.run(module + "." + name);
  const MacroError& error = rt_.LastError();
  if (FAILED(hr) && error.line > 0) GoTo(error.module.empty() ? module : error.module, error.line);
  return hr;
}

void MacroEditor::Save() {
  if (hooks_.save) hooks_.save();
}

bool MacroEditor::AddModule(const std::string& name) {
  if (FAILED(rt_.AddModule(name))) return false;
  Reload();
  ShowModule(static_cast<int>(rt_.ModuleCount()) - 1);
  return true;
}

bool MacroEditor::RenameModule(int index, const std::string& name) {
  if (index < 0 || FAILED(rt_.RenameModule(static_cast<size_t>(index), name))) return false;
  modules_->item(index)->setText(Q(rt_.ModuleName(static_cast<size_t>(index))));
  return true;
}

bool MacroEditor::RemoveModule(int index) {
  // The module being recorded into stays while the recording goes on.
  if (index < 0 || index == recording_ || FAILED(rt_.RemoveModule(static_cast<size_t>(index)))) return false;
  if (recording_ > index) --recording_;
  Reload();
  return true;
}

void MacroEditor::SetRecording(int module) {
  recording_ = module;
  for (size_t i = 0; i < editors_.size(); ++i) editors_[i]->setReadOnly(static_cast<int>(i) == recording_);
}

void MacroEditor::OnRecordedLine(size_t module, std::string_view utf8Line) {
  QPlainTextEdit* edit = editor(static_cast<int>(module));
  if (!edit) return;
  // The line goes before the macro's "End Sub", the last such line: only the end of the text is looked at.
  QTextBlock block = edit->document()->lastBlock();
  while (block.isValid() && block.text().trimmed() != "End Sub") block = block.previous();
  if (!block.isValid()) return;
  QTextCursor c(block);
  syncing_ = true;
  c.insertText(Q(utf8Line) + "\n");
  syncing_ = false;
}

}  // namespace korvane::vba
