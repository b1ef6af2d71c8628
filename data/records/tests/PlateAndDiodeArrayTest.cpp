/*
 * Checks the conversion between plate positions and well labels, and the packing of diode array
 * data into a VARIANT and back. The packed form is one array of 32-bit integers: element 0 is the
 * chromatogram's first field, 1 to 25 its five groups of five fields, 26 to 50 the spectrum's
 * leading words, 51 the count, and the values follow from 52. Chromatogram and Spectrum build the
 * inputs. The later tests damage or replace the array to see what the reader refuses.
 */
#include "data/records/DADDataXferObject.h"
#include "data/records/VXPlateCounter.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace {

TEST(VXPlateCounterTest, LabelsAndSteps) {
  VXPlateCounter c(0);
  // Positions count from 0 and run through the letters first: 95 is 11 * 8 + 7, the twelfth number
  // and the eighth letter. It is also the last position, so Increment refuses and stays there.
  ASSERT_TRUE(c.SetCurrentPosition(95));
  std::string label;
  EXPECT_TRUE(c.GetCurrentPositionLabel(label));
  EXPECT_EQ(label, "H12");
  EXPECT_FALSE(c.Increment());
  EXPECT_EQ(c.GetCurrentPosition(), 95);
  // Types run from 0 to 7; a refused type leaves the position as it was.
  EXPECT_FALSE(c.SetPlateType(8));
  EXPECT_EQ(c.GetCurrentPosition(), 95);
  // Rows are counted by the label's number, 1 to 12, and columns by its letter, A to H.
  EXPECT_EQ(c.GetNumberOfRows(), 12);
  EXPECT_EQ(c.GetNumberOfColumns(), 8);

  // With no plate type set, queries answer -1 and moves are refused.
  VXPlateCounter none;
  EXPECT_EQ(none.GetCurrentPosition(), -1);
  EXPECT_EQ(none.GetNumberOfPositions(), -1);
  EXPECT_FALSE(none.Reset());
  EXPECT_FALSE(none.Increment());
  EXPECT_EQ(none.ConvertLabelToIndex("A1"), -1);

  struct Case {
    int type;
    int position;
    const char* label;
  };
  // Type 1 labels are two digits counted from 01, so position 99, the hundredth, is written 00.
  // Types 5 and 7 put the number before the letter.
  const std::vector<Case> cases = {{0, 0, "A1"}, {0, 1, "B1"},  {0, 8, "A2"}, {5, 13, "2B"},   {5, 0, "1A"},
                                   {1, 8, "09"}, {1, 99, "00"}, {1, 0, "01"}, {7, 399, "20T"}, {4, 383, "P24"}};
  for (const auto& k : cases) {
    VXPlateCounter p(k.type);
    ASSERT_TRUE(p.SetCurrentPosition(k.position));
    p.GetCurrentPositionLabel(label);
    EXPECT_EQ(label, k.label);
    EXPECT_EQ(p.ConvertLabelToIndex(k.label), k.position) << k.label;
  }
  // Every label of every plate converts back to its position.
  for (int type = 0; type < 8; ++type) {
    VXPlateCounter p(type);
    // The round trip also proves the labels unique within a plate, since two positions sharing one
    // could not both convert back.
    for (int32_t i = 0; i < p.GetNumberOfPositions(); ++i) ASSERT_EQ(p.ConvertLabelToIndex(p.LabelOf(i).c_str()), i);
  }
  struct Bad {
    int type;
    const char* label;
  };
  // The bad labels cover swapped order, a letter or number past the edge, lower case, trailing
  // text, a wrong digit count and a number from below 1 to beyond 32 bits.
  for (const auto& b : std::vector<Bad>{{0, ""},
                                        {0, "1A"},
                                        {0, "I1"},
                                        {0, "A13"},
                                        {0, "a1"},
                                        {0, "A1x"},
                                        {1, "100"},
                                        {1, "9"},
                                        {1, "x1"},
                                        {5, "13A"},
                                        {5, "A1"},
                                        {5, "0A"},
                                        {0, "A99999999999"}}) {
    VXPlateCounter p(b.type);
    EXPECT_EQ(p.ConvertLabelToIndex(b.label), -1) << b.type << " " << b.label;
  }
  EXPECT_EQ(VXPlateCounter(0).ConvertLabelToIndex(nullptr), -1);
}

_tagDADChromatogram Chromatogram() {
  _tagDADChromatogram c{};
  c.first = 7;
  c.time = 12.5;  // not carried
  // Multiples of 0.25 are exact in binary, so the tests can compare them for equality.
  for (int g = 0; g < 5; ++g) c.groups[g] = {100u + g, 4, 360, 100, 0.25f * g};
  return c;
}

// The count and the number of values agree here; the values are the bit patterns of floats, which
// travel as integers.
_tagDADSpectrum Spectrum(uint32_t n) {
  _tagDADSpectrum s;
  for (int i = 0; i < 25; ++i) s.leading[i] = 1000 + i;
  s.count = n;
  for (uint32_t i = 0; i < n; ++i) s.values.push_back(std::bit_cast<uint32_t>(0.5f * i));
  return s;
}

// Expects one dimension with a lower bound of 0, so the size is the upper bound plus one. If the
// bound cannot be read, upper stays -1 and the result is empty.
std::vector<int32_t> Elements(const VARIANT& v) {
  LONG upper = -1;
  SafeArrayGetUBound(v.parray, 1, &upper);
  std::vector<int32_t> out(static_cast<size_t>(upper + 1));
  for (LONG i = 0; i <= upper; ++i) SafeArrayGetElement(v.parray, &i, &out[static_cast<size_t>(i)]);
  return out;
}

TEST(DADDataXferObjectTest, PacksAndUnpacks) {
  const auto chro = Chromatogram();
  for (uint32_t n : {0u, 3u}) {
    const auto spec = Spectrum(n);
    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(DADDataXferObject(&chro, &spec).GetVariantArray(&v));
    EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
    const auto e = Elements(v);
    ASSERT_EQ(e.size(), 52u + n);
    EXPECT_EQ(e[0], 7);
    EXPECT_EQ(e[1], 100);
    EXPECT_EQ(e[25], std::bit_cast<int32_t>(1.0f));  // group E's absorbance
    EXPECT_EQ(e[26], 1000);
    EXPECT_EQ(e[50], 1024);
    EXPECT_EQ(e[51], static_cast<int32_t>(n));

    // Directly and by reference alike.
    SAFEARRAY* psa = v.parray;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_ARRAY | VT_I4 | VT_BYREF;
    byRef.pparray = &psa;
    for (const VARIANT* source : {&v, &byRef}) {
      _tagDADChromatogram c{};
      _tagDADSpectrum s;
      // Nine old entries make sure that reading replaces the values rather than adding to them.
      s.values.assign(9, 0xAB);
      DADDataXferObject x(source);
      EXPECT_TRUE(x.GetChroData(c));
      EXPECT_TRUE(x.GetSpecData(s));
      EXPECT_EQ(c.first, 7u);
      EXPECT_EQ(c.time, 0.0);
      EXPECT_EQ(c.groups[4].absorbance, 1.0f);
      EXPECT_EQ(s.count, n);
      EXPECT_EQ(s.values, spec.values);
      EXPECT_EQ(s.leading[24], 1024u);
    }
    // Reading leaves the array unlocked: its owner can still free it.
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
  }
}

TEST(DADDataXferObjectTest, RefusesWhatItCannotTrust) {
  const auto chro = Chromatogram();
  VARIANT out;
  VariantInit(&out);
  // The output already has a type and the spectrum is null; packing fails and leaves the type
  // unchanged.
  out.vt = VT_I2;
  EXPECT_FALSE(DADDataXferObject(&chro, nullptr).GetVariantArray(&out));
  EXPECT_EQ(out.vt, VT_I2);

  _tagDADChromatogram c{};
  _tagDADSpectrum s;
  EXPECT_FALSE(DADDataXferObject(static_cast<const VARIANT*>(nullptr)).GetChroData(c));

  // A count beyond the elements that follow it.
  const auto spec = Spectrum(3);
  VARIANT v;
  VariantInit(&v);
  ASSERT_TRUE(DADDataXferObject(&chro, &spec).GetVariantArray(&v));
  // Element 51 holds the count. The array has 55 elements, so 3 follow it and a count of 4 is one
  // too many.
  LONG at = 51;
  int32_t lie = 4;
  SafeArrayPutElement(v.parray, &at, &lie);
  EXPECT_FALSE(DADDataXferObject(&v).GetSpecData(s));
  // As an unsigned count this is 0xFFFFFFFF, and adding 52 in 32 bits would wrap to 51, which
  // looks as if it fits.
  lie = -1;
  SafeArrayPutElement(v.parray, &at, &lie);
  EXPECT_FALSE(DADDataXferObject(&v).GetSpecData(s));
  EXPECT_TRUE(DADDataXferObject(&v).GetChroData(c));
  EXPECT_EQ(VariantClear(&v), S_OK);  // a refused read unlocks the array too

  // Wrong element type, two dimensions, too short, a reference to nothing, a lower bound of 1.
  VARIANT wrong;
  VariantInit(&wrong);
  wrong.vt = VT_ARRAY | VT_R8;
  wrong.parray = SafeArrayCreateVector(VT_R8, 0, 60);
  EXPECT_FALSE(DADDataXferObject(&wrong).GetChroData(c));
  VariantClear(&wrong);
  wrong.vt = VT_ARRAY | VT_I4;  // an element type the VARIANT claims but the array lacks
  wrong.parray = SafeArrayCreateVector(VT_I2, 0, 60);
  EXPECT_FALSE(DADDataXferObject(&wrong).GetChroData(c));
  // The array is destroyed directly because the VARIANT's type does not match it; its pointer must
  // not be used afterwards.
  SafeArrayDestroy(wrong.parray);
  // 30 by 2 gives 60 elements, enough in total, so the number of dimensions is what is wrong.
  SAFEARRAYBOUND bounds[2] = {{30, 0}, {2, 0}};
  VARIANT twoD;
  VariantInit(&twoD);
  twoD.vt = VT_ARRAY | VT_I4;
  twoD.parray = SafeArrayCreate(VT_I4, 2, bounds);
  EXPECT_FALSE(DADDataXferObject(&twoD).GetChroData(c));
  VariantClear(&twoD);
  VARIANT shortOne;
  VariantInit(&shortOne);
  shortOne.vt = VT_ARRAY | VT_I4;
  // 30 elements cover the chromatogram, which ends at element 25, but not the spectrum's count at
  // 51. The 20 used below are too few for either.
  shortOne.parray = SafeArrayCreateVector(VT_I4, 0, 30);
  EXPECT_TRUE(DADDataXferObject(&shortOne).GetChroData(c));
  EXPECT_FALSE(DADDataXferObject(&shortOne).GetSpecData(s));
  VariantClear(&shortOne);
  shortOne.vt = VT_ARRAY | VT_I4;
  shortOne.parray = SafeArrayCreateVector(VT_I4, 0, 20);
  EXPECT_FALSE(DADDataXferObject(&shortOne).GetChroData(c));
  VariantClear(&shortOne);
  VARIANT nothing;
  VariantInit(&nothing);
  nothing.vt = VT_ARRAY | VT_I4 | VT_BYREF;
  nothing.pparray = nullptr;
  EXPECT_FALSE(DADDataXferObject(&nothing).GetSpecData(s));
  SAFEARRAY* null = nullptr;
  nothing.pparray = &null;
  EXPECT_FALSE(DADDataXferObject(&nothing).GetSpecData(s));
  VARIANT shifted;
  VariantInit(&shifted);
  shifted.vt = VT_ARRAY | VT_I4;
  // Valid indexes are 1 to 60, so the layout's element 0 does not exist.
  shifted.parray = SafeArrayCreateVector(VT_I4, 1, 60);
  EXPECT_FALSE(DADDataXferObject(&shifted).GetChroData(c));
  VariantClear(&shifted);
}

TEST(DADDataXferObjectTest, MutatedArraysAreUnpackedSafely) {
  std::mt19937 rng(46);
  const auto chro = Chromatogram();
  for (int round = 0; round < 500; ++round) {
    const auto spec = Spectrum(rng() % 8);
    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(DADDataXferObject(&chro, &spec).GetVariantArray(&v));
    LONG upper;
    SafeArrayGetUBound(v.parray, 1, &upper);
    for (int e = 0; e < 3; ++e) {
      LONG at = static_cast<LONG>(rng() % static_cast<uint32_t>(upper + 1));
      // About half of the changes are aimed at the count, the element that decides how much is
      // read.
      if (rng() % 2) at = 51;
      // Three in four values lie from 0 to 15, close to the real counts of 0 to 7, so both
      // accepted and refused counts come up; the rest are arbitrary words.
      int32_t value = static_cast<int32_t>(rng() % 4 ? rng() % 16 : rng());
      SafeArrayPutElement(v.parray, &at, &value);
    }
    _tagDADChromatogram c{};
    _tagDADSpectrum s;
    DADDataXferObject x(&v);
    x.GetChroData(c);
    // Refusal is a valid outcome; an accepted spectrum must have as many values as it claims and
    // fit in the array.
    if (x.GetSpecData(s)) {
      ASSERT_EQ(s.values.size(), s.count);
      ASSERT_LE(s.count + 52, static_cast<uint32_t>(upper + 1));
    }
    VariantClear(&v);
  }
}

}  // namespace
