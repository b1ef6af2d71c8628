#include "data/records/VXPrintSurface.h"

#include "platform/core/SystemInfo.h"

#include <mutex>

namespace {

std::mutex gUserMutex;
std::function<std::string()>& UserSource() {
  static std::function<std::string()> source;
  return source;
}

constexpr size_t kMaxUserName = 99;

}  // namespace

void AppendDisplayLine(unsigned indent, std::string& out, const std::string& label, const std::string& value) {
  static const char* const kPrefix[] = {"", "\t", "\t\t", "\t\t\t"};
  const size_t n = label.size();
  const char* filler = n < 6 ? "\t\t\t\t\t" : n < 12 ? "\t\t\t\t" : n < 18 ? "\t\t\t" : n < 24 ? "\t\t" : "\t";
  if (indent <= 3) out += kPrefix[indent] + label;
  out += filler;
  out += value;
  out += '\n';
}

std::string PrintUserName() {
  {
    std::lock_guard lock(gUserMutex);
    if (UserSource()) return UserSource()().substr(0, kMaxUserName);
  }
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size)) return {};
  return std::string(name).substr(0, kMaxUserName);
}

void SetPrintUserName(std::function<std::string()> source) {
  std::lock_guard lock(gUserMutex);
  UserSource() = std::move(source);
}

std::string ExpandPrintTabs(const std::string& line) {
  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line) {
    if (c == '\0') break;
    if (c == '\t') {
      do out += ' ';
      while (out.size() % 6 != 0);
    } else {
      out += c;
    }
  }
  return out;
}

bool PrintTextPages(VXPrintSurface& printer, const std::string& text, const std::string& docTitle, int marginDivisor,
                    const std::string& fileName) {
  if (!printer.SelectFont("Courier New", 10, false)) return false;
  const int lineHeight = printer.LineHeight();
  const int left = printer.PageWidth() / marginDivisor;
  const int pageHeight = printer.PageHeight();
  if (!printer.StartDoc(docTitle)) {
    printer.RestoreFont();
    return false;
  }
  printer.StartPage();
  bool pageOpen = true;
  int y = 2 * lineHeight;
  if (!fileName.empty()) {
    printer.TextOut(left, y, "File Name: " + fileName);
    y = 3 * lineHeight;
  }
  int printed = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (!pageOpen) {  // a page is begun only when a line needs it
      printer.StartPage();
      pageOpen = true;
      y = 2 * lineHeight;
    }
    printer.TextOut(left, y, ExpandPrintTabs(line));
    ++printed;
    y += lineHeight;
    if (pageHeight - y < lineHeight) {
      printer.EndPage();
      pageOpen = false;
    }
  }
  if (pageOpen) printer.EndPage();
  printer.EndDoc();
  printer.RestoreFont();
  return printed > 0;
}
