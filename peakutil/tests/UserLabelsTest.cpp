/*
 * Checks how user peak labels are stored, reloaded and edited. SaveLabelsToFile and
 * LoadLabelsFromFile work on a file when given a path and on a string when the path is empty or
 * null; the header line carries the charge and difference switches, and the lines after it carry
 * the labels. Failures come back as FALSE and, if the caller asks for it, as an id through a
 * static message handler, which MessageLog records. Most tests start from the list built by
 * TwoLabels and compare bytes, counts or ids afterwards.
 */
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

using peaktest::ReadBytes;
using peaktest::TempDir;
using peaktest::WriteBytes;

namespace {
// Each label is added before it is set, because SetUserLabel refuses an index that is not in the
// list. Callers get their own copy and can change it freely.
VXUserPkLabels TwoLabels() {
  VXUserPkLabels labels;
  labels.AddUserLabel(-1);
  labels.AddUserLabel(-1);
  labels.SetUserLabel(0, "peak A", 1000.5, 0.5, 1);
  labels.SetUserLabel(1, "peak B", 2000.0, 1.0, 2);
  labels.SetUseChargeState(1);
  return labels;
}

// Collects message ids for as long as it lives. The handler is shared by the whole class and holds
// this object's address, so the destructor must remove it, and a log must not be copied or moved
// while it is installed.
struct MessageLog {
  std::vector<int> ids;
  MessageLog() {
    VXUserPkLabels::SetMessageHandler([this](int id, const std::string&) { ids.push_back(id); });
  }
  ~MessageLog() { VXUserPkLabels::SetMessageHandler(nullptr); }
};

// The fifth header column has no values below it: its name alone switches the use of charge states
// on. Numbers have six decimals and lines end in \r\n.
const char* kGolden =
    "Label\tX Value\tDelta X\tCharge\tUseChargeState\r\n"
    "peak A\t1000.500000\t0.500000\t1\r\n"
    "peak B\t2000.000000\t1.000000\t2\r\n";
}  // namespace

TEST(UserLabelFile, WritesTheGoldenBytesAndReadsThemBack) {
  TempDir dir;
  const std::string path = dir.File("labels.lbs");
  std::string unused;
  ASSERT_TRUE(TwoLabels().SaveLabelsToFile(1, path.c_str(), 1, unused));
  EXPECT_EQ(ReadBytes(path), kGolden);
  VXUserPkLabels read;
  ASSERT_TRUE(read.LoadLabelsFromFile(path.c_str(), 1, ""));
  ASSERT_EQ(read.GetNumUserLabels(), 2);
  VXUserPeakLabelItem a, b;
  read.GetUserLabel(0, a);
  read.GetUserLabel(1, b);
  VXUserPkLabels expected = TwoLabels();
  VXUserPeakLabelItem ea, eb;
  expected.GetUserLabel(0, ea);
  expected.GetUserLabel(1, eb);
  EXPECT_TRUE(a == ea);
  EXPECT_TRUE(b == eb);
  // Both switches come from the header: "UseChargeState" is there, and without "Difference" the
  // label type is 0. Loading also marks the labels as changed.
  EXPECT_EQ(read.GetUseChargeState(), 1);
  EXPECT_EQ(read.GetUserLabelType(), 0);
  EXPECT_EQ(read.LabelsChanged(), 1);
  // file -> object -> file is byte-identical
  ASSERT_TRUE(read.SaveLabelsToFile(1, dir.File("again.lbs").c_str(), 1, unused));
  EXPECT_EQ(ReadBytes(dir.File("again.lbs")), kGolden);
}

TEST(UserLabelText, TextFormHasSemicolonsAndATrailingNul) {
  VXUserPkLabels labels = TwoLabels();
  labels.SetUseChargeState(0);
  labels.SetUserLabelType(1);
  std::string text;
  ASSERT_TRUE(labels.SaveLabelsToFile(0, "", 0, text));
  // The NUL is appended as a separate character, because a string built from a literal would end
  // before it. Label type 1 appears as the "Difference" column.
  EXPECT_EQ(text, std::string("Label\tX Value\tDelta X\tDifference\n\n;peak A\t1000.500000\t0.500000\n;"
                              "peak B\t2000.000000\t1.000000\n;") +
                      '\0');
  VXUserPkLabels read;
  ASSERT_TRUE(read.LoadLabelsFromFile(nullptr, 0, text));
  ASSERT_EQ(read.GetNumUserLabels(), 2);
  std::string name;
  double x, tol;
  // Starts at -1 so that the 0 below is known to come from the call: a text without a charge
  // column gives charge 0.
  int charge = -1;
  read.GetUserLabel(1, name, x, tol, charge);
  EXPECT_EQ(name, "peak B");
  EXPECT_EQ(charge, 0);
  EXPECT_EQ(read.GetUserLabelType(), 1);
  std::string again;
  read.SaveLabelsToFile(0, "", 0, again);
  EXPECT_EQ(again, text);
  // A last line without its ';' is lost.
  VXUserPkLabels cut;
  // Two characters go, the NUL and the ';' before it, which leaves "peak B" complete but
  // unterminated.
  ASSERT_TRUE(cut.LoadLabelsFromFile("", 0, text.substr(0, text.size() - 2)));
  EXPECT_EQ(cut.GetNumUserLabels(), 1);
}

TEST(UserLabelFile, EmptyLabelsSurviveAReloadAndShortLinesCarryTheRest) {
  VXUserPkLabels labels = TwoLabels();
  // The argument is the insert position, so the new item lands between the two labels and "peak B"
  // moves to index 2.
  labels.AddUserLabel(1);  // the default item: empty text, x 0, tolerance 1, charge 0
  TempDir dir;
  std::string unused;
  ASSERT_TRUE(labels.SaveLabelsToFile(1, dir.File("e.lbs").c_str(), 0, unused));
  VXUserPkLabels read;
  ASSERT_TRUE(read.LoadLabelsFromFile(dir.File("e.lbs").c_str(), 0, ""));
  ASSERT_EQ(read.GetNumUserLabels(), 3);
  VXUserPeakLabelItem item;
  read.GetUserLabel(1, item);
  EXPECT_EQ(item.label, "");
  EXPECT_EQ(item.x, 0.0);
  EXPECT_EQ(item.tolerance, 1.0);
  EXPECT_EQ(item.charge, 0);
  // A line with only a label carries x, tolerance and charge from the line before (1.0, 1.0, 0 at first).
  WriteBytes(dir.File("short.lbs"), "Label\tX Value\tDelta X\r\nfirst\r\nsecond\t5.5\t0.25\r\nthird\r\n");
  ASSERT_TRUE(read.LoadLabelsFromFile(dir.File("short.lbs").c_str(), 0, ""));
  // The object already held three labels, so a count of 3 shows that loading replaces the list and
  // does not append.
  ASSERT_EQ(read.GetNumUserLabels(), 3);
  read.GetUserLabel(0, item);
  EXPECT_EQ(item.x, 1.0);
  read.GetUserLabel(2, item);
  EXPECT_EQ(item.label, "third");
  EXPECT_EQ(item.x, 5.5);
  EXPECT_EQ(item.tolerance, 0.25);
}

TEST(UserLabelFile, LabelsWithSeparatorsAreRefusedAndTheFileKept) {
  TempDir dir;
  const std::string path = dir.File("keep.lbs");
  WriteBytes(path, kGolden);
  // These characters separate records in the text form, fields and lines, so a label holding one
  // would read back as something else. The same rule applies to both forms.
  for (const char* bad : {"a;b", "a\tb", "a\nb"}) {
    VXUserPkLabels labels = TwoLabels();
    labels.SetUserLabel(1, bad, 1.0, 1.0, 0);
    MessageLog log;
    std::string text = "before";
    EXPECT_FALSE(labels.SaveLabelsToFile(1, path.c_str(), 1, text));
    EXPECT_FALSE(labels.SaveLabelsToFile(1, "", 0, text));
    EXPECT_EQ(text, "before");
    // Two refusals give only one id: the number after the path decides whether a failure is
    // reported, and it is 0 in the second call.
    EXPECT_EQ(log.ids, (std::vector<int>{VXUserPkLabels::IDS_LABEL_NOT_STORABLE}));
  }
  // Opening the file for writing before checking the labels would have emptied it.
  EXPECT_EQ(ReadBytes(path), kGolden);
  EXPECT_TRUE(VXUserPeakLabelItem::IsStorableLabel("plain, with comma"));
}

TEST(UserLabelFile, FailuresReportAndKeepTheList) {
  TempDir dir;
  MessageLog log;
  VXUserPkLabels labels = TwoLabels();
  std::string text;
  VXUserPkLabels empty;
  // Saving an empty list fails without a message and creates no file.
  EXPECT_FALSE(empty.SaveLabelsToFile(1, dir.File("none.lbs").c_str(), 1, text));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.lbs")));
  EXPECT_FALSE(labels.SaveLabelsToFile(1, dir.File("no/such/dir.lbs").c_str(), 1, text));
  EXPECT_FALSE(labels.LoadLabelsFromFile(dir.File("missing.lbs").c_str(), 1, ""));
  WriteBytes(dir.File("empty.lbs"), "");
  EXPECT_FALSE(labels.LoadLabelsFromFile(dir.File("empty.lbs").c_str(), 1, ""));
  EXPECT_FALSE(labels.LoadLabelsFromFile("", 0, "no semicolon"));
  // Five calls failed but only three ids arrive. The empty list is refused silently, and the last
  // load was told not to report.
  EXPECT_EQ(log.ids, (std::vector<int>{VXUserPkLabels::IDS_LABEL_OPEN_ERROR, VXUserPkLabels::IDS_LABEL_OPEN_ERROR,
                                       VXUserPkLabels::IDS_LABEL_READ_ERROR}));
  // A header without labels: FALSE, the labels stay, the header's switches are taken.
  WriteBytes(dir.File("header.lbs"), "Label\tX Value\tDelta X\tDifference\r\n");
  EXPECT_FALSE(labels.LoadLabelsFromFile(dir.File("header.lbs").c_str(), 0, ""));
  EXPECT_EQ(labels.GetNumUserLabels(), 2);
  EXPECT_EQ(labels.GetUserLabelType(), 1);
  EXPECT_EQ(labels.GetUseChargeState(), 0);
  // Garbage reads without harm.
  std::string junk = "hdr\n";
  // 37 is odd, so each run of 256 steps passes through every byte value once, including NUL, tab,
  // newline and ';'. The line added after it brings a very long label and numbers that are out of
  // range or not numbers.
  for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 37) % 256);
  junk += "\n" + std::string(100000, 'x') + "\t1e999\t-nan\t99999999999\n";
  WriteBytes(dir.File("junk.lbs"), junk);
  EXPECT_TRUE(labels.LoadLabelsFromFile(dir.File("junk.lbs").c_str(), 0, ""));
}

TEST(UserLabelFile, MoreLabelsThanTheLimitAreRefusedAndTheListKept) {
  TempDir dir;
  MessageLog log;
  VXUserPkLabels labels = TwoLabels();
  const size_t tooMany = VXUserPkLabels::kMaxLabels + 1;
  // Each bare newline counts as one empty label, so a small file could otherwise build a huge
  // list.
  WriteBytes(dir.File("flood.lbs"), "Label\tX Value\tDelta X\n" + std::string(tooMany, '\n'));
  EXPECT_FALSE(labels.LoadLabelsFromFile(dir.File("flood.lbs").c_str(), 1, ""));
  EXPECT_FALSE(labels.LoadLabelsFromFile("", 1, "Label\tX Value\tDelta X;" + std::string(tooMany, ';')));
  EXPECT_EQ(log.ids, (std::vector<int>{VXUserPkLabels::IDS_LABEL_READ_ERROR, VXUserPkLabels::IDS_LABEL_READ_ERROR}));
  ASSERT_EQ(labels.GetNumUserLabels(), 2);
  // The flood's header has no "UseChargeState", yet the switch stays on. A refused load leaves the
  // switches alone too, unlike the load of a header without labels above.
  EXPECT_EQ(labels.GetUseChargeState(), 1);
  // Empty lines within the limit still read as empty labels.
  ASSERT_TRUE(labels.LoadLabelsFromFile("", 1, "Label\tX Value\tDelta X;;;"));
  EXPECT_EQ(labels.GetNumUserLabels(), 2);
}

TEST(UserLabelList, EditsAppendsAndMoves) {
  VXUserPkLabels list = TwoLabels();
  list.SetLabelsChanged(0);
  // An index of -1 deletes the last label, here "peak B". The deletion does not raise the changed
  // flag.
  EXPECT_TRUE(list.DeleteUserLabel(-1));
  EXPECT_EQ(list.LabelsChanged(), 0);
  EXPECT_EQ(list.GetNumUserLabels(), 1);
  VXUserPkLabels empty;
  EXPECT_FALSE(empty.DeleteUserLabel(-1));
  VXUserPkLabels other = TwoLabels();
  other.AddUserLabel(-1);
  other.SetUserLabel(2, "peak A", 7.0, 0.1, 0);  // a second "peak A"
  // Labels match by name and are taken in order, so the first "peak A" (1000.5) is overwritten by
  // the second and x ends as 7.0.
  list.AppendListReplaceDup(&other);
  ASSERT_EQ(list.GetNumUserLabels(), 2);  // both "peak A" replaced the first, "peak B" appended
  VXUserPeakLabelItem item;
  list.GetUserLabel(0, item);
  EXPECT_EQ(item.x, 7.0);
  EXPECT_EQ(list.FindLabelName("peak B"), 1);
  EXPECT_EQ(list.FindLabelName("Peak B"), -1);
  // Source and target are the same list, so the append must stop at the two items it began with or
  // it would never finish.
  EXPECT_TRUE(list.AppendLabelList(&list));
  EXPECT_EQ(list.GetNumUserLabels(), 4);
  EXPECT_EQ(list.FindLabel(item), 0);
  EXPECT_FALSE(list.MoveUserLabel(1, 1));
  // The two items change places: A B A B becomes B B A A, and the first "peak A" is then at 2.
  // Removing and reinserting would give B A B A, with the first at 1.
  EXPECT_TRUE(list.MoveUserLabel(0, 3));
  EXPECT_EQ(list.FindLabel(item), 2);
  EXPECT_FALSE(list.AppendLabelList(nullptr));
  EXPECT_FALSE(list.SetUserLabel(9, "x", 0, 0, 0));
}
