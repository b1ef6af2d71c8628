/*
 * Drives RTLog from its calls down to the files on disk: message text is queued in a ring, a
 * writer empties it into the log file, and the file rolls into numbered extensions when it grows
 * too large. Most tests open a log in a temporary directory inside a block and read the files
 * after it, counting on the log's destruction to have written what was queued. WaitDrained is used
 * where the ring must be empty in between. The free functions such as RTLogPrintf and HeapTrace go
 * through one module log pointer, which a test has to set and the fixture clears.
 */
#include "NQParamLib/RTLog.h"
#include "NQParamLib/RTLogClock.h"
#include "NQParamLib/RTLogTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <cctype>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RTLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rtlogtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // The module log is global state, so it is cleared here to keep one test's log from being used
    // by the next.
    RTLogSetModuleLog(nullptr);
    fs::remove_all(dir);
  }

  // The file as written (CR LF line ends) and as the ring held it (LF).
  static std::string ReadRaw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::string ReadText(const fs::path& p) {
    std::string raw = ReadRaw(p), out;
    // Only a CR directly before an LF is dropped; a lone CR stays in the text and would show up in
    // a comparison.
    for (size_t i = 0; i < raw.size(); ++i)
      if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out += raw[i];
    return out;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are kept, but the line end at the close of the text adds none: "a\n\nb\n" gives
    // "a", "" and "b".
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Glob match where '#' stands for a digit and '*' for any run of characters.
  static bool Matches(const char* s, const char* p) {
    if (*p == '\0') return *s == '\0';
    // The star first tries to match nothing, then takes one character at a time and tries again.
    // The pattern must cover the whole string, so a search inside a longer text needs a star at
    // both ends. The recursion goes one level deeper per character, which suits the small files
    // used here.
    if (*p == '*') return Matches(s, p + 1) || (*s && Matches(s + 1, p));
    if (*s == '\0') return false;
    if (*p == '#' ? !std::isdigit(static_cast<unsigned char>(*s)) : *p != *s) return false;
    return Matches(s + 1, p + 1);
  }
  static bool Matches(const std::string& s, const std::string& p) { return Matches(s.c_str(), p.c_str()); }
  // Drops the "<thread>@hh:mm:ss.mmm>" prefix of a line.
  static std::string Body(const std::string& line) {
    // A thread name may itself contain '@', so each one is tried until a full stamp of 14
    // characters follows. A line without a stamp comes back unchanged.
    for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1))
      if (Matches(line.substr(at, 14), "@##:##:##.###>")) return line.substr(at + 14);
    return line;
  }

  fs::path dir;
};

TEST_F(RTLogTest, DerivedNames) {
  struct Case {
    // The suffix goes before the last dot of the file name. A dot in a directory name does not
    // count, so "/logs.d/trace" gets its suffix at the end.
    std::string path, ext3, old;
  } cases[] = {
      {"/logs/trace.log", "/logs/trace-X03.log", "/logs/traceOLD.log"},
      {"/logs/a.b.txt", "/logs/a.b-X03.txt", "/logs/a.bOLD.txt"},
      {"/logs.d/trace", "/logs.d/trace-X03", "/logs.d/traceOLD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RTLog::ExtensionName(c.path, 3), c.ext3);
    EXPECT_EQ(RTLog::OldName(c.path), c.old);
  }
  EXPECT_EQ(RTLog::OldName(RTLog::ExtensionName("/l/t.log", 1)), "/l/t-X01OLD.log");
}

TEST_F(RTLogTest, WritesStampedLinesWithCrLf) {
  const fs::path path = dir / "trace.log";
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 100000, false));
    EXPECT_EQ(log.Path(), path.string());
    RTLogPrintf("not yet %d\n", 1);  // no module log yet: nothing
    RTLogSetModuleLog(&log);
    // The prefix holds at most nine characters of a registered name, so the lines below start with
    // "MainThrea".
    log.RegisterThread("MainThreadLong");
    RTLogPrintf("hello %d\n", 5);
  }
  const std::string raw = ReadRaw(path);
  EXPECT_EQ(raw.find("not yet"), std::string::npos);
  EXPECT_NE(raw.find("hello 5\r\n"), std::string::npos);
  const auto lines = Lines(ReadText(path));
  // The four are the start line, an empty line, the registration and the message. The text printed
  // before the module log was set is lost, not held back for later.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(Matches(lines[0], "RTLog Started on * @ ##/##/## @##:##:##.###>")) << lines[0];
  EXPECT_EQ(lines[1], "");
  char registered[64];
  std::snprintf(registered, sizeof registered, "MainThrea@##:##:##.###>Thread Registered ID:%#4X",
                RTLog::CurrentThreadId());
  EXPECT_TRUE(Matches(lines[2], registered)) << lines[2];
  EXPECT_TRUE(Matches(lines[3], "MainThrea@##:##:##.###>hello 5")) << lines[3];
}

TEST_F(RTLogTest, NoFileWithoutSizeOrModuleLog) {
  {
    RTLog log;
    // A size of 0 still opens successfully. Messages are then taken and discarded, so WaitDrained
    // returns, but no file is created.
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 0, false));
    RTLogSetModuleLog(&log);
    RTLogPrintf("dropped to nowhere\n");
    HeapTrace("x", 2);
    log.WaitDrained();
    RTLogSetModuleLog(nullptr);
  }
  EXPECT_TRUE(fs::is_empty(dir));
  // Without a module log every call returns at once.
  RTLogPrintf("x");
  RTLogPrintfLevel(0xFFFFFFFF, "x");
  HeapCheckPoint("x");
  HeapCompare("x");
  HeapWatchInit("x", 16);
  HeapWatch("x", false);
  RTLogClock().Report("x");
}

TEST_F(RTLogTest, MaskSelectsCategoriesAndLongMessagesAreCut) {
  const fs::path path = dir / "trace.log";
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 1000000, false));
    RTLogSetModuleLog(&log);
    EXPECT_TRUE(log.IsEnabled(1));
    // SetMask returns the mask it replaces, here the initial 1. 6 has the bits 2 and 4, so
    // category 4 passes and 8 does not; RTLogPrintf counts as category 1 and is shut out as well.
    EXPECT_EQ(log.SetMask(6), 1u);
    EXPECT_FALSE(log.IsEnabled(1));
    RTLogPrintf("category one\n");
    RTLogPrintfLevel(4, "category four\n");
    RTLogPrintfLevel(8, "category eight\n");
    // Category 1 has to be on again, or the long message below would be filtered out and not cut.
    log.SetMask(1);
    RTLogPrintf("%s\n", std::string(20000, 'x').c_str());
  }
  const std::string text = ReadText(path);
  EXPECT_EQ(text.find("category one"), std::string::npos);
  EXPECT_NE(text.find("category four"), std::string::npos);
  EXPECT_EQ(text.find("category eight"), std::string::npos);
  const auto lines = Lines(text);
  // The cut leaves kRTLogMaxMessage - 1 characters and also removes the newline at the end of the
  // message.
  EXPECT_EQ(Body(lines.back()), std::string(kRTLogMaxMessage - 1, 'x'));
}

TEST_F(RTLogTest, ThreadRegistry) {
  const fs::path path = dir / "trace.log";
  DWORD mainId = RTLog::CurrentThreadId(), lastId = 0;
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 1000000, false));
    char unk[32];
    std::snprintf(unk, sizeof unk, "UNK-0x%x", mainId);
    EXPECT_EQ(log.ThreadName(), unk);
    log.RegisterThread("Worker");
    EXPECT_EQ(log.ThreadName(), "Worker");
    // The same name from another thread moves the name there.
    std::thread([&] {
      log.RegisterThread("Worker");
      EXPECT_EQ(log.ThreadName(), "Worker");
    }).join();
    // A name belongs to one thread at a time, so this thread has lost "Worker" to the other and is
    // back to the name made from its id.
    EXPECT_EQ(log.ThreadName(), unk);
    log.RegisterThread("Main");
    // Fill the registry to 50 with live threads, then a 51st distinct one is refused.
    std::latch registered(48), done(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 48; ++i)
      threads.emplace_back([&, i] {
        log.RegisterThread("T" + std::to_string(i));
        registered.count_down();
        done.wait();
      });
    registered.wait();
    std::thread last([&] {
      lastId = RTLog::CurrentThreadId();
      log.RegisterThread("Extra");
      char expect[32];
      std::snprintf(expect, sizeof expect, "UNK-0x%x", lastId);
      EXPECT_EQ(log.ThreadName(), expect);
      log.Message("from extra\n");
    });
    last.join();
    done.count_down();
    for (auto& t : threads) t.join();
  }
  const auto lines = Lines(ReadText(path));
  char full[120];
  std::snprintf(full, sizeof full, "Too Many Different threads! ID:%#4X will be listed as UNKNOWN", lastId);
  char unkLast[32];
  std::snprintf(unkLast, sizeof unkLast, "UNK-0x%x@", lastId);
  bool sawFull = false, sawExtra = false;
  for (const auto& l : lines) {
    if (Body(l) == full) sawFull = true;
    // Being refused a place does not silence a thread: its message is written, under the name made
    // from its id.
    if (Body(l) == "from extra") sawExtra = l.rfind(unkLast, 0) == 0;
  }
  EXPECT_TRUE(sawFull);
  EXPECT_TRUE(sawExtra);
}

// A full ring drops whole messages, reserving exactly what each line takes, and takes lines again only once
// more than 2000 bytes are free.
TEST_F(RTLogTest, FullRingDropsUntilRecovered) {
  const fs::path path = dir / "trace.log";
  const std::string text(100, 'm');
  size_t lineLength = 0;
  int accepted = 0;
  {
    RTLog log;  // the writer does not run before Open, so the ring fills
    // The parts are the name, the 14-character stamp, the six characters of "00000 ", the text and
    // one LF. With a ten-character name that is 131 bytes. The CR is left out because it is not
    // stored in the ring.
    lineLength = log.ThreadName().size() + 14 + 6 + text.size() + 1;
    for (int i = 0; i < 1000; ++i) {
      char num[8];
      std::snprintf(num, sizeof num, "%05d ", i);
      log.Message(num + text + "\n");
    }
    // One byte of the ring stays unused, so the whole lines that fit are counted in kRingSize - 1.
    // The 1000 messages must be more than that, or nothing would be dropped.
    accepted = static_cast<int>((RTLog::kRingSize - 1) / lineLength);
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 10000000, false));
    // Without this wait the ring might not yet have enough free room, and the next message would
    // be dropped too.
    log.WaitDrained();
    log.Message("after recovery\n");
  }
  const auto lines = Lines(ReadText(path));
  // The one extra line is "after recovery". The start line that Open writes in other tests is
  // absent because the ring was already full, so the file begins with message 0.
  ASSERT_EQ(lines.size(), static_cast<size_t>(accepted) + 1);
  for (int i = 0; i < accepted; ++i) {
    char num[8];
    std::snprintf(num, sizeof num, "%05d ", i);
    ASSERT_EQ(Body(lines[i]), num + text) << i;
  }
  EXPECT_EQ(Body(lines.back()), "after recovery");
}

class RTLogRollTest : public RTLogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RTLogRollTest, RollsIntoExtensionFiles) {
  const bool keepTwo = GetParam();
  const fs::path path = dir / "trace.log";
  const int messages = 80;
  std::string startLine;
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 1000, keepTwo));
    log.RegisterThread("Main");
    for (int i = 0; i < messages; ++i) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "message %03d with some padding text to fill\n", i);
      log.Message(buf);
      // Draining after each message lets the size be checked at every line. A line is 61
      // characters with its prefix, so a file passes 1000 at about the 17th, at 1037, and stays
      // under 1100. If messages piled up, one chunk could overshoot that bound.
      log.WaitDrained();  // one chunk per message
    }
  }
  // Bodies in order: the main file, then each extension after its two head lines.
  std::string all = ReadText(path);
  startLine = Lines(all)[0];
  EXPECT_GT(all.size(), 1000u);
  EXPECT_LT(all.size(), 1100u);
  int last = 0;
  // Runs through all the numbers and does not stop at the first gap, since with keepTwo the low
  // extensions have been deleted.
  for (int n = 1; n <= 99; ++n)
    if (fs::exists(RTLog::ExtensionName(path.string(), n))) last = n;
  ASSERT_GE(last, 4);
  for (int n = 1; n <= last; ++n) {
    const fs::path ext = RTLog::ExtensionName(path.string(), n);
    // With last at 4, X01 and X02 must be gone while X03 and X04 remain. The main file is kept in
    // either mode.
    if (keepTwo && n < last - 1) {
      EXPECT_FALSE(fs::exists(ext)) << ext;
      continue;
    }
    ASSERT_TRUE(fs::exists(ext)) << ext;
    std::string text = ReadText(ext);
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], startLine);
    EXPECT_EQ(lines[1], "");
    char head[40];
    std::snprintf(head, sizeof head, "-X%02d extension file started @ ", n);
    EXPECT_EQ(lines[2].rfind(head, 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "");
    // Skips the repeated start line and the extension's own heading, leaving only logged lines, so
    // the pieces can be joined as if the log had never rolled.
    const std::string body = text.substr(text.find("\n\n", text.find("extension file started")) + 2);
    // The last extension is still being filled when the log closes, so its size says nothing.
    if (n < last) {
      EXPECT_GT(body.size(), 1000u);
      EXPECT_LT(body.size(), 1100u);
    }
    all += body;
  }
  if (!keepTwo) {
    std::vector<std::string> bodies;
    // The start and registration lines do not contain "message " and drop out, leaving just the
    // numbered lines.
    for (const auto& l : Lines(all))
      if (l.find("message ") != std::string::npos) bodies.push_back(Body(l));
    ASSERT_EQ(bodies.size(), static_cast<size_t>(messages));
    // The first 11 characters are "message " and three digits. Checking them in order shows that
    // no line was lost, doubled or swapped where one file ends and the next begins.
    for (int i = 0; i < messages; ++i)
      EXPECT_EQ(
          bodies[i].substr(0, 11), "message " + [&] {
            char b[4];
            std::snprintf(b, sizeof b, "%03d", i);
            return std::string(b);
          }());
  }
}
INSTANTIATE_TEST_SUITE_P(KeepTwo, RTLogRollTest, ::testing::Bool());

TEST_F(RTLogTest, ReopenMovesEarlierFilesToOldNames) {
  const std::string path = (dir / "trace.log").string();
  std::ofstream(RTLog::OldName(path)) << "stale old file";
  // Extension 7 has no current file that could replace it, so it goes away only if Open deletes
  // old files by themselves and not just by renaming over them.
  std::ofstream(RTLog::OldName(RTLog::ExtensionName(path, 7))) << "stale old extension";
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 1000, false));
    log.Message(std::string(1200, 'a') + "\n");
    // The 1200 characters must reach the file before the tail is logged. Only then is the limit of
    // 1000 already passed, and the tail goes to X01.
    log.WaitDrained();
    log.Message("first run tail\n");
  }
  EXPECT_FALSE(fs::exists(RTLog::OldName(path)));
  EXPECT_FALSE(fs::exists(RTLog::OldName(RTLog::ExtensionName(path, 7))));
  ASSERT_TRUE(fs::exists(RTLog::ExtensionName(path, 1)));
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 100000, false));
    log.Message("second run\n");
  }
  EXPECT_NE(ReadText(RTLog::OldName(path)).find(std::string(1200, 'a')), std::string::npos);
  EXPECT_NE(ReadText(RTLog::OldName(RTLog::ExtensionName(path, 1))).find("first run tail"), std::string::npos);
  EXPECT_FALSE(fs::exists(RTLog::ExtensionName(path, 1)));
  EXPECT_NE(ReadText(path).find("second run"), std::string::npos);
}

TEST_F(RTLogTest, HeapDiagnosticsAndStopwatchKeepTheirLineFormats) {
  const fs::path path = dir / "trace.log";
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 1000000, false));
    RTLogSetModuleLog(&log);
    HeapTrace("summary", 2);
    HeapCheckPoint("cp");
    // The comparison names the checkpoint it is measured against, so it has to come after
    // HeapCheckPoint to print "cp".
    HeapCompare("cmp");
    HeapWatchInit("w", 16, 0, 32);
    HeapWatch("w", true);
    HeapWatch("w", false);
    RTLogClock clock;
    clock.Start();
    clock.Report("elapsed: ");
    RTLogClock clock32(true);
    clock32.Start();
    clock32.Report();
    RTLogSetModuleLog(nullptr);
  }
  const std::string text = ReadText(path);
  for (const char* expected :
       {"HEAP TRACE: summary\n", "   BYTES total: ", "  BLOCKS total: ", "  INUSE  ", "  FREE   ",
        "HEAP CHECK POINT: cp\n", "HEAP COMPARE: cmp\nCheckpoint - cp\n", "Matched 0  Lost 0  New 0  Changed 0\n\n",
        "HEAP WATCH INIT: w\n", "HEAP WATCH: w - No change\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // The first and last match are the same, so there is exactly one such line: the call with true,
  // made before the other, printed nothing when there was no change.
  EXPECT_EQ(text.find("HEAP WATCH: w - No change"), text.rfind("HEAP WATCH: w - No change"));  // quiet wrote none
  // The '>' ties the text to the end of the stamp, and "#*" asks for at least one digit, so a
  // report without a number would fail.
  EXPECT_TRUE(Matches(text, "*>elapsed: #* clocks\n*"));
  EXPECT_TRUE(Matches(text, "*>#* clocks/32\n*"));
}

}  // namespace
