/*
 * Checks the diagnostic dump writer, the guard whose registry switches filter reports, and the
 * text conversions. The dump tests write to a temporary folder and compare the file byte for byte.
 * The guard tests share a fixture that gives them a registry key and points the static DiagGuard
 * state at it, so a guard must be registered for the thread before a report can reach its file.
 * Cases that end the process run in a child process, whose dump the parent then reads.
 */
#include <cstring>
#include <thread>

#include "TestSupport.h"
#include "VXUtil/src/DiagDumpContext.h"
#include "VXUtil/src/DiagGuard.h"
#include "VXUtil/src/GenericText.h"
#include "VXUtil/src/RegDB.h"
#include "VXUtil/src/RegistryKey.h"

namespace {

// GoogleTest owns the environment and sets it up before the first test runs, so the registry is
// ready for the fixture below.
const ::testing::Environment* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

TEST(DiagDumpContext, CutsTextsAndWritesLineFeedsAsCrLf) {
  TempFolder tmp;
  const std::string file = tmp / "dump.txt";
  {
    DiagDumpContext dc(TRUE, file.c_str());
    // The limit of 280 holds for one inserted text, not for the file: 300 letters are cut to 280,
    // yet the next text follows in full. A line feed that already has its carriage return is not
    // given a second one.
    dc << std::string(300, 'a').c_str();
    dc << "|a\nb|c\r\nd|\n\n";
  }
  EXPECT_EQ(ReadFile(file), std::string(280, 'a') + "|a\r\nb|c\r\nd|\r\n\r\n");
}

TEST(DiagDumpContext, AllLineFeedsOfACutTextFit) {
  TempFolder tmp;
  const std::string file = tmp / "lf.txt";
  {
    DiagDumpContext dc(TRUE, file.c_str());
    // The cut counts characters before line ends are expanded: 300 line feeds become 280, and
    // those take 560 bytes in the file.
    dc << std::string(300, '\n');
  }
  std::string expected;
  for (int i = 0; i < 280; ++i) expected += "\r\n";
  EXPECT_EQ(ReadFile(file), expected);
}

TEST(DiagDumpContext, WritesEachKindOfValue) {
  TempFolder tmp;
  const std::string file = tmp / "kinds.txt";
  {
    DiagDumpContext dc(TRUE, file.c_str());
    const char* nullText = nullptr;
    const WCHAR* nullWide = nullptr;
    const fw::CObject* nullObject = nullptr;
    // The type picks the form: unsigned char and unsigned int come out in hex, unsigned short and
    // the long types in decimal. Only the value 1 of a BOOLTYPE is written as TRUE, so 2 gives
    // FALSE. Wide text is written in the single-byte ANSI form, and 1234567.0 is rounded to six
    // significant digits.
    dc << nullText << "," << static_cast<unsigned char>(10) << "," << static_cast<unsigned short>(65535) << "," << 255u
       << "," << -5L << "," << 7UL << "," << -3 << "," << BOOLTYPE(TRUE) << "," << BOOLTYPE(2) << "," << BOOLTYPE(FALSE)
       << "," << nullObject << "," << reinterpret_cast<const void*>(0xABC) << "," << u"été" << "," << nullWide << ","
       << 1234567.0 << "," << 0.5;
  }
  EXPECT_EQ(ReadFile(file),
            "(NULL),0xA,65535,0xFF,-5,7,-3,TRUE,FALSE,FALSE,NULL,$ABC,\xE9t\xE9,(NULL),1.23457e+06,0.5");
}

TEST(DiagDumpContext, SecondWriterOfAHeldFileTakesTheNextFreeName) {
  TempFolder tmp;
  const std::string first = tmp / "defWDiag.txt";
  DiagDumpContext holder(TRUE, first.c_str());
  holder << "one";
  // The holder still has the file open, so the last character of the stem gives way to a number:
  // defWDiag becomes defWDia2, then defWDia3.
  DiagDumpContext second(TRUE, first.c_str());
  second << "two";
  DiagDumpContext third(TRUE, first.c_str());
  third << "three";
  // The three contexts are still alive here, so their texts must have reached the files without an
  // explicit flush.
  EXPECT_EQ(ReadFile(first), "one");
  EXPECT_EQ(ReadFile(tmp / "defWDia2.txt"), "two");
  EXPECT_EQ(ReadFile(tmp / "defWDia3.txt"), "three");
  EXPECT_EQ(second.GetFileName(), first);  // the kept name does not change
}

TEST(DiagDumpContext, AlternativeNamesIgnoreDotsInFolderNames) {
  TempFolder tmp;
  // The only dot is in the folder name. Taken for the start of an extension, it would change the
  // folder instead of turning dump into dum2.
  const std::string first = tmp / "run.d/dump";
  DiagDumpContext holder(TRUE, first.c_str());
  holder << "one";  // also creates the missing folder
  DiagDumpContext second(TRUE, first.c_str());
  second << "two";
  EXPECT_EQ(ReadFile(tmp / "run.d/dump"), "one");
  EXPECT_EQ(ReadFile(tmp / "run.d/dum2"), "two");
}

TEST(DiagDumpContext, UnopenableDumpEndsTheProcess) {
  TempFolder tmp;
  WriteFile(tmp / "file", "x");
  // A plain file stands where the folder should be, so neither this name nor an alternative beside
  // it can be opened.
  const std::string bad = tmp / "file/dump.txt";
  EXPECT_EXIT(
      {
        DiagDumpContext dc(TRUE, bad.c_str());
        dc << "x";
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(DiagDumpContext, WithoutAFileOutputIsDropped) {
  DiagDumpContext dc;
  dc << "nothing";
  dc.Diag_Flush();
  EXPECT_EQ(dc.GetState(), 3);
}

// Each test has a registry key named after itself, so the switches set by one are not read by
// another.
class DiagGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyPath_ = std::string("SOFTWARE\\VXDiagTest\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    SetWord("AllowDiagnostics", 1);
    key_ = new RegistryKey(HKEY_LOCAL_MACHINE, keyPath_.c_str(), KEY_READ, FALSE);
    ASSERT_EQ(key_->Open(), TRUE);
    DiagGuard::initDiagRegKeyPtr = key_;
  }
  void TearDown() override {
    // The static pointers are cleared before the key is deleted, so that no later report reads
    // through a dangling one.
    DiagGuard::SetThreadDiagGuardPtr(nullptr);
    DiagGuard::initDiagRegKeyPtr = nullptr;
    delete key_;
  }
  void SetWord(const char* name, ULONG value) {
    std::string k = keyPath_, n = name;
    ASSERT_EQ(SetRegDB(k, n, REG_DWORD, value, HKEY_LOCAL_MACHINE), TRUE);
  }
  std::string keyPath_;
  RegistryKey* key_ = nullptr;
  TempFolder tmp;
};

TEST_F(DiagGuardTest, MonitoredSwitchesFollowTheRegistry) {
  DiagGuard guard((tmp / "g.txt").c_str());
  EXPECT_EQ(guard.GetDiagEnable(), TRUE);
  SetWord("AllowDiagnostics", 0);
  // The running guard reads the changed value without being made again.
  EXPECT_EQ(guard.GetDiagEnable(), FALSE);
  DiagGuard::SetThreadDiagGuardPtr(&guard);
  DiagGuard::ReportMessage(4, DiagGuard::FLAG_PROGRESS, "hidden\n");
  SetWord("AllowDiagnostics", 1);
  DiagGuard::ReportMessage(4, DiagGuard::FLAG_PROGRESS, "shown\n");
  DiagGuard::ReportMessage(4, DiagGuard::FLAG_HANDLE, "no handle bit in 0x73\n");
  // This switch silences messages only; the error that follows is still written. Errors stop once
  // the report flags of class index 4 are zero, which leaves just two lines in the file.
  SetWord("EnableOtherMessages", 0);
  DiagGuard::ReportMessage(4, DiagGuard::FLAG_PROGRESS, "messages off\n");
  DiagGuard::ReportError(4, "error\n");
  guard.SetReportFlags(4, 0);
  DiagGuard::ReportError(4, "flag off\n");
  guard.FlushDiagFile();
  EXPECT_EQ(ReadFile(tmp / "g.txt"), "shown\r\nerror\r\n");
}

TEST_F(DiagGuardTest, UnmonitoredSwitchesKeepTheirStartValues) {
  SetWord("MonitorTheseSettingsDuringRun", 0);
  // Loads the start values from the key into static members; with monitoring off, the guard made
  // next keeps them and the later 0 has no effect.
  DiagGuard::InitDiagFlagValues();
  EXPECT_EQ(DiagGuard::initDiagEnable, TRUE);
  EXPECT_EQ(DiagGuard::initMonitorDiagFlags, FALSE);
  DiagGuard guard((tmp / "g.txt").c_str());
  SetWord("AllowDiagnostics", 0);
  EXPECT_EQ(guard.GetDiagEnable(), TRUE);
  // These statics outlive the fixture, so monitoring is switched back on for the tests that
  // follow.
  DiagGuard::initDiagEnable = FALSE;
  DiagGuard::initMonitorDiagFlags = TRUE;
}

TEST_F(DiagGuardTest, AThreadWithoutAGuardReportsNothing) {
  EXPECT_EQ(DiagGuard::GetThreadDiagGuardPtr(), nullptr);
  DiagGuard::ReportError(4, "x");
  DiagGuard::ReportAssertion(4, "GenTxt", 1, "now", "FALSE");  // does not end the process
  DiagGuard guard((tmp / "g.txt").c_str());
  DiagGuard::SetThreadDiagGuardPtr(&guard);
  // The guard pointer belongs to one thread: a new thread sees none although this one has just set
  // its own.
  std::thread([] { EXPECT_EQ(DiagGuard::GetThreadDiagGuardPtr(), nullptr); }).join();
}

TEST_F(DiagGuardTest, AssertionWritesItsReportAndEndsTheProcess) {
  const std::string file = tmp / "assert.txt";
  EXPECT_EXIT(
      {
        DiagGuard guard(file.c_str());
        DiagGuard::SetThreadDiagGuardPtr(&guard);
        DiagGuard::ReportAssertion(4, "GenTxt", 42, "Jan  1 2026 10:00:00", "convertStatus == numBytesConvert");
      },
      ::testing::ExitedWithCode(1), "");
  // The parent reads the file after the child has exited, so the report must be in the file before
  // the process ends.
  EXPECT_EQ(ReadFile(file),
            "\r\n\r\n**Lumenta Assertion Failed**\r\n     File: GenTxt ,  Line: 42\r\n       Time/date of compile: "
            "Jan  1 2026 10:00:00\r\n\r\n Assertion:\r\n  convertStatus == numBytesConvert\r\n\r\n");
}

TEST_F(DiagGuardTest, FailedConversionIsAnAssertionOnlyWithAGuard) {
  char ansi[8] = {};
  WCHAR wide[8] = {};
  // With no guard on the thread a failed conversion just returns FALSE; the same call below, with
  // a guard registered, ends the process.
  EXPECT_EQ(GenericText::ConvertToMBCS(u"x", ansi, 932), FALSE);  // a code page this platform lacks
  EXPECT_EQ(GenericText::ConvertToUnicode("x", wide, 932), FALSE);
  const std::string file = tmp / "conv.txt";
  EXPECT_EXIT(
      {
        DiagGuard guard(file.c_str());
        DiagGuard::SetThreadDiagGuardPtr(&guard);
        GenericText::ConvertToMBCS(u"x", ansi, 932);
      },
      ::testing::ExitedWithCode(1), "");
  // The line number is left out of the comparison, so edits to the conversion source do not break
  // the test.
  EXPECT_NE(ReadFile(file).find("     File: GenTxt ,  Line: "), std::string::npos);
  EXPECT_NE(ReadFile(file).find(" Assertion:\r\n  FALSE\r\n"), std::string::npos);
}

TEST(GenericText, ConvertsBetweenAnsiAndWideText) {
  WCHAR wide[16] = {};
  // Byte 0x80 stands for the euro sign in Windows-1252 but not in Latin-1, so this pair tells the
  // two apart.
  ASSERT_EQ(GenericText::ConvertToUnicode("\xE9t\xE9 \x80", wide, 0), TRUE);
  EXPECT_EQ(std::u16string(wide), u"été €");
  char ansi[16] = {};
  ASSERT_EQ(GenericText::ConvertToMBCS(wide, ansi, 0), TRUE);
  EXPECT_STREQ(ansi, "\xE9t\xE9 \x80");
  char first[4] = "zzz";
  GenericText::CopyFirstCharString(first, "\xE9t");
  EXPECT_STREQ(first, "\xE9");
  GenericText::CopyFirstCharString(first, "");
  EXPECT_STREQ(first, "");
  WCHAR firstWide[3] = {u'z', u'z', 0};
  GenericText::CopyFirstCharString(firstWide, u"ab");
  EXPECT_EQ(std::u16string(firstWide), u"a");
}

TEST(GenericText, ConvertsBetweenTextAndRealNumbers) {
  struct Case {
    double value;
    int digits;
    // A whole number keeps its decimal point. 0.7f widened to double is about 0.69999998808, which
    // ten digits round to 0.6999999881. 1.5e20 has too many places for six digits and takes an
    // exponent.
    const char* text;
  } cases[] = {
      {2.0, 10, "2."}, {static_cast<double>(0.7f), 10, "0.6999999881"}, {1500.0, 6, "1500."}, {1.5e20, 6, "1.5e+20"}};
  for (const Case& c : cases) {
    char text[64];
    GenericText::RealToString(c.value, text, c.digits);
    EXPECT_STREQ(text, c.text);
    WCHAR wide[64];
    GenericText::RealToString(c.value, wide, c.digits);
    // The two forms are compared with each other, not with the value, since rounding to the given
    // digits may have changed it.
    EXPECT_EQ(GenericText::StringToReal(wide), GenericText::StringToReal(text));
  }
  EXPECT_EQ(GenericText::StringToReal("1.5e3"), 1500.0);
  // Text that holds no number gives zero.
  EXPECT_EQ(GenericText::StringToReal("abc"), 0.0);
  EXPECT_EQ(GenericText::StringToReal(u"-2.25"), -2.25);
}

}  // namespace
