// The spectrum resolution model: (m/z, resolving power) points, sorted by mass, no two with the same mass.
#pragma once

#include <vector>

class CMassResolutionList {
 public:
  struct Point {
    double mass;
    double resolution;
  };

  CMassResolutionList() = default;
  CMassResolutionList(const CMassResolutionList&) = default;
  CMassResolutionList& operator=(const CMassResolutionList&) = default;
  virtual ~CMassResolutionList() = default;

  // Inserts at the sorted place and returns the point's index; -1 (nothing added) when a point has exactly this
  // mass or a value is not finite.
  int Add(double mass, double resolution);
  // Out of range: nothing happens.
  void RemoveAt(int index);
  // Out of range: false, outputs unchanged.
  bool GetAt(int index, double& mass, double& resolution) const;
  int GetCount() const { return static_cast<int>(points_.size()); }
  void RemoveAll() { points_.clear(); }
  const std::vector<Point>& Points() const { return points_; }
  // Replaces the list by `points` in one pass: sorted by mass, the first of equal masses kept, non-finite points
  // dropped; the same list as adding them one by one in this order.
  void Assign(std::vector<Point> points);

  bool operator==(const CMassResolutionList& other) const;

 private:
  std::vector<Point> points_;
};
