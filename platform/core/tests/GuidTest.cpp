/*
 * Checks that GUIDs convert to text and back, that malformed text is refused, and that generated
 * GUIDs carry the right marker bits and do not repeat. Parsing accepts either letter case and
 * optional braces, while formatting gives upper case in braces.
 */
#include "platform/core/Guid.h"

#include <gtest/gtest.h>

#include <set>

TEST(Guid, FormatsAndParsesTheRegistryForm) {
  GUID g{0x0002DF01u, 0x0000, 0x0011, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  EXPECT_EQ(StringFromGUID(g), "{0002DF01-0000-0011-C000-000000000046}");
  GUID parsed;
  ASSERT_TRUE(GUIDFromString("{0002df01-0000-0011-c000-000000000046}", &parsed));
  EXPECT_EQ(parsed, g);
  ASSERT_TRUE(GUIDFromString("0002DF01-0000-0011-C000-000000000046", &parsed));
  EXPECT_EQ(parsed, g);
}

TEST(Guid, RejectsMalformedText) {
  // A recognisable value shows that a failed parse leaves the caller's GUID untouched.
  const GUID marker{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  for (const char* bad : {"", "{0002DF01-0000-0011-C000-000000000046", "{0002DF01-0000-0011-C000-00000000004G}",
                          "{0002DF01-0000-0011-C0000-00000000046}", "{0002DF01-0000-0011-C000-0000000000461}",
                          "(0002DF01-0000-0011-C000-000000000046)"}) {
    GUID g = marker;
    EXPECT_FALSE(GUIDFromString(bad, &g)) << bad;
    EXPECT_EQ(g, marker) << bad;
  }
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
  std::set<GUID> seen;
  for (int i = 0; i < 1000; ++i) {
    const GUID g = NewGuid();
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The top two bits must be binary 10, so this byte lies between 0x80 and 0xBF.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    seen.insert(g);
    GUID back;
    ASSERT_TRUE(GUIDFromString(StringFromGUID(g), &back));
    EXPECT_EQ(back, g);
  }
  EXPECT_EQ(seen.size(), 1000u);
}
