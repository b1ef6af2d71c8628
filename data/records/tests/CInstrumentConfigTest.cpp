/*
 * Exercises the instrument configuration, a map of parameters by identifier: its image, its files
 * and streams, its range messages and its exchange of values with an instrument description. Small
 * helpers build parameters and images, and the image tests rely on the map's iteration order
 * because records are written in that order. A configuration is first filled by AddParameter,
 * unflatten or ReceiveConfiguration; afterwards values move between the set, get and read classes
 * of its parameters. Ownership passes to the configuration on adding, and AccessParameter hands
 * back a pointer to the held object.
 */
#include "data/records/CInstrumentConfig.h"
#include "data/records/VXLogicAnalog.h"
#include "data/records/VXLogicState.h"
#include "data/records/VXMapIterator.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXTransaction.h"
#include "data/records/tests/RecordTestSupport.h"
#include "platform/core/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using recordtest::Cat;
using recordtest::Hex;
using recordtest::MessageRecorder;
using recordtest::ParamRecord;
using recordtest::W32;
namespace fs = std::filesystem;

// Owns a temporary folder and deletes it with its contents at the end of the scope. Declared ahead
// of the storages in a test, it is destroyed after them, so their files are closed before the
// folder goes.
class TempDir {
 public:
  TempDir() { path_ = korvane::testing::MakeTempFolder("korvane-config"); }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// A file that cannot be opened yields an empty vector, which then fails the comparison with the
// expected bytes.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<CEsiExprParam> Param(uint32_t id, uint32_t type, const std::string& name = "") {
  auto p = std::make_unique<CEsiExprParam>(id, type);
  p->GetName() = name;
  return p;
}

// Collects identifiers by walking the map; GetNextConfigAssoc moves the position on and leaves it
// null after the last entry, which ends the loop.
std::vector<uint32_t> Order(const CInstrumentConfig& c) {
  std::vector<uint32_t> ids;
  auto pos = c.GetConfigStartPosition();
  while (pos) {
    uint32_t id;
    CEsiExprParam* p;
    c.GetNextConfigAssoc(pos, id, p);
    ids.push_back(id);
  }
  return ids;
}

// Sizes the buffer with getSize() and requires flatten to fill it exactly, so a mismatch between
// the two methods fails the calling test.
std::vector<uint8_t> Image(CInstrumentConfig& c) {
  std::vector<uint8_t> out(c.getSize());
  EXPECT_EQ(c.flatten(out.data(), out.size()), out.data() + out.size());
  return out;
}

// The four parameters of the stored-order example, each with empty texts.
void FillFour(CInstrumentConfig& c) {
  for (uint32_t id : {8018u, 8019u, 6001u, 5002u}) c.AddParameter(Param(id, id == 5002 ? 2 : 17));
}

// The image has a 24-byte front (size word, 16-byte header, count) and four records of 92 bytes
// with empty texts: 24 + 4 * 92 = 392. The records follow map order, not the order in which
// FillFour adds them.
std::vector<uint8_t> FourImage() {
  return Cat({W32(392), W32(392), Hex("00 00 00 01 00 00 00 00 00 00 00 00"), W32(4), ParamRecord(6001, 17, 4),
              ParamRecord(5002, 2, 2), ParamRecord(8019, 17, 4), ParamRecord(8018, 17, 4)});
}

TEST(CInstrumentConfigTest, FourParametersFlattenInStoredOrder) {
  CInstrumentConfig c;
  FillFour(c);
  // 8018 was added before 8019 but comes after it: a new entry goes to the front of its bucket.
  EXPECT_EQ(Order(c), (std::vector<uint32_t>{6001, 5002, 8019, 8018}));
  auto end = c.GetConfigStartPosition();
  for (int i = 0; i < 4; ++i) {
    uint32_t id;
    CEsiExprParam* p;
    c.GetNextConfigAssoc(end, id, p);
  }
  uint32_t id = 1;
  CEsiExprParam* none = nullptr;
  c.GetNextConfigAssoc(end, id, none);  // past the end: nothing, and no harm
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(id, 0u);
  const auto golden = FourImage();
  ASSERT_EQ(golden.size(), 392u);
  EXPECT_EQ(Image(c), golden);

  CInstrumentConfig back;
  EXPECT_EQ(back.unflatten(golden.data(), golden.size()), golden.data() + golden.size());
  // The image lists 8019 first, so it is inserted first and then pushed behind 8018. Flattening a
  // configuration that was read back can therefore give different bytes of equal length, and the
  // next check compares sizes alone.
  EXPECT_EQ(Order(back), (std::vector<uint32_t>{6001, 5002, 8018, 8019}));  // same-bucket entries swap
  auto again = Image(back);
  EXPECT_EQ(again.size(), golden.size());
  // A second read replaces, not adds.
  EXPECT_NE(back.unflatten(golden.data(), golden.size()), nullptr);
  EXPECT_EQ(back.GetCount(), 4u);
}

TEST(CInstrumentConfigTest, ReadingEdgeCases) {
  // The size word says 24 although 28 bytes are supplied, so reading must stop before the filler.
  // An empty image is valid and removes the four parameters held before.
  const auto empty = Cat({W32(24), W32(24), Hex("00 00 00 01 00 00 00 00 00 00 00 00"), W32(0), W32(0xAAAAAAAA)});
  CInstrumentConfig c;
  FillFour(c);
  EXPECT_EQ(c.unflatten(empty.data(), empty.size()), empty.data() + 24);
  EXPECT_EQ(c.GetCount(), 0u);

  // A later record of the same identifier replaces the earlier.
  auto twice = Cat({W32(24 + 92 + 95), W32(0), Hex("00 00 00 01 00 00 00 00 00 00 00 00"), W32(2),
                    ParamRecord(6001, 17, 4), ParamRecord(6001, 17, 4, "Tip")});
  EXPECT_NE(c.unflatten(twice.data(), twice.size()), nullptr);
  CEsiExprParam* p = nullptr;
  // The second record is three bytes longer for "Tip", hence 95 in the total. The size inside the
  // header is 0 here and the read still succeeds; the leading word is the one that counts.
  ASSERT_TRUE(c.AccessParameter(6001, p));
  EXPECT_EQ(p->GetName(), "Tip");
  EXPECT_EQ(c.GetCount(), 1u);

  // An unreadable record drops itself and the rest; what was read stays.
  auto broken = FourImage();
  // The offset skips the 24-byte front, the first 92-byte record and the 84 bytes before the
  // second record's name.
  broken[24 + 92 + 84] = 2;  // the second record's name count below 4
  // The result still points to the end of the whole image, so a caller cannot tell from the
  // pointer that records were dropped.
  EXPECT_EQ(c.unflatten(broken.data(), broken.size()), broken.data() + broken.size());
  EXPECT_EQ(Order(c), (std::vector<uint32_t>{6001}));

  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The low two bytes turn the size 392 into 65535, more than the bytes supplied.
  auto lying = FourImage();
  lying[0] = 0xFF, lying[1] = 0xFF;
  auto oldVersion = FourImage();
  // Byte 11 is the version's high byte, 4 for the size word plus 7 in the header, so the version
  // becomes 0x0000.
  oldVersion[11] = 0;
  const std::vector<Bad> bad = {{"empty", {}},
                                {"size word only", W32(24)},
                                {"size word beyond the bytes", lying},
                                {"size word below 24", Cat({W32(20), std::vector<uint8_t>(40, 0)})},
                                {"old version", oldVersion}};
  for (const auto& b : bad) {
    CInstrumentConfig x;
    EXPECT_EQ(x.unflatten(b.bytes.data(), b.bytes.size()), nullptr) << b.name;
  }
  // A count far beyond the records makes no allocation of its own and stops at the end.
  auto huge = Cat({W32(24), W32(24), Hex("00 00 00 01 00 00 00 00 00 00 00 00"), W32(0xFFFFFFFF)});
  CInstrumentConfig x;
  EXPECT_NE(x.unflatten(huge.data(), huge.size()), nullptr);
  EXPECT_EQ(x.GetCount(), 0u);
}

TEST(CInstrumentConfigTest, BicFilesAndStreams) {
  TempDir dir;
  CInstrumentConfig c;
  FillFour(c);
  const auto image = FourImage();

  const std::string bic = dir.file("four.bic");
  ASSERT_TRUE(c.SaveConfiguration(bic.c_str(), CFG_FILE_TYPE_BIC));
  const auto file = ReadFile(bic);
  // A file is eight leading bytes followed by the same image that flatten writes, 8 + 392 = 400
  // bytes.
  EXPECT_EQ(file, Cat({Hex("01 00 00 00 00 01 00 00"), image}));
  // The image begins with its own size, so the two bytes at offset 8 must equal the file length
  // without the leading eight.
  EXPECT_EQ(file[8] | file[9] << 8, static_cast<int>(file.size() - 8));
  // A failed save keeps the old file.
  EXPECT_FALSE(c.SaveConfiguration(dir.file("missing/x.bic").c_str(), CFG_FILE_TYPE_BIC));

  // An unknown file type is refused before a file is created.
  const std::string none = dir.file("three.bic");
  EXPECT_FALSE(c.SaveConfiguration(none.c_str(), 3));
  EXPECT_FALSE(fs::exists(none));
  // The compound form needs ".dat" somewhere in the name; without it the save fails and leaves
  // nothing behind.
  const std::string noDat = dir.file("config.cfb");
  EXPECT_FALSE(c.SaveConfiguration(noDat.c_str(), CFG_FILE_TYPE_COMPOUND));
  EXPECT_FALSE(fs::exists(noDat));

  // The compound form is cut to end at ".dat" and holds the same bytes in its root stream "bic".
  ASSERT_TRUE(c.SaveConfiguration(dir.file("run.dat.old").c_str(), CFG_FILE_TYPE_COMPOUND));
  const std::string dat = dir.file("run.dat");
  ASSERT_TRUE(fs::exists(dat));
  EXPECT_FALSE(fs::exists(dir.file("run.dat.old")));
  {
    // The inner scope closes the storage before another process opens the same file.
    VXStorage storage;
    ASSERT_TRUE(storage.Open(dat, 1));
    VXStream* s = storage.OpenStream("bic", 1);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> bytes(s->GetSize());
    ASSERT_TRUE(s->Read(bytes.data(), static_cast<DWORD>(bytes.size())));
    EXPECT_EQ(bytes, file);
  }
  // An independent reader checks the compound file when Python has the olefile module; otherwise
  // this part is skipped and the test still passes.
  if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0) {
    const std::string script =
        "import sys, olefile\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "print([e for e in o.listdir() if len(e) == 1 and e[0] == 'bic'])\n"
        "print(o.openstream('bic').read().hex())\n";
    // The script is wrapped in double quotes for the shell, so it may contain single quotes alone.
    // The path is appended unquoted and must not contain spaces.
    const std::string cmd = "/usr/bin/python3 -c \"" + script + "\" " + dat;
    std::string out;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0);
    std::string hex;
    for (uint8_t b : file) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    EXPECT_EQ(out, "[['bic']]\n" + hex + "\n");
  }
}

TEST(CInstrumentConfigTest, StreamSaveReportsItsWrites) {
  TempDir dir;
  CInstrumentConfig c;
  FillFour(c);
  VXStorage storage;
  ASSERT_TRUE(storage.Create(dir.file("seg.dat")));
  VXStream* s = storage.CreateStream("bic");
  ASSERT_NE(s, nullptr);
  // The stream overload returns 0 for success and 1 for failure, the reverse of the file
  // overload's truth value.
  EXPECT_EQ(c.SaveConfiguration(s), 0);
  EXPECT_EQ(s->GetSize(), 400u);
  // Closing comes first so that the second storage opens a finished file.
  storage.Close();
  VXStorage ro;
  ASSERT_TRUE(ro.Open(dir.file("seg.dat"), 1));
  VXStream* readOnly = ro.OpenStream("bic", 1);
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(c.SaveConfiguration(readOnly), 1);  // the writes fail
  EXPECT_EQ(c.SaveConfiguration(static_cast<VXStream*>(nullptr)), 1);
}

// A configuration with a ranged parameter of each kind SetInstParameter treats apart.
class SetInstParameterTest : public testing::Test {
 protected:
  void SetUp() override {
    add(OSPREY_PARM_SPRAY_TIP_POTENTIAL, "Spray Tip", -6000, 6000);
    add(OSPREY_PARM_MAXIMUM_ACQUISITION_TIME, "Max Acq Time", 0, 3600);
    add(OSPREY_PARM_CALIBRATION_A, "Cal A", 0, 1);
    add(OSPREY_PARM_SYRINGE_PUMP_RATE, "Pump Rate", 0, 50);
    auto polarity = Param(OSPREY_PARM_ION_POLARITY, OSPREY_DATA_TYPE_2_STATE, "Polarity");
    polarity->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
    // The raw pointer is taken before ownership moves into the configuration. It stays usable
    // because the parameter object itself is not moved and config_ lives as long as the fixture.
    polarity_ = polarity.get();
    config_.AddParameter(std::move(polarity));
    auto counts = Param(OSPREY_PARM_SPECTRUM_SHOTS, OSPREY_DATA_TYPE_INT32, "Shots");
    counts->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
    counts->StoreInt(OSPREY_PARAM_CLASS_MIN, 1);
    counts->StoreInt(OSPREY_PARAM_CLASS_MAX, 100);
    counts->StoreInt(OSPREY_PARAM_CLASS_GET, 42);
    config_.AddParameter(std::move(counts));
  }
  // The get value 12.5 lies outside some of the ranges, such as 0 to 1. StoreFloat doesn't check
  // limits, and the odd value makes it easy to see when a refusal hands it back.
  void add(uint32_t id, const char* name, double lo, double hi) {
    auto p = Param(id, OSPREY_DATA_TYPE_FLOAT_64, name);
    p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
    p->StoreFloat(OSPREY_PARAM_CLASS_MIN, lo);
    p->StoreFloat(OSPREY_PARAM_CLASS_MAX, hi);
    p->StoreFloat(OSPREY_PARAM_CLASS_GET, 12.5);
    config_.AddParameter(std::move(p));
  }

  CInstrumentConfig config_;
  CEsiExprParam* polarity_ = nullptr;
  MessageRecorder recorder_;
};

TEST_F(SetInstParameterTest, NegativePolarityLimitsTheSprayTip) {
  // State 2 replaces the tip's own range of -6000 to 6000 by 0 to 5000. The value 6000 would pass
  // the parameter's own maximum, so this refusal comes from the polarity rule.
  ASSERT_TRUE(polarity_->SetValue(int32_t{2}));
  double v = 6000.0;
  EXPECT_FALSE(config_.SetInstParameter(OSPREY_PARM_SPRAY_TIP_POTENTIAL, v));
  EXPECT_EQ(v, 6000.0);  // left as the caller gave it
  ASSERT_EQ(recorder_.messages.size(), 1u);
  EXPECT_EQ(recorder_.messages[0].first, 26138);
  EXPECT_EQ(recorder_.messages[0].second,
            "Unable to set Spray Tip to 6000.00.\nValue must be within range 0.00 to 5000.00.");
  CEsiExprParam* tip;
  config_.AccessParameter(OSPREY_PARM_SPRAY_TIP_POTENTIAL, tip);
  EXPECT_EQ(tip->HasBeenSet(), 0);

  // With state 1 the parameter's own limits apply and 6000 is accepted as the inclusive maximum.
  // This refusal path overwrites the caller's variable, unlike the one for negative polarity.
  ASSERT_TRUE(polarity_->SetValue(int32_t{1}));
  v = 6000.0;
  EXPECT_TRUE(config_.SetInstParameter(OSPREY_PARM_SPRAY_TIP_POTENTIAL, v));
  v = 6000.5;
  EXPECT_FALSE(config_.SetInstParameter(OSPREY_PARM_SPRAY_TIP_POTENTIAL, v));
  EXPECT_EQ(recorder_.messages.back().second,
            "Unable to set Spray Tip to 6000.50.\nValue must be within range -6000.00 to 6000.00.");
  EXPECT_EQ(v, 12.5);  // the current get value
}

TEST_F(SetInstParameterTest, MessagesByParameter) {
  struct Case {
    uint32_t id;
    double value;
    int messageId;
    const char* text;
  };
  // The acquisition time is held in seconds but shown in minutes: 7200 / 60 = 120 against 3600 /
  // 60 = 60. The pump rate gets four decimals, and the calibration value uses the general number
  // format with a message number of its own.
  const std::vector<Case> cases = {
      {OSPREY_PARM_MAXIMUM_ACQUISITION_TIME, 7200.0, 26138,
       "Unable to set Max Acq Time to 120.00.\nValue must be within range 0.00 to 60.00."},
      {OSPREY_PARM_CALIBRATION_A, 1.5, 26137, "Unable to set Cal A to 1.5.\nValue must be within range 0 to 1."},
      {OSPREY_PARM_SYRINGE_PUMP_RATE, 51.0, 26138,
       "Unable to set Pump Rate to 51.0000.\nValue must be within range 0.0000 to 50.0000."},
  };
  for (const auto& c : cases) {
    double v = c.value;
    EXPECT_FALSE(config_.SetInstParameter(c.id, v));
    EXPECT_EQ(v, 12.5);
    ASSERT_FALSE(recorder_.messages.empty());
    EXPECT_EQ(recorder_.messages.back().first, c.messageId);
    EXPECT_EQ(recorder_.messages.back().second, c.text);
  }
  double absent = 1;
  EXPECT_FALSE(config_.SetInstParameter(OSPREY_PARM_DETECTOR_VOLT, absent));
  // The count still equals the number of cases because each of them added exactly one message.
  EXPECT_EQ(recorder_.messages.size(), cases.size());  // no message for a missing parameter

  // The integer overload has its own message number and likewise hands back the current get value,
  // 42.
  int32_t shots = 500;
  EXPECT_FALSE(config_.SetInstParameter(OSPREY_PARM_SPECTRUM_SHOTS, shots));
  EXPECT_EQ(shots, 42);
  EXPECT_EQ(recorder_.messages.back(),
            std::make_pair(26139, std::string("Unable to set Shots to 500.\nValue must be within range 1 to 100.")));
  shots = 50;
  EXPECT_TRUE(config_.SetInstParameter(OSPREY_PARM_SPECTRUM_SHOTS, shots));
}

TEST(CInstrumentConfigTest, WithoutAHandlerNothingIsShown) {
  CInstrumentConfig c;
  auto p = Param(OSPREY_PARM_DETECTOR_VOLT, OSPREY_DATA_TYPE_FLOAT_64, "Det");
  // Both limits are still 0, so 5 is refused. There is no valid get value to hand back, so the
  // caller's variable becomes NaN.
  p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
  c.AddParameter(std::move(p));
  double v = 5;
  EXPECT_FALSE(c.SetInstParameter(OSPREY_PARM_DETECTOR_VOLT, v));
  EXPECT_TRUE(std::isnan(v));
}

TEST(CInstrumentConfigTest, CopyAssignAndTransfer) {
  CInstrumentConfig source;
  // Builds one parameter with limits and a get value. Integers pass through int64_t because
  // converting a negative double straight to uint64_t is undefined.
  auto add = [](CInstrumentConfig& c, uint32_t id, uint32_t type, double lo, double hi, double get, uint32_t flags) {
    auto p = Param(id, type);
    p->SetFlags(flags);
    if (type >= 16) {
      p->StoreFloat(OSPREY_PARAM_CLASS_MIN, lo), p->StoreFloat(OSPREY_PARAM_CLASS_MAX, hi);
      p->StoreFloat(OSPREY_PARAM_CLASS_GET, get);
    } else {
      p->StoreInt(OSPREY_PARAM_CLASS_MIN, static_cast<uint64_t>(static_cast<int64_t>(lo)));
      p->StoreInt(OSPREY_PARAM_CLASS_MAX, static_cast<uint64_t>(static_cast<int64_t>(hi)));
      p->StoreInt(OSPREY_PARAM_CLASS_GET, static_cast<uint64_t>(static_cast<int64_t>(get)));
    }
    c.AddParameter(std::move(p));
  };
  const uint32_t settable = CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid;
  add(source, 6002, 17, -1000, 1000, 500, settable);
  add(source, 6003, 17, -1000, 1000, -900, settable);
  add(source, 6004, 10, -1000, 1000, 900, settable);
  add(source, 5002, 2, 0, 0, 3, settable);

  CInstrumentConfig dest;
  add(dest, 6002, 17, 0, 100, 0, settable);   // above its maximum: takes the maximum
  add(dest, 6003, 17, -10, 10, 0, settable);  // below its minimum: takes the minimum
  add(dest, 6004, 10, 0, 1000, 0, settable);  // accepted
  add(dest, 5002, 2, 0, 0, 1, settable);      // a state the destination refuses: FALSE
  add(dest, 6005, 17, 0, 10, 0, settable);    // missing from the source: FALSE
  add(dest, 6006, 17, 0, 10, 7, settable);    // missing too, but excluded
  const uint32_t excludedIds[] = {6006};
  // Source get values go into the destination and are held to its limits: 500 becomes 100 and -900
  // becomes -10. One refused or missing parameter makes the result FALSE, but the others are still
  // transferred.
  EXPECT_FALSE(dest.TransferConfiguration(&source, OspreyParameterList{excludedIds, 1}));
  auto getOf = [&](uint32_t id) {
    CEsiExprParam* p;
    dest.AccessParameter(id, p);
    double d;
    p->GetValue(&d);
    return d;
  };
  EXPECT_EQ(getOf(6002), 100);
  EXPECT_EQ(getOf(6003), -10);
  EXPECT_EQ(getOf(6004), 900);
  EXPECT_EQ(getOf(6006), 7);

  CInstrumentConfig copy;
  // The result is the number of parameters copied. Copying from an empty configuration returns 0
  // and also empties the target, so the copy has to be made again below.
  EXPECT_EQ(copy.CopyConfiguration(dest), 6);
  EXPECT_EQ(copy.CopyConfiguration(CInstrumentConfig()), 0);
  EXPECT_EQ(copy.GetCount(), 0u);
  copy.CopyConfiguration(dest);
  CEsiExprParam* p;
  ASSERT_TRUE(copy.AccessParameter(6004, p));
  ASSERT_TRUE(p->SetValue(int32_t{5}));
  // Moves the set value 5 into the get value of the copy; the original must keep its 900.
  copy.AssignSetToGet();
  int32_t get;
  EXPECT_TRUE(p->GetValue(&get));
  EXPECT_EQ(get, 5);
  EXPECT_EQ(getOf(6004), 900);  // the copy is deep
}

// A description of the instrument: controls of each kind, with the cases the configuration drops.
std::unique_ptr<VXMapIterator> Description() {
  // Control 6001 is readable and settable with fractional limits for an integer type, 5002 is a
  // state, 4 is a plain control and 6002 is never made active.
  auto d = std::make_unique<VXMapIterator>();
  auto analog = std::make_unique<VXLogicAnalog>(6001);
  analog->QryActive() = 1;
  analog->QryRdWrtType() = 1;
  analog->QryDataType() = OSPREY_DATA_TYPE_INT16;
  analog->QryRangeMax() = 1000.7;
  analog->QryRangeMin() = -5.2;
  analog->QryName() = "Spray Tip";
  analog->QryUnit() = "V";
  d->Add(std::move(analog));
  auto state = std::make_unique<VXLogicState>(5002);
  state->QryActive() = 1;
  state->QryRdWrtType() = 2;
  state->QryDataType() = 2;
  state->QryRangeMin() = 1;
  state->QryRangeMax() = 2;
  state->QryName() = "Polarity";
  d->Add(std::move(state));
  auto text = std::make_unique<VXControl>(4);
  text->QryActive() = 1;
  text->QryRdWrtType() = 2;
  text->QryDataType() = 10;
  d->Add(std::move(text));
  auto inactive = std::make_unique<VXLogicAnalog>(6002);
  inactive->QryRdWrtType() = 1;
  d->Add(std::move(inactive));
  return d;
}

TEST(CInstrumentConfigTest, ReceiveConfigurationBuildsParameters) {
  CInstrumentConfig c;
  auto d = Description();
  EXPECT_TRUE(c.ReceiveConfiguration(*d));
  EXPECT_EQ(c.GetCount(), 3u);
  CEsiExprParam* p;
  ASSERT_TRUE(c.AccessParameter(6001, p));
  int32_t lo, hi;
  // Limits are cut toward zero for the INT16 parameter: -5.2 becomes -5 and 1000.7 becomes 1000.
  p->MinValue(&lo), p->MaxValue(&hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 1000);
  EXPECT_EQ(p->GetUnits(), "V");
  EXPECT_EQ(p->GetFlags(), CEsiExprParam::kHasValue | CEsiExprParam::kCanBeRead | CEsiExprParam::kCanBeSet);
  ASSERT_TRUE(c.AccessParameter(4, p));
  // The plain control asked for data type 10 but is kept with type 1 for both its instrument and
  // logical types.
  EXPECT_EQ(p->GetInstrumentDataType(), 1u);
  EXPECT_EQ(p->GetLogicalDataType(), 1u);
  EXPECT_FALSE(c.AccessParameter(6002, p));

  VXMapIterator odd;
  auto bad = std::make_unique<VXLogicAnalog>(6001);
  bad->QryActive() = 1;
  // An access type of 4 gives no usable parameter. The call fails, and the three parameters
  // received before are gone as well.
  bad->QryRdWrtType() = 4;
  odd.Add(std::move(bad));
  EXPECT_FALSE(c.ReceiveConfiguration(odd));
  EXPECT_EQ(c.GetCount(), 0u);
  VXMapIterator empty;
  EXPECT_FALSE(c.ReceiveConfiguration(empty));
}

TEST(CInstrumentConfigTest, DescribeAndReceiveValues) {
  CInstrumentConfig c;
  auto d = Description();
  ASSERT_TRUE(c.ReceiveConfiguration(*d));
  CEsiExprParam* tip;
  ASSERT_TRUE(c.AccessParameter(6001, tip));
  // Validity alone is not enough to be sent: DescribeSetValues also looks at HasBeenSet, which
  // SetValue turns on.
  tip->SetFlag(CEsiExprParam::kSetValid, true);  // valid, but not set by a caller
  EXPECT_EQ(c.DescribeSetValues()->GetCount(), 0);
  ASSERT_TRUE(tip->SetValue(int32_t{-3}));
  auto set = c.DescribeSetValues();
  ASSERT_EQ(set->GetCount(), 1);
  auto* t = dynamic_cast<VXTransaction*>(set->Lookup(6001));
  ASSERT_NE(t, nullptr);
  // The INT16 value travels as type 10. -3 is extended to 32 bits, giving 0xFFFFFFFD, and the
  // upper half of the 64-bit value stays 0.
  EXPECT_EQ(t->QryDataType(), 10u);
  EXPECT_EQ(t->QryValue(), 0xFFFFFFFDu);  // sign-extended into the word
  EXPECT_EQ(t->QryRequest(), 3u);
  EXPECT_EQ(c.DescribeReadValues()->GetCount(), 2);  // spray tip and polarity
  // The tip is the one parameter that can be set, so it alone is asked for here; polarity can just
  // be read.
  EXPECT_EQ(c.DescribeGetValues()->GetCount(), 1);

  // The first Get report becomes the set values; later ones do not.
  VXMapIterator report;
  // The report carries a double for an INT16 parameter, so 250.9 is converted by the transaction's
  // type and cut to 250.
  auto value = std::make_unique<VXTransaction>(6001, 17);
  value->QryValue() = std::bit_cast<uint64_t>(250.9);
  report.Add(std::move(value));
  EXPECT_TRUE(c.ReceiveGetValues(report));
  int32_t got, setValue;
  EXPECT_TRUE(tip->GetValue(&got));
  EXPECT_EQ(got, 250);
  // The first report also replaces the -3 set by the caller and withdraws its mark, so the value
  // is valid but would not be sent again.
  EXPECT_EQ(tip->HasBeenSet(), 0);
  EXPECT_TRUE(tip->SetValueRetrieve(&setValue));
  EXPECT_EQ(setValue, 250);
  // The report still owns its transaction, so the value can be changed in place and received a
  // second time.
  static_cast<VXTransaction*>(report.Lookup(6001))->QryValue() = std::bit_cast<uint64_t>(7.0);
  EXPECT_TRUE(c.ReceiveGetValues(report));
  tip->GetValue(&got);
  tip->SetValueRetrieve(&setValue);
  EXPECT_EQ(got, 7);
  EXPECT_EQ(setValue, 250);
  EXPECT_TRUE(c.GetFirstGetFlag());

  VXMapIterator reads;
  // The transaction's type 10 differs from the parameter's state type 2, yet the state 2 must
  // arrive unchanged.
  auto r = std::make_unique<VXTransaction>(5002, 10);
  r->QryValue() = 2;
  reads.Add(std::move(r));
  reads.Add(std::make_unique<VXTransaction>(9999, 10));  // unknown: skipped
  EXPECT_TRUE(c.ReceiveReadValues(reads));
  CEsiExprParam* polarity;
  c.AccessParameter(5002, polarity);
  int32_t s;
  EXPECT_TRUE(polarity->ReadValue(&s));
  EXPECT_EQ(s, 2);
}

}  // namespace
