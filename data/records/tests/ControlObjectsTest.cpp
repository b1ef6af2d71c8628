/*
 * Fixes the binary form of the control, transaction, configuration block and collection classes.
 * Flat writes an object to bytes, which are compared with images built word by word, and UnFlatten
 * reads such images back into new objects. Each image starts with its size, a type number and an
 * id; a collection uses the type number to choose the class of a child. On success both calls
 * return the position after the last byte, while failure gives null or the unchanged pointer,
 * depending on the class. The last test feeds collections with duplicate, unknown and damaged
 * content.
 */
#include "data/records/VXConfigBlocks.h"
#include "data/records/VXControl.h"
#include "data/records/VXLogicAnalog.h"
#include "data/records/VXLogicState.h"
#include "data/records/VXMapIterator.h"
#include "data/records/VXTransaction.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using recordtest::Ascii;
using recordtest::Cat;
using recordtest::Hex;
using recordtest::W32;

// Takes the buffer size from GetObjSize and fills it with 0xEE, so that a byte Flatten leaves out
// shows up in the comparison. The returned pointer has to be the end of the buffer.
std::vector<uint8_t> Flat(VXESIObjectBase& o) {
  std::vector<uint8_t> out(static_cast<size_t>(o.GetObjSize()), 0xEE);
  EXPECT_EQ(o.Flatten(out.data(), out.size()), out.data() + out.size());
  return out;
}

// Each class against its image written out from the layout, and read back into an equal image.
TEST(ControlObjectsTest, ImagesAreWrittenByteForByteAndReadBack) {
  // The 35 bytes are eight words and the three letters of the name. The length stands right before
  // the name, with no terminator or padding after it.
  VXControl control(4020);
  control.QryActive() = 1;
  control.QryRdWrtType() = 3;
  control.QrySubsystem() = 2;
  control.QryName() = "Gas";
  control.QryDataType() = 1;
  const auto controlImage = Cat({W32(35), W32(14), W32(4020), W32(1), W32(1), W32(3), W32(2), W32(3), Ascii("Gas")});

  // The size is 32 + 3 + 16 + 4 + 1 = 56: eight words, the name, two doubles, the unit's length
  // and the unit. The maximum is written before the minimum.
  VXLogicAnalog analog(6001);
  analog.QryActive() = 1;
  analog.QryName() = "Tip";
  analog.QryRangeMax() = 5000.0;
  analog.QryRangeMin() = -1.5;
  analog.QryUnit() = "V";
  const auto analogImage = Cat({W32(56), W32(12), W32(6001), W32(17), W32(1), W32(0), W32(0), W32(3), Ascii("Tip"),
                                Hex("00 00 00 00 00 88 B3 40  00 00 00 00 00 00 F8 BF"), W32(1), Ascii("V")});

  VXLogicAnalog physical(6002);  // a physical analog control's own type is 10; it is written as 12
  physical.QryName() = "";
  const auto physicalImage =
      Cat({W32(52), W32(12), W32(6002), W32(17), W32(0), W32(0), W32(0), W32(0), std::vector<uint8_t>(16, 0), W32(0)});

  // Maximum and minimum follow the name as one word each, so the size is 32 + 3 + 8 = 43.
  VXLogicState state(5002);
  state.QryName() = "Pol";
  state.QryRangeMax() = 2;
  state.QryRangeMin() = 1;
  const auto stateImage =
      Cat({W32(43), W32(13), W32(5002), W32(7), W32(0), W32(0), W32(0), W32(3), Ascii("Pol"), W32(2), W32(1)});

  VXTransaction t10(6001, 10);
  t10.QryValue() = 0xFFFFFFFF00000005ull;  // the high word is not carried for a 32-bit value
  t10.QryRequest() = 3;
  const auto t10Image = Cat({W32(28), W32(15), W32(6001), W32(10), W32(5), W32(0), W32(3)});

  // Type 17 needs both value words for the bits of the double: 2.5 is 0x4004000000000000, written
  // low byte first.
  VXTransaction t17(6001, 17);
  t17.QryValue() = std::bit_cast<uint64_t>(2.5);
  const auto t17Image = Cat({W32(28), W32(15), W32(6001), W32(17), Hex("00 00 00 00 00 00 04 40"), W32(0)});

  // A head of 16 bytes and eight 64-bit values make 80. The last value has two different halves,
  // so swapped words would show: 0x05060708 has to come before 0x01020304.
  CInjectorCfgT injector;
  injector.values = {1, 2, 3, 4, 5, 6, 7, 0x0102030405060708ull};
  std::vector<uint8_t> injectorImage = Cat({W32(80), W32(22), W32(9501), W32(0)});
  for (uint64_t v : injector.values)
    injectorImage = Cat({injectorImage, W32(static_cast<uint32_t>(v)), W32(static_cast<uint32_t>(v >> 32))});

  CSyrPumpCfgT pump;
  pump.values = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  std::vector<uint8_t> pumpImage = Cat({W32(52), W32(23), W32(9502), W32(0)});
  for (uint32_t v : pump.values) pumpImage = Cat({pumpImage, W32(v)});

  // Four 64-bit values and a single word give 16 + 32 + 4 = 52. The pump block reaches the same
  // size with nine words, so the size alone does not tell the two apart.
  CWashCfgT wash;
  wash.values = {10, 20, 30, 40};
  wash.last = 50;
  const auto washImage = Cat({W32(52), W32(24), W32(9503), W32(0), W32(10), W32(0), W32(20), W32(0), W32(30), W32(0),
                              W32(40), W32(0), W32(50)});

  // object points to a local above and does not own it. blank is a default-built object of the
  // same class, which has to take its id and data type from the image too.
  struct Case {
    const char* name;
    VXESIObjectBase* object;
    std::vector<uint8_t> image;
    std::unique_ptr<VXESIObjectBase> blank;
  };
  Case cases[] = {
      {"control", &control, controlImage, std::make_unique<VXControl>()},
      {"analog", &analog, analogImage, std::make_unique<VXLogicAnalog>()},
      {"physical analog", &physical, physicalImage, std::make_unique<VXLogicAnalog>()},
      {"state", &state, stateImage, std::make_unique<VXLogicState>()},
      {"transaction 10", &t10, t10Image, std::make_unique<VXTransaction>()},
      {"transaction 17", &t17, t17Image, std::make_unique<VXTransaction>()},
      {"injector", &injector, injectorImage, std::make_unique<CInjectorCfgT>()},
      {"syringe pump", &pump, pumpImage, std::make_unique<CSyrPumpCfgT>()},
      {"wash", &wash, washImage, std::make_unique<CWashCfgT>()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Flat(*c.object), c.image);
    EXPECT_EQ(c.blank->UnFlatten(c.image.data(), c.image.size()), c.image.data() + c.image.size());
    // Writing the object just read compares all the fields in the image at once, without a getter
    // for each.
    EXPECT_EQ(Flat(*c.blank), c.image);
  }
  EXPECT_EQ(injector.GetObjSize(), 80);
  EXPECT_EQ(pump.GetObjSize(), 52);
  EXPECT_EQ(wash.GetObjSize(), 52);
}

TEST(ControlObjectsTest, NarrowTransactionsWriteZerosInTheUnusedWord) {
  std::vector<uint8_t> area(28, 0xFF);
  VXTransaction t(6001, 10);
  t.GetObjSize();
  ASSERT_NE(t.Flatten(area.data(), area.size()), nullptr);
  // Bytes 20 to 23 are the high half of the value, after size, type, id, data type and low half.
  // The area was filled with 0xFF, so zeros here must have been written.
  EXPECT_EQ(std::vector<uint8_t>(area.begin() + 20, area.begin() + 24), std::vector<uint8_t>(4, 0));
  VXTransaction def;
  // The starting value depends on the data type: 1 for the default and for 11, but 0 for 16.
  EXPECT_EQ(def.QryValue(), 1u);
  EXPECT_EQ(VXTransaction(1, 16).QryValue(), 0u);
  EXPECT_EQ(VXTransaction(1, 11).QryValue(), 1u);
}

TEST(ControlObjectsTest, FailuresByClass) {
  // Ten bytes can't hold even the first three words, so each call with this buffer has to fail.
  std::vector<uint8_t> small(10);
  VXControl control(1);
  EXPECT_EQ(control.Flatten(small.data(), small.size()), small.data());  // controls answer with the pointer
  EXPECT_EQ(control.UnFlatten(small.data(), small.size()), small.data());
  CWashCfgT wash;
  EXPECT_EQ(wash.Flatten(small.data(), small.size()), small.data());
  // Transactions answer null instead, and so does an analog control when reading. A result that is
  // not null is therefore no proof of success for a control; it has to be compared with the
  // expected end.
  VXTransaction t;
  EXPECT_EQ(t.Flatten(small.data(), small.size()), nullptr);
  EXPECT_EQ(t.UnFlatten(small.data(), small.size()), nullptr);
  EXPECT_EQ(t.Flatten(nullptr, 100), nullptr);
  EXPECT_EQ(control.Flatten(nullptr, 100), nullptr);
  VXLogicAnalog analog(1);
  EXPECT_EQ(analog.UnFlatten(small.data(), small.size()), nullptr);
}

TEST(ControlObjectsTest, CollectionsNestAndIterate) {
  VXMapIterator empty;
  // The head of a collection is five words, the last being the number of children.
  EXPECT_EQ(Flat(empty), Cat({W32(20), W32(16), W32(0), W32(0), W32(0)}));
  EXPECT_EQ(empty.Init(), FALSE);

  VXMapIterator outer;
  auto inner = std::make_unique<VXMapIterator>();
  // The id is set before outer takes the object, because children are filed under their id.
  inner->QryObjID() = 7;
  inner->Add(std::make_unique<VXTransaction>(6001, 10));
  outer.Add(std::move(inner));
  outer.Add(std::make_unique<VXLogicState>(5002));
  const auto image = Flat(outer);
  // outer head, count 2; then in map order (key 7 in bucket 0, 5002 in bucket 6): the inner collection, the state
  const auto expected = Cat({W32(20 + 48 + 40),
                             W32(16),
                             W32(0),
                             W32(0),
                             W32(2),
                             W32(48),
                             W32(16),
                             W32(7),
                             W32(0),
                             W32(1),
                             W32(28),
                             W32(15),
                             W32(6001),
                             W32(10),
                             W32(1),
                             W32(0),
                             W32(0),
                             W32(40),
                             W32(13),
                             W32(5002),
                             W32(7),
                             W32(0),
                             W32(0),
                             W32(0),
                             W32(0),
                             W32(0),
                             W32(0)});
  // The sizes add up from the inside: 20 + 28 = 48 for the inner collection, 32 + 8 = 40 for the
  // state with its empty name, and 20 + 48 + 40 = 108 in total.
  EXPECT_EQ(image, expected);
  VXMapIterator back;
  EXPECT_EQ(back.UnFlatten(image.data(), image.size()), image.data() + image.size());
  EXPECT_EQ(Flat(back), image);
  // The casts show that reading built the right class for each type number, inside the nested
  // collection as well.
  auto* nested = dynamic_cast<VXMapIterator*>(back.Lookup(7));
  ASSERT_NE(nested, nullptr);
  EXPECT_NE(dynamic_cast<VXTransaction*>(nested->Lookup(6001)), nullptr);
  EXPECT_EQ(back.Init(), TRUE);
}

TEST(ControlObjectsTest, IndexedAccessWalksAndRestarts) {
  VXMapIterator m;
  for (uint32_t id : {1u, 2u, 3u}) m.Add(std::make_unique<VXTransaction>(id, 10));  // one bucket: 3, 2, 1
  EXPECT_EQ(m[0]->QryObjID(), 3u);
  EXPECT_EQ(m[1]->QryObjID(), 2u);
  EXPECT_EQ(m[2]->QryObjID(), 1u);
  EXPECT_EQ(m[1]->QryObjID(), 2u);  // restarts from the first
  EXPECT_EQ(m[1]->QryObjID(), 2u);  // the current object again
  EXPECT_EQ(m[2]->QryObjID(), 1u);
  EXPECT_EQ(m[3], nullptr);  // past the end
  uint16_t key;
  EXPECT_EQ(m.GetFirst(key)->QryObjID(), 3u);
  EXPECT_EQ(key, 3);
  m.GetNext(key);
  m.GetNext(key);
  // After 3, 2 and 1 the walk is over: the result is null and the key is set to 0.
  EXPECT_EQ(m.GetNext(key), nullptr);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(m.GetCount(), 3);
  m.DeleteAll();
  // DeleteAll drops the map itself, and GetFirst has to cope with there being none.
  EXPECT_EQ(m.GetMap(), nullptr);
  EXPECT_EQ(m.GetFirst(key), nullptr);

  // The view ends with the inner scope, so the count below is taken after its destructor has run.
  VXMapIterator::ObjectMap shared;
  {
    VXMapIterator view(&shared);
    view.Add(std::make_unique<VXTransaction>(5, 10));
  }
  EXPECT_EQ(shared.size(), 1u);  // a view does not own the map
}

TEST(ControlObjectsTest, ReadingCollectionsOfDoubtfulContent) {
  // Both helpers build correct layouts; size and count are passed in so that a case can make them
  // disagree with the bytes.
  const auto head = [](uint32_t size, uint32_t count) { return Cat({W32(size), W32(16), W32(0), W32(0), W32(count)}); };
  const auto tx = [](uint32_t id, uint32_t value) {
    return Cat({W32(28), W32(15), W32(id), W32(10), W32(value), W32(0), W32(0)});
  };
  // Two objects with one id: only the later stays (the earlier is deleted).
  auto dup = Cat({head(76, 2), tx(9, 1), tx(9, 2)});
  VXMapIterator m;
  ASSERT_NE(m.UnFlatten(dup.data(), dup.size()), nullptr);
  EXPECT_EQ(m.GetCount(), 1);
  EXPECT_EQ(static_cast<VXTransaction*>(m.Lookup(9))->QryValue(), 2u);

  // An unknown type is stepped over by its own size word.
  auto unknown = Cat({head(20 + 24 + 28, 2), W32(24), W32(99), W32(1), W32(0), W32(0), W32(0), tx(8, 1)});
  // The unknown object takes 24 bytes, so reading goes on at 20 + 24 = 44 and finds the
  // transaction there. The count of 2 in the head includes the skipped object, but the collection
  // ends up with one.
  VXMapIterator u;
  ASSERT_EQ(u.UnFlatten(unknown.data(), unknown.size()), unknown.data() + unknown.size());
  EXPECT_EQ(u.GetCount(), 1);

  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The size and count are right at each level, which leaves the depth as the reason to refuse it.
  auto tooDeep = head(20, 0);
  for (int i = 0; i < 1000; ++i) tooDeep = Cat({head(static_cast<uint32_t>(tooDeep.size() + 20), 1), tooDeep});
  // Each case breaks one rule and keeps the rest in order. For example, the child that claims 29
  // bytes has 48 - 20 = 28 left in its collection, and the last control claims a name of one
  // letter where its 32 bytes already end.
  const std::vector<Bad> bad = {
      {"unknown type with a size below 16",
       Cat({head(20 + 28, 1), W32(8), W32(99), W32(1), W32(0), W32(0), W32(0), W32(0)})},
      {"unknown type past the end", Cat({head(20 + 16, 1), W32(400), W32(99), W32(1), W32(0)})},
      {"count beyond the objects", Cat({head(48, 2), tx(1, 1)})},
      {"child size beyond the collection",
       Cat({head(48, 1), W32(29), W32(15), W32(1), W32(10), W32(0), W32(0), W32(0)})},
      {"size word beyond the bytes", head(21, 0)},
      {"collections nested 1,000 deep", tooDeep},
      {"name longer than the control",
       Cat({head(20 + 32, 1), W32(32), W32(14), W32(1), W32(0), W32(0), W32(0), W32(0), W32(1)})},
  };
  for (const auto& b : bad) {
    VXMapIterator x;
    EXPECT_EQ(x.UnFlatten(b.bytes.data(), b.bytes.size()), nullptr) << b.name;
  }
  // Sixteen levels still read.
  auto deep = head(20, 0);
  // One innermost head and 15 around it make the sixteen levels, 16 * 20 = 320 bytes.
  for (int i = 0; i < 15; ++i) deep = Cat({head(static_cast<uint32_t>(deep.size() + 20), 1), deep});
  VXMapIterator ok;
  EXPECT_NE(ok.UnFlatten(deep.data(), deep.size()), nullptr);
}

}  // namespace
