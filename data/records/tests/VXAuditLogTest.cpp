/*
 * Checks the audit log as a tree of tagged nodes, where a node has text, a first daughter and
 * following sisters. Text goes in through Import or Append, and comes out whole through Export or
 * by slash-separated path through Read. The tree keeps data in escaped form: Append escapes, Read
 * decodes, and Import and Export pass the escapes through. The later tests cover copying, limits
 * on nesting, and random text whose export has to be stable when imported again.
 */
#include <gtest/gtest.h>

#include <random>

#include "data/records/VXAuditLog.h"

namespace {
// The result of Export is ignored on purpose: an empty log makes it return false and leaves the
// string empty, which is what callers compare with.
std::string exported(const VXAuditLog& log) {
  std::string s;
  log.Export(&s);
  return s;
}
}  // namespace

TEST(VXAuditLog, ImportAndExportAreInverse) {
  const std::string text = "<A>x<B>y</B>\r\n</A>\r\n";
  VXAuditLog log;
  ASSERT_TRUE(log.Import(text.c_str()));
  ASSERT_NE(log.Root(), nullptr);
  EXPECT_EQ(log.Root()->tag, "A");
  EXPECT_EQ(log.Root()->data, "x");
  ASSERT_NE(log.Root()->daughter, nullptr);
  EXPECT_EQ(log.Root()->daughter->tag, "B");
  EXPECT_EQ(log.Root()->daughter->data, "y");
  EXPECT_EQ(exported(log), text);
  // Escapes and line ends in data pass through unchanged; ">" is not escaped.
  const std::string raw = "<P>a&lt;b > c\r\nd<Q>&amp;</Q>\r\n<R>r</R>\r\n</P>\r\n<S>s</S>\r\n";
  ASSERT_TRUE(log.Import(raw.c_str()));
  EXPECT_EQ(exported(log), raw);
  std::string value;
  EXPECT_TRUE(log.Read("P", &value));
  EXPECT_EQ(value, "a<b > c\r\nd");
  EXPECT_TRUE(log.Read("P/Q", &value));
  EXPECT_EQ(value, "&");
}

TEST(VXAuditLog, ImportCases) {
  struct Case {
    const char* text;
    bool ok;
    const char* exported;
  };
  const Case cases[] = {
      {"<A>1</A>\r\n<B>2</B>", true, "<A>1</A>\r\n<B>2</B>\r\n"},
      {"< A >x</A>", true, "<A>x</A>\r\n"},
      {"<A>x<B>y</B>skipped</A>", true, "<A>x<B>y</B>\r\n</A>\r\n"},
      {"<A>x<B>y</B><C>z</C></A>", true, "<A>x<B>y</B>\r\n<C>z</C>\r\n</A>\r\n"},
      {"<A>x</A>junk<B>y</B>", true, "<A>x</A>\r\n<B>y</B>\r\n"},
      {"<A>x</A><B>broken", true, "<A>x</A>\r\n"},  // a bad sister keeps the root
      {"<A>x<//A>", true, "<A>x</A>\r\n"},
      {"<A>x</a>", false, ""},
      {"</A>", false, ""},
      {"<A>x", false, ""},
      {"<>x</>", false, ""},
      {"<A>x<B>y</A>", false, ""},
      {"<A>x<B>y</B>", false, ""},
      {"no tags", false, ""},
  };
  for (const auto& c : cases) {
    VXAuditLog log;
    // The old entry shows what a failed import does to earlier content. Text that cannot be parsed
    // still drops it, so the export is empty, while the empty and null texts further down leave it
    // in place.
    log.Append("Old", "value");
    EXPECT_EQ(log.Import(c.text), c.ok ? 1 : 0) << c.text;
    EXPECT_EQ(exported(log), c.exported) << c.text;
  }
  VXAuditLog log;
  log.Append("Old", "value");
  EXPECT_FALSE(log.Import(""));
  EXPECT_FALSE(log.Import(nullptr));
  EXPECT_EQ(exported(log), "<Old>value</Old>\r\n");  // untouched
}

TEST(VXAuditLog, AppendAndReadByPath) {
  VXAuditLog log;
  ASSERT_TRUE(log.Append("Proc/Step", "a<b"));
  EXPECT_EQ(exported(log), "<Proc><Step>a&lt;b</Step>\r\n</Proc>\r\n");
  std::string v;
  EXPECT_TRUE(log.Read("Proc/Step", &v));
  EXPECT_EQ(v, "a<b");
  // Empty path parts are skipped, so this reaches the same node as "Proc/Step". Appending to an
  // existing node extends its data: "a&lt;b" followed by "c&amp;" gives "a&lt;bc&amp;".
  ASSERT_TRUE(log.Append("/Proc//Step/", "c&"));
  EXPECT_EQ(log.Root()->daughter->data, "a&lt;bc&amp;");
  ASSERT_TRUE(log.Append("Proc/Other", "o"));
  ASSERT_TRUE(log.Append("Second", "s"));
  EXPECT_EQ(exported(log), "<Proc><Step>a&lt;bc&amp;</Step>\r\n<Other>o</Other>\r\n</Proc>\r\n<Second>s</Second>\r\n");
  EXPECT_FALSE(log.Append("a<b", "x"));
  EXPECT_FALSE(log.Append("//", "x"));
  EXPECT_FALSE(log.Append(nullptr, "x"));
  EXPECT_FALSE(log.Append("Proc", nullptr));
  // Proc exists but has only daughters, and a node without data counts as a failed read that
  // clears the output string.
  EXPECT_FALSE(log.Read("Proc", &v));  // no data
  EXPECT_TRUE(v.empty());
  EXPECT_FALSE(log.Read("Proc/Missing", &v));
  EXPECT_FALSE(log.Read("Second/Deeper", &v));
  // A malformed escape stops decoding with failure, keeping what came before.
  ASSERT_TRUE(log.Import("<N>x&gt;y</N>"));
  EXPECT_FALSE(log.Read("N", &v));
  EXPECT_EQ(v, "x");
  VXAuditLog empty;
  EXPECT_FALSE(empty.Read("N", &v));
  EXPECT_FALSE(empty.Export(&v));
  EXPECT_TRUE(v.empty());
}

TEST(VXAuditLog, CopiesAreDeep) {
  VXAuditLog a;
  a.Append("X/Y", "1");
  a.Append("Z", "2");
  VXAuditLog b;
  b.Append("Gone", "g");
  // Assignment has to drop b's own tree, so "Gone" disappears. The append to a that follows must
  // not reach b, which still exports "1" for X/Y.
  b = a;
  a.Append("X/Y", "more");
  EXPECT_EQ(exported(b), "<X><Y>1</Y>\r\n</X>\r\n<Z>2</Z>\r\n");
  VXAuditLog c(a);
  EXPECT_EQ(exported(c), exported(a));
}

TEST(VXAuditLog, NestingAndLengthAreBounded) {
  std::string deep;
  // These tags are never closed, so the text is invalid in any case. What matters is that the
  // parser gives up at its depth limit instead of recursing 100000 levels and exhausting the
  // stack.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  VXAuditLog log;
  EXPECT_FALSE(log.Import(deep.c_str()));
  std::string ok;
  // A nest of kMaxDepth - 1 closed tags is still accepted, so the limit must not be applied
  // earlier than that.
  for (int i = 0; i < VXAuditLog::kMaxDepth - 1; ++i) ok += "<a>";
  for (int i = 0; i < VXAuditLog::kMaxDepth - 1; ++i) ok += "</a>";
  EXPECT_TRUE(log.Import(ok.c_str()));
  std::string sisters;
  for (int i = 0; i < 200000; ++i) sisters += "<s>1</s>";
  EXPECT_TRUE(log.Import(sisters.c_str()));  // long chains: no recursion along sisters
  std::string path;
  for (int i = 0; i < 1000; ++i) path += "p/";
  EXPECT_FALSE(log.Append(path.c_str(), "x"));
  log.Empty();
  EXPECT_EQ(log.Root(), nullptr);
}

TEST(VXAuditLog, RandomTextNeverCrashes) {
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 rng(99);
  const char alphabet[] = "<>/ab \r\n&;";
  for (int runs = 0; runs < 50000; ++runs) {
    std::string s;
    size_t n = 1 + rng() % 64;
    // The - 1 leaves out the terminating null of the alphabet, which would otherwise cut the C
    // string passed to Import short.
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % (sizeof alphabet - 1)];
    VXAuditLog log;
    if (log.Import(s.c_str())) {
      std::string out, again;
      ASSERT_TRUE(log.Export(&out));
      VXAuditLog second;
      // Import may discard stray text, so the export need not equal s. The exported form itself,
      // however, has to import and export again without change.
      ASSERT_TRUE(second.Import(out.c_str())) << s;
      second.Export(&again);
      EXPECT_EQ(again, out) << s;
    }
  }
}
