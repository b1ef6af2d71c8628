// The spectrum's optional per-point arrays and the ownership of client handles through its callbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/core/CMassSpectrum.h"

namespace {

using Handle = CMassSpectrum::DataHandle;

struct Recorder {
  std::vector<Handle> destroyed;
  int copies = 0;
  static void Destroy(Handle h, void* user) { static_cast<Recorder*>(user)->destroyed.push_back(h); }
  static Handle Copy(Handle h, void* user) {
    ++static_cast<Recorder*>(user)->copies;
    return h + 1000;
  }
};

// Points 1..n with masses 100+i, colour i, flag -i and handles far above 32 bits.
void Fill(CMassSpectrum& s, int32_t n, bool colors, bool attached, bool flags) {
  ASSERT_TRUE(s.Allocate(n, colors, attached, flags));
  ASSERT_TRUE(s.SetCount(n));
  for (int32_t i = 0; i < n; ++i) {
    s.Masses()[i] = 100.0 + i;
    s.Intensities()[i] = static_cast<float>(10 * (i + 1));
    if (colors) s.Colors()[i] = static_cast<uint8_t>(i + 1);
    if (attached) s.AttachedData()[i] = (Handle{1} << 40) + i;
    if (flags) s.Flags()[i] = static_cast<int16_t>(-(i + 1));
  }
}

TEST(SpectrumArrays, AllocatePresenceAndZeroFill) {
  CMassSpectrum s;
  ASSERT_TRUE(s.Allocate(3, true, false, true));
  EXPECT_TRUE(s.HasColors());
  EXPECT_FALSE(s.HasAttachedData());
  EXPECT_EQ(s.AttachedData(), nullptr);
  EXPECT_TRUE(s.HasFlags());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Colors()[i] + s.Flags()[i], 0);
  EXPECT_FALSE(s.Allocate(-1, true, true, true));
  ASSERT_TRUE(s.Allocate(0, true, true, true));
  EXPECT_FALSE(s.HasColors() || s.HasAttachedData() || s.HasFlags());
}

TEST(SpectrumArrays, ResizeKeepsLeadingPointsAndDestroysDroppedHandles) {
  struct Case {
    int32_t newCount;
    bool keepAttached;
    size_t destroyed;  // handles handed to the destroy callback
    int32_t count;     // points in use afterwards
  };
  const Case cases[] = {
      {6, true, 0, 4},   // growing keeps every handle, new points are zero
      {2, true, 2, 2},   // shrinking hands the cut-off handles in use back to the client
      {4, false, 4, 4},  // giving up the array destroys once per point in use
      {0, true, 4, 0},   // emptying clears
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newCount);
    Recorder rec;
    CMassSpectrum s;
    Fill(s, 4, true, true, true);
    s.SetDataDestroyCallback(&Recorder::Destroy, &rec);
    ASSERT_TRUE(s.Resize(c.newCount, true, c.keepAttached, false));
    EXPECT_EQ(rec.destroyed.size(), c.destroyed);
    EXPECT_EQ(s.GetCount(), c.count);
    EXPECT_FALSE(s.HasFlags());
    EXPECT_EQ(s.HasAttachedData(), c.keepAttached && c.newCount > 0);
    for (int32_t i = 0; i < c.newCount; ++i) {
      const bool kept = i < 4;
      EXPECT_DOUBLE_EQ(s.Masses()[i], kept ? 100.0 + i : 0.0);
      EXPECT_EQ(s.Colors()[i], kept ? i + 1 : 0);
      if (c.keepAttached) {
        EXPECT_EQ(s.AttachedData()[i], kept ? (Handle{1} << 40) + i : 0);
      }
    }
    rec.destroyed.clear();
    s.SetDataDestroyCallback(nullptr, nullptr);
  }
}

TEST(SpectrumArrays, ResizeAddsZeroFilledArrayToExistingPoints) {
  CMassSpectrum s;
  Fill(s, 3, false, false, false);
  ASSERT_TRUE(s.Resize(3, false, true, false));
  EXPECT_EQ(s.GetCount(), 3);
  ASSERT_TRUE(s.HasAttachedData());
  EXPECT_DOUBLE_EQ(s.Masses()[2], 102.0);
  EXPECT_EQ(s.AttachedData()[2], 0);
}

TEST(SpectrumArrays, ClearAndDestructionHandEveryHandleBack) {
  Recorder rec;
  {
    CMassSpectrum s;
    Fill(s, 3, false, true, false);
    s.SetDataDestroyCallback(&Recorder::Destroy, &rec);
    s.Clear();
    EXPECT_EQ(rec.destroyed, (std::vector<Handle>{Handle{1} << 40, (Handle{1} << 40) + 1, (Handle{1} << 40) + 2}));
    Fill(s, 2, false, true, false);
  }
  EXPECT_EQ(rec.destroyed.size(), 5u);
}

TEST(SpectrumArrays, CopyRunsCopyCallbackAssignmentKeepsTargetCallbacks) {
  Recorder src, dst;
  CMassSpectrum a;
  Fill(a, 3, true, true, true);
  a.SetDataCopyCallback(&Recorder::Copy, &src);
  a.SetDataDestroyCallback(&Recorder::Destroy, &src);

  CMassSpectrum b(a);
  EXPECT_EQ(src.copies, 3);
  EXPECT_EQ(b.GetDataDestroyCallback(), &Recorder::Destroy);
  EXPECT_EQ(b.AttachedData()[1], (Handle{1} << 40) + 1001);
  EXPECT_EQ(b.Colors()[2], 3);
  EXPECT_EQ(b.Flags()[2], -3);

  CMassSpectrum c;
  Fill(c, 2, false, true, false);
  c.SetDataDestroyCallback(&Recorder::Destroy, &dst);
  c = a;  // the target's old handles go without its callback
  EXPECT_TRUE(dst.destroyed.empty());
  EXPECT_EQ(src.copies, 6);
  EXPECT_EQ(c.GetDataDestroyUser(), &dst);
  EXPECT_EQ(c.AttachedData()[0], (Handle{1} << 40) + 1000);

  c = c;
  EXPECT_EQ(src.copies, 6);
  EXPECT_EQ(c.GetCount(), 3);
  b.SetDataDestroyCallback(nullptr, nullptr);
}

}  // namespace
