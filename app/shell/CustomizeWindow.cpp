#include "app/shell/CustomizeWindow.h"

#include "app/shell/ToolbarPictures.h"

#include "platform/ui/QtText.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/StringTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane::shell {

using namespace korvane::ui;

std::string CommandName(UINT id) {
  // The string's tip, also for the macro buttons, whose frame tips name their macros.
  if (std::string tip = SplitCommandString(LoadString(id)).tooltip; !tip.empty()) return tip;
  if (const CommandInfo* info = FindCommand(id); info && !info->menuText.empty()) {
    std::string text = info->menuText.substr(0, info->menuText.find('\t'));
    std::erase(text, '&');
    return text;
  }
  return "Command " + std::to_string(id);
}

CustomizeWindow::CustomizeWindow(ToolbarCustomizer& customizer, QWidget* parent) : QDialog(parent), c_(customizer) {
  setWindowTitle("Customize");
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  layout->addWidget(tabs);

  // "Toolbars": one check per toolbar, and Reset for the selected one.
  auto* barsPage = new QWidget(tabs);
  auto* barsLayout = new QHBoxLayout(barsPage);
  bars_ = new QListWidget(barsPage);
  bars_->setObjectName("toolbars");
  for (const ToolbarSpec& b : c_.bars()) {
    auto* item = new QListWidgetItem(ToQt(b.title), bars_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(b.visible ? Qt::Checked : Qt::Unchecked);
  }
  bars_->setCurrentRow(0);
  connect(bars_, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { c_.SetVisible(bars_->row(item), item->checkState() == Qt::Checked); });
  barsLayout->addWidget(bars_, 1);
  auto* reset = new QPushButton("&Reset", barsPage);
  connect(reset, &QPushButton::clicked, this, [this] {
    c_.Reset(bars_->currentRow());
    FillBarButtons();
  });
  auto* barsSide = new QVBoxLayout;
  barsSide->addWidget(reset);
  barsSide->addStretch();
  barsLayout->addLayout(barsSide);
  tabs->addTab(barsPage, "Toolbars");

  // "Commands": the groups' buttons, and the chosen toolbar's buttons.
  auto* commandsPage = new QWidget(tabs);
  auto* grid = new QGridLayout(commandsPage);
  grid->addWidget(new QLabel("Categories:", commandsPage), 0, 0);
  grid->addWidget(new QLabel("Commands:", commandsPage), 0, 1);
  groups_ = new QListWidget(commandsPage);
  for (const std::string& g : ToolbarCustomizer::GroupNames()) groups_->addItem(ToQt(g));
  commands_ = new QListWidget(commandsPage);
  commands_->setObjectName("commands");
  grid->addWidget(groups_, 1, 0);
  grid->addWidget(commands_, 1, 1);
  connect(groups_, &QListWidget::currentRowChanged, this, [this](int row) {
    commands_->clear();
    for (UINT id : ToolbarCustomizer::GroupCommands(row)) {
      auto* item = new QListWidgetItem(ToolbarPicture(id), ToQt(CommandName(id)), commands_);
      item->setData(Qt::UserRole, id);
    }
  });
  grid->addWidget(new QLabel("Toolbar:", commandsPage), 0, 2);
  target_ = new QComboBox(commandsPage);
  for (const ToolbarSpec& b : c_.bars()) target_->addItem(ToQt(b.title));
  buttons_ = new QListWidget(commandsPage);
  buttons_->setObjectName("buttons");
  auto* right = new QVBoxLayout;
  right->addWidget(target_);
  right->addWidget(buttons_);
  grid->addLayout(right, 1, 2);
  connect(target_, &QComboBox::currentIndexChanged, this, [this] { FillBarButtons(); });
  auto* addButton = new QPushButton("&Add", commandsPage);
  auto* removeButton = new QPushButton("Re&move", commandsPage);
  connect(addButton, &QPushButton::clicked, this, [this] {
    if (QListWidgetItem* item = commands_->currentItem()) {
      c_.AddButton(target_->currentIndex(), item->data(Qt::UserRole).toUInt());
      FillBarButtons();
    }
  });
  connect(removeButton, &QPushButton::clicked, this, [this] {
    c_.RemoveButton(target_->currentIndex(), buttons_->currentRow());
    FillBarButtons();
  });
  auto* actions = new QHBoxLayout;
  actions->addWidget(addButton);
  actions->addWidget(removeButton);
  actions->addStretch();
  grid->addLayout(actions, 2, 0, 1, 3);
  groups_->setCurrentRow(0);
  FillBarButtons();
  tabs->addTab(commandsPage, "Commands");

  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
}

void CustomizeWindow::FillBarButtons() {
  buttons_->clear();
  const int bar = target_->currentIndex();
  if (bar < 0 || bar >= static_cast<int>(c_.bars().size())) return;
  for (UINT id : c_.bars()[static_cast<size_t>(bar)].buttons) {
    if (id == kSeparator)
      buttons_->addItem("----");
    else
      buttons_->addItem(new QListWidgetItem(ToolbarPicture(id), ToQt(CommandName(id))));
  }
}

}  // namespace korvane::shell
