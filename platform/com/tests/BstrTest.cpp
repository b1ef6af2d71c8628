#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/com/Bstr.h"

using korvane::com::Bstr;

TEST(BstrApi, LengthPrefixAndTerminator) {
  BSTR b = SysAllocString(u"Gain");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 4u);
  EXPECT_EQ(SysStringByteLen(b), 8u);
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 8u);
  EXPECT_EQ(b[4], 0);
  SysFreeString(b);

  // Embedded zeros are part of the string; null counts as empty.
  const WCHAR text[] = {u'a', 0, u'b'};
  b = SysAllocStringLen(text, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[2], u'b');
  EXPECT_TRUE(SysReAllocString(&b, u"xy"));
  EXPECT_EQ(SysStringLen(b), 2u);
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
}

// A string ends in a zero character (and a zero byte after an odd byte count) even where the block it gets held
// other bytes before: a freed block of the same size, full of ones, is the one the allocator hands out next.
TEST(BstrApi, NewStringsEndInZerosWhateverTheirBlockHeld) {
  const std::u16string text(60, u'q');
  const struct {
    const char* what;
    size_t bytes;
    std::function<BSTR()> make;
  } cases[] = {
      {"from 40 of 60 characters", 80, [&] { return SysAllocStringLen(text.data(), 40); }},
      {"from 81 bytes", 81, [&] { return SysAllocStringByteLen(reinterpret_cast<const char*>(text.data()), 81); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    void* used = std::malloc(4 + c.bytes + 3);
    ASSERT_NE(used, nullptr);
    std::memset(used, 0xFF, 4 + c.bytes + 3);
    std::free(used);
    BSTR b = c.make();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b), c.bytes);
    const auto* bytes = reinterpret_cast<const unsigned char*>(b);
    EXPECT_EQ(bytes[c.bytes], 0);
    EXPECT_EQ(bytes[c.bytes + 1], 0);
    EXPECT_EQ(bytes[c.bytes + 2], 0);
    SysFreeString(b);
  }
}

// Appending grows a string of any length, including one too short for its block to take the addition, and a
// string grown by many small appends holds every piece.
TEST(BstrApi, AppendingGrowsShortAndLongStrings) {
  const std::u16string tail(100, u'b');
  for (const std::u16string& start : {std::u16string(u"a"), std::u16string(u"abcdefgh"), std::u16string(500, u'a')}) {
    SCOPED_TRACE(start.size());
    BSTR b = SysAllocStringLen(start.data(), static_cast<UINT>(start.size()));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(SysAppendStringLen(&b, tail.data(), static_cast<UINT>(tail.size())));
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), start + tail);
    EXPECT_EQ(b[SysStringLen(b)], 0);
    SysFreeString(b);
  }
  BSTR b = SysAllocString(u"");
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(SysAppendStringLen(&b, u"xyz", 3)) << i;
  std::u16string expected;
  for (int i = 0; i < 300; ++i) expected += u"xyz";
  EXPECT_EQ(std::u16string(b, SysStringLen(b)), expected);
  SysFreeString(b);
}

TEST(Bstr, Cp1252RoundTripAndNullEqualsEmpty) {
  const std::string ansi = "Caf\xE9 \x80 \x9F";  // e-acute, euro sign, Y-diaeresis
  Bstr b(ansi);
  EXPECT_EQ(b.Length(), ansi.size());
  EXPECT_EQ(b.Get()[3], u'\u00E9');
  EXPECT_EQ(b.Get()[5], u'\u20AC');
  EXPECT_EQ(b.Get()[7], u'\u0178');
  EXPECT_EQ(b.ToAnsi(), ansi);
  EXPECT_EQ(Bstr(u"\u4E2D").ToAnsi(), "?");

  Bstr null;
  EXPECT_EQ(null.Get(), nullptr);
  EXPECT_TRUE(null == Bstr(""));
  EXPECT_TRUE(null.Empty());
}

TEST(Bstr, OwnershipTransfers) {
  Bstr a("one");
  Bstr copy = a;
  EXPECT_NE(copy.Get(), a.Get());
  EXPECT_TRUE(copy == a);
  Bstr moved = std::move(copy);
  EXPECT_EQ(copy.Get(), nullptr);
  BSTR raw = moved.Detach();
  EXPECT_EQ(moved.Get(), nullptr);
  Bstr back = Bstr::Attach(raw);
  EXPECT_EQ(back.ToAnsi(), "one");
  // &b passes the string for an [in] BSTR*; Out() frees it first, for an [out] one.
  EXPECT_EQ(*&back, back.Get());
  BSTR* slot = back.Out();
  EXPECT_EQ(*slot, nullptr);
  *slot = SysAllocString(u"two");
  back += Bstr("!");
  EXPECT_EQ(back.ToAnsi(), "two!");
}
