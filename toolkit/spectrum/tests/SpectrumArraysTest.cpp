// The spectrum's optional per-point arrays and the ownership of client handles through its callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/core/CMassSpectrum.h"
#include "toolkit/spectrum/CMSCreateContinuum.h"
#include "toolkit/spectrum/CPeakDetection.h"
#include "toolkit/spectrum/CSpectrumOps.h"

namespace {

using Handle = CMassSpectrum::DataHandle;

// Logs the handles given back, in order, and counts the copies. A copied handle is the original
// plus 1000, so a test can tell a copy from a handle that was merely passed along.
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
  // Allocate provides the arrays and SetCount puts the points in use. A failed ASSERT here leaves
  // only this helper, not the calling test.
  ASSERT_TRUE(s.Allocate(n, colors, attached, flags));
  ASSERT_TRUE(s.SetCount(n));
  for (int32_t i = 0; i < n; ++i) {
    // Masses and handles count from 0 but colours and flags from 1: the second point has mass 101,
    // handle 2^40 + 1, colour 2 and flag -2.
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
  // An array that was not requested is reported as a null pointer, so callers must test for it
  // before indexing.
  EXPECT_EQ(s.AttachedData(), nullptr);
  EXPECT_TRUE(s.HasFlags());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Colors()[i] + s.Flags()[i], 0);
  EXPECT_FALSE(s.Allocate(-1, true, true, true));
  // A size of zero is valid, unlike a negative one, but it leaves no optional array behind even
  // when all three are requested.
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
    // Colours are kept and flags given up in each case, so the arrays are shown to be kept or
    // dropped independently of one another.
    ASSERT_TRUE(s.Resize(c.newCount, true, c.keepAttached, false));
    EXPECT_EQ(rec.destroyed.size(), c.destroyed);
    // Growing adds room, not points: after resizing 4 points to 6 the count is still 4 until
    // SetCount raises it.
    EXPECT_EQ(s.GetCount(), c.count);
    EXPECT_FALSE(s.HasFlags());
    EXPECT_EQ(s.HasAttachedData(), c.keepAttached && c.newCount > 0);
    // The loop runs to the new size rather than the count, so the added room is checked for zeros
    // as well.
    for (int32_t i = 0; i < c.newCount; ++i) {
      const bool kept = i < 4;
      EXPECT_DOUBLE_EQ(s.Masses()[i], kept ? 100.0 + i : 0.0);
      EXPECT_EQ(s.Colors()[i], kept ? i + 1 : 0);
      if (c.keepAttached) {
        EXPECT_EQ(s.AttachedData()[i], kept ? (Handle{1} << 40) + i : 0);
      }
    }
    rec.destroyed.clear();
    // With the callback removed, the destructor of the spectrum reports nothing more to the
    // recorder.
    s.SetDataDestroyCallback(nullptr, nullptr);
  }
}

TEST(SpectrumArrays, ResizeAddsZeroFilledArrayToExistingPoints) {
  CMassSpectrum s;
  Fill(s, 3, false, false, false);
  // Resizing to the same size is the way to add an optional array to points that already exist,
  // without touching their masses.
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
    // The callback is not set again, so the total of 5, three from Clear and two from the
    // destructor, shows that it survives both Clear and a new Allocate.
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

  // The copy constructor has no callbacks of its own yet, so it takes those of the source and runs
  // the copy callback once per handle.
  CMassSpectrum b(a);
  EXPECT_EQ(src.copies, 3);
  EXPECT_EQ(b.GetDataDestroyCallback(), &Recorder::Destroy);
  EXPECT_EQ(b.AttachedData()[1], (Handle{1} << 40) + 1001);
  EXPECT_EQ(b.Colors()[2], 3);
  EXPECT_EQ(b.Flags()[2], -3);

  CMassSpectrum c;
  Fill(c, 2, false, true, false);
  c.SetDataDestroyCallback(&Recorder::Destroy, &dst);
  c.SetDescription("old");
  c.GetPrecursor().msOrder = 3;
  c = a;  // the target owned its old handles: they go to its own destroy callback
  EXPECT_EQ(dst.destroyed, (std::vector<Handle>{(Handle{1} << 40), (Handle{1} << 40) + 1}));
  // The description and the precursor come from the source along with the points: "old" and order
  // 3 give way to the empty text and the default order 1.
  EXPECT_EQ(c.Description(), "");
  EXPECT_EQ(c.GetPrecursor().msOrder, 1);
  EXPECT_EQ(src.copies, 6);
  // The target keeps its own destroy callback and user pointer, so from here on the copied handles
  // in c are reported to dst, although src made the copies.
  EXPECT_EQ(c.GetDataDestroyUser(), &dst);
  EXPECT_EQ(c.AttachedData()[0], (Handle{1} << 40) + 1000);

  // Self-assignment must do nothing. Releasing the old handles first, as an ordinary assignment
  // does, would destroy the very data about to be copied.
  c = c;
  EXPECT_EQ(src.copies, 6);
  EXPECT_EQ(c.GetCount(), 3);
  b.SetDataDestroyCallback(nullptr, nullptr);
}

// Every point is tagged by its intensity (10 × tag): colour tag, flag −tag, handle 2^40 + tag. After an operation
// that does not combine points, each surviving point must still carry its own tags, and every handle must either
// survive once or have gone to the destroy callback once.
void Tag(CMassSpectrum& s, const std::vector<double>& masses, const std::vector<int>& tags) {
  const auto n = static_cast<int32_t>(masses.size());
  ASSERT_TRUE(s.Allocate(n, true, true, true));
  s.SetCount(n);
  for (int32_t i = 0; i < n; ++i) {
    s.Masses()[i] = masses[static_cast<size_t>(i)];
    s.Intensities()[i] = static_cast<float>(10 * tags[static_cast<size_t>(i)]);
    s.Colors()[i] = static_cast<uint8_t>(tags[static_cast<size_t>(i)]);
    s.Flags()[i] = static_cast<int16_t>(-tags[static_cast<size_t>(i)]);
    s.AttachedData()[i] = (Handle{1} << 40) + tags[static_cast<size_t>(i)];
  }
}

TEST(SpectrumArrays, OperationsCarryEveryArrayWithItsPoint) {
  struct Case {
    const char* name;
    std::function<void(CMassSpectrum&)> op;
    int32_t count;
  };
  const std::vector<double> masses{100, 101, 102, 103, 104, 105};
  // The tags are out of order in relation to the masses, so a sort by intensity has to move the
  // points, and an array left behind shows up as a wrong tag.
  const std::vector<int> tags{3, 6, 1, 5, 2, 4};
  // The counts follow from the data: a threshold of 35 keeps intensities 60, 50 and 40, a parent
  // of 103.5 keeps the four masses up to 103, and the intersection keeps only 100 and 101.
  const Case cases[] = {
      {"sort by intensity", [](CMassSpectrum& s) { CSpectrumOps::SortSpectrum(3, s); }, 6},
      {"largest peaks", [](CMassSpectrum& s) { CSpectrumOps::KeepLargestPeaks(3, s); }, 3},
      {"threshold", [](CMassSpectrum& s) { CSpectrumOps::KeepAboveThreshold(false, 35, s); }, 3},
      {"loss", [](CMassSpectrum& s) { CSpectrumOps::ConvertToLoss(103.5, s); }, 4},
      {"offset", [](CMassSpectrum& s) { CSpectrumOps::OffsetMasses(10, 100, 101.5, s); }, 6},
      {"reduce", [](CMassSpectrum& s) { CSpectrumOps::ReduceByWindow(false, 1, 2, s); }, 3},
      {"and",
       [](CMassSpectrum& s) {
         // The other spectrum has no optional arrays, so the surviving points can only carry the
         // arrays of s.
         CMassSpectrum other;
         Fill(other, 2, false, false, false);  // masses 100 and 101
         CSpectrumOps::AndSpectra(true, 0.1, other, s);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    CMassSpectrum s;
    Tag(s, masses, tags);
    s.SetDataDestroyCallback(&Recorder::Destroy, &rec);
    c.op(s);
    ASSERT_EQ(s.GetCount(), c.count);
    std::vector<int> seen;
    for (int32_t i = 0; i < s.GetCount(); ++i) {
      // The intensity is the reference for the other arrays, which works because none of these
      // operations changes an intensity.
      const int tag = static_cast<int>(s.Intensities()[i] / 10);
      EXPECT_EQ(s.Colors()[i], tag);
      EXPECT_EQ(s.Flags()[i], -tag);
      EXPECT_EQ(s.AttachedData()[i], (Handle{1} << 40) + tag);
      seen.push_back(tag);
    }
    // Surviving tags and destroyed tags go into one list. Sorted, it must read 1 to 6: a gap is a
    // lost handle, and a repeated number is one that was destroyed while still in use or destroyed
    // twice.
    for (Handle h : rec.destroyed) seen.push_back(static_cast<int>(h - (Handle{1} << 40)));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    s.SetDataDestroyCallback(nullptr, nullptr);
  }
}

// Adding the handles lets the result show which ones went in, while the user pointer counts the
// calls.
Handle SumHandles(Handle a, Handle b, void* user) {
  ++*static_cast<int*>(user);
  return a + b;
}

TEST(SpectrumArrays, MergingCombinesHandlesAndKeepsTheFirstColour) {
  // Two groups within 0.5 Da; the second group's weight is not positive and it goes.
  const std::vector<double> masses{100.0, 100.2, 100.4, 200.0, 200.1};
  for (const bool withMerge : {true, false}) {
    SCOPED_TRACE(withMerge);
    Recorder rec;
    int merges = 0;
    CMassSpectrum s;
    Tag(s, masses, {1, 2, 3, 4, 5});
    // Overrides the intensities set by Tag so that the second group sums to -5 and is dropped,
    // while the first still sums to 10 + 20 + 30 = 60.
    s.Intensities()[3] = -5;
    s.Intensities()[4] = 0;
    s.SetDataDestroyCallback(&Recorder::Destroy, &rec);
    if (withMerge) s.SetDataMergeCallback(&SumHandles, &merges);
    ASSERT_EQ(CSpectrumOps::MergePoints(true, 1.0, s), 1);
    EXPECT_EQ(s.Colors()[0], 1);
    EXPECT_EQ(s.Flags()[0], -1);
    EXPECT_FLOAT_EQ(s.Intensities()[0], 60);
    const Handle base = Handle{1} << 40;
    if (withMerge) {
      // Two joins in the group of three and one in the group of two. The first group's handle is
      // the sum of its three, with tags 1 + 2 + 3 = 6.
      EXPECT_EQ(merges, 3);  // once per joining point
      EXPECT_EQ(s.AttachedData()[0], 3 * base + 6);
      EXPECT_EQ(rec.destroyed, (std::vector<Handle>{2 * base + 9}));  // the dropped group's merged handle
    } else {
      // Without a merge callback the first point of a group keeps its handle and each joining
      // point's handle is destroyed. The order shows it: 2 and 3, then 5 as it joins, and last 4,
      // when its whole group is dropped.
      EXPECT_EQ(s.AttachedData()[0], base + 1);
      EXPECT_EQ(rec.destroyed, (std::vector<Handle>{base + 2, base + 3, base + 5, base + 4}));
    }
    s.SetDataDestroyCallback(nullptr, nullptr);
  }
}

TEST(SpectrumArrays, AddingCentroidsBringsEachPointsOwnArrays) {
  CMassSpectrum s1, s2;
  Tag(s1, {100, 300}, {1, 3});
  ASSERT_TRUE(s1.Resize(2, false, false, false));  // s1 without optional arrays: its points bring zeros
  Tag(s2, {200, 400}, {2, 4});
  ASSERT_EQ(CSpectrumOps::AddSpectra(true, 0.1, s1, s2), 4);
  // In mass order the points come alternately from s1 and s2, so the zeros at 100 and 300 belong
  // to the spectrum that had no arrays to bring.
  const int colors[] = {0, 2, 0, 4};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s2.Colors()[i], colors[i]);
    EXPECT_EQ(s2.AttachedData()[i], colors[i] ? (Handle{1} << 40) + colors[i] : 0);
  }
}

// A client's bookkeeping of the data behind its handles: copies and merges make new data, a merge consumes both
// inputs, destroy frees. Touching data that is gone, freeing it twice or leaving it alive at the end is a fault.
struct Ledger {
  std::set<Handle> live;
  // Numbering starts at 1 because a handle of 0 stands for a point without data, which Free and
  // Copy pass over.
  Handle next = 1;
  int faults = 0;
  Handle New() {
    live.insert(next);
    return next++;
  }
  void Free(Handle h) {
    // Erasing a handle that is not in the set returns 0, which covers both a second free and a
    // handle the ledger never issued.
    if (h && live.erase(h) == 0) ++faults;
  }
  static void Destroy(Handle h, void* user) { static_cast<Ledger*>(user)->Free(h); }
  static Handle Copy(Handle h, void* user) {
    auto* l = static_cast<Ledger*>(user);
    if (h && !l->live.count(h)) ++l->faults;
    return h ? l->New() : 0;
  }
  static Handle Merge(Handle a, Handle b, void* user) {
    auto* l = static_cast<Ledger*>(user);
    // Both inputs are freed before the new handle is made, so a caller that goes on using either
    // of them, or merges a handle with itself, is counted as a fault.
    l->Free(a);
    l->Free(b);
    return l->New();
  }
};

void Own(CMassSpectrum& s, Ledger& ledger, const std::vector<double>& masses, bool centroid, bool withCopy) {
  const auto n = static_cast<int32_t>(masses.size());
  ASSERT_TRUE(s.Allocate(n, false, true, false));
  s.SetCount(n);
  s.SetIsCentroid(centroid);
  for (int32_t i = 0; i < n; ++i) {
    s.Masses()[i] = masses[static_cast<size_t>(i)];
    s.Intensities()[i] = 10.0f + static_cast<float>(i);
    s.AttachedData()[i] = ledger.New();
  }
  // Set only after the points are filled in. From here on, each handle that leaves the spectrum
  // must do so through the ledger.
  s.SetDataDestroyCallback(&Ledger::Destroy, &ledger);
  s.SetDataMergeCallback(&Ledger::Merge, &ledger);
  if (withCopy) s.SetDataCopyCallback(&Ledger::Copy, &ledger);
  s.SetDescription("kept by the caller");
  s.GetPrecursor().parentMZ = 612.3;
}

// Each operation runs on two spectra that own ledger data. The ledger is checked right after the
// operation for misuse, and again once both spectra are gone, when no handle may remain alive.
TEST(SpectrumArrays, EveryHandleIsFreedOnceWhateverTheOperation) {
  using Op = std::function<void(CMassSpectrum & s1, CMassSpectrum & s2)>;
  struct Case {
    const char* name;
    bool centroid;
    bool withCopy;  // a client may set destroy without copy: nothing may then duplicate its handles
    Op op;
    bool resetsDescription;
  };
  CMSCreateContinuum continuum;
  const Case cases[] = {
      {"add merges and interleaves", true, true, [](auto& a, auto& b) { CSpectrumOps::AddSpectra(true, 0.5, a, b); },
       true},
      {"add into an empty spectrum", true, true,
       [](auto& a, auto& b) {
         b.Clear();
         CSpectrumOps::AddSpectra(true, 0.5, a, b);
       },
       true},
      {"add profiles", false, true, [](auto& a, auto& b) { CSpectrumOps::AddSpectra(true, 0.5, a, b); }, false},
      {"and", true, true, [](auto& a, auto& b) { CSpectrumOps::AndSpectra(true, 0.5, a, b); }, false},
      {"subtract", true, true, [](auto& a, auto& b) { CSpectrumOps::SubtractSpectra(true, 0.5, a, b); }, false},
      {"not", true, false, [](auto& a, auto& b) { CSpectrumOps::NotSpectra(true, 0.5, a, b); }, false},
      {"assignment", true, true, [](auto& a, auto& b) { b = a; }, false},
      {"continuum drawn onto itself", true, false,
       [&continuum](auto& a, auto&) { continuum.Create(true, 0.5, false, false, a, a); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ledger ledger;
    {
      // The inner block ends the life of both spectra before the final checks, so their
      // destructors have already handed back what they still held.
      CMassSpectrum s1, s2;
      // With a tolerance of 0.5 the data covers each path: 100 and 200.2 have partners in the
      // second spectrum, 300 and 300.1 lie close together in the first alone, and 250 and 400
      // occur only in the second.
      Own(s1, ledger, {100, 200.2, 300, 300.1}, c.centroid, c.withCopy);
      Own(s2, ledger, {100.1, 200, 250, 400}, c.centroid, c.withCopy);
      // Clearing these in the first spectrum leaves the second as the only one with a description
      // and a parent mass, so the checks below show whether the operation reset them.
      s1.GetPrecursor().parentMZ = 0;
      s1.SetDescription("");
      c.op(s1, s2);
      EXPECT_EQ(ledger.faults, 0) << "data touched after it was freed";
      if (c.resetsDescription) {
        EXPECT_EQ(s2.Description(), "");
        EXPECT_EQ(s2.GetPrecursor().parentMZ, 0);
      }
      const CMassSpectrum::DataHandle* h = s2.AttachedData();
      // The attached array may be absent after an operation, hence the null test. A zero handle
      // means no data and is skipped.
      for (int32_t i = 0; h && i < s2.GetCount(); ++i)
        if (h[i]) {
          EXPECT_TRUE(ledger.live.count(h[i])) << "point " << i << " carries freed data";
        }
    }
    EXPECT_EQ(ledger.faults, 0) << "data freed twice";
    EXPECT_TRUE(ledger.live.empty()) << ledger.live.size() << " handles leaked";
  }
}

TEST(SpectrumArrays, DetectionOutputHandsBackTheOldHandles) {
  Recorder rec;
  CMassSpectrum out;
  Tag(out, {1, 2}, {1, 2});
  out.SetDataDestroyCallback(&Recorder::Destroy, &rec);
  CPeakDetection detection;
  // No detection has run, so there are no centroids to deliver, yet the output must still give up
  // its old points, handles and arrays.
  detection.GetCentroidSpectrum(out);
  EXPECT_EQ(rec.destroyed.size(), 2u);
  EXPECT_FALSE(out.HasColors() || out.HasAttachedData() || out.HasFlags());
}

}  // namespace
