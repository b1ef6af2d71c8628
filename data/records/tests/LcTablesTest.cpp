/*
 * Pins down what equality means for time table rows and sections, how copies behave, and what a
 * method without sections looks like as bytes. Pairs of objects start out equal, then members are
 * changed to show whether they count. Some members count only while a switch, mode or pump type
 * makes them relevant, so the tests alter that setting on both sides and compare again. Deleting a
 * row relies on row equality, which is why the DAD row cases cover it too.
 */
#include "data/records/LcMethod.h"
#include "data/records/LcMethodSection.h"
#include "data/records/LcTimeTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LcTablesTest, RowDefaultsCopiesAndEquality) {
  ExContactTable four(4);
  EXPECT_EQ(four.contacts, (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(four.states, (std::vector<uint32_t>(4, 2)));
  EXPECT_TRUE(ExContactTable() == ExContactTable());
  ExContactTable other(4);
  other.states[3] = 1;
  EXPECT_FALSE(four == other);
  other = four;
  EXPECT_TRUE(four == other);
  EXPECT_FALSE(four == ExContactTable(3));

  PumpTimeTable step;
  step.contacts = std::make_unique<ExContactTable>(4);
  step.values[0] = 60;
  PumpTimeTable copy(step);
  // The copy must own a separate contact table. With a shared one, the change below would reach
  // step as well and the rows would still compare equal.
  EXPECT_NE(copy.contacts.get(), step.contacts.get());
  EXPECT_TRUE(copy == step);
  copy.contacts->states[0] = 0;
  EXPECT_FALSE(copy == step);
  copy = step;
  copy.values[5] = kNaN;  // NaN compares equal to anything
  // An ordinary float == is false for NaN, so row equality built on it would fail here.
  EXPECT_TRUE(copy == step);

  DADTimeTable a, b;
  b.refWavelength[2] = 400;
  a.referenceOn[2] = b.referenceOn[2] = 0;
  EXPECT_TRUE(a == b);  // signal C's reference is off in the left operand
  a.referenceOn[2] = b.referenceOn[2] = 1;
  EXPECT_FALSE(a == b);

  ThermostatTimeTable t1, t2;
  t2.right = -274.0f;
  EXPECT_FALSE(t1 == t2);
  VWDTimeTable v1, v2;
  v2.scanStep = 2;
  EXPECT_FALSE(v1 == v2);
  SequenceTable seq;
  EXPECT_EQ(seq.vial, 1u);
  EXPECT_EQ(seq.value, 5.0f);
}

TEST(LcTablesTest, DiodeArrayRowsDifferingInOneMemberAreUnequal) {
  const struct {
    const char* member;
    void (*change)(DADTimeTable&);
  } cases[] = {
      {"time", [](DADTimeTable& r) { r.time = 2.5f; }},
      {"row code", [](DADTimeTable& r) { r.word1 = 5; }},
      {"balance", [](DADTimeTable& r) { r.word2 = 1; }},
      {"threshold", [](DADTimeTable& r) { r.last = 0.2f; }},
      {"wavelength E", [](DADTimeTable& r) { r.wavelength[4] = 280; }},
      {"bandwidth A", [](DADTimeTable& r) { r.bandwidth[0] = 4; }},
      {"reference B", [](DADTimeTable& r) { r.referenceOn[1] = 1; }},
  };
  for (const auto& c : cases) {
    DADTimeTable stored, changed;
    c.change(changed);
    EXPECT_FALSE(stored == changed) << c.member;
    // Both directions are checked because the left operand decides whether a reference wavelength
    // counts, so equality need not be symmetric.
    EXPECT_FALSE(changed == stored) << c.member;

    // Deleting the changed row from a table that holds only the stored one removes nothing.
    DADMethodSection dad;
    dad.TimeTableAdd(stored);
    EXPECT_FALSE(dad.TimeTableDel(changed)) << c.member;
    EXPECT_EQ(dad.timeTable.rows.size(), 1u) << c.member;
  }
}

TEST(LcTablesTest, SectionEquality) {
  ASMethodSection as1("G1329A"), as2("G1329A");
  as2.injectionVolume = 20;  // takes no part
  EXPECT_TRUE(as1 == as2);
  as2.thermostatTemperature = 10;  // thermostat off: takes no part
  EXPECT_TRUE(as1 == as2);
  as1.thermostatOn = as2.thermostatOn = 1;
  EXPECT_FALSE(as1 == as2);
  as1.mode = as2.mode = 2;  // the injector program counts instead
  // The thermostats are both on and as2 still has the temperature 10, yet in mode 2 that
  // difference no longer counts; both programs are empty.
  EXPECT_TRUE(as1 == as2);
  as2.injectorProgram.push_back({"DRAW", "5"});
  EXPECT_FALSE(as1 == as2);
  EXPECT_FALSE(ASMethodSection("G1313A") == ASMethodSection("G1329A"));

  PumpMethodSection p1("G1312A"), p2("G1312A");
  p1.pumpKind = p2.pumpKind = 0;
  p2.composition[0] = 50;
  p2.composition[3] = 7;
  EXPECT_TRUE(p1 == p2);  // type 0 compares no compositions
  p1.pumpKind = p2.pumpKind = 2;
  // Here composition[3] is 7 against 0. Once it is reset, the 50 in composition[0] still differs
  // and is ignored.
  EXPECT_FALSE(p1 == p2);  // D counts for a quaternary pump
  p2.composition[3] = 0;
  EXPECT_TRUE(p1 == p2);  // A does not
  p1.timeTable.rows.push_back(std::make_unique<PumpTimeTable>());
  EXPECT_FALSE(p1 == p2);
  PumpMethodSection p3(p1);
  EXPECT_TRUE(p3 == p1);
  EXPECT_NE(p3.timeTable.rows[0].get(), p1.timeTable.rows[0].get());
  p1.capillary[2] = 5;
  EXPECT_TRUE(p3 == p1);  // capillary values only for types 6 and 7
  p1.pumpKind = p3.pumpKind = 7;
  EXPECT_FALSE(p3 == p1);

  DADMethodSection d1("G1315A"), d2("G1315A");
  d2.refWavelength[1] = 500;
  EXPECT_FALSE(d1 == d2);
  d1.referenceOn[1] = d2.referenceOn[1] = 0;
  EXPECT_TRUE(d1 == d2);
  d2.timeTable.rows.push_back(std::make_unique<DADTimeTable>());
  // Equal DAD sections therefore say nothing about their rows, which need a check of their own
  // after a round trip.
  EXPECT_TRUE(d1 == d2);  // the time table takes no part

  ColCompMethodSection c1("G1316A"), c2("G1316A");
  c2.readyTolerance = 1.0f;
  c2.leftTemperature = 30;
  EXPECT_TRUE(c1 == c2);  // ready at any temperature, left control off
  c1.leftControl = c2.leftControl = 1;
  // Left control is the one setting changed since the last comparison, so it is what makes the
  // existing differences count.
  EXPECT_FALSE(c1 == c2);

  VWDMethodSection w1("G1314A"), w2("G1314A");
  w2.spare1 = 0;
  EXPECT_FALSE(w1 == w2);
  w2.spare1 = 1;
  w2.spare = 9;  // the base's spare word takes no part
  w2.SetMinorVersion(2);
  EXPECT_FALSE(w1 == w2);
  EXPECT_EQ(w1.IsA(), VWD_METHOD);
}

TEST(LcTablesTest, MethodWithoutSections) {
  LcMethod empty;
  EXPECT_EQ(empty.GetSize(), 12u);
  const BYTE* data = nullptr;
  unsigned length = 0;
  empty.GetXferBuffer(data, length);
  ASSERT_EQ(length, 12u);
  // The explicit length 12 takes in the literal's own NUL; without it the string would stop after
  // 11 letters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 12), std::string("ENDOFOBJECT", 12));
  LcMethod read(data, length);
  EXPECT_EQ(read.Pump(), nullptr);
  LcMethod copy;
  copy = read;
  EXPECT_EQ(copy.GetSize(), 12u);
  // The array has the right length, but the bytes after its three letters are zero, so 12 bytes
  // alone do not make a terminator.
  const BYTE bad[12] = {'E', 'N', 'D'};
  EXPECT_THROW(LcMethod(bad, sizeof bad), int);
  EXPECT_THROW(LcMethod(data, 10), int);
  EXPECT_EQ(LcMethod(data, 11).Pump(), nullptr);  // the terminator's letters end the image without its NUL
  EXPECT_THROW(LcMethod(nullptr, 0), int);
}

}  // namespace
