/*
 * Writes text to a log whose stream, path and current day sit in one State shared by all copies of
 * the object. Open comes first: it checks or creates the folder, builds the path and opens the
 * stream. Both Log forms end in WriteText, which in per-day mode compares the day before each
 * write and changes files when it differs. The public operations take the Guard, so WriteText and
 * SwapLog run with the mutex already held when locking is on.
 */
#include "VXUtil/src/LogFile.h"

#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "VXUtil/src/VXConsole.h"

namespace {

std::mutex g_dateSourceLock;
std::function<std::string()> g_dateSource;

std::string DateText() {
  {
    std::lock_guard<std::mutex> hold(g_dateSourceLock);
    // The source runs while the lock is held, so it must not call SetDateSource: std::mutex is not
    // recursive.
    if (g_dateSource) return g_dateSource();
  }
  tzset();
  char text[16] = {};
  return _strdate(text);
}

}  // namespace

struct LogFile::State {
  std::string name;
  std::string folder;
  int perDay = 0;
  int useLock = 0;
  FILE* stream = nullptr;
  std::string path;
  char day[10] = {};

  // Runs when the last copy of the log goes, so destroying one copy leaves the stream open for the
  // others.
  ~State() {
    if (stream) std::fclose(stream);
  }
};

// Holds the log's mutex for one operation when the log locks, on every way out.
class LogFile::Guard {
 public:
  explicit Guard(LogFile& log) : log_(log), locked_(log.state_->useLock != 0) {
    if (locked_) log_.lock();
  }
  ~Guard() {
    if (locked_) log_.unlock();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  LogFile& log_;
  bool locked_;
};

LogFile::LogFile(const char* folder, int useLock) : state_(std::make_shared<State>()) {
  state_->folder = folder ? folder : "";
  state_->useLock = useLock;
}

LogFile::~LogFile() = default;

void LogFile::SetDateSource(std::function<std::string()> source) {
  std::lock_guard<std::mutex> hold(g_dateSourceLock);
  g_dateSource = std::move(source);
}

void LogFile::FindDayOfMonth(char* day) {
  const std::string date = DateText();
  // "03/07/24" has slashes at 2 and 5, which gives the piece "07"; without a slash the piece stays
  // empty.
  const size_t first = date.find('/');
  std::string piece;
  if (first != std::string::npos) {
    const size_t second = date.find('/', first + 1);
    piece = date.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  }
  // Size 3 holds two digits and the terminator, so the caller's buffer needs at least three bytes.
  std::snprintf(day, 3, "%s", piece.c_str());
}

// Returns TRUE once for each change of day: the new day is stored at once, and WriteText builds
// the next path from it.
int LogFile::SwapLog() {
  char today[10] = {};
  FindDayOfMonth(today);
  if (std::strcmp(today, state_->day) == 0) return FALSE;
  std::memcpy(state_->day, today, sizeof today);
  return TRUE;
}

void LogFile::Open(const char* name, int perDay) {
  Guard hold(*this);
  State& s = *state_;
  // Opening an already open log changes neither its name nor its mode; Close must come first.
  if (s.stream) return;
  s.name = name ? name : "";
  s.perDay = perDay;
  s.path = s.folder + "/" + s.name;

  const std::string folder = NativePath(s.folder.c_str());
  if (::access(folder.c_str(), F_OK) != 0) {
    if (errno == EACCES) {
      // Saved before the console output, which could change errno.
      const int error = errno;
      VXConsole::WriteLine(s.folder + " doest not have access permission.");
      throw error;
    }
    VXConsole::WriteLine("Creating Directory " + s.folder);
    if (::mkdir(folder.c_str(), 0777) != 0) {
      const int error = errno;
      VXConsole::WriteLine("Unable to create driectory " + s.folder);
      throw error;
    }
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    const int error = errno;
    VXConsole::WriteLine("Application does not have write permisson to " + s.folder);
    throw error;
  }
  if (perDay == 0) {
    s.path += ".log";
  } else if (perDay == 1) {
    FindDayOfMonth(s.day);
    // Folder "logs", name "run" and day "07" give "logs/run07.log".
    s.path += std::string(s.day) + ".log";
  } else {
    return;
  }
  // Mode "w" empties an existing file, so a day's file replaces the one left from an earlier
  // month.
  s.stream = CrtFopen(NativePath(s.path.c_str()).c_str(), "w");
  if (!s.stream) throw errno;
}

void LogFile::WriteText(const std::string& text) {
  State& s = *state_;
  if (!s.stream) {
    VXConsole::WriteLine("Logfile <" + s.path + "> not open...");
    return;
  }
  if (s.perDay == 1 && SwapLog()) {
    // The console line goes out in one piece once the outcome is known, so other writers cannot split it.
    const std::string switching = "Switching Log file " + s.path;
    std::fclose(s.stream);
    // Cleared before the reopen, so that if it fails neither Close nor State closes the old stream
    // a second time.
    s.stream = nullptr;
    s.path = s.folder + "/" + s.name + s.day + ".log";
    s.stream = CrtFopen(NativePath(s.path.c_str()).c_str(), "w");
    if (!s.stream) {
      const int error = errno;
      VXConsole::Write(switching);
      throw error;
    }
    VXConsole::WriteLine(switching + " to " + s.path);
  }
  std::fwrite(text.data(), 1, text.size(), s.stream);  // text mode: line feeds go out as CR LF
  // Flushed on each write so the text does not wait in the stream's buffer if the program ends
  // abruptly.
  std::fflush(s.stream);
}

void LogFile::LogFormat(const char* format, ...) {
  Guard hold(*this);
  va_list args;
  va_start(args, format);
  const std::string text = StringPrintfV(format, args);
  va_end(args);
  WriteText(text);
}

void LogFile::Log(const char* text) {
  Guard hold(*this);
  WriteText(text ? text : "");
}

void LogFile::Close() {
  Guard hold(*this);
  if (state_->stream) {
    std::fclose(state_->stream);
    state_->stream = nullptr;
  }
}
