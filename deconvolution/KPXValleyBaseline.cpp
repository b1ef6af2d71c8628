/*
 * Estimates a slowly varying baseline under peaks. The data, divided by its noise, is averaged
 * into blocks of e samples, and the local minima of the blocks become valleys. A sliding
 * percentile over the valleys, run on mirrored lists at both ends, gives the nodes. These are
 * joined by straight lines, smoothed by a running mean, raised by an offset and multiplied by the
 * noise again. Valley and node positions count blocks, so they need the factor e wherever samples
 * are indexed. Too few valleys or nodes end the run with an exception before the output is
 * written.
 */
#include "deconvolution/KPXValleyBaseline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "deconvolution/KPXDiagnostics.h"
#include "deconvolution/KPXFailure.h"
#include "deconvolution/KPXNoise.h"
#include "deconvolution/KPXOrderStatisticWindow.h"

namespace kpx {

namespace {

using Node = KPXOrderStatisticWindow::Pair;

// Never returns, so code after a check that calls it may index the lists without testing again.
[[noreturn]] void tooFewNodes() {
  KPXDiagnostics::report("Too few nodes:  Increase Feature width");
  throw KPXFailure{400};
}

// Truncates a non-negative length to an integer no larger than limit; NaN counts as 0. Clamping in double first
// keeps absurd widths from overflowing the conversion.
int64_t truncatedAtMost(double v, double limit) { return v >= 0 ? static_cast<int64_t>(std::min(v, limit)) : 0; }

// Runs the sliding percentile for the window starts list[0..starts) over the pairs of list, appending nodes.
void slide(const std::vector<Node>& list, std::size_t starts, int64_t window, int64_t blockCount,
           std::vector<Node>& nodes) {
  // Window i holds the pairs from list[i] up to, but not including, position list[i].position +
  // window. Both ends only move forward, so each pair enters and leaves at most once.
  KPXOrderStatisticWindow held(list);
  for (std::size_t i = 0; i < starts; ++i) {
    if (i > 0) held.removeOldest();
    while (held.entered() < list.size() && list[held.entered()].position < list[i].position + window) held.insertNext();
    if (held.held() == 0) continue;
    const Node node = held.percentile();
    // Keeps node positions strictly increasing across all the calls that share nodes, so the
    // interpolation never divides by a zero distance.
    if ((nodes.empty() || node.position > nodes.back().position) && node.position <= blockCount) nodes.push_back(node);
  }
}

// Stops at the end of the list, and a count of 0 gives 0, so with fewer than ten valleys the
// compared tenths are equal.
double sumValues(const std::vector<Node>& v, std::size_t first, std::size_t count) {
  double sum = 0;
  for (std::size_t i = first; i < first + count && i < v.size(); ++i) sum += v[i].value;
  return sum;
}

// Needs first below v.size(): beyond it the subtraction wraps, and at it the mean divides by zero.
double meanValue(const std::vector<Node>& v, std::size_t first, std::size_t count) {
  count = std::min(count, v.size() - first);
  return sumValues(v, first, count) / static_cast<double>(count);
}

}  // namespace

void KPXValleyBaseline::compute(std::span<const float> data, float peakWidth, float featureWidth, float offsetFactor,
                                std::span<float> baseline) {
  const std::size_t n = data.size();
  // A peak width of zero or less gives no block length or window to work with.
  if (!(peakWidth > 0)) throw KPXFailure{100};
  const std::vector<double> noise = KPXNoise::scale(data);
  std::vector<float> z(n);
  for (std::size_t i = 0; i < n; ++i) z[i] = static_cast<float>(data[i] / noise[i]);

  // With peak width 12, feature width 600 and 6000 samples this is max(600, 240) = 600 samples.
  // The block length e is then 4, and W below becomes 600 * 1.5 / 4 = 225 blocks.
  const double window = std::min<double>(std::max<double>(featureWidth, 20.0 * peakWidth), static_cast<double>(n));
  // A block longer than the data holds it all in one block, as a block of exactly its length does.
  int64_t e = truncatedAtMost(peakWidth / 3.0f, static_cast<double>(n));
  double ratio = 1.0;
  std::vector<float> blocks;
  // Peak widths below 6 samples give blocks shorter than 2, so the samples themselves serve as
  // blocks and ratio stays 1.
  if (e < 2) {
    e = 1;
    blocks = z;
  } else {
    const std::size_t len = static_cast<std::size_t>(e);
    for (std::size_t first = 0; first < n; first += len) {
      const std::size_t last = std::min(n, first + len);
      double sum = 0;
      for (std::size_t i = first; i < last; ++i) sum += z[i];
      // The last block may be shorter than the others and is averaged over its own length.
      blocks.push_back(static_cast<float>(sum / static_cast<double>(last - first)));
    }
    // Both measures are raised to at least 1, which keeps the ratio positive for the negative
    // power below.
    ratio = std::max(1.0, KPXNoise::measure(blocks)) / std::max(1.0, KPXNoise::measure(z));
  }
  const double ed = static_cast<double>(e);
  const double smoothTerm = 0.112 * std::pow(ratio, -1.313) - 28.197 * std::pow(window, -0.092) -
                            4.971 * std::pow(ed, -0.092) + 21.442 * std::pow(peakWidth, -1.285) + 29.574;
  // A smoothing term that is not a number gives 0 and turns the running mean off; a huge one stops
  // at n.
  const auto half = static_cast<std::size_t>(truncatedAtMost(smoothTerm * smoothTerm, static_cast<double>(n)));

  std::vector<Node> valleys;
  valleys.reserve(200);
  // A valley is a block that is not above its predecessor and is below its successor, so a flat
  // bottom counts once, at its last block: 5, 3, 3, 4 gives index 2. The first block needs only a
  // higher successor, and the last block never counts.
  for (std::size_t j = 1; j < blocks.size(); ++j)
    if (blocks[j - 1] < blocks[j] && (j == 1 || blocks[j - 1] <= blocks[j - 2]))
      valleys.push_back({static_cast<int64_t>(j - 1), blocks[j - 1]});

  const int64_t blockCount = static_cast<int64_t>(blocks.size());
  // Valleys and their reflections span less than three times the blocks, so any wider window takes them all
  // alike; the cap only keeps the conversion in range.
  const int64_t W =
      truncatedAtMost(std::max(window, 2.0 * peakWidth) * 1.5 / ed, 4.0 * static_cast<double>(blockCount));
  std::size_t leading = 0;
  while (leading < valleys.size() && valleys[leading].position < W) ++leading;
  if (leading < 2) tooFewNodes();
  const std::size_t tenth = valleys.size() / 10;

  // The leading valleys mirrored about block 0, then the same valleys as they are. A window
  // starting at a mirrored position ends at W or before, so no later valley is needed.
  std::vector<Node> start;
  {
    // When the second tenth lies lower than the first, the trace falls from its start, and the
    // mirrored values are also flipped about b to carry that slope on to the left. With b = 10, a
    // value of 7 becomes 13, while 12 would become 8 and is held at 10.
    const bool reflect = sumValues(valleys, tenth, tenth) < sumValues(valleys, 0, tenth);
    const double b = meanValue(valleys, 0, 3);
    for (std::size_t i = leading; i-- > 0;) {
      const double v = valleys[i].value;
      start.push_back({-valleys[i].position, reflect ? std::max(2.0 * b - v, b) : v});
    }
    start.insert(start.end(), valleys.begin(), valleys.begin() + static_cast<std::ptrdiff_t>(leading));
  }

  std::vector<Node> nodes;
  nodes.reserve(200);
  // The three slides must run from left to right, because slide drops a node that does not lie
  // beyond the last one.
  slide(start, leading, W, blockCount, nodes);
  std::size_t real = 0;
  while (real < valleys.size() && valleys[real].position + W <= blockCount) ++real;
  // Only windows that end within the blocks start here; the valleys after them need the mirrored
  // end.
  slide(valleys, real, W, blockCount, nodes);

  const std::size_t remaining = valleys.size() - real;
  if (remaining < 2) tooFewNodes();
  std::vector<Node> end(valleys.begin() + static_cast<std::ptrdiff_t>(real), valleys.end());
  {
    const std::size_t v = valleys.size();
    // A rise in the last tenth is carried on in the same way as at the start, but without a lower
    // limit: with b = 10, a value of 7 becomes 13 and 12 becomes 8.
    const bool reflect = tenth > 0 && sumValues(valleys, v - tenth, tenth) > sumValues(valleys, v - 2 * tenth, tenth);
    const double b = meanValue(valleys, v - std::min<std::size_t>(3, v), 3);
    const int64_t lastPos = valleys.back().position;
    for (std::size_t i = v; i-- > real;) {
      const double value = valleys[i].value;
      end.push_back({2 * lastPos - valleys[i].position, reflect ? 2.0 * b - value : value});
    }
  }
  slide(end, remaining, W, blockCount, nodes);
  // The start line needs four nodes and the end slope five.
  if (nodes.size() < 5) tooFewNodes();

  // Linear interpolation of the nodes onto every sample, with straight lines beyond the ends.
  std::vector<double> base(n);
  {
    // The start line runs through the midpoints of nodes 0 and 1 and of nodes 2 and 3, so it
    // depends less on a single node than the end slope, which uses the last two. The halving is
    // done in whole blocks: 3 and 6 give 4.
    const double p01 = static_cast<double>((nodes[0].position + nodes[1].position) / 2) * ed;
    const double p23 = static_cast<double>((nodes[2].position + nodes[3].position) / 2) * ed;
    const double v01 = (nodes[0].value + nodes[1].value) / 2, v23 = (nodes[2].value + nodes[3].value) / 2;
    const double startSlope = p23 != p01 ? (v23 - v01) / (p23 - p01) : 0.0;
    const Node& a = nodes[nodes.size() - 2];
    const Node& b = nodes.back();
    const double endSlope = (b.value - a.value) / (static_cast<double>(b.position - a.position) * ed);
    // x only grows, so j never has to move back, and x below the last node guarantees that the
    // search stops inside the list.
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i);
      const double first = static_cast<double>(nodes.front().position) * ed;
      const double last = static_cast<double>(b.position) * ed;
      if (x < first) {
        base[i] = nodes.front().value + startSlope * (x - first);
      } else if (x >= last) {
        base[i] = b.value + endSlope * (x - last);
      } else {
        while (static_cast<double>(nodes[j + 1].position) * ed <= x) ++j;
        const double x0 = static_cast<double>(nodes[j].position) * ed;
        const double x1 = static_cast<double>(nodes[j + 1].position) * ed;
        base[i] = nodes[j].value + (nodes[j + 1].value - nodes[j].value) * (x - x0) / (x1 - x0);
      }
    }
  }

  // Running mean of 2L samples over the trace extended by L straight-line samples at each end.
  if (half > 0) {
    const int64_t last = static_cast<int64_t>(n) - 1;
    // Clamped because a node may lie outside the samples, and s0 + L or s1 - L may reach past
    // either end.
    auto at = [&](int64_t i) { return base[static_cast<std::size_t>(std::clamp<int64_t>(i, 0, last))]; };
    const int64_t L = static_cast<int64_t>(half);
    const int64_t s0 = static_cast<int64_t>(nodes[3].position * e);
    const int64_t s1 = static_cast<int64_t>(nodes[nodes.size() - 5].position * e);
    const double headSlope = (at(s0 + L) - at(s0)) / static_cast<double>(L);
    const double tailSlope = (at(s1) - at(s1 - L)) / static_cast<double>(L);
    std::vector<double> ext(n + 2 * half);
    for (int64_t t = 0; t < L; ++t) {
      // The straight lines meet the trace one step away from it: t = L - 1 gives base[0] -
      // headSlope, and t = 0 on the other side gives base[n - 1] + tailSlope.
      ext[static_cast<std::size_t>(t)] = base[0] - headSlope * static_cast<double>(L - t);
      ext[n + half + static_cast<std::size_t>(t)] = base[n - 1] + tailSlope * static_cast<double>(t + 1);
    }
    std::copy(base.begin(), base.end(), ext.begin() + static_cast<std::ptrdiff_t>(half));
    double sum = 0;
    for (std::size_t i = 0; i < 2 * half; ++i) sum += ext[i];
    // Sample i averages the trace from i - half to i + half - 1. The sums read ext, so base can be
    // overwritten as the window moves.
    for (std::size_t i = 0; i < n; ++i) {
      base[i] = sum / static_cast<double>(2 * half);
      if (i + 2 * half < ext.size()) sum += ext[i + 2 * half] - ext[i];
    }
  }

  // Offset: the tightest run of a tenth of the sorted residuals whose middle is not negative.
  std::vector<double> resid(n);
  for (std::size_t i = 0; i < n; ++i) resid[i] = z[i] - base[i];
  std::sort(resid.begin(), resid.end());
  // With n = 1000, a run starting at 600 spans residuals 600 to 700 and has its middle at 650. The
  // narrowest run marks where the residuals crowd together; on a tie the lowest run wins.
  const std::size_t t = n / 10;
  std::size_t best = 0;
  double bestSpread = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + t < n; ++i) {
    if (resid[(2 * i + t) / 2] < 0) continue;
    const double spread = resid[i + t] - resid[i];
    if (spread < bestSpread) {
      bestSpread = spread;
      best = i;
    }
  }
  // Half the middle residual, times the factor, is added in normalised units: an offset of 4 with
  // factor 1 raises the curve by 2, which is 6 data units where the noise is 3.
  const double offset = resid[best + t / 2];
  for (std::size_t i = 0; i < n; ++i)
    baseline[i] = static_cast<float>((base[i] + offsetFactor * offset * 0.5) * noise[i]);
}

}  // namespace kpx
