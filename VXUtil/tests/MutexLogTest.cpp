/*
 * Checks the recursive mutex and the log file built around one. Mutex ownership is tested from a
 * second thread, because the answers depend on who asks. The log tests replace the date source to
 * move between days, capture the console for the switching and error lines, and compare the files
 * on disk. Copies of either class share one underlying object, and the tests follow that object
 * until its last copy is gone.
 */
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "TestSupport.h"
#include "VXUtil/src/LogFile.h"
#include "VXUtil/src/Mutex.h"

namespace {

// Runs the work on a fresh thread and joins it, so the references it captures stay valid and the
// thread has ended when the result is returned.
int InOtherThread(const std::function<int()>& work) {
  int result = -1;
  std::thread([&] { result = work(); }).join();
  return result;
}

TEST(Mutex, IsRecursiveAndOwnedByOneThread) {
  Mutex m;
  ASSERT_EQ(m.lock(), 0);
  ASSERT_EQ(m.lock(), 0);
  // IsLocked answers for the calling thread: 0 means that it could have the mutex, which is also
  // true of the holder; another thread gets 1.
  EXPECT_EQ(m.IsLocked(), 0);  // held by the caller
  EXPECT_EQ(InOtherThread([&] { return m.IsLocked(); }), 1);
  EXPECT_NE(InOtherThread([&] { return m.trylock(); }), 0);
  // The return values run in opposite directions: lock and trylock give 0 on success, unlock gives
  // 0 on failure.
  EXPECT_EQ(InOtherThread([&] { return m.unlock(); }), 0);  // a non-owner cannot unlock
  EXPECT_NE(m.unlock(), 0);
  EXPECT_EQ(InOtherThread([&] { return m.IsLocked(); }), 1);  // still held once
  // Two locks need two unlocks; the third, one too many, is refused.
  EXPECT_NE(m.unlock(), 0);
  EXPECT_EQ(m.unlock(), 0);
  EXPECT_EQ(InOtherThread([&] { return m.IsLocked(); }), 0);
  EXPECT_EQ(m.IsLocked(), 0);                             // the test left it free
  EXPECT_EQ(InOtherThread([&] { return m.lock(); }), 0);  // that thread ends holding it
  // 0x80 is the Windows code for an abandoned mutex. The caller does own it now, as the successful
  // unlock shows, but is told that the last owner ended without releasing it.
  EXPECT_EQ(m.lock(), 0x80);
  EXPECT_NE(m.unlock(), 0);
  EXPECT_EQ(InOtherThread([&] { return m.IsLocked(); }), 0);
}

TEST(Mutex, TrylockTakesAFreeMutexOnce) {
  Mutex m;
  ASSERT_EQ(m.trylock(), 0);
  EXPECT_EQ(InOtherThread([&] { return m.IsLocked(); }), 1);
  // One unlock must be enough: a trylock that counted twice would leave the mutex held.
  EXPECT_NE(m.unlock(), 0);
  EXPECT_EQ(InOtherThread([&] { return m.IsLocked(); }), 0);
}

TEST(Mutex, CopiesShareOneMutexThatOutlivesTheOriginal) {
  auto original = std::make_unique<Mutex>();
  Mutex copy = *original;
  EXPECT_EQ(*copy.getMutex(), *original->getMutex());
  ASSERT_EQ(original->lock(), 0);
  EXPECT_EQ(InOtherThread([&] { return copy.IsLocked(); }), 1);
  // The lock was taken through the original, and the copy can release it because both stand for
  // the same mutex.
  EXPECT_NE(copy.unlock(), 0);
  original.reset();
  EXPECT_EQ(copy.lock(), 0);
  EXPECT_NE(copy.unlock(), 0);
  EXPECT_EQ(copy.destroy(), 1);
  // After destroy the handle is gone, and lock returns the Windows code for a failed wait instead
  // of blocking.
  EXPECT_EQ(copy.lock(), static_cast<int>(0xFFFFFFFF));
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetDay(const std::string& date) {
    // The date is captured by value, since the source is called long after SetDay has returned.
    LogFile::SetDateSource([date] { return date; });
  }
  // The date source is static, so it is put back for the tests that follow.
  void TearDown() override { LogFile::SetDateSource(nullptr); }
  TempFolder tmp;
  ConsoleCapture console;
};

TEST_F(LogFileTest, WritesOneFilePerDayOfTheMonthAndSwitchesByItself) {
  // The day number comes round again each month, so switching to acq08.log must replace last
  // month's text and not add to it.
  WriteFile(tmp / "acq08.log", "last month\r\n");
  SetDay("03/07/26");
  LogFile log(tmp.path().c_str(), 1);
  log.Open("acq", 1);
  EXPECT_EQ(console.Text(), "");
  log.Log("first %d\n", 1);
  SetDay("03/08/26");
  log.Log("second\n");
  EXPECT_EQ(ReadFile(tmp / "acq07.log"), "first 1\r\n");
  EXPECT_EQ(ReadFile(tmp / "acq08.log"), "second\r\n");
  EXPECT_EQ(console.Text(), "Switching Log file " + tmp.path() + "/acq07.log to " + tmp.path() + "/acq08.log\n");
  // The day has not changed, so this adds to the open file and no second switching line appears.
  log.Log("third");
  EXPECT_EQ(ReadFile(tmp / "acq08.log"), "second\r\nthird");
}

TEST_F(LogFileTest, SwitchingLinesStayWholeAmongOtherConsoleLines) {
  // The date source captures nothing and reads the day of whichever thread calls it, so the
  // writers do not switch each other's logs.
  thread_local int day = 7;  // each writer switches its own log between two days
  LogFile::SetDateSource([] { return "03/0" + std::to_string(day) + "/26"; });
  std::atomic<bool> done{false};
  std::thread chatter([&] {
    while (!done) VXConsole::WriteLine("chatter");
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t)
    writers.emplace_back([&, t] {
      LogFile log(tmp.path().c_str(), 1);
      log.Open(("w" + std::to_string(t) + "_").c_str(), 1);
      for (int i = 0; i < 150; ++i) {
        // The log is opened on day 7 and the day flips before each write, so each of the 150
        // writes causes a switch.
        day = day == 7 ? 8 : 7;
        log.Log("x");
      }
    });
  for (auto& w : writers) w.join();
  done = true;
  chatter.join();
  std::istringstream lines(console.Text());
  std::string line;
  int switches = 0;
  while (std::getline(lines, line)) {
    if (line == "chatter") continue;
    ASSERT_EQ(line.rfind("Switching Log file " + tmp.path() + "/w", 0), 0u) << line;
    ASSERT_NE(line.find(".log to " + tmp.path() + "/w"), std::string::npos) << line;
    ASSERT_EQ(line.find("chatter"), std::string::npos) << line;
    ++switches;
  }
  // Three writers with 150 switches each give 450 lines; a lost or split line would change the
  // count or fail a check above.
  EXPECT_EQ(switches, 3 * 150);
}

TEST_F(LogFileTest, FailedSwitchShowsTheOldPathThrowsAndLeavesTheLogClosed) {
  SetDay("03/07/26");
  LogFile log(tmp.path().c_str(), 1);
  log.Open("acq", 1);
  std::filesystem::create_directory(tmp / "acq08.log");  // the new day's file cannot be opened
  SetDay("03/08/26");
  EXPECT_THROW(log.Log("lost"), int);
  // The line has no second half and no line end: the old path is printed before the new file is
  // opened, the rest only after success.
  EXPECT_EQ(console.Text(), "Switching Log file " + tmp.path() + "/acq07.log");
  log.Log("after");
  EXPECT_EQ(console.Text(),
            "Switching Log file " + tmp.path() + "/acq07.logLogfile <" + tmp.path() + "/acq08.log> not open...\n");
  // The lost text is not written to the old day's file either.
  EXPECT_EQ(ReadFile(tmp / "acq07.log"), "");
}

TEST_F(LogFileTest, OneFileLogKeepsItsFileAcrossDays) {
  SetDay("03/07/26");
  LogFile log(tmp.path().c_str(), 0);
  // With 0 the day is neither part of the file name nor a reason to switch, so the date change
  // below has no effect.
  log.Open("acq", 0);
  log.Log("a");
  SetDay("03/08/26");
  log.Log("b%d", 5);
  log.Log("%s", "c");
  EXPECT_EQ(ReadFile(tmp / "acq.log"), "ab5c");
  EXPECT_EQ(console.Text(), "");
}

TEST_F(LogFileTest, TextFormAddsExactlyTheTextAndNoLineEnd) {
  LogFile log(tmp.path().c_str(), 1);
  log.Open("t", 0);
  log.Log("abc");
  // A lone argument is taken as text, so a percent sign in it is harmless.
  log.Log("100%d");  // the text form does not format
  EXPECT_EQ(ReadFile(tmp / "t.log"), "abc100%d");
}

TEST_F(LogFileTest, LogWithoutAnOpenFileOnlyTellsTheConsole) {
  LogFile log(tmp.path().c_str(), 1);
  log.Log("lost");
  // Before the first Open there is no path to show; after Close the last path is kept and named in
  // the message.
  EXPECT_EQ(console.Text(), "Logfile <> not open...\n");
  log.Open("x", 0);
  log.Close();
  log.Log("lost too");
  EXPECT_EQ(console.Text(), "Logfile <> not open...\nLogfile <" + tmp.path() + "/x.log> not open...\n");
  EXPECT_EQ(ReadFile(tmp / "x.log"), "");
  log.Open("x", 0);  // may be opened again after Close
  log.Log("back");
  EXPECT_EQ(ReadFile(tmp / "x.log"), "back");
}

TEST_F(LogFileTest, OpenOnAnOpenLogChangesNothing) {
  LogFile log(tmp.path().c_str(), 0);
  log.Open("one", 0);
  log.Open("two", 0);
  log.Log("x");
  // The second Open is ignored, name and all, until Close is called.
  EXPECT_EQ(ReadFile(tmp / "one.log"), "x");
  EXPECT_FALSE(std::filesystem::exists(tmp / "two.log"));
}

TEST_F(LogFileTest, CreatesAMissingFolderOneLevelOnly) {
  const std::string folder = tmp / "logs";
  LogFile log(folder.c_str(), 1);
  log.Open("acq", 0);
  EXPECT_EQ(console.Text(), "Creating Directory " + folder + "\n");
  log.Log("x");
  EXPECT_EQ(ReadFile(folder + "/acq.log"), "x");

  const std::string deep = tmp / "missing/logs";
  LogFile deeper(deep.c_str(), 1);
  int thrown = 0;
  try {
    deeper.Open("acq", 0);
  } catch (int error) {
    thrown = error;
  }
  // The parent folder is missing too and only one level is created, so Open throws the system's
  // error number as an int.
  EXPECT_EQ(thrown, ENOENT);
  EXPECT_NE(console.Text().find("Creating Directory " + deep + "\nUnable to create driectory " + deep + "\n"),
            std::string::npos);
  // The log is not open and its lock is free again.
  EXPECT_EQ(InOtherThread([&] { return deeper.IsLocked(); }), 0);
  // After the failed Open, logging must neither throw nor block.
  deeper.Log("x");
}

TEST_F(LogFileTest, FoldersWithDotsAndNonAsciiNames) {
  SetDay("12/31/26");
  const std::string folder = tmp / "run.v2 été";
  LogFile log(folder.c_str(), 0);
  log.Open("journal.de.bord", 1);
  log.Log("ok\n");
  // Dots in the folder or the base name are not taken for an extension: the day and .log go at the
  // very end.
  EXPECT_EQ(ReadFile(folder + "/journal.de.bord31.log"), "ok\r\n");
}

TEST_F(LogFileTest, OtherPerDayValuesOpenNoFile) {
  LogFile log(tmp.path().c_str(), 0);
  log.Open("odd", 5);
  log.Log("x");
  EXPECT_FALSE(std::filesystem::exists(tmp / "odd.log"));
  // A value of 5 is neither one file nor a file per day, so the path gets no day and no extension
  // and nothing is opened.
  EXPECT_EQ(console.Text(), "Logfile <" + tmp.path() + "/odd> not open...\n");
}

// Descriptors of this process open on the file.
int OpenDescriptorsOn(const std::string& path) {
  // The links under /proc/self/fd hold resolved paths, so the target must be resolved as well to
  // compare equal.
  const std::filesystem::path target = std::filesystem::canonical(path);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The error code form does not throw if a descriptor is closed during the scan; the empty path
    // it returns matches nothing.
    if (std::filesystem::read_symlink(entry.path(), error) == target) ++count;
  }
  return count;
}

// A log left open is closed by its last copy going away: a program making many logs runs out of nothing.
TEST_F(LogFileTest, LastCopyGoingAwayClosesTheFile) {
  const std::string path = tmp / "left.log";
  {
    auto log = std::make_unique<LogFile>(tmp.path().c_str(), 0);
    log->Open("left", 0);
    LogFile copy = *log;
    // A copy shares the open file instead of opening it again, so there is one descriptor for two
    // objects.
    EXPECT_EQ(OpenDescriptorsOn(path), 1);
    log.reset();
    copy.Log("still open\n");
    EXPECT_EQ(OpenDescriptorsOn(path), 1);
  }
  EXPECT_EQ(OpenDescriptorsOn(path), 0);
  EXPECT_EQ(ReadFile(path), "still open\r\n");
}

TEST_F(LogFileTest, CopiesWriteTheSameFileAndLinesOfThreadsNeverInterleave) {
  LogFile log(tmp.path().c_str(), 1);
  log.Open("mt", 0);
  LogFile copy = log;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      // Odd threads write through the copy and even ones through the original, so the two must
      // share one lock as well as one file.
      LogFile& target = t % 2 ? copy : log;
      for (int i = 0; i < 200; ++i) target.Log("thread %d line %03d ........................\n", t, i);
    });
  for (auto& w : writers) w.join();
  const std::string text = ReadFile(tmp / "mt.log");
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // getline removes the line feed but leaves the carriage return, hence the \r in the sample.
    // With one digit for the thread and three for the line, whole lines have the same length, so a
    // mixed one stands out.
    ASSERT_EQ(line.size(), std::string("thread 0 line 000 ........................\r").size()) << line;
    ++count;
  }
  // Four threads with 200 lines each.
  EXPECT_EQ(count, 800);
}

}  // namespace
