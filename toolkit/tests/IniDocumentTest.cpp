/*
 * Parses short ini texts and checks the sections, entries and comments they yield, then the text
 * written back from them. Most tests work in memory through Parse and FormatIniText; the last goes
 * through real files and also tries paths that must be refused. Several expected texts fix the
 * written layout to the byte, blank lines and comment padding included.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "toolkit/core/CIniDocument.h"
#include "toolkit/tests/TestTables.h"

namespace {

CIniDocument Parse(const std::string& text) {
  CIniDocument doc;
  ParseIniText(text, doc);
  return doc;
}

TEST(IniDocument, KeyValueCommentAndRewriteColumn) {
  CIniDocument doc = Parse("[S]\n  Amino  Acid Name =  Gly , x ; note\n");
  CIniSection s;
  ASSERT_TRUE(doc.FindSection("s", s));
  ASSERT_EQ(s.Entries().size(), 1u);
  const CIniEntry& e = s.Entries()[0];
  EXPECT_EQ(e.Key(), "Amino Acid Name");
  EXPECT_EQ(e.Value(), "Gly , x");
  EXPECT_EQ(e.Comment(), " note");
  // The ";" stood at column 28 of the trimmed line; the rewrite pads to it.
  EXPECT_EQ(e.CommentColumn(), 28);
  // Amino Acid Name=Gly , x takes 23 characters, so 5 spaces bring the semicolon back to column
  // 28, counted from 0.
  EXPECT_EQ(FormatIniText(doc), "\n[S]\nAmino Acid Name=Gly , x" + std::string(5, ' ') + "; note\n");
}

// The later section takes the place of the earlier one together with its new spelling, and a=1 is
// gone. Within a section, B=3 overwrites b=2 in its old position, and key and value both come from
// the later line.
TEST(IniDocument, SectionsMergeCaseInsensitivelyAndKeysKeepFirstPosition) {
  CIniDocument doc = Parse("[Element Table]\na=1\n[Other]\nq=1\n[element table]\nb=2\nB=3\nb2=4\n");
  ASSERT_EQ(doc.Sections().size(), 2u);
  EXPECT_EQ(doc.Sections()[0].Name(), "element table");
  const auto& entries = doc.Sections()[0].Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Key(), "B");
  EXPECT_EQ(entries[0].Value(), "3");
  EXPECT_EQ(entries[1].Key(), "b2");
}

// A line splits at its first equals sign and its comment starts at the first semicolon, so
// v=a=b;c;d has the value a=b and the comment c;d.
TEST(IniDocument, IgnoredLinesEmptyKeysAndHeaderlessFiles) {
  CIniDocument doc = Parse("k0=v0\n[Broken\nNoEqualsSign\n[A]\n=x\nv=a=b;c;d\n");
  ASSERT_EQ(doc.Sections().size(), 1u);
  const auto& e = doc.Sections()[0].Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].Key(), "k0");  // lines before the first header join it
  EXPECT_EQ(e[1].Key(), "");
  EXPECT_EQ(e[1].Value(), "x");
  EXPECT_EQ(e[2].Value(), "a=b");
  EXPECT_EQ(e[2].Comment(), "c;d");
  EXPECT_TRUE(Parse("a=1\nb=2\n").Sections().empty());
  EXPECT_EQ(CIniEntry("k", "", "", -1).GetValue("dflt"), "dflt");
}

// An empty header closes section A, and the lines after it wait for the next named header.
TEST(IniDocument, EmptyHeaderNamesNothing) {
  CIniDocument doc = Parse("[A]\na=1\n[]\nb=2\n;c\n[B]\nc=3\n[]\nd=4\n");
  ASSERT_EQ(doc.Sections().size(), 2u);
  EXPECT_EQ(doc.Sections()[0].Entries().size(), 1u);
  EXPECT_EQ(doc.Sections()[1].Name(), "B");
  EXPECT_EQ(doc.Sections()[1].Entries().size(), 2u);  // b and its comment joined B; d is dropped
  EXPECT_EQ(doc.Sections()[1].Comments().size(), 1u);
}

TEST(IniDocument, CommentsMoveBeforeEntriesAndRoundTrip) {
  // A comment that follows an entry goes to the next section, so ;after moves to B; ;tail has no
  // later section and stays in B.
  CIniDocument doc = Parse("[A]\nk=v\n;after\n[B]\nx=1\n;tail\n");
  EXPECT_EQ(FormatIniText(doc), "\n[A]\nk=v\n\n[B]\n;after\n;tail\nx=1\n");
  std::string text = "\n[A]\n;c\nk=v\n\n[B]\nx=1\n";
  EXPECT_EQ(FormatIniText(Parse(text)), text);
}

TEST(IniDocument, LongLinesArriveInPieces) {
  std::string longValue(5000, 'x');
  CIniDocument doc = Parse("[A]\nk=" + longValue + "\n");
  const auto& e = doc.Sections()[0].Entries();
  ASSERT_EQ(e.size(), 1u);  // the rest of the line has no "=" and is ignored
  // The first piece holds 4095 characters: 2 for k= and 4093 of the value.
  EXPECT_EQ(e[0].Value().size(), 4093u);
}

TEST(IniDocument, FileReadWriteAndFailures) {
  TempDir dir;
  CIniDocument doc;
  EXPECT_FALSE(ReadIniFile(dir.File("missing.ini"), doc));
  EXPECT_FALSE(WriteIniFile(dir.File("no/such/dir.ini"), doc));
  CIniSection s;
  s.SetName("A");
  s.AddComment(" c");
  s.SetEntry("k", "v", "n", 8);
  doc.StoreSection(s);
  std::string path = dir.File("x.ini");
  ASSERT_TRUE(WriteIniFile(path, doc));
  EXPECT_EQ(TempDir::Read(path), "\n[A]\n; c\nk=v     ;n\n");
  CIniDocument back;
  ASSERT_TRUE(ReadIniFile(path, back));
  EXPECT_EQ(FormatIniText(back), FormatIniText(doc));
  CIniDocument empty;
  ASSERT_TRUE(WriteIniFile(path, empty));
  EXPECT_EQ(TempDir::Read(path), "");

  // Devices and FIFOs are no tables: refused at once, never read until memory runs out or a writer comes.
  EXPECT_FALSE(ReadIniFile("/dev/zero", back));
  // No writer ever opens this pipe, so an ordinary blocking open for reading would hang the test.
  const std::string fifo = dir.File("pipe.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadIniFile(fifo, back));
  EXPECT_EQ(FormatIniText(back), FormatIniText(doc));  // what was read before is kept
}

}  // namespace
