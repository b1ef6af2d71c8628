// The shell's shared pieces: the About dialog, the File Open filter, and the program's message sinks.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/MainFrame.h"
#include "platform/ui/core/Dialog.h"

#include <memory>
#include <string>

namespace korvane::shell {

inline constexpr UINT ID_FILE_OPEN_DATA = 5249;
inline constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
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
// The templates' filters in order (a built-in one while there is none).
std::string OpenFilter(const korvane::ui::DocManager& docs);
// File > Open's filter: the templates', the result files', the sibling program's when new features are on, and
// all files.
std::string FileOpenDataFilter(const korvane::ui::DocManager& docs, bool newFeatures);

// Binds the libraries' message sinks to boxes and registers the shell's strings and commands.
void RegisterShellServices();
// Builds and runs the About dialog modally; the unreleased-features warning shows when `newFeatures` is set.
int ShowAbout(QWidget* parent, bool newFeatures = false);

}  // namespace korvane::shell
