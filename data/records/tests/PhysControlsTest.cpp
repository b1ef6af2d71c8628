/*
 * Drives the state and analog controls against a fake IoSubsystem and compares the exact order of
 * the device calls they make. Each control is built from a parameter id, a table of rows, the
 * number of rows that count and the IO to use. SetValue checks and keeps a value, and ApplySetting
 * then writes it to the device. The tests clear the call log between steps, so that each
 * comparison sees one step alone.
 */
#include "data/records/VXPhysControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the calls in order, answering reads from its settings.
class FakeIo : public IoSubsystem {
 public:
  void WriteAnalog(uint32_t c, double v) override { calls.push_back("wa " + std::to_string(c) + " " + Num(v)); }
  double ReadAnalog(uint32_t c) override {
    calls.push_back("ra " + std::to_string(c));
    return 4.25;
  }
  // The shift of 0.5 tells an adjusted value apart from the one passed in: 2.0 comes back as 2.5.
  double NearestAnalog(uint32_t c, double v) override {
    calls.push_back("na " + std::to_string(c));
    return v + 0.5;
  }
  // The range queries leave no entry in the log, so the expected call lists need not name them.
  double AnalogMinimum(uint32_t) override { return 0; }
  double AnalogMaximum(uint32_t) override { return 10; }
  void SetOneLineSwitch(int s) override { calls.push_back("sw " + std::to_string(s)); }
  void WriteDigital(uint32_t line, int s, int m) override {
    calls.push_back("wd " + std::to_string(line) + " " + std::to_string(s) + " " + std::to_string(m));
  }
  int ReadDigital(uint32_t line) override {
    calls.push_back("rd " + std::to_string(line));
    return inputSet;
  }
  // Hundredths cut to a whole number, so 2.5 is logged as 250.
  static std::string Num(double v) { return std::to_string(static_cast<int>(v * 100)); }
  std::vector<std::string> calls;
  int inputSet = 0;
};

using Calls = std::vector<std::string>;

TEST(PhysState, UnmappedAndMappedObjects) {
  FakeIo io;
  const SPhysStateToDeviceMap rows[] = {{3004, 1, 4, 1, 2, 3, 0}, {5005, 1, 2, 7, 70, 70, 0}};
  VXPhysState none(1234, rows, 2, &io);
  int32_t v = 1;
  EXPECT_EQ(none.SetValue(v), PHYS_NOT_MAPPED);
  EXPECT_EQ(none.ValidateValue(v), PHYS_NOT_MAPPED);
  EXPECT_EQ(none.Get(), 0);
  EXPECT_EQ(none.Read(), 0);

  VXPhysState four(3004, rows, 2, &io);
  EXPECT_EQ(four.QryRangeMax(), 4);
  EXPECT_EQ(four.QryDataType(), 4u);
  four.Init();
  // Init clears line A before line B, while ApplySetting below writes B before A.
  EXPECT_EQ(io.calls, (Calls{"wd 1 0 0", "wd 2 0 0"}));
  // A refused value is not taken and not marked.
  v = 2;
  EXPECT_EQ(four.SetValue(v), PHYS_ACCEPTED);
  v = 7;
  EXPECT_EQ(four.SetValue(v), PHYS_ABOVE_MAX);
  EXPECT_EQ(four.Get(), 2);
  v = 0;
  EXPECT_EQ(four.SetValue(v), PHYS_BELOW_MIN);
  io.calls.clear();
  four.ApplySetting(0);  // 4 states, value 2: A and B on, B first
  EXPECT_EQ(io.calls, (Calls{"wd 2 1 0", "wd 1 1 0"}));
  io.calls.clear();
  four.ApplySetting(0);  // nothing pending
  EXPECT_TRUE(io.calls.empty());
  // With four states the input decides the reading, whatever was set: on gives 1 and off gives 4,
  // although the kept value is 2.
  io.inputSet = 1;
  EXPECT_EQ(four.Read(), 1);
  io.inputSet = 0;
  EXPECT_EQ(four.Read(), 4);

  VXPhysState hv(5005, rows, 2, &io);
  v = 1;
  hv.SetValue(v);
  io.calls.clear();
  hv.ApplySetting(0);
  // This parameter goes through SetOneLineSwitch, so no WriteDigital call may appear.
  EXPECT_EQ(io.calls, (Calls{"sw 1"}));

  // The 2 after the id makes the row read-only. The fake input is off, which the four states above
  // read as 4, so a result of 1 shows that the input was not used.
  const SPhysStateToDeviceMap readOnly[] = {{3004, 2, 4, 1, 2, 70, 0}};
  VXPhysState ro(3004, readOnly, 1, &io);
  v = 2;
  EXPECT_EQ(ro.SetValue(v), PHYS_READ_ONLY);
  EXPECT_EQ(ro.Read(), 1);  // no input line: the current value
}

// The pattern depends on the id and the number of states as well as the value: with six states,
// value 3 writes line A as "1 1" for 1004 but "1 0" for 4001. With five states 3004 accepts a
// value and then writes nothing, hence the empty list.
TEST(PhysState, LinePatternsByParameterAndValue) {
  struct Case {
    uint32_t id, states;
    int32_t value;
    Calls calls;  // line B (2) first, then line A (1)
  } cases[] = {
      {1004, 6, 1, {"wd 2 1 0", "wd 1 0 0"}},
      {1004, 6, 2, {"wd 2 1 1", "wd 1 0 0"}},
      {1004, 6, 3, {"wd 2 0 0", "wd 1 1 1"}},
      {4001, 6, 3, {"wd 2 0 0", "wd 1 1 0"}},
      {4002, 6, 5, {"wd 2 0 0", "wd 1 0 0"}},
      {5001, 6, 2, {"wd 2 0 0", "wd 1 1 1"}},
      {9002, 6, 4, {"wd 2 1 1", "wd 1 0 0"}},
      {9002, 6, 3, {"wd 2 0 0", "wd 1 0 0"}},
      {3004, 2, 1, {"wd 2 0 0", "wd 1 1 0"}},
      {3004, 2, 2, {"wd 2 0 0", "wd 1 0 0"}},
      {3004, 3, 2, {"wd 2 1 0", "wd 1 0 0"}},
      {3004, 4, 3, {"wd 2 1 0", "wd 1 0 0"}},
      {3004, 5, 1, {}},
  };
  for (const auto& c : cases) {
    // A new fake for each case and no call to Init, so the log holds just this case's writes.
    FakeIo io;
    const SPhysStateToDeviceMap rows[] = {{c.id, 3, c.states, 1, 2, 70, 0}};
    VXPhysState s(c.id, rows, 1, &io);
    int32_t v = c.value;
    ASSERT_EQ(s.SetValue(v), PHYS_ACCEPTED) << c.id;
    s.ApplySetting(0);
    EXPECT_EQ(io.calls, c.calls) << c.id << " value " << c.value;
  }
}

TEST(PhysAnalog, RangeFromTheIoAndNearestValues) {
  FakeIo io;
  // Channels 5 and 6 are the outputs for index 0 and 1, and 7 and 44 the inputs for the same
  // indexes.
  const SPhysAnalogToDeviceMap rows[] = {{6001, 1, {5, 6, 7, 44}, 0, 0}};
  VXPhysAnalog a(6001, rows, 1, &io);
  EXPECT_EQ(a.QryRangeMax(), 10);
  a.Init();
  EXPECT_EQ(io.calls, (Calls{"wa 5 0"}));
  double v = -1.0;
  EXPECT_EQ(a.SetValue(0, v), PHYS_BELOW_MIN);
  EXPECT_EQ(v, -0.5);  // replaced by the nearest settable value anyway
  EXPECT_EQ(a.Get(), 0.0);
  v = 2.0;
  EXPECT_EQ(a.SetValue(1, v), PHYS_ACCEPTED);
  EXPECT_EQ(a.Get(), 2.5);
  io.calls.clear();
  a.UpdateSetting(1);  // pending: only ApplySetting writes
  a.ApplySetting(1);
  // A state control writes once per accepted value; this one writes again at the second call.
  a.ApplySetting(1);  // the mark stays
  EXPECT_EQ(io.calls, (Calls{"wa 6 250", "wa 6 250"}));
  io.calls.clear();
  EXPECT_EQ(a.Read(0), 4.25);
  EXPECT_EQ(a.Read(1), 2.5);  // channel 44: the current value
  EXPECT_EQ(io.calls, (Calls{"ra 7"}));
  VXPhysAnalog none(1, rows, 1, &io);
  EXPECT_EQ(none.SetValue(0, v), PHYS_NOT_MAPPED);
  EXPECT_EQ(none.Read(0), 0.0);
}

// A caller may pass the leading part of a longer table: rows past the count are not the object's.
TEST(PhysControls, OnlyTheCountedRowsMapAnObject) {
  FakeIo io;
  const SPhysStateToDeviceMap states[] = {{3004, 1, 4, 1, 2, 3, 0}, {5005, 1, 2, 7, 70, 70, 0}};
  int32_t v = 1;
  EXPECT_EQ(VXPhysState(3004, states, 1, &io).ValidateValue(v), PHYS_ACCEPTED);
  EXPECT_EQ(VXPhysState(5005, states, 1, &io).ValidateValue(v), PHYS_NOT_MAPPED);
  // A count of 0 maps nothing, even with a filled table behind the pointer.
  EXPECT_EQ(VXPhysState(3004, states, 0, &io).ValidateValue(v), PHYS_NOT_MAPPED);

  const SPhysAnalogToDeviceMap analogs[] = {{6001, 1, {5, 6, 7, 44}, 0, 0}, {6002, 1, {8, 9, 10, 44}, 0, 0}};
  double d = 2.0;
  EXPECT_EQ(VXPhysAnalog(6001, analogs, 1, &io).ValidateValue(0, d), PHYS_ACCEPTED);
  EXPECT_EQ(VXPhysAnalog(6002, analogs, 1, &io).ValidateValue(0, d), PHYS_NOT_MAPPED);
  EXPECT_EQ(VXPhysAnalog(6001, analogs, 0, &io).ValidateValue(0, d), PHYS_NOT_MAPPED);
}

}  // namespace
