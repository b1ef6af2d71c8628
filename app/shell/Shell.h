// The first window of Korvane: the MDI main window with its File and Help menus and the About dialog. The full
// main frame replaces it later.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/MainFrame.h"
#include "platform/ui/core/Dialog.h"

#include <memory>
#include <string>

namespace korvane::shell {

inline constexpr UINT ID_FILE_OPEN_DATA = 5249;
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr int IDC_EXE_NAME = 1048;
inline constexpr int IDC_UNRELEASED = 1049;
inline constexpr int IDC_BUILD_DATE = 1054;
inline constexpr int IDC_ABOUT_NOTE = 1117;
inline constexpr UINT IDS_ABOUT_NOTE = 9070;

// The About dialog: version, the program's path, the program file's time and the unreleased-features line.
class AboutDialog : public korvane::ui::DialogBase {
 public:
  explicit AboutDialog(bool newFeaturesEnabled = false);
  BOOL OnInitDialog() override;
  std::string exeName;
  std::string buildDate;

 private:
  bool newFeatures_;
};

// "%d/%02d/%d %2d:%02d:%02d" of the file's last-write time (local), empty when it cannot be read.
std::string FileTimeText(const std::string& path);
// The File Open filter from the templates in order (a built-in one while there is none).
std::string OpenFilter(const korvane::ui::DocManager& docs);

// Registers the shell's strings and commands, makes the main window and shows it.
std::unique_ptr<korvane::ui::MainFrame> CreateShell(korvane::ui::Application& app);
// Builds and runs the About dialog modally.
int ShowAbout(QWidget* parent);

}  // namespace korvane::shell
