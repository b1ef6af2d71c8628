/*
 * Checks the trace functions against a real log file. Each test attaches an RTLog with SetRTLog,
 * sets the mask that decides which levels pass, and detaches the log before it is destroyed, since
 * the trace functions reach it through that pointer. The file lies in a temporary folder and is
 * read back once the log is gone.
 */
#include "NQSpl/INQSpl.h"
#include "NQSpl/SplLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class SplLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/spllogXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    nqspl::SetRTLog(nullptr);
    fs::remove_all(dir);
  }
  std::string Written() {
    std::ifstream in(dir / "trace.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir;
};

}  // namespace

TEST_F(SplLog, NothingIsFormattedWithoutALogOrWithoutTheLinesBit) {
  // %n stores how far formatting got, so an untouched count proves nothing was formatted.
  int formatted = -1;
  nqspl::RTLogTrace("abc%n", &formatted);
  nqspl::RTLogTraceLevel(0x80, "abc%n", &formatted);
  EXPECT_EQ(formatted, -1);
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 100000, false));
    nqspl::SetRTLog(&log);
    // Mask 1 lets RTLogTrace through but not a line of level 0x80.
    log.SetMask(1);
    nqspl::RTLogTraceLevel(0x80, "abc%n", &formatted);
    EXPECT_EQ(formatted, -1);
    nqspl::RTLogTrace("abc%n\n", &formatted);
    EXPECT_EQ(formatted, 3);
    nqspl::SetRTLog(nullptr);
  }
}

TEST_F(SplLog, FailureLinesInTheirThreeFormats) {
  {
    RTLog log;
    ASSERT_TRUE(log.Open("trace.log", false, dir.string(), 100000, false));
    nqspl::SetRTLog(&log);
    log.SetMask(1 | 0x80);
    // The plain form prints only the number, even for a code that has a name.
    nqspl::TraceHr(E_FAIL, 120, "NQSpl\\NQLCMSPrecursorPicker");
    nqspl::TraceNamedHr(SPL_E_NO_PASSING_ODEALG_PEAKS, 7, "NQSpl\\NQLCMSPrecursorPicker");
    nqspl::TraceNamedHr(E_INVALIDARG, 8, "P");
    nqspl::TraceMessage("no fractions", 9, "P");
    // The caller's bare line feed is expected in the file as a carriage return and line feed.
    nqspl::RTLogTraceLevel(0x80, "table %d\n", 4);
    nqspl::SetRTLog(nullptr);
    nqspl::TraceMessage("after", 10, "P");  // detached: not written
  }
  const std::string text = Written();
  for (const char* line :
       {"HRESULT: 0x80004005 at 120 in NQSpl\\NQLCMSPrecursorPicker\r\n",
        "HRESULT: SPL_E_NO_PASSING_ODEALG_PEAKS(0xE0041A09) at 7 in NQSpl\\NQLCMSPrecursorPicker\r\n",
        "HRESULT: E_INVALIDARG(0x80070057) at 8 in P\r\n", "Message:no fractions at 9 in P\r\n", "table 4\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(text.find("after"), std::string::npos);
}
