/*
 * Checks the byte images of typed values, of operations with zero to three parameters and of the
 * sequencer that holds a list of them. Most tests flatten an object, compare the bytes or read
 * them into a second object, then damage the image to see that reading refuses it. Typed values
 * sit inside operations and operations inside a sequencer, so a change to an inner layout moves
 * the offsets used in the outer tests.
 */
#include "data/records/COperation.h"
#include "data/records/VXMapIterator.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace {

using recordtest::Ascii;
using recordtest::Cat;
using recordtest::Hex;
using recordtest::W32;
using Bytes = std::vector<uint8_t>;

Bytes F64(double v) {
  const uint64_t b = std::bit_cast<uint64_t>(v);
  // The low half of the bit pattern comes first.
  return Cat({W32(static_cast<uint32_t>(b)), W32(static_cast<uint32_t>(b >> 32))});
}

template <class Object>
Bytes ImageOf(Object& o) {
  Bytes out(static_cast<size_t>(o.GetObjSize()));
  // Flatten answers with the position behind the last byte written, so this also checks that
  // GetObjSize is exact.
  EXPECT_EQ(o.Flatten(out.data(), out.size()), out.data() + out.size());
  return out;
}

TEST(Operations, TypedDataKeepsItsTagAndAtMostEightCharacters) {
  CTypedData d;
  d.SetData(int32_t{7});
  int32_t i = 0;
  EXPECT_TRUE(d.GetLong(i));  // a long takes an int
  EXPECT_EQ(i, 7);
  d.SetLong(9);
  EXPECT_FALSE(d.GetData(i));  // an int does not take a long
  // A refused read leaves the caller's variable as it was, here the 7 from the earlier read.
  EXPECT_EQ(i, 7);
  double x = 1;
  EXPECT_FALSE(d.GetData(x));
  EXPECT_EQ(x, 1);
  d.SetData("0123456789");
  std::string text;
  EXPECT_TRUE(d.GetData(text));
  EXPECT_EQ(text, "01234567");  // eight characters, terminated although all eight bytes are used
  EXPECT_EQ(Bytes(d.Raw().begin(), d.Raw().end()), Ascii("01234567"));
  d.SetData(true);
  bool b = false;
  EXPECT_TRUE(d.GetData(b));
  EXPECT_TRUE(b);
  // A 4-byte tag and 8 bytes of data, whatever type is held.
  EXPECT_EQ(d.GetObjSize(), 12);
  EXPECT_EQ(d.Flatten(nullptr, 12), nullptr);
}

TEST(Operations, TwoParameterOperationImage) {
  C2ParamOp op(6001, false);
  op.QryParam(0).SetData(2.5);
  op.QryParam(1).SetData("abcde");
  op.QryStatus() = 0;
  const Bytes image = ImageOf(op);
  // 18 fixed bytes and 12 for each of two parameters make 42. The text "abcde" is filled with
  // three zeros to its eight bytes.
  EXPECT_EQ(image, Cat({W32(42), W32(19), W32(6001), W32(0), Hex("01 00"), W32(3), F64(2.5), W32(4), Ascii("abcde"),
                        Hex("00 00 00")}));
  C2ParamOp back;
  ASSERT_EQ(back.UnFlatten(image.data(), image.size()), image.data() + 42);
  std::string text;
  EXPECT_TRUE(back.QryParam(1).GetData(text));
  EXPECT_EQ(text, "abcde");
  EXPECT_EQ(back.QryObjID(), 6001u);
  EXPECT_EQ(back.IsSetOp(), 1);
  // A buffer or an image too short answers with the pointer given.
  EXPECT_EQ(op.Flatten(const_cast<BYTE*>(image.data()), 41), image.data());
  EXPECT_EQ(back.UnFlatten(image.data(), 41), image.data());
  EXPECT_EQ(C0ParamOp().GetObjSize(), 18);
  EXPECT_EQ(C1ParamOp().GetObjSize(), 30);
  EXPECT_EQ(C3ParamOp().GetObjSize(), 54);
}

TEST(Operations, SequencerImagesAndDamage) {
  CSequencer empty;
  // The last word, at offset 16, is the number of operations; the first operation starts at 20.
  // The damage below relies on both offsets.
  EXPECT_EQ(ImageOf(empty), Cat({W32(20), W32(21), W32(9401), W32(0), W32(0)}));

  CSequencer seq(77);
  seq.Add(new C0ParamOp(1, true));
  auto one = std::make_unique<C1ParamOp>(2, true);
  one->QryParam(0).SetData(int32_t{5});
  seq.Add(std::move(one));
  seq.Add(std::make_unique<C3ParamOp>(3, true));
  const Bytes image = ImageOf(seq);
  ASSERT_EQ(image.size(), 20u + 18 + 30 + 54);
  CSequencer back;
  back.Add(std::make_unique<C0ParamOp>(99, true));  // held operations stay in front
  ASSERT_NE(back.UnFlatten(image.data(), image.size()), nullptr);
  ASSERT_EQ(back.GetSize(), 4);
  EXPECT_EQ(back.GetAt(0)->QryObjID(), 99u);
  // Index 2 is the one-parameter operation with id 2, because the held operation 99 moved the read
  // ones up by one.
  EXPECT_EQ(back.GetAt(2)->GetObjType(), 18u);
  back.DeleteAt(0);
  EXPECT_EQ(back.GetAt(0)->QryObjID(), 1u);

  // An operation of another kind is skipped by its size word.
  Bytes other = image;
  // The operation starts at 20 with its size word, and its kind follows 4 bytes later.
  other[20 + 4] = 30;  // the first operation's kind
  CSequencer skipped;
  ASSERT_NE(skipped.UnFlatten(other.data(), other.size()), nullptr);
  // The unknown operation is dropped without failing the read, so two of three remain.
  EXPECT_EQ(skipped.GetSize(), 2);
  // A lying count, an operation size that reads nothing, a size below 16: null.
  for (auto [at, word] : {std::pair{16, 1000u}, {20, 0u}, {20, 0xFFFFu}}) {
    Bytes bad = image;
    const Bytes w = W32(word);
    std::copy(w.begin(), w.end(), bad.begin() + at);
    CSequencer s;
    EXPECT_EQ(s.UnFlatten(bad.data(), bad.size()), nullptr) << at;
  }
  other[20] = 8;  // a skipped operation must still have a whole head
  CSequencer small;
  EXPECT_EQ(small.UnFlatten(other.data(), other.size()), nullptr);

  // Collections know the sequencer and the operations.
  VXMapIterator m;
  m.Add(std::make_unique<CSequencer>(12));
  Bytes collection(static_cast<size_t>(m.GetObjSize()));
  ASSERT_NE(m.Flatten(collection.data(), collection.size()), nullptr);
  VXMapIterator read;
  ASSERT_NE(read.UnFlatten(collection.data(), collection.size()), nullptr);
  // The lookup goes by object id, the 12 given to the constructor.
  ASSERT_NE(read.Lookup(12), nullptr);
  EXPECT_EQ(read.Lookup(12)->GetObjType(), 21u);

  std::mt19937 rng(6213);
  for (int round = 0; round < 2000; ++round) {
    Bytes data = image;
    // One to three changes a round. A cut at position 0 empties the data, and the loop must then
    // stop because the next step takes a remainder by the size.
    for (int i = 1 + static_cast<int>(rng() % 3); i > 0 && !data.empty(); --i) {
      const size_t at = rng() % data.size();
      if (rng() % 5 == 0)
        data.resize(at);
      else
        data[at] = static_cast<uint8_t>(rng());
    }
    CSequencer s;
    // The result is ignored, as a damaged image may still be readable; the test only needs the
    // call to return. The fixed seed repeats the same images in each run.
    s.UnFlatten(data.data(), data.size());
  }
}

}  // namespace
