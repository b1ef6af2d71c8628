/*
 * Moves trace text from many threads to a file through a ring buffer, so callers wait for a short
 * lock and not for the disk. Message stamps a line and appends it under m_lock; the writer thread
 * started by Open takes the queued span, writes it with the lock released, and then moves m_read
 * to free the space. The file handle and byte counts belong to the writer alone and need no lock.
 * A separate registry of live logs lets a pointer be checked without touching the object behind
 * it.
 */
#include "NQParamLib/RTLog.h"

#include "NQParamLib/RTLogTrace.h"
#include "platform/core/Crt.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

struct LocalTime {
  std::tm tm{};
  int ms = 0;
};

// The broken-down local time is kept per thread for the current second, so a stamp costs no time-zone lookup.
LocalTime Now() {
  thread_local time_t cachedSecond = -1;
  thread_local std::tm cachedTm{};
  timeval tv{};
  gettimeofday(&tv, nullptr);
  if (tv.tv_sec != cachedSecond) {
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &cachedTm);
    cachedSecond = secs;
  }
  LocalTime t;
  t.tm = cachedTm;
  t.ms = static_cast<int>(tv.tv_usec / 1000);
  return t;
}

// Position where the names derived from a log path insert their tag: the last '.' of the file name.
size_t TagPosition(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot inside a folder name does not count: "trace.log" gives 5, so the tag lands before
  // ".log", while "/logs.d/trace" gives the end of the path.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.size();
  return dot;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::mutex& LiveLogsLock() {
  // Both function statics are first used inside the RTLog constructor, so they are complete before
  // a static log is and are destroyed after it.
  static std::mutex lock;
  return lock;
}
std::set<const RTLog*>& LiveLogs() {
  static std::set<const RTLog*> logs;
  return logs;
}

}  // namespace

RTLog::RTLog() {
  std::lock_guard lk(LiveLogsLock());
  LiveLogs().insert(this);
}

bool RTLog::IsLive(const RTLog* log) {
  std::lock_guard lk(LiveLogsLock());
  return LiveLogs().count(log) != 0;
}

// The log leaves the registry and the module pointer first, so later calls no longer find it. The
// stop flag is set under m_lock so the writer cannot miss it between testing and sleeping, and the
// join keeps the members alive until the writer has emptied the ring.
RTLog::~RTLog() {
  {
    std::lock_guard lk(LiveLogsLock());
    LiveLogs().erase(this);
  }
  RTLogForgetModuleLog(this);
  {
    std::lock_guard lk(m_lock);
    m_stopSignal = true;
  }
  m_wake.notify_all();
  if (m_writer.joinable()) m_writer.join();
}

DWORD RTLog::CurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(::gettid());
  return id;
}

std::string RTLog::DateTimeStamp() {
  LocalTime t = Now();
  return StringPrintf("%02d/%02d/%02d @%02d:%02d:%02d.%03d>", t.tm.tm_mon + 1, t.tm.tm_mday, t.tm.tm_year % 100,
                      t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.ms);
}

std::string RTLog::ExtensionName(const std::string& path, int number) {
  std::string name = path;
  name.insert(TagPosition(path), StringPrintf("-X%02d", number));
  return name;
}

std::string RTLog::OldName(const std::string& path) {
  std::string name = path;
  name.insert(TagPosition(path), "OLD");
  return name;
}

bool RTLog::Open(const std::string& fileName, bool debugOutput, const std::string& directory, DWORD maxFileSize,
                 bool keepTwo) {
  std::string path;
  if (!directory.empty()) {
    path = directory;
  } else if (fileName.find('/') == std::string::npos) {
    char cwd[kMaxPath + 1];
    if (::getcwd(cwd, sizeof cwd)) path = cwd;
  }
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName;

  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  {
    std::lock_guard lk(m_lock);
    if (m_running) return false;
    m_path = path;
    m_fileOutput = !fileName.empty() && maxFileSize != 0;
    if (m_fileOutput) {
      m_maxFileSize = maxFileSize;
      m_keepTwo = keepTwo;
    }
    m_debugOutput = debugOutput;
    m_startLine = std::string("RTLog Started on ") + host + " @ " + DateTimeStamp() + "\n\n";
    // All settings the writer reads are stored before the thread starts. Its first lock on m_lock
    // then waits until the start line is queued, and a second Open is refused while m_running is
    // set.
    m_running = true;
    m_writer = std::thread([this] { WriterMain(); });
    if (FreeSpace() >= static_cast<int>(m_startLine.size()) && !m_overflow)
      Append(m_startLine.data(), m_startLine.size());
    m_dataSignal = true;
  }
  m_wake.notify_one();
  return true;
}

void RTLog::RegisterThread(const std::string& name) {
  const DWORD id = CurrentThreadId();
  const std::string shortName = name.substr(0, kMaxThreadName);
  bool full = false;
  {
    std::lock_guard lk(m_lock);
    if (m_threadCount == kMaxThreads) {
      full = true;
    } else {
      ThreadEntry* entry = nullptr;
      for (int i = 0; i < m_threadCount && !entry; ++i)
        if (m_threads[i].id == id) entry = &m_threads[i];
      // A new thread using a registered name takes over that entry, so a restarted worker does not
      // use up another slot.
      for (int i = 0; i < m_threadCount && !entry; ++i)
        if (m_threads[i].name == shortName) {
          entry = &m_threads[i];
          entry->id = id;
        }
      if (!entry) entry = &m_threads[m_threadCount++];
      entry->id = id;
      entry->name = shortName;
    }
  }
  // Message takes m_lock itself and the mutex is not recursive, so it is called only after the
  // block above has released it.
  if (full)
    Message(StringPrintf("Too Many Different threads! ID:%#4X will be listed as UNKNOWN\n", id));
  else
    Message(StringPrintf("Thread Registered ID:%#4X\n", id));
}

std::string RTLog::ThreadNameLocked() {
  const DWORD id = CurrentThreadId();
  for (int i = 0; i < m_threadCount; ++i)
    if (m_threads[i].id == id) return m_threads[i].name;
  return StringPrintf("UNK-0x%x", id);
}

std::string RTLog::ThreadName() {
  std::lock_guard lk(m_lock);
  return ThreadNameLocked();
}

int RTLog::FreeSpace() const {
  // One byte stays unused so that equal cursors can only mean an empty ring, which gives -1 +
  // 50000 = 49999 free. With m_read 100 and m_write 49990 the result is -49891 + 50000 = 109.
  int free = m_read - m_write - 1;
  return free < 0 ? free + kRingSize : free;
}

void RTLog::Append(const char* text, size_t size) {
  // Text that passes the end continues at the start: 25 bytes at m_write 49990 are split into 10
  // and 15, and m_write becomes 15.
  size_t first = std::min(size, static_cast<size_t>(kRingSize - m_write));
  std::memcpy(m_ring + m_write, text, first);
  std::memcpy(m_ring, text + first, size - first);
  m_write = static_cast<int>((m_write + size) % kRingSize);
}

void RTLog::Message(const std::string& text) {
  LocalTime t = Now();
  char stamp[32];
  const int stampLength =
      std::snprintf(stamp, sizeof stamp, "@%02d:%02d:%02d.%03d>", t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.ms);
  bool wake = false;
  {
    std::lock_guard lk(m_lock);
    char unknown[32];
    const char* name = unknown;
    size_t nameLength = 0;
    const DWORD id = CurrentThreadId();
    int i = 0;
    while (i < m_threadCount && m_threads[i].id != id) ++i;
    if (i < m_threadCount) {
      name = m_threads[i].name.data();
      nameLength = m_threads[i].name.size();
    } else {
      nameLength = static_cast<size_t>(std::snprintf(unknown, sizeof unknown, "UNK-0x%x", id));
    }
    const size_t length = nameLength + static_cast<size_t>(stampLength) + text.size();
    const int free = FreeSpace();
    // Once a line was dropped, new ones are dropped too until more than 2000 bytes are free, so a
    // full ring leaves one longer gap instead of scattered losses. A line is queued whole or not
    // at all.
    if (m_overflow && free > kOverflowRecovery) m_overflow = false;
    // The reservation is the exact length appended, so a nearly full ring never overruns the writer.
    if (static_cast<size_t>(free) < length || m_overflow) {
      m_overflow = true;
    } else {
      Append(name, nameLength);
      Append(stamp, static_cast<size_t>(stampLength));
      Append(text.data(), text.size());
    }
    // A writer already woken for earlier text takes this one too.
    wake = !m_dataSignal;
    m_dataSignal = true;
  }
  if (wake) m_wake.notify_one();
}

bool RTLog::IsEnabled(DWORD bits) {
  std::lock_guard lk(m_lock);
  return (m_mask & bits) != 0;
}

DWORD RTLog::SetMask(DWORD mask) {
  std::lock_guard lk(m_lock);
  DWORD old = m_mask;
  m_mask = mask;
  return old;
}

void RTLog::WaitDrained() {
  std::unique_lock lk(m_lock);
  // m_read moves only after the span was written, so equal cursors mean it reached stdio; a
  // remainder below kFlushBytes may still await a flush.
  m_drained.wait(lk, [this] { return !m_running || (m_read == m_write && !m_writerBusy); });
}

void RTLog::MoveOldFilesAside() {
  // One earlier generation is kept: "trace.log" becomes "traceOLD.log" and "trace-X01.log" becomes
  // "trace-X01OLD.log". The previous OLD file goes first.
  std::remove(OldName(m_path).c_str());
  std::rename(m_path.c_str(), OldName(m_path).c_str());
  for (int n = 1; n <= 99; ++n) {
    std::string ext = ExtensionName(m_path, n);
    std::remove(OldName(ext).c_str());
    if (FileExists(ext)) std::rename(ext.c_str(), OldName(ext).c_str());
  }
}

bool RTLog::OpenFile(const std::string& path, bool replace) {
  // With O_EXCL the main log is never written over an existing file, so a failed move aside turns
  // file output off. Extension numbers come round again, so those files are truncated.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  m_file = ::fdopen(fd, "w");
  if (!m_file) {
    ::close(fd);
    return false;
  }
  return true;
}

// Text-mode output: every line end reaches the file as CR LF.
void RTLog::WriteChunk(const char* data, size_t size) {
  if (m_debugOutput) std::fwrite(data, 1, size, stderr);
  if (!m_file) return;
  const char* end = data + size;
  while (data < end) {
    const char* nl = static_cast<const char*>(std::memchr(data, '\n', end - data));
    if (!nl) {
      std::fwrite(data, 1, end - data, m_file);
      break;
    }
    std::fwrite(data, 1, nl - data, m_file);
    std::fwrite("\r\n", 1, 2, m_file);
    data = nl + 1;
  }
  // Sizes are counted before line ends grow: "ab\ncd\n" counts 6 although 8 bytes reach the file.
  m_bytesInFile += static_cast<DWORD>(size);
  m_bytesSinceFlush += static_cast<DWORD>(size);
}

// Every flush is committed to disk, so a crash loses at most the last unflushed lines.
void RTLog::Flush() {
  if (!m_file) return;
  // fflush has to come first, since fdatasync can only commit what stdio has already passed to the
  // kernel.
  std::fflush(m_file);
  ::fdatasync(::fileno(m_file));
  m_bytesSinceFlush = 0;
}

void RTLog::CloseFile() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

void RTLog::RollOver() {
  CloseFile();
  // Numbers run 1 to 99 and start again. With m_extensionCount at 2, X01 is removed and X03
  // opened, leaving X02 and X03 beside the main log; at 99, X98 is removed and X01 opened.
  if (m_keepTwo && m_extensionCount > 1) std::remove(ExtensionName(m_path, (m_extensionCount - 2) % 99 + 1).c_str());
  const int number = m_extensionCount % 99 + 1;
  ++m_extensionCount;
  if (!OpenFile(ExtensionName(m_path, number), true)) {
    m_fileOutput = false;
    return;
  }
  std::string head = m_startLine + StringPrintf("-X%02d extension file started @ ", number) + DateTimeStamp() + "\n\n";
  const DWORD before = m_bytesInFile;
  WriteChunk(head.data(), head.size());
  m_bytesInFile = before;
}

void RTLog::WriterMain() {
  if (m_fileOutput) {
    MoveOldFilesAside();
    m_extensionCount = 0;
    if (!OpenFile(m_path, false)) m_fileOutput = false;
  }
  std::unique_lock lk(m_lock);
  for (;;) {
    const bool signalled =
        m_wake.wait_for(lk, std::chrono::milliseconds(kIdleFlushMs), [this] { return m_dataSignal || m_stopSignal; });
    if (!signalled) {
      lk.unlock();
      Flush();
      lk.lock();
      continue;
    }
    // Cleared under the lock before the cursors are read, so text appended later raises the signal
    // again.
    m_dataSignal = false;
    const int read = m_read, write = m_write;
    if (read != write) {
      // Producers only write into free space, so the taken text stays put while the lock is released.
      m_writerBusy = true;
      lk.unlock();
      // A span from 49990 to 15 is written as 10 bytes up to the ring's end and then 15 from its
      // start.
      const bool wraps = write < read;
      WriteChunk(m_ring + read, (wraps ? kRingSize : write) - read);
      if (wraps) WriteChunk(m_ring, write);
      // Tested after a whole span, so a file can pass the limit by up to a ring's worth of text.
      if (m_file && m_bytesInFile > m_maxFileSize) {
        RollOver();
        m_bytesInFile = 0;
      }
      if (m_bytesSinceFlush >= static_cast<DWORD>(kFlushBytes)) Flush();
      lk.lock();
      m_read = write;
      m_writerBusy = false;
      m_drained.notify_all();
      continue;  // look again before stopping: text queued before the stop is written too
    }
    if (m_stopSignal) break;
  }
  // Reached only with an empty ring; clearing the flag also releases callers of WaitDrained.
  m_running = false;
  m_drained.notify_all();
  lk.unlock();
  CloseFile();
}
