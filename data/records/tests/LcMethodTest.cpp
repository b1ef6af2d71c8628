/*
 * Sends methods and their sections through three forms, a binary image, a text with "#" separators
 * and the streams of a compound file, and compares what comes back. Expected bytes are put
 * together by hand with the word and text helpers, so the golden tests do not lean on the writer
 * they check. FullMethod supplies the sample for the round trips, and Image turns a row, section
 * or method into bytes. A refused image or text shows as a thrown int, while Save and Restore
 * report through their return value. The forms differ in content: the text drops the injector
 * items and the comment, the streams keep the comment.
 */
#include "data/records/LcMethod.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using recordtest::Ascii;
using recordtest::Cat;
using recordtest::W32;

// The float's bit pattern is stored unchanged, so 400.0f becomes 0x43C80000. Handing the float
// straight to W32 would convert it to the integer 400.
std::vector<uint8_t> F32(float f) { return W32(std::bit_cast<uint32_t>(f)); }

using recordtest::TempDir;

// Writes a row or section through its own flatten and checks that getSize announces exactly the
// bytes written. A mismatch is reported, but the bytes are still returned for the caller's
// comparison.
template <class T>
std::vector<uint8_t> Image(const T& record) {
  std::vector<uint8_t> out;
  serial::ByteWriter w(out);
  record.flatten(w);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(out.size(), record.getSize());
  return out;
}

// A non-const LcMethod lvalue picks this overload because it needs no added const; a const or
// temporary method would pick the template. A length of 0 gives an empty vector.
std::vector<uint8_t> Image(LcMethod& m) {
  const BYTE* data = nullptr;
  unsigned n = 0;
  m.GetXferBuffer(data, n);
  return std::vector<uint8_t>(data, data + n);
}

const std::vector<uint8_t> kEnd = Cat({Ascii("ENDOFOBJECT"), {0}});

// The common image of a section: size, kind, versions 1.1, name, spare word 2, zero times, enabled.
std::vector<uint8_t> Common(uint32_t kind, const std::string& name, uint32_t enabled = 0) {
  // The size word counts itself: nine words make 36 bytes and the name's NUL one more, hence 37.
  // For "PUMP" that gives 41, and the length word before the name holds 5 because it includes the
  // NUL.
  return Cat({W32(static_cast<uint32_t>(name.size()) + 37),
              W32(kind),
              W32(1),
              W32(1),
              W32(static_cast<uint32_t>(name.size()) + 1),
              Ascii(name),
              {0},
              W32(2),
              F32(0),
              F32(0),
              W32(enabled)});
}

// The leading 113 covers the whole record: 4 bytes for itself, 41 for the common part with its own
// nested size, and 17 words of pump members, 68 bytes. Another member in the list would have to
// raise this number too.
const std::vector<uint8_t> kDefaultPump =
    Cat({W32(113), Common(5, "PUMP"), W32(0xFFFFFFFF), W32(100), W32(0), W32(0), W32(0), F32(0), F32(0), F32(0),
         F32(400), W32(0), W32(0), W32(0), W32(0), W32(0), W32(1), W32(0xFFFFFFFF), W32(0)});

PumpMethodSection FullPump() {
  PumpMethodSection pump("G1312A");
  pump.pumpKind = 1;
  pump.enabled = 1;
  pump.flowRate = 0.25f;
  // The later row goes in first so that the sort done by Update has a visible effect: 30 must end
  // up ahead of 120.
  for (float t : {120.0f, 30.0f}) {
    PumpTimeTable row;
    row.values[0] = t;
    row.values[1] = 30;
    row.values[4] = 0.00012345f;
    row.contacts->states[1] = 1;
    pump.TimeTableAdd(row);
  }
  return pump;
}

DADMethodSection FullDad() {
  DADMethodSection dad("G1315A");
  dad.enabled = 1;
  // The two lamps get different values so that a reader or writer that swaps them is caught.
  dad.uvLamp = 0;
  dad.visLamp = 1;
  dad.threshold = 1.5f;
  DADTimeTable row;
  row.time = 60;
  row.referenceOn[2] = 1;
  dad.TimeTableAdd(row);
  return dad;
}

// The sections are locals or temporaries, so the method has to hold its own copies after Update
// for the returned value to stay usable.
LcMethod FullMethod() {
  LcMethod m;
  m.Update(FullPump());
  m.Update(FullDad());
  ASMethodSection as("G1329A");
  as.enabled = 1;
  as.injectorProgram = {{"DRAW", "5 ul"}, {"INJECT", ""}};
  m.Update(as);
  VWDMethodSection vwd("G1314A");
  VWDTimeTable vrow;
  vrow.time = 90;
  vrow.scanType = 1;
  vwd.TimeTableAdd(vrow);
  m.Update(vwd);
  ColCompMethodSection col("G1316A");
  col.leftControl = 1;
  ThermostatTimeTable trow;
  trow.left = -274.0f;
  col.TimeTableAdd(trow);
  m.Update(col);
  m.Update(std::string("gradient run"));
  return m;
}

TEST(LcMethodTest, RowGoldenImagesAndTexts) {
  PumpTimeTable pump;
  // The 60 is 4 bytes of size, six floats (24) and a contact block of 32. That block holds its own
  // size, the count 4 and four entries of 6 bytes, a 16-bit number and a 32-bit state: "01 00 02
  // 00 00 00" is contact 1 in state 2.
  EXPECT_EQ(Image(pump),
            Cat({W32(60), F32(0), F32(0), F32(0), F32(0), F32(0), F32(0), W32(32), W32(4),
                 recordtest::Hex("01 00 02 00 00 00 02 00 02 00 00 00 03 00 02 00 00 00 04 00 02 00 00 00")}));
  ThermostatTimeTable thermo;
  EXPECT_EQ(Image(thermo).size(), 16u);
  std::string text;
  thermo.flatten(text);
  EXPECT_EQ(text, "0.000000 0.000000 0.000000 #");

  VWDTimeTable vwd;
  vwd.time = 6;
  vwd.scanStep = -2;
  EXPECT_EQ(Image(vwd), Cat({W32(32), F32(6), W32(0), W32(0), W32(0), W32(0), W32(0), W32(0xFFFFFFFE)}));
  DADTimeTable dad;
  std::vector<uint8_t> dadImage = Image(dad);
  ASSERT_EQ(dadImage.size(), 120u);
  EXPECT_EQ(std::vector<uint8_t>(dadImage.begin() + 8, dadImage.begin() + 12), W32(250));
  EXPECT_EQ(std::vector<uint8_t>(dadImage.end() - 12, dadImage.end()), Cat({W32(4), W32(0), F32(0.1f)}));

  // Each row reads back from its image, its stream form and its text.
  pump.values[1] = 0.00012345f;  // "%f" would lose it
  pump.contacts->states[3] = 0;
  std::vector<uint8_t> image = Image(pump);
  serial::ByteReader r(image.data(), image.size());
  PumpTimeTable back;
  ASSERT_TRUE(back.unflatten(r));
  EXPECT_TRUE(back == pump);
  std::string ptext;
  pump.flatten(ptext);
  // Nine significant digits identify a float exactly, so the value survives the text, where six
  // decimals would leave 0.000123. The 24 characters are "0.000000 " (9) and the second number
  // with its blank (15).
  EXPECT_EQ(ptext.substr(0, 24), "0.000000 0.000123449994 ");
  PumpTimeTable fromText;
  ASSERT_TRUE(fromText.unflatten(ptext));
  EXPECT_TRUE(fromText == pump);
  EXPECT_EQ(fromText.values[1], 0.00012345f);
  EXPECT_EQ(ptext, "");
}

TEST(LcMethodTest, SectionGoldenImages) {
  PumpMethodSection pump("PUMP");
  EXPECT_EQ(Image(pump), kDefaultPump);
  serial::ByteReader r(kDefaultPump.data(), kDefaultPump.size());
  VWDMethodSection vwd;
  EXPECT_FALSE(vwd.unflatten(r));  // another kind consumes nothing
  EXPECT_EQ(r.position(), 0u);
  // The same reader is used again without a rewind, which works because the refused attempt left
  // it at 0.
  PumpMethodSection back;
  ASSERT_TRUE(back.unflatten(r));
  EXPECT_EQ(back.Name(), "PUMP");
  EXPECT_TRUE(back == pump);
  EXPECT_EQ(r.position(), 113u);

  // A full method's image reads back equal, every section with its rows.
  LcMethod full = FullMethod();
  std::vector<uint8_t> image = Image(full);
  LcMethod read(image.data(), image.size());
  EXPECT_TRUE(read == full);
  // Equality leaves some members out, such as the rows of a DAD section, so comparing the bytes of
  // a second image catches losses that operator== cannot see.
  EXPECT_EQ(Image(read), image);
  ASSERT_TRUE(read.Pump() && read.Dad() && read.Autosampler());
  EXPECT_TRUE(*read.Pump() == *full.Pump());
  EXPECT_EQ(read.Pump()->timeTable.rows[0]->values[0], 30.0f);  // Update sorted the rows
  EXPECT_EQ(read.Dad()->timeTable.rows.size(), 1u);
  EXPECT_EQ(read.Autosampler()->injectorProgram, full.Autosampler()->injectorProgram);
}

TEST(LcMethodTest, EmptyMethodAndSectionOrder) {
  LcMethod empty;
  EXPECT_EQ(Image(empty), kEnd);
  std::string text;
  empty.GetXferBuffer(text);
  EXPECT_EQ(text, "ENDOFOBJECT");
  LcMethod fromText(text);
  EXPECT_TRUE(fromText == empty);
  // Having no input is not the same as an empty method: without the terminator the constructor
  // throws.
  EXPECT_THROW(LcMethod(std::string()), int);
  EXPECT_THROW(LcMethod(nullptr, 0), int);

  ASMethodSection as("G1329A");
  std::vector<uint8_t> image = Cat({Image(as), kDefaultPump, kEnd});
  LcMethod both(image.data(), image.size());
  ASSERT_TRUE(both.Autosampler() && both.Pump());
  EXPECT_EQ(both.Pump()->Name(), "PUMP");
  // The passes end at the terminator's letters: an image without its final NUL reads the same.
  const std::vector<uint8_t> unterminated(image.begin(), image.end() - 1);
  LcMethod withoutNul(unterminated.data(), unterminated.size());
  EXPECT_TRUE(withoutNul == both);
  const std::vector<uint8_t> letters = Ascii("ENDOFOBJECT");
  EXPECT_TRUE(LcMethod(letters.data(), letters.size()) == empty);

  // Malformed images and texts end the reading with the int 1.
  std::vector<std::vector<uint8_t>> bad = {Cat({kDefaultPump, kDefaultPump, kEnd}), Cat({kDefaultPump}),
                                           Cat({W32(8), W32(9), kEnd}), Cat({Ascii("ENDOFOBJEC")})};
  // In turn: two pumps in one image, a pump with no terminator after it, an 8-byte record whose
  // second word is 9, and a terminator short of its last letter.
  for (const auto& b : bad) EXPECT_THROW(LcMethod(b.data(), b.size()), int);
  // The first text breaks off after the pump's common fields, and the last has a letter too many
  // after the terminator.
  for (std::string t : {"5 1 1 4 PUMP 2 0 0 0 #", "garbage", "ENDOFOBJECTX"}) EXPECT_THROW(LcMethod{t}, int);
}

TEST(LcMethodTest, TextFormsReadBack) {
  LcMethod full = FullMethod();
  std::string text;
  full.GetXferBuffer(text);
  // The text ends at the letters without a NUL, unlike the binary image, hence 11 characters and
  // not 12.
  EXPECT_EQ(text.substr(text.size() - 11), "ENDOFOBJECT");
  LcMethod back(text);
  // This holds although the injector items are lost on the way: they enter the comparison in mode
  // 2, and FullMethod leaves the mode at its default.
  EXPECT_TRUE(back == full);
  EXPECT_TRUE(*back.Pump() == *full.Pump());
  EXPECT_EQ(back.Dad()->uvLamp, 0u);
  EXPECT_EQ(back.Dad()->visLamp, 1u);
  EXPECT_TRUE(*back.Dad() == *full.Dad());
  EXPECT_TRUE(*back.ColComp() == *full.ColComp());
  EXPECT_TRUE(back.Autosampler()->injectorProgram.empty());  // the text carries no items
  std::string comment;
  EXPECT_FALSE(back.GetComments(comment));

  ThermostatTimeTable row;
  ColCompMethodSection col("G1316A");
  col.TimeTableAdd(row);
  std::string ctext;
  col.flatten(ctext);
  // The length before the name is 6, without the NUL that the binary form counts. A "#" closes the
  // common part, the section's own members and the row.
  EXPECT_EQ(ctext,
            "4 1 1 6 G1316A 2 0.000000 0.000000 0 #20.000000 20.000000 1 0.500000 0 2 1 #"
            "0.000000 0.000000 0.000000 #");

  // A name with a blank reads back; one with "#" does not.
  VWDMethodSection vwd("VW D");
  std::string vtext;
  vwd.flatten(vtext);
  VWDMethodSection vback;
  ASSERT_TRUE(vback.RestoreText(vtext));
  EXPECT_EQ(vback.Name(), "VW D");
  VWDMethodSection hashed("A#B");
  std::string htext;
  hashed.flatten(htext);
  std::string before = htext;
  EXPECT_FALSE(vback.RestoreText(htext));
  EXPECT_EQ(htext, before);
}

// An independent reader sees the exported method's streams at the root of the compound file.
TEST(LcMethodTest, ExportedMethodListsItsRootStreamsInOlefile) {
  if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-olefile is not installed";
  TempDir dir;
  const std::string path = dir.file("export.lcm");
  ASSERT_TRUE(FullMethod().Save(path));
  const std::string cmd =
      "/usr/bin/python3 -c \"import olefile,sys; o = olefile.OleFileIO(sys.argv[1]); "
      "print(sorted('/'.join(e) for e in o.listdir())); print(o.openstream('MethodComment').read())\" " +
      path;
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // The output is read to its end before pclose, whose 0 means that the script itself succeeded.
    EXPECT_EQ(::pclose(p), 0);
  }
  // The stream names are part of the stored format, the spelling "COLCOMPMathod" included; a
  // reader looking for that name would not find a renamed stream. The comment's stream ends with a
  // NUL.
  EXPECT_EQ(out,
            "['\\x05SummaryInformation', 'ASMethod', 'COLCOMPMathod', 'DADMethod', 'MethodComment', 'PumpMethod', "
            "'VWDMethod']\nb'gradient run\\x00'\n");
}

TEST(LcMethodTest, StreamsRoundTripThroughCompoundFiles) {
  TempDir dir;
  LcMethod full = FullMethod();
  std::string path = dir.file("export.lcm");
  ASSERT_TRUE(full.Save(path));
  LcMethod back;
  ASSERT_TRUE(back.Restore(path, 1));
  EXPECT_TRUE(back == full);
  EXPECT_TRUE(*back.Pump() == *full.Pump());
  EXPECT_TRUE(*back.Dad() == *full.Dad());
  EXPECT_TRUE(*back.ColComp() == *full.ColComp());
  EXPECT_TRUE(*back.Autosampler() == *full.Autosampler());
  EXPECT_EQ(back.Vwd()->timeTable.rows.size(), 1u);
  std::string comment;
  ASSERT_TRUE(back.GetComments(comment));
  EXPECT_EQ(comment, "gradient run");

  // An empty method writes nothing; a comment alone is no method.
  LcMethod empty;
  EXPECT_FALSE(empty.Save(dir.file("empty.lcm")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty.lcm")));
  VXStorage storage;
  ASSERT_TRUE(storage.Create(dir.file("parts.dat")));
  LcMethod commentOnly;
  commentOnly.Update(std::string("note"));
  EXPECT_FALSE(commentOnly.Save(storage));

  // Older and damaged streams.
  auto writeStream = [&](const char* name, const std::vector<uint8_t>& bytes) {
    // The stream is freed after the write because one left open would block its replacement, and
    // ASMethod is written twice below. A failed ASSERT leaves just this lambda, not the test.
    VXStream* s = storage.CreateStream(name);
    ASSERT_TRUE(s && s->Write(bytes.data(), static_cast<DWORD>(bytes.size())));
    storage.FreeStream(name);
  };
  ASMethodSection as("G1329A");
  as.enabled = 1;
  as.samplerKind = 0;
  as.washVial = 0;
  std::vector<uint8_t> asStream;
  serial::ByteWriter w(asStream);
  as.SaveBytes(w);
  // common fields (4 words, name, 3 words) then eight members: cut after the thermostat temperature
  size_t common = 16 + 7 + 12;
  writeStream("ASMethod", std::vector<uint8_t>(asStream.begin(), asStream.begin() + common + 32));
  LcMethod old;
  ASSERT_TRUE(old.Restore(storage));
  // The cut keeps 35 + 32 = 67 bytes. Both enabled and samplerKind lie beyond it, so they read 0
  // and 1, not the 1 and 0 that were written.
  EXPECT_EQ(old.Autosampler()->enabled, 0u);
  EXPECT_EQ(old.Autosampler()->samplerKind, 1u);
  EXPECT_EQ(old.Autosampler()->washVial, 0u);
  writeStream("ASMethod", asStream);
  ASSERT_TRUE(old.Restore(storage));
  EXPECT_EQ(old.Autosampler()->washVial, 1u);  // a stored 0 means vial 1
  EXPECT_EQ(old.Autosampler()->samplerKind, 0u);

  // A truncated VWD stream: Restore is FALSE and keeps what it read.
  storage.DeleteObject("", "ASMethod");
  VWDMethodSection vwd("G1314A");
  vwd.wavelength = 254;
  vwd.TimeTableAdd(VWDTimeTable());
  std::vector<uint8_t> vwdStream;
  serial::ByteWriter vw(vwdStream);
  vwd.SaveBytes(vw);
  // Taking 30 bytes off the end spoils the single row but not the wavelength ahead of it. The
  // incomplete row is dropped rather than kept half filled.
  writeStream("VWDMethod", std::vector<uint8_t>(vwdStream.begin(), vwdStream.end() - 30));
  LcMethod damaged;
  EXPECT_FALSE(damaged.Restore(storage));
  ASSERT_TRUE(damaged.Vwd());
  EXPECT_EQ(damaged.Vwd()->wavelength, 254);
  EXPECT_TRUE(damaged.Vwd()->timeTable.rows.empty());
}

// A stream that is open elsewhere cannot be replaced: the save of the element that needs it fails, and so does the
// whole save.
TEST(LcMethodTest, APartThatCannotBeStoredFailsTheSave) {
  TempDir dir;
  LcMethod full = FullMethod();
  for (const char* blocked : {"MethodComment", "PumpMethod", "COLCOMPMathod", "DADMethod", "VWDMethod", "ASMethod"}) {
    SCOPED_TRACE(blocked);
    // Each name gets a new storage, so nothing stored in an earlier round can influence the next.
    VXStorage storage;
    ASSERT_TRUE(storage.Create(dir.file(std::string(blocked) + ".dat")));
    ASSERT_NE(storage.CreateStream(blocked), nullptr);
    EXPECT_FALSE(full.Save(storage));
    storage.FreeStream(blocked);
    EXPECT_TRUE(full.Save(storage));  // the same storage takes the whole method once nothing is in the way
  }
}

// A file save writes beside the target: a save that fails leaves the file that was there, and nothing else.
TEST(LcMethodTest, AFailedFileSaveLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("export.lcm");
  LcMethod full = FullMethod();
  ASSERT_TRUE(full.Save(path));
  LcMethod commentOnly;
  commentOnly.Update(std::string("note"));
  EXPECT_FALSE(commentOnly.Save(path));
  LcMethod back;
  ASSERT_TRUE(back.Restore(path, 1));
  EXPECT_TRUE(back == full);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")), {}), 1);

  LcMethod pumpOnly;
  pumpOnly.Update(FullPump());
  ASSERT_TRUE(pumpOnly.Save(path));
  LcMethod replaced;
  ASSERT_TRUE(replaced.Restore(path, 1));
  EXPECT_TRUE(replaced.Pump());
  // The old file held a DAD section, so its absence shows that the save replaced the whole file
  // and did not merge streams into it.
  EXPECT_FALSE(replaced.Dad());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")), {}), 1);
}

TEST(LcMethodTest, MatchConfigTable) {
  LcMethod m;
  PumpMethodSection pump("G1312A");
  pump.pumpKind = 1;
  pump.enabled = 1;
  m.Update(pump);
  VWDMethodSection vwd;
  vwd.enabled = 1;
  m.Update(vwd);
  // 0x0008 matches together with 0x0001 or 0x2000, but not alone or with 0x0020. Adding 0x0004 or
  // 0x0002 to a matching pair spoils it, and an empty mask matches.
  struct Case {
    uint32_t mask;
    BOOL expected;
  } cases[] = {{0, TRUE},
               {0x0001 | 0x0008, TRUE},
               {0x2000 | 0x0008, TRUE},
               {0x0008, FALSE},
               {0x0020 | 0x0008, FALSE},
               {0x0001, FALSE},
               {0x0001 | 0x0008 | 0x0004, FALSE},
               {0x0001 | 0x0008 | 0x0002, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(m.MatchConfig(c.mask), c.expected) << std::hex << c.mask;
  // With versions 0.0 the pump no longer needs the second bit: 0x0008 alone fails above and passes
  // now. Update is called again because the method keeps its own pump.
  pump.SetMajorVersion(0);
  pump.SetMinorVersion(0);
  m.Update(pump);
  EXPECT_TRUE(m.MatchConfig(0x0008));
  EXPECT_TRUE(m.MatchConfig(0x0010));
}

TEST(LcMethodTest, TimeStampUsesTheInjectedClock) {
  // Midnight and noon both print as 12, told apart by AM and PM, and 13 becomes 01. The day is
  // padded with a blank to two places, and the year does not appear.
  struct Case {
    WORD hour, minute;
    const char* expected;
  } cases[] = {
      {0, 15, "Mon Mar  2 12:15:07 AM"}, {12, 30, "Mon Mar  2 12:30:07 PM"}, {13, 5, "Mon Mar  2 01:05:07 PM"}};
  for (const Case& c : cases) {
    LcMethod::SetClock([&] {
      SYSTEMTIME t;
      t.wYear = 2026;
      t.wMonth = 3;
      t.wDay = 2;
      t.wDayOfWeek = 1;
      t.wHour = c.hour;
      t.wMinute = c.minute;
      t.wSecond = 7;
      return t;
    });
    std::string out;
    LcMethod::getTime(out);
    EXPECT_EQ(out, c.expected);
  }
  // The clock is shared by all methods, and the lambda refers to the loop's c, which is gone by
  // now. Left installed, it could be called by a later test.
  LcMethod::SetClock(nullptr);
}

TEST(LcMethodTest, TableOperationsAndSequences) {
  ColCompMethodSection col;
  for (float t : {30.0f, 10.0f, 10.0f}) {
    ThermostatTimeTable row;
    row.time = t;
    // The first row with time 10 is added when the table holds one row and is marked with 1; the
    // others get 2. The mark tells the equal times apart after the sort.
    row.left = t == 10.0f && col.timeTable.rows.size() == 1 ? 1.0f : 2.0f;
    col.TimeTableAdd(row);
  }
  col.SortTable();
  EXPECT_EQ(col.timeTable.rows[0]->left, 1.0f);  // equal times keep their order
  EXPECT_EQ(col.timeTable.rows[2]->time, 30.0f);

  DADMethodSection dad;
  EXPECT_FALSE(dad.TimeTableDel(DADTimeTable()));
  dad.TimeTableAdd(DADTimeTable());
  dad.TimeTableAdd(DADTimeTable());
  EXPECT_TRUE(dad.TimeTableDel(DADTimeTable()));
  EXPECT_EQ(dad.timeTable.rows.size(), 1u);

  SequenceList list;
  for (uint32_t v : {5u, 2u, 9u, 2u}) {
    SequenceTable e;
    e.vial = v;
    // The text records the order of arrival, counted from 0, so that the two entries with vial 2
    // can be told apart.
    e.text1 = std::to_string(list.GetCount());
    list.Add(e);
  }
  SequenceTable** entries = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(list.TableGet(entries, count));
  ASSERT_EQ(count, 4u);
  std::vector<std::string> order;
  for (unsigned i = 0; i < count; ++i) order.push_back(std::to_string(entries[i]->vial) + entries[i]->text1);
  // The caller frees the array of pointers but not the entries, which the list still needs for the
  // calls below.
  delete[] entries;
  EXPECT_EQ(order, (std::vector<std::string>{"21", "23", "50", "92"}));  // each entry once
  SequenceTable out;
  // Single entries are numbered from 1 in order of arrival, not by vial: number 4 is the last one
  // added, with text "3", whereas the fourth in the sorted array has "2".
  EXPECT_FALSE(list.TableGet(out, 0));
  ASSERT_TRUE(list.TableGet(out, 4));
  EXPECT_EQ(out.text1, "3");

  // An item the readers would refuse is not written.
  ASMethodSection as;
  as.injectorProgram = {{std::string(60, 'a'), std::string(40, 'b')}};
  std::vector<uint8_t> bytes;
  serial::ByteWriter w(bytes);
  as.flatten(w);
  EXPECT_FALSE(w.ok());
  LcMethod m;
  m.Update(as);
  const BYTE* data = nullptr;
  // Starts at 1 so that the 0 checked below must have been set by the call: one refused item
  // leaves the method without an image.
  unsigned n = 1;
  m.GetXferBuffer(data, n);
  EXPECT_EQ(n, 0u);
}

TEST(LcMethodTest, MutatedImagesAndTextsNeverCrash) {
  LcMethod full = FullMethod();
  const std::vector<uint8_t> image = Image(full);
  std::string text;
  full.GetXferBuffer(text);
  // The fixed seed gives each run the same edits, so a failing round can be repeated.
  std::mt19937 rng(20);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> b = image;
    std::string t = text;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      b[rng() % b.size()] = static_cast<uint8_t>(rng());
      t[rng() % t.size()] = "0123456789 #-.x"[rng() % 15];
    }
    // Shortening comes after the edits because their modulo needs a buffer that is not empty, and
    // the new length can be 0.
    if (round % 5 == 0) b.resize(rng() % b.size());
    if (round % 7 == 0) t.resize(rng() % t.size());
    try {
      LcMethod m(b.data(), b.size());
      std::vector<uint8_t> again = Image(m);
      LcMethod m2(again.data(), again.size());
      // An accepted image must be stable: writing the method and reading it again gives an equal
      // one. A refusal is just as good if it is the int 1; an exception of another type fails the
      // test.
      EXPECT_TRUE(m2 == m);
    } catch (int code) {
      EXPECT_EQ(code, 1);
    }
    try {
      LcMethod m(t);
    } catch (int code) {
      EXPECT_EQ(code, 1);
    }
  }
}

}  // namespace
