/*
 * Checks conversion between Windows-1252, UTF-8 and UTF-16, case folding in that code page, and
 * the Win32-style conversion calls. The string helpers replace or keep what they can't convert,
 * whereas the Win32-style calls return 0 and set the last error.
 */
#include "platform/core/Text.h"

#include "platform/core/LastError.h"

#include <gtest/gtest.h>

TEST(Text, Cp1252RoundTripsEveryByteThroughUtf8AndUtf16) {
  std::string all;
  // Starts at 1 to leave out NUL, and includes the bytes to which cp1252 assigns no character, so
  // those must survive the round trip as well.
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
  EXPECT_EQ(Utf16ToUtf8(Cp1252ToUtf16(all)), Cp1252ToUtf8(all));
}

TEST(Text, MapsTheCp1252SpecialRange) {
  EXPECT_EQ(Cp1252ToUtf8("\x80 \x99 \xE9 \x9F"), "\u20AC \u2122 \u00E9 \u0178");
  EXPECT_EQ(Cp1252ToUtf16("\x80\xB5"), u"\u20AC\u00B5");
  EXPECT_EQ(Utf8ToCp1252("\u2014 \u00FC"), "\x97 \xFC");
}

TEST(Text, UnmappableAndMalformedInput) {
  EXPECT_EQ(Utf8ToCp1252("\u4E2D x"), "? x");       // no cp1252 byte
  EXPECT_EQ(Utf8ToCp1252("caf\xE9"), "caf\xE9");    // hand-edited cp1252 byte kept
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "\xC0\xAF");  // overlong form taken as bytes
  // The literal is split so that the b isn't read as another digit of the hex escape.
  EXPECT_EQ(Utf16ToCp1252(u"a\xD800"
                          "b"),
            "a?b");                                           // unpaired surrogate
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");  // outside the BMP
  EXPECT_EQ(Utf8ToUtf16("a\xFF"), u"a\uFFFD");
}

TEST(Text, CaseInsensitiveCompareFoldsAccentedLetters) {
  EXPECT_EQ(CompareNoCase("Software\\\xE9t\xE9", "SOFTWARE\\\xC9T\xC9"), 0);
  // These pairs are not 0x20 apart as ASCII letters are: 0x9A folds to 0x8A and 0xFF to 0x9F.
  EXPECT_TRUE(EqualsNoCase("\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"));
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_EQ(Cp1252Upper("gr\xFC\xDF"), "GR\xDC\xDF");  // sharp s has no single upper case
  EXPECT_EQ(Cp1252Lower("\xC9T\xC9"), "\xE9t\xE9");
  EXPECT_EQ(lstrcmpiA("\xE9", "\xC9"), 0);
  EXPECT_NE(_stricmp("\xE9", "\xC9"), 0);  // the C locale folds ASCII only
  EXPECT_EQ(_stricmp("Peak.SET", "peak.set"), 0);
  // Compared by raw bytes, a (0x61) would come after B (0x42); folding puts it first.
  EXPECT_LT(_stricmp("a", "B"), 0);
  EXPECT_EQ(_strnicmp("ABCx", "abcy", 3), 0);
}

TEST(Text, WideCharConversionCallsReportSizesAndShortBuffers) {
  // Length -1 means up to and including the NUL: two characters and the terminator make 3.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80x", -1, nullptr, 0), 3);  // with the NUL
  WCHAR wide[3];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80x", -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide), u"\u20ACx");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, wide, 3), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9", 2, wide, 3), 1);
  EXPECT_EQ(wide[0], u'\u00E9');

  char narrow[8];
  BOOL usedDefault = FALSE;
  // The euro sign has a cp1252 byte, the second character takes the given default, and the NUL
  // brings the count to 3.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20AC\u4E2D", -1, narrow, 8, "#", &usedDefault), 3);
  EXPECT_STREQ(narrow, "\x80#");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, nullptr, 0, nullptr, nullptr), 2);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, 1, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
