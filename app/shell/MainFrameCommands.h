// The main window's customisation and helper commands: the Tools menu's user tools (5044, 43044-43052), the
// "Customize" dialog (5068) with the toolbar buttons it keeps beside the bar state, the splash window (5081) and
// the Setting Files submenu (5232-5241).
#pragma once

#include "app/shell/logic/MainFrameRules.h"
#include "app/shell/logic/SettingFiles.h"
#include "app/shell/logic/UserTools.h"

#include <string>
#include <vector>

class QSplashScreen;
class QToolBar;

namespace korvane::shell {

class CKorvaneApp;
class CMainFrame;

class MainFrameCommands {
 public:
  MainFrameCommands(CMainFrame& frame, CKorvaneApp& app);
  ~MainFrameCommands();

  // Registers the commands on the frame and reads "Tools.dat".
  void Register();
  // The toolbars as the bar state keeps them: `bars` (the system type's defaults, in order, under `names`) take
  // the saved buttons of each bar that has valid ones.
  void LoadToolbarButtons(std::vector<ToolbarSpec>& bars, const std::vector<std::string>& names);
  void SaveToolbarButtons() const;
  // A popup of the menu bar opens: the Tools popup gets the user tools, a popup holding the Setting Files
  // submenu gets the settings-file list.
  void OnPopup(korvane::ui::Menu& menu, const std::string& popupText);

  const std::vector<UserTool>& tools() const { return tools_; }
  // Replaces the tools and writes them to "Tools.dat" (an empty list removes it); false after a message when it
  // cannot be written.
  bool SetTools(std::vector<UserTool> tools);
  // Gives the toolbars the customised buttons and visibility, in the order of the bars.
  void ApplyToolbars(const std::vector<ToolbarSpec>& bars);
  const std::vector<ToolbarSpec>& toolbars() const { return bars_; }
  void ShowSplash();
  QSplashScreen* splash() const { return splash_; }
  // How a settings file restores the active document's processing settings (bound by the document side).
  SettingsRestorer restoreSettings;

 private:
  QToolBar* Bar(size_t index) const;
  void OnCustomize();
  void OnEditTools();
  void RunTool(int index);
  CMainFrame& frame_;
  CKorvaneApp& app_;
  std::vector<UserTool> tools_;
  std::vector<ToolbarSpec> bars_;
  std::vector<ToolbarSpec> defaults_;
  std::vector<std::string> names_;
  QSplashScreen* splash_ = nullptr;
};

// Sets each button's tip from its string (the text after the line break).
void SetButtonTips(QToolBar* bar);

}  // namespace korvane::shell
