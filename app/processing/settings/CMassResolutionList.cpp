/*
 * Keeps finite points in strictly ascending mass, the order Add's binary search depends on. Add
 * and Assign establish that order, and removal cannot disturb it.
 */
#include "app/processing/settings/CMassResolutionList.h"

#include <algorithm>
#include <cmath>

namespace {
bool ByMass(const CMassResolutionList::Point& a, const CMassResolutionList::Point& b) { return a.mass < b.mass; }
bool Finite(const CMassResolutionList::Point& p) { return std::isfinite(p.mass) && std::isfinite(p.resolution); }
}  // namespace

int CMassResolutionList::Add(double mass, double resolution) {
  const Point p{mass, resolution};
  // A NaN mass compares false with everything and would break the ordering lower_bound needs, so
  // it is refused before the search.
  if (!Finite(p)) return -1;
  // With masses 100 and 300, adding 200 stops at 300, returns index 1 and shifts 300 to index 2.
  const auto at = std::lower_bound(points_.begin(), points_.end(), p, ByMass);
  if (at != points_.end() && at->mass == mass) return -1;
  const auto index = at - points_.begin();
  points_.insert(at, p);
  return static_cast<int>(index);
}

void CMassResolutionList::RemoveAt(int index) {
  if (index >= 0 && index < GetCount()) points_.erase(points_.begin() + index);
}

bool CMassResolutionList::GetAt(int index, double& mass, double& resolution) const {
  if (index < 0 || index >= GetCount()) return false;
  mass = points_[static_cast<size_t>(index)].mass;
  resolution = points_[static_cast<size_t>(index)].resolution;
  return true;
}

void CMassResolutionList::Assign(std::vector<Point> points) {
  std::erase_if(points, [](const Point& p) { return !Finite(p); });
  // Stability matters because unique keeps the first of each equal run: (200, 1), (100, 2), (200,
  // 3) becomes (100, 2), (200, 1).
  std::stable_sort(points.begin(), points.end(), ByMass);
  points.erase(
      std::unique(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.mass == b.mass; }),
      points.end());
  points_ = std::move(points);
}

bool CMassResolutionList::operator==(const CMassResolutionList& other) const {
  // Passing both end iterators makes lists of different length compare unequal.
  return std::equal(points_.begin(), points_.end(), other.points_.begin(), other.points_.end(),
                    [](const Point& a, const Point& b) { return a.mass == b.mass && a.resolution == b.resolution; });
}
