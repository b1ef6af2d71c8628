#include "app/shell/logic/FileOpenPresenter.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace korvane::shell {

using namespace korvane::ui;

namespace {

void ShowMaximum(int max) {
  ask(StringPrintf("The current selection will exceed maximum(%d).", max), MB_OK | MB_ICONEXCLAMATION);
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  if (suffix.size() > name.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

std::vector<std::vector<std::string>> ParseFilterExtensions(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::vector<std::string>> out;
  for (size_t i = 1; i < parts.size(); i += 2) {
    const std::string& pats = parts[i];
    if (pats.empty() || pats[0] != '*') continue;
    std::vector<std::string> exts;
    size_t s = 0;
    while (s < pats.size()) {
      size_t semi = pats.find(';', s);
      if (semi == std::string::npos) semi = pats.size();
      std::string p = pats.substr(s, semi - s);
      while (!p.empty() && p.front() == ' ') p.erase(0, 1);
      if (p.rfind("*.", 0) == 0) p.erase(0, 2);
      if (!p.empty()) exts.push_back(p);
      s = semi + 1;
    }
    out.push_back(std::move(exts));
  }
  if (out.empty()) out.push_back({"*"});
  return out;
}

FileListPresenter::FileListPresenter(int maxFiles, std::vector<std::string> initialFiles) : max_(maxFiles) {
  if (static_cast<int>(initialFiles.size()) > max_) {
    initialFiles.resize(static_cast<size_t>(max_));
    ShowMaximum(max_);
  }
  files_ = std::move(initialFiles);
  listed_.insert(files_.begin(), files_.end());
}

std::string FileListPresenter::HeaderText() const {
  if (files_.size() == 1) return "1 File Selected";
  return StringPrintf("%d Files Selected", static_cast<int>(files_.size()));
}

int FileListPresenter::Add(const std::vector<std::string>& paths) {
  int added = 0;
  for (const std::string& path : paths) {
    // Whole paths: x.dat is not a duplicate of a listed x.dat2.
    if (listed_.count(path)) continue;
    if (!CanAdd()) {
      ShowMaximum(max_);
      break;
    }
    files_.push_back(path);
    listed_.insert(path);
    ++added;
  }
  return added;
}

int FileListPresenter::AddAll(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  std::vector<std::string> found;
  for (const std::string& ext : extensions)
    for (const std::string& name : names)
      if (ext == "*" || EndsWithNoCase(name, "." + ext)) found.push_back(base + name);
  return Add(found);
}

void FileListPresenter::Remove(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    if (*it < 0 || *it >= static_cast<int>(files_.size())) continue;
    listed_.erase(files_[static_cast<size_t>(*it)]);
    files_.erase(files_.begin() + *it);
  }
}

bool FileListPresenter::CheckFilesExist() {
  bool all = true;
  for (size_t i = 0; i < files_.size();) {
    std::error_code ec;
    if (std::filesystem::exists(files_[i], ec)) {
      ++i;
      continue;
    }
    ask("File " + files_[i] + " does not exist", MB_OK | MB_ICONSTOP);
    listed_.erase(files_[i]);
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
    all = false;
  }
  return all;
}

bool FinishResultDialog(FileListPresenter& list, int radio, const std::string& editText, SettingsChoice& out) {
  if (radio == 2 && editText.empty()) {
    ask("Set file is not selected", MB_OK | MB_ICONSTOP);
    list.CheckFilesExist();
    return false;
  }
  if (!list.CheckFilesExist()) return false;
  out.choice = radio == 2 ? 2 : (radio == 1 ? 1 : 0);
  if (radio == 2) out.setFile = editText;
  return true;
}

void ApplyFileOpen(FileOpenTarget& target, const std::vector<std::string>& list, const SettingsChoice& choice,
                   int& settingsSource, std::string& setFile) {
  // The settings file is checked before any file is closed, so a missing one changes nothing.
  if (!list.empty() && choice.choice == 2 && !target.FileExists(choice.setFile)) {
    ask(StringPrintf("%s file not found.", choice.setFile.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::vector<std::string> open = target.OpenFiles();
  for (const std::string& path : open) {
    if (std::find(list.begin(), list.end(), path) != list.end()) continue;
    if (!target.CloseFile(path)) return;  // the user kept it: nothing more happens
  }
  if (list.empty()) return;
  const int before = settingsSource;
  settingsSource = choice.choice == 1 ? 1 : (choice.choice == 2 ? 2 : 0);
  if (choice.choice == 2) setFile = choice.setFile;
  open = target.OpenFiles();
  bool opened = false;
  for (const std::string& path : list) {
    if (std::find(open.begin(), open.end(), path) != open.end()) continue;
    target.OpenDataFile(path);
    opened = true;
  }
  if (!opened) settingsSource = before;
}

FileOpenBand LayoutFileOpenBand(const FileOpenRect& cancel) {
  const int h = cancel.h;
  FileOpenBand band;
  band.height = 5 * h + 28;
  // Gaps above each button: 12 below the hidden Cancel, then 10, 2, 10, 2.
  static constexpr int kGaps[5] = {12, 10, 2, 10, 2};
  int y = cancel.y;
  for (int i = 0; i < 5; ++i) {
    y += h + kGaps[i];
    band.buttons[i] = {cancel.x, y, cancel.w, h};
  }
  const int top = band.buttons[0].y - 2;
  band.frame = {4, top, std::max(0, cancel.x - 8 - 4), band.height};
  band.list = {band.frame.x + 2, top + 2, std::max(0, band.frame.w - 4), band.height - 4};
  return band;
}

}  // namespace korvane::shell
