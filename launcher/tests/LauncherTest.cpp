#include "launcher/Launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/RuntimeMarker.h"
#include "platform/core/WholeFile.h"

namespace fs = std::filesystem;

namespace {

const std::string kUsage =
    "Launcher\t- Launches an application as a separate process\n\n-h\t\tLaunches the application hidden.\n-Returns "
    "errorlevel 1 if an error occurs, otherwise 0\n\n(e.g. Launcher -h Quillet /s /Hello <cr>\nLaunches Quillet "
    "hidden, and passes /s /Hello as command line arguments to Quillet\n";

struct Outcome {
  int code;
  std::string text;
};

Outcome Launch(const std::vector<std::string>& args) {
  std::ostringstream out;
  const int code = launcher::Run(args, out);
  return {code, out.str()};
}

// Whether the started child `pid` is still running (not ended, nor ended and unreaped).
bool Running(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

// A started child's report: pid, show state, then one line per argument.
class ChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(std::getenv("XDG_RUNTIME_DIR")).parent_path() / "launcher";
    fs::create_directories(root_);
    report_ = (root_ / "report.txt").string();
    fs::remove(report_);
    ::setenv("LAUNCHER_CHILD_OUT", report_.c_str(), 1);
    ::unsetenv("LAUNCHER_CHILD_MARKER_MS");
    ::unsetenv("LAUNCHER_CHILD_LIVE_MS");
  }
  void TearDown() override {
    for (pid_t pid : started_) ::kill(pid, SIGKILL);
    fs::remove(fs::path(UserRuntimeFolder()) / launcher::kReadyMarker);
  }

  // The test child copied under `name` (a path below the test's folder).
  std::string ChildAs(const std::string& name) {
    const fs::path target = root_ / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(LAUNCHER_TEST_CHILD, target, fs::copy_options::overwrite_existing);
    return target.string();
  }

  std::vector<std::string> Report() {
    std::string text;
    // The child writes it when it has started, however long a busy machine takes; the cap only ends a failing run.
    for (int i = 0; i < 60000 && !ReadRegularFile(report_, 8 << 20, text).Ok(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!lines.empty()) started_.push_back(std::stoi(lines[0]));
    return lines;
  }

  fs::path root_;
  std::string report_;
  std::vector<pid_t> started_;
};

}  // namespace

TEST(Launcher, UsageAndMissingCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  for (const Case& c : {Case{{}, kUsage}, Case{{"-?"}, kUsage}, Case{{"/?"}, kUsage}, Case{{"?x", "prog"}, kUsage},
                        Case{{"-h"}, "Must specify something to launch.\n"},
                        Case{{"/H"}, "Must specify something to launch.\n"}, Case{{""}, ""}, Case{{"-h", ""}, ""}}) {
    const Outcome o = Launch(c.args);
    EXPECT_EQ(o.code, 1) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.text, c.text) << ::testing::PrintToString(c.args);
  }
}

TEST(Launcher, FailedStartsNameTheCommand) {
  const std::string folder = fs::path(std::getenv("XDG_RUNTIME_DIR")).parent_path().string();
  const std::string plain = folder + "/plain.txt";
  WriteFileAtomically(plain, "text", 0644);
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  for (const Case& c :
       {Case{{"/no/such/prog", "a b", "c"}, "Failed to launch: /no/such/prog a b c\n"},
        Case{{"-"}, "Failed to launch: -\n"}, Case{{"/"}, "Failed to launch: /\n"},
        // Only the whole word is the hidden switch: a path whose second character is h is a path.
        Case{{"/home/no/such/prog"}, "Failed to launch: /home/no/such/prog\n"},
        Case{{"/Hidden/prog", "x"}, "Failed to launch: /Hidden/prog x\n"},
        Case{{"-help", "x"}, "Failed to launch: -help x\n"}, Case{{folder}, "Failed to launch: " + folder + "\n"},
        Case{{plain}, "Failed to launch: " + plain + "\n"}}) {
    const Outcome o = Launch(c.args);
    EXPECT_EQ(o.code, 1) << c.args[0];
    EXPECT_EQ(o.text, c.text);
  }
}

TEST_F(ChildTest, ArgumentsArriveAsGivenWithTheShowState) {
  const std::string prog = ChildAs("bin/prog");
  struct Case {
    std::vector<std::string> args;
    std::string show;
    std::vector<std::string> received;
  };
  const std::string wide(100000, 'w');
  for (const Case& c : {Case{{prog, "a b", "c"}, "5", {"a b", "c"}}, Case{{"/H", prog, "/s"}, "0", {"/s"}},
                        Case{{"/h", prog}, "0", {}}, Case{{"-H", prog, wide}, "0", {wide}}}) {
    fs::remove(report_);
    const Outcome o = Launch(c.args);
    ASSERT_EQ(o.code, 0) << o.text;
    EXPECT_EQ(o.text, "");
    const std::vector<std::string> lines = Report();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.show);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.received);
  }
  // Ten thousand arguments go over whole.
  std::vector<std::string> many{prog};
  for (int i = 0; i < 10000; ++i) many.push_back("arg" + std::to_string(i));
  fs::remove(report_);
  ASSERT_EQ(Launch(many).code, 0);
  const std::vector<std::string> lines = Report();
  ASSERT_EQ(lines.size(), 10002u);
  EXPECT_EQ(lines.back(), "arg9999");
}

// The children below live far longer than a launcher that waits only as it should; one that waited for their end
// would find them gone.
TEST_F(ChildTest, OnlyAProgramNamedKorvaneIsWaitedFor) {
  // A folder named Korvane on the way to another program: no wait, though the program lives on and never shows a
  // window.
  ::setenv("LAUNCHER_CHILD_LIVE_MS", "20000", 1);
  const Outcome o = Launch({ChildAs("Korvane/prog")});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.text, "");
  const std::vector<std::string> lines = Report();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(Running(std::stoi(lines[0])));
}

TEST_F(ChildTest, KorvaneIsWaitedForUntilItsMarkerAppears) {
  ::setenv("LAUNCHER_CHILD_MARKER_MS", "300", 1);
  ::setenv("LAUNCHER_CHILD_LIVE_MS", "20000", 1);
  const Outcome o = Launch({ChildAs("bin/Korvane"), "file.dat"});
  // The wait ended with the marker there, and with the program still running.
  const std::optional<pid_t> marked = LiveRuntimeMarker(launcher::kReadyMarker);
  EXPECT_EQ(o.code, 0) << o.text;
  EXPECT_EQ(o.text, "");
  const std::vector<std::string> lines = Report();
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_TRUE(marked.has_value());
  EXPECT_EQ(*marked, std::stoi(lines[0]));
  EXPECT_TRUE(Running(*marked));
}

TEST_F(ChildTest, KorvaneEndingWithoutItsWindowFails) {
  // A marker of a process that has ended proves nothing.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  ASSERT_FALSE(UserRuntimeFolder().empty());
  WriteFileAtomically(UserRuntimeFolder() + "/" + launcher::kReadyMarker, std::to_string(ended) + "\n", 0600);
  ::setenv("LAUNCHER_CHILD_LIVE_MS", "200", 1);
  const Outcome o = Launch({ChildAs("bin/Korvane")});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.text, "Korvane ended before its main window appeared.\n");
  Report();
}

// A parent that ignores child-exit signals passes that on; its children are then reaped by the system, and the
// wait must still end when Korvane does.
TEST_F(ChildTest, KorvaneEndingIsSeenWhenChildExitsAreIgnored) {
  ::setenv("LAUNCHER_CHILD_LIVE_MS", "200", 1);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGCHLD, &ignore, &previous);
  const Outcome o = Launch({ChildAs("bin/Korvane")});
  ::sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.text, "Korvane ended before its main window appeared.\n");
  Report();
}

TEST_F(ChildTest, ARunningKorvaneEndsTheWaitAtTheFirstLook) {
  // This process stands for the running copy; the started one never writes a marker of its own.
  ASSERT_TRUE(WriteRuntimeMarker(launcher::kReadyMarker));
  ::setenv("LAUNCHER_CHILD_LIVE_MS", "20000", 1);
  const Outcome o = Launch({ChildAs("bin/Korvane")});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.text, "");
  const std::vector<std::string> lines = Report();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(Running(std::stoi(lines[0])));
}

TEST(LauncherProgram, PrintsOnStandardOutputAndAnswersTheExitCode) {
  const std::string file = (fs::path(std::getenv("XDG_RUNTIME_DIR")).parent_path() / "launcher-out.txt").string();
  const std::string command = std::string(LAUNCHER_PROGRAM) + " -h > '" + file + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::string text;
  ASSERT_TRUE(ReadRegularFile(file, 4096, text).Ok());
  EXPECT_EQ(text, "Must specify something to launch.\n");
}
