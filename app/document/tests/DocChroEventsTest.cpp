// Chromatogram event words, the title list of a filter step and the event and injection filter, as tables.
#include "app/document/DocChroEvents.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ChroEvents, EventsCompareInEveryBitButSixteenToTwentyThree) {
  struct Case {
    DWORD a, b;
    bool same;
  };
  const Case cases[] = {
      {0x00000001, 0x00000001, true},  {0x00000001, 0x00FF0001, true},  {0x00000001, 0x00000003, false},
      {0x01000000, 0x01000000, true},  {0x01000000, 0x03000000, false}, {0x00000000, 0x00FF0000, true},
      {0x0000FF00, 0x00000000, false}, {0xFF00FFFF, 0xFFFFFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b);
    EXPECT_EQ(IsSameChroEvent(c.a, c.b), c.same);
    EXPECT_EQ(IsSameChroEvent(c.b, c.a), c.same);
  }
}

TEST(ChroEvents, TheTitleListNamesTheInjectionThenTheNewBitsInTableOrder) {
  struct Case {
    DWORD previous, filter;
    int injection;
    const char* list;
  };
  const Case cases[] = {
      {0, 0, 2, "[INJ2]"},
      {0, 0, 0, ""},
      {0, 0, -1, ""},
      {0, kEventNegative, 0, "[NEG]"},
      {kEventNegative, kEventNegative, 0, ""},  // the filter did not grow
      {kEventNegative, kEventNegative | kEventInSourceCid, 0, "[CID]"},
      {0, kEventNegative | (kEventTag1 << 2), 2, "[INJ2:NEG:T3]"},
      {0, 0x80000000 | kEventInSourceCid | kEventTag1, 0, "[CID:T1:T8]"},
      {kEventNegative, kEventNegative, 3, "[INJ3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(EventFilterList(c.previous, c.filter, c.injection), c.list);
  }
}

ChroPoints SixPoints() {
  ChroPoints p;
  p.scan = {1, 2, 3, 4, 5, 6};
  p.time = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  p.y = {10, 20, 30, 40, 50, 60};
  // Positive, negative with a carried bit, negative, negative with CID, positive, negative.
  p.events = {0x0, 0x00420001, 0x1, 0x3, 0x0, 0x1};
  return p;
}

TEST(ChroEvents, AnInjectionAloneKeepsTheLengthAndZeroesThePointsOutsideIt) {
  size_t kept = 0;
  const ChroPoints out = FilterChroPoints(SixPoints(), 0, SpectrumRange{2, 4}, kept);
  EXPECT_EQ(kept, 3u);
  EXPECT_EQ(out.scan, SixPoints().scan);
  EXPECT_EQ(out.time, SixPoints().time);
  EXPECT_EQ(out.y, (std::vector<double>{0, 20, 30, 40, 0, 0}));
  EXPECT_EQ(out.events, (std::vector<DWORD>{0, 0x00420001, 0x1, 0x3, 0, 0}));
}

TEST(ChroEvents, AnEventFilterKeepsOnlyItsPointsCompactedAndWithAnInjectionOnlyThoseInside) {
  struct Case {
    const char* name;
    DWORD filter;
    std::optional<SpectrumRange> injection;
    std::vector<double> y;
  };
  const Case cases[] = {
      {"negative, bits 16-23 ignored, extra tag refused", kEventNegative, std::nullopt, {20, 30, 60}},
      {"negative with CID", kEventNegative | kEventInSourceCid, std::nullopt, {40}},
      {"negative inside injection 2..4", kEventNegative, SpectrumRange{2, 4}, {20, 30}},
      {"no matching point", kEventTag1, std::nullopt, {}},
      {"only carried bits: untagged points", 0x00FF0000, std::nullopt, {10, 50}},
      {"an injection that does not exist", kEventNegative, SpectrumRange{1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t kept = 99;
    const ChroPoints out = FilterChroPoints(SixPoints(), c.filter, c.injection, kept);
    EXPECT_EQ(out.y, c.y);
    EXPECT_EQ(kept, c.y.size());
    EXPECT_EQ(out.scan.size(), c.y.size());
    EXPECT_EQ(out.time.size(), c.y.size());
    EXPECT_EQ(out.events.size(), c.y.size());
    // Each kept point keeps its own scan, time and event word (the fixture's y is ten times the scan).
    const ChroPoints in = SixPoints();
    for (size_t k = 0; k < c.y.size() && k < out.scan.size() && k < out.time.size() && k < out.events.size(); ++k) {
      const size_t i = static_cast<size_t>(c.y[k] / 10) - 1;
      EXPECT_EQ(out.scan[k], in.scan[i]);
      EXPECT_EQ(out.time[k], in.time[i]);
      EXPECT_EQ(out.events[k], in.events[i]);
    }
  }
}

TEST(ChroEvents, ScanNumbersAreTruncatedAndNonNumbersLieInNoInjection) {
  const SpectrumRange range{2, 4};
  struct Case {
    double scan;
    bool in;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : {Case{1.99, false}, Case{2.0, true}, Case{4.99, true}, Case{5.0, false}, Case{nan, false},
                        Case{1e300, false}, Case{-2.5, false}}) {
    SCOPED_TRACE(c.scan);
    EXPECT_EQ(range.Holds(c.scan), c.in);
  }
}

}  // namespace
