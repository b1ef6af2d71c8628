/*
 * Turns the program's arguments into files and flags, and writes the two files that announce the
 * program and its file types to the desktop. ParseCommandLine only records what was asked for;
 * acting on the flags is left to the caller. For registration, the templates' extension lists go
 * through TemplateGlobs, and the globs, with the folder from DataHome, go to RegisterDesktopEntry.
 * Text placed in either file is escaped for that file's format by the helpers at the top.
 */
#include "app/shell/logic/CommandLine.h"

#include "platform/core/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace korvane::shell {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // plain char may give for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  // One pass over the input, so the "&" of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A desktop-entry Exec argument: quoted, with the characters the format reserves escaped.
std::string DesktopQuote(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
    // A percent sign starts a field code in Exec, such as the %F added after the program, so a
    // literal one is doubled.
    if (c == '%') {
      out += "%%";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  // fs::canonical resolves links but fails when the path does not exist; the absolute form is then
  // tidied by text alone. From /data, a missing "./b.dat" becomes "/data/b.dat". One spelling per
  // file matters because MatchDocType compares paths exactly.
  fs::path canonical = fs::canonical(path, ec);
  if (!ec) return canonical.string();
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg.empty()) continue;
    std::error_code ec;
    // "/name" with no further "/" is a switch unless such a file exists; a path names a folder.
    const bool isSwitch = arg.size() > 1 &&
                          (arg[0] == '-' || (arg[0] == '/' && arg.find('/', 1) == std::string::npos)) &&
                          !fs::exists(arg, ec);
    // "/data/a.spc" has a second "/" and is a file, "/p" is a switch unless a file of that name
    // exists, and a lone "-" is too short to be a switch.
    if (!isSwitch) {
      line.files.push_back(CanonicalPath(arg));
      continue;
    }
    const std::string name = Lower(arg.substr(1));
    if (name == "regserver") {
      line.regserver = true;
    } else if (name == "embedding" || name == "automation") {
      line.server = true;
    } else if (name == "p") {
      line.print = true;
    } else {
      // Kept as typed, with its prefix and case, not in the lowered form used for comparing.
      line.unknownSwitches.push_back(arg);
    }
  }
  return line;
}

std::vector<std::string> TemplateGlobs(const std::vector<std::string>& extensionLists) {
  std::vector<std::string> globs;
  std::set<std::string> seen;
  for (const std::string& list : extensionLists) {
    size_t start = 0;
    while (start < list.size()) {
      size_t semi = list.find(';', start);
      if (semi == std::string::npos) semi = list.size();
      std::string pattern = list.substr(start, semi - start);
      // Moved on before the empty check, since the continue below would otherwise repeat the same
      // position forever.
      start = semi + 1;
      if (pattern.empty()) continue;
      // In a glob "*" stands for any run of characters, so the one-character wildcard becomes "?":
      // ".rs*" gives "*.rs?".
      std::replace(pattern.begin(), pattern.end(), '*', '?');
      const std::string glob = "*" + pattern;
      // Lists may share patterns; each glob is kept once, in order of first appearance.
      if (seen.insert(glob).second) globs.push_back(glob);
    }
  }
  return globs;
}

std::string DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // An empty variable counts as unset, here and for HOME; with neither, the result is
  // "/tmp/.local/share".
  if (data && *data) return data;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

bool RegisterDesktopEntry(const std::string& dataHome, const std::string& program,
                          const std::vector<std::string>& globs, std::string& error) {
  const std::string apps = dataHome + "/applications";
  const std::string packages = dataHome + "/mime/packages";
  std::error_code ec;
  // The error code is not examined here: a folder that could not be made shows up as a failed
  // write below.
  fs::create_directories(apps, ec);
  fs::create_directories(packages, ec);
  const std::string mimeType = "application/x-korvane-data";
  const std::string desktop =
      "[Desktop Entry]\nType=Application\nName=Korvane\nComment=Review and process mass spectra\n"
      "Exec=" +
      DesktopQuote(program) + " %F\nTerminal=false\nMimeType=" + mimeType + ";\nCategories=Science;Chemistry;\n";
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      mimeType + "\">\n    <comment>Korvane Document</comment>\n";
  for (const std::string& g : globs) xml += "    <glob pattern=\"" + XmlEscape(g) + "\"/>\n";
  xml += "  </mime-type>\n</mime-info>\n";
  const std::string desktopPath = apps + "/korvane.desktop";
  const std::string xmlPath = packages + "/korvane.xml";
  FileResult r = WriteFileAtomically(desktopPath, desktop, 0644);
  if (!r.Ok()) {
    error = r.Message(desktopPath);
    return false;
  }
  // The desktop entry is already in place by now and stays there if this second write fails.
  r = WriteFileAtomically(xmlPath, xml, 0644);
  if (!r.Ok()) {
    error = r.Message(xmlPath);
    return false;
  }
  return true;
}

}  // namespace korvane::shell
