#include "platform/vba/ui/MacrosWindow.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::vba {
namespace {

bool SplitName(const std::string& fullName, std::string& module, std::string& macro) {
  const size_t dot = fullName.find('.');
  if (dot == std::string::npos) return false;
  module = fullName.substr(0, dot);
  macro = fullName.substr(dot + 1);
  return true;
}

}  // namespace

MacrosWindow::MacrosWindow(MacroRuntime& runtime, Hooks hooks, const std::string& module, QWidget* parent)
    : QDialog(parent), rt_(runtime), hooks_(std::move(hooks)) {
  setWindowTitle("Macros");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Macro name:", this), 0, 0);
  list_ = new QListWidget(this);
  grid->addWidget(list_, 1, 0, 4, 1);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  grid->addWidget(new QLabel("Description:", this), 5, 0);
  grid->addWidget(description_, 6, 0);
  const auto button = [this, grid](const char* text, int row, auto handler) {
    auto* b = new QPushButton(text, this);
    grid->addWidget(b, row, 1);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  button("Run", 1, [this] { Run(); })->setDefault(true);
  button("Edit", 2, [this] { Edit(); });
  button("Delete", 3, [this] { Delete(); });
  button("Close", 4, [this] { reject(); });
  connect(list_, &QListWidget::currentRowChanged, this,
          [this] { description_->setText(QString::fromStdString(Description(rt_, selected()))); });
  Fill({}, module);
}

void MacrosWindow::Fill(const std::string& select, const std::string& module) {
  list_->clear();
  int pick = -1, first = -1;
  const std::vector<std::string> macros = rt_.Macros();
  for (size_t i = 0; i < macros.size(); ++i) {
    list_->addItem(QString::fromStdString(macros[i]));
    std::string m, name;
    SplitName(macros[i], m, name);
    if (first < 0 && EqualsNoCase(m, module)) first = static_cast<int>(i);
    if (macros[i] == select) pick = static_cast<int>(i);
  }
  if (pick < 0) pick = first >= 0 ? first : (macros.empty() ? -1 : 0);
  list_->setCurrentRow(pick);
  description_->setText(QString::fromStdString(Description(rt_, selected())));
}

std::string MacrosWindow::selected() const {
  QListWidgetItem* item = list_->currentItem();
  return item ? item->text().toStdString() : std::string();
}

std::string MacrosWindow::Description(const MacroRuntime& runtime, const std::string& fullName) {
  std::string module, macro;
  if (!SplitName(fullName, module, macro)) return {};
  const int m = runtime.FindModule(module);
  if (m < 0) return {};
  int line = 0;
  for (const ProcedureHeader& h : runtime.Procedures(static_cast<size_t>(m)))
    if (EqualsNoCase(h.name, macro)) line = h.line;
  if (line == 0) return {};
  const std::string& text = runtime.ModuleText(static_cast<size_t>(m));
  size_t pos = 0;
  for (int l = 1; l <= line && pos != std::string::npos; ++l) pos = text.find('\n', pos) + (l < line ? 1 : 0);
  // The lines after the header until the first statement or the end of the Sub.
  while (pos != std::string::npos && pos < text.size()) {
    const size_t start = pos + 1;
    const size_t end = text.find('\n', start);
    std::string_view l(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    const size_t k = l.find_first_not_of(" \t");
    if (k == std::string_view::npos) {
      pos = end;
      continue;
    }
    if (l[k] != '\'') return {};
    std::string_view comment = l.substr(k + 1);
    const size_t b = comment.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    std::string out(comment.substr(b));
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
  }
  return {};
}

void MacrosWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && hooks_.help) {
    hooks_.help();
    return;
  }
  QDialog::keyPressEvent(event);
}

void MacrosWindow::Run() {
  const std::string name = selected();
  if (name.empty() || !hooks_.run) return;
  // The dialog goes first, as the run may take the program anywhere.
  accept();
  hooks_.run(name);
}

void MacrosWindow::Edit() {
  std::string module, macro;
  if (!SplitName(selected(), module, macro) || !hooks_.edit) return;
  const int m = rt_.FindModule(module);
  int line = 1;
  if (m >= 0)
    for (const ProcedureHeader& h : rt_.Procedures(static_cast<size_t>(m)))
      if (EqualsNoCase(h.name, macro)) line = h.line;
  accept();
  hooks_.edit(module, line);
}

bool MacrosWindow::Delete() {
  const std::string name = selected();
  std::string module, macro;
  if (!SplitName(name, module, macro)) return false;
  if (ui::ask(StringPrintf("Delete macro %s?", name.c_str()), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return false;
  if (FAILED(rt_.DeleteProcedure(module, macro))) return false;
  Fill({}, module);
  return true;
}

}  // namespace korvane::vba
