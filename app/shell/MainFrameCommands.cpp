#include "app/shell/MainFrameCommands.h"

#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CustomizeWindow.h"
#include "app/shell/ToolbarPictures.h"
#include "app/shell/UserToolsWindow.h"
#include "app/shell/logic/ToolbarCustomizer.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <QAction>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSplashScreen>
#include <QTimer>
#include <QToolBar>

namespace korvane::shell {

using namespace korvane::ui;

namespace {
constexpr const char* kBarState = "KorvaneBarState";
constexpr UINT ID_CUSTOMIZE_TOOLS = 5044, ID_CUSTOMIZE = 5068, ID_SPLASH = 5081, ID_VIEW_TOOLBARS = 59392;
constexpr int kSplashMs = 5000;

std::string ButtonsEntry(const std::string& barName) { return "Buttons." + barName; }
}  // namespace

void SetButtonTips(QToolBar* bar) {
  for (QAction* a : bar->actions()) {
    std::string tip;
    if (a->isSeparator() || !ToolTipText(a->data().toUInt(), tip) || tip.empty()) continue;
    a->setToolTip(ToQt(tip));
  }
}

MainFrameCommands::MainFrameCommands(CMainFrame& frame, CKorvaneApp& app) : frame_(frame), app_(app) {}

MainFrameCommands::~MainFrameCommands() { delete splash_; }

void MainFrameCommands::Register() {
  std::string error;
  if (!LoadUserTools(UserToolsPath(), tools_, error)) tools_.clear();
  RegisterString(ID_CUSTOMIZE_TOOLS, "Add, change or remove the tools of the Tools menu\nCustomize Tool Menu");
  RegisterString(ID_CUSTOMIZE, "Customize the toolbars\nCustomize Toolbar");
  frame_.onCommand(ID_CUSTOMIZE_TOOLS, [this] { OnEditTools(); });
  frame_.onCommand(ID_CUSTOMIZE, [this] { OnCustomize(); });
  // The View menu's "Toolbar ..." opens the same dialog, whose first page shows and hides the toolbars.
  frame_.onCommand(ID_VIEW_TOOLBARS, [this] { OnCustomize(); });
  frame_.onCommand(ID_SPLASH, [this] { ShowSplash(); });
  frame_.onCommandRange(ID_USER_TOOL1, ID_USER_TOOL1 + kMaxUserTools - 1,
                        [this](UINT id) { RunTool(static_cast<int>(id - ID_USER_TOOL1)); });
  frame_.onUpdateRange(ID_USER_TOOL1, ID_USER_TOOL1 + kMaxUserTools - 1,
                       [this](CmdUI& ui) { ui.Enable(static_cast<size_t>(ui.id() - ID_USER_TOOL1) < tools_.size()); });
  frame_.onCommandRange(ID_SETTING_FILE1, ID_SETTING_FILE_LAST, [this](UINT id) {
    ChildFrame* child = frame_.activeChild();
    if (RecentFileList* list = app_.settingFileList())
      OnSettingFile(*list, static_cast<int>(id - ID_SETTING_FILE1), child ? child->document() : nullptr,
                    restoreSettings);
  });
  // The submenu is rebuilt when its popup opens; its own items keep what that gave them.
  frame_.onUpdateRange(ID_SETTING_FILE1, ID_SETTING_FILE_LAST, [](CmdUI&) {});
}

void MainFrameCommands::OnPopup(Menu& menu, const std::string& popupText) {
  if (popupText == "&Tools") {
    FillToolsMenu(menu, tools_);
    return;
  }
  if (RecentFileList* list = app_.settingFileList()) UpdateSettingFilesMenu(menu, *list);
}

bool MainFrameCommands::SetTools(std::vector<UserTool> tools) {
  std::string error;
  if (!SaveUserTools(UserToolsPath(), tools, error)) {
    ask("The tools could not be saved: " + error, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  tools_ = std::move(tools);
  return true;
}

void MainFrameCommands::OnEditTools() {
  CUserToolsDlg dialog(tools_);
  UserToolsWindow window(dialog, &frame_);
  if (dialog.DoModal() == IDOK) SetTools(dialog.tools());
}

void MainFrameCommands::RunTool(int index) {
  if (index < 0 || index >= static_cast<int>(tools_.size())) return;
  WaitCursor wait;
  if (!StartUserTool(tools_[static_cast<size_t>(index)])) ask("Could not execute tool", MB_OK | MB_ICONSTOP);
}

void MainFrameCommands::LoadToolbarButtons(std::vector<ToolbarSpec>& bars, const std::vector<std::string>& names) {
  defaults_ = bars;
  names_ = names;
  for (size_t i = 0; i < bars.size() && i < names.size(); ++i) {
    const std::string saved = app_.profile().GetProfileString(kBarState, ButtonsEntry(names[i]).c_str(), "\x01");
    if (saved == "\x01") continue;
    if (std::optional<std::vector<UINT>> buttons = ParseButtons(saved)) bars[i].buttons = *buttons;
  }
  bars_ = bars;
}

void MainFrameCommands::SaveToolbarButtons() const {
  for (size_t i = 0; i < bars_.size() && i < names_.size(); ++i)
    app_.profile().WriteProfileString(kBarState, ButtonsEntry(names_[i]).c_str(),
                                      FormatButtons(bars_[i].buttons).c_str());
}

QToolBar* MainFrameCommands::Bar(size_t index) const {
  return index < names_.size() ? frame_.findChild<QToolBar*>(ToQt(names_[index])) : nullptr;
}

void MainFrameCommands::ApplyToolbars(const std::vector<ToolbarSpec>& bars) {
  for (size_t i = 0; i < bars.size() && i < bars_.size(); ++i) {
    QToolBar* bar = Bar(i);
    if (!bar) continue;
    if (bars[i].buttons != bars_[i].buttons) {
      frame_.setCommandBarButtons(bar, bars[i].buttons);
      SetButtonTips(bar);
      SetButtonPictures(bar);
    }
    bar->setVisible(bars[i].visible);
    bars_[i] = bars[i];
  }
  frame_.updateToolbars();
}

void MainFrameCommands::OnCustomize() {
  std::vector<ToolbarSpec> now = bars_;
  for (size_t i = 0; i < now.size(); ++i)
    if (QToolBar* bar = Bar(i)) now[i].visible = bar->isVisible();
  ToolbarCustomizer customizer(now, defaults_);
  CustomizeWindow window(customizer, &frame_);
  if (window.exec() == QDialog::Accepted) ApplyToolbars(customizer.bars());
}

void MainFrameCommands::ShowSplash() {
  QPixmap picture(420, 220);
  picture.fill(QColor(0x1F, 0x3A, 0x5F));
  {
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 40, 420, 80), Qt::AlignCenter, "Korvane");
    QFont small = p.font();
    small.setPointSize(11);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(0, 130, 420, 40), Qt::AlignCenter, "Mass Spectrometry Workstation");
  }
  delete splash_;
  splash_ = new QSplashScreen(picture);
  splash_->show();
  QPointer<QSplashScreen> shown = splash_;
  QTimer::singleShot(kSplashMs, splash_, [this, shown] {
    if (shown && shown == splash_) {
      splash_->close();
      splash_->deleteLater();
      splash_ = nullptr;
    }
  });
}

}  // namespace korvane::shell
