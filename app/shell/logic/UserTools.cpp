#include "app/shell/logic/UserTools.h"

#include "platform/core/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace korvane::shell {

namespace {
constexpr size_t kMaxToolsFile = 1 << 20;
constexpr const char* kHeader = "Korvane user tools 1";

bool IsToolId(UINT id) { return id >= ID_USER_TOOL1 && id < ID_USER_TOOL1 + kMaxUserTools; }

// Values are single lines: a line break or a tab in a field would change the file's structure.
std::string OneLine(const std::string& value) {
  std::string out = value;
  for (char& c : out)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return out;
}
}  // namespace

std::string UserToolsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/Korvane/Tools.dat";
}

bool LoadUserTools(const std::string& path, std::vector<UserTool>& tools, std::string& error) {
  tools.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  std::string text;
  const FileResult r = ReadRegularFile(path, kMaxToolsFile, text);
  if (!r.Ok()) {
    error = r.Message(path);
    return false;
  }
  // Sections "[Tool]" with Menu=, Command=, Arguments=, Folder= lines; a tool without a command is skipped.
  UserTool current;
  bool inTool = false;
  auto finish = [&] {
    if (inTool && !current.command.empty()) tools.push_back(current);
    current = UserTool{};
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[Tool]") {
      finish();
      inTool = true;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inTool || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Menu")
      current.menuText = value;
    else if (key == "Command")
      current.command = value;
    else if (key == "Arguments")
      current.arguments = value;
    else if (key == "Folder")
      current.folder = value;
  }
  finish();
  return true;
}

bool SaveUserTools(const std::string& path, const std::vector<UserTool>& tools, std::string& error) {
  std::error_code ec;
  if (tools.empty()) {
    if (std::filesystem::remove(path, ec) || !ec) return true;
    error = "cannot remove '" + path + "': " + ec.message();
    return false;
  }
  std::string text = std::string(kHeader) + "\n";
  for (const UserTool& t : tools) {
    text += "[Tool]\nMenu=" + OneLine(t.menuText) + "\nCommand=" + OneLine(t.command) +
            "\nArguments=" + OneLine(t.arguments) + "\nFolder=" + OneLine(t.folder) + "\n";
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const FileResult r = WriteFileAtomically(path, text, 0600);
  if (!r.Ok()) {
    error = r.Message(path);
    return false;
  }
  return true;
}

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> out;
  std::string arg;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        arg += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) out.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) out.push_back(arg);
  return out;
}

void FillToolsMenu(korvane::ui::Menu& menu, const std::vector<UserTool>& tools) {
  int first = -1;
  for (int i = 0; i < menu.count() && first < 0; ++i)
    if (IsToolId(menu.idAt(i))) first = i;
  if (first >= 0) {
    while (first < menu.count() && IsToolId(menu.idAt(first))) menu.removeAt(first);
    // The separator the tools came after goes with them.
    if (first > 0 && first == menu.count() && menu.idAt(first - 1) == 0) menu.removeAt(first - 1);
  }
  if (tools.empty()) return;
  menu.insertAt(-1, 0, "");
  for (size_t i = 0; i < tools.size() && i < static_cast<size_t>(kMaxUserTools); ++i) {
    const std::string& text = tools[i].menuText.empty() ? tools[i].command : tools[i].menuText;
    menu.insertAt(-1, ID_USER_TOOL1 + static_cast<UINT>(i), text);
    menu.enableAt(menu.count() - 1, true);
  }
}

}  // namespace korvane::shell
