// File > Open without windows: the multi-file list of the selection dialog with its rules (at most N files, whole
// paths compared, missing files removed at Finish), the settings-file choice, and what the program does with the
// list once the dialog ends (close what was taken off, open what was added).
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::shell {

inline constexpr int kMaxOpenFiles = 8;
// The dialog's help topic.
inline constexpr unsigned kFileOpenHelpContext = 0x200FB;

// The extensions of each filter of a "name|*.a;*.b|name|*.c||" filter string, without "*."; a filter string with no
// "*"-pattern gives one list holding "*".
std::vector<std::vector<std::string>> ParseFilterExtensions(const std::string& filter);

class FileListPresenter {
 public:
  FileListPresenter(int maxFiles, std::vector<std::string> initialFiles);

  const std::vector<std::string>& files() const { return files_; }
  // "1 File Selected", "%d Files Selected".
  std::string HeaderText() const;
  bool CanAdd() const { return static_cast<int>(files_.size()) < max_; }
  bool CanRemove() const { return !files_.empty(); }

  // Appends each path not listed yet (whole paths compared); when the list is full the maximum message is shown
  // and adding stops. Returns how many were added.
  int Add(const std::vector<std::string>& paths);
  // Every regular file of `folder` whose name ends with ".<ext>" (any case) for one of `extensions` ("*" any), in
  // name order per extension, under Add's rules.
  int AddAll(const std::string& folder, const std::vector<std::string>& extensions);
  // Removes the entries at the given indices.
  void Remove(std::vector<int> indices);
  void RemoveAll() {
    files_.clear();
    listed_.clear();
  }
  // Reports and removes each listed file that no longer exists; true when none was missing.
  bool CheckFilesExist();

 private:
  int max_;
  std::vector<std::string> files_;
  std::unordered_set<std::string> listed_;  // the same paths, for the duplicate check of large folders
};

// The band the dialog adds for its list, in the child area's pixels. `cancel` is the file dialog's own Cancel
// button (hidden; its column and size place the list's buttons); the band starts one button height plus 10 pixels
// below its top, and the controls below it move down by `height`.
struct FileOpenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FileOpenRect&) const = default;
};
struct FileOpenBand {
  int height = 0;           // five button heights plus 28
  FileOpenRect frame;       // the framed area, 4 pixels from the left, 8 pixels short of the buttons
  FileOpenRect list;        // inside the frame, inset by 2
  FileOpenRect buttons[5];  // Add All, Remove, Remove All, Cancel, Finish
  bool operator==(const FileOpenBand&) const = default;
};
FileOpenBand LayoutFileOpenBand(const FileOpenRect& cancel);

// The settings choice of the File Open dialog: 0 the data file's settings, 1 default settings, 2 a settings file.
struct SettingsChoice {
  int choice = 0;
  std::string setFile;
};
// The result dialog's Finish: `radio` is the checked button (0, 1 or 2). Choice 2 without a file says "Set file is
// not selected", checks the list and keeps the dialog open (false).
bool FinishResultDialog(FileListPresenter& list, int radio, const std::string& editText, SettingsChoice& out);

// What File Open acts on once the dialog ended with OK.
class FileOpenTarget {
 public:
  virtual ~FileOpenTarget() = default;
  // The paths of the open files, in the frame table's order.
  virtual std::vector<std::string> OpenFiles() const = 0;
  // Closes a file as any close does (the save question with its history prompt first); false when the user
  // cancelled, and the file stays open.
  virtual bool CloseFile(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) const = 0;
  // Opens with the chosen settings source (the application's OpenDataFile with use-file-settings FALSE).
  virtual void OpenDataFile(const std::string& path) = 0;
};

// Carries out the dialog's result. `settingsSource` and `setFile` are the application's members, changed as the
// choice says (and the source put back when nothing was opened). The settings file is checked before anything is
// closed; a cancelled close keeps that file and opens nothing.
void ApplyFileOpen(FileOpenTarget& target, const std::vector<std::string>& list, const SettingsChoice& choice,
                   int& settingsSource, std::string& setFile);

}  // namespace korvane::shell
