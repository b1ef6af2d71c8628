#include "peakutil/CTriangulationGrid.h"

#include "peakutil/VXNonLinFit.h"

#include <algorithm>
#include <cmath>

BOOL CTriangulationGrid::AddPoint(const C3DPoint& point) {
  // Linear: grids hold a few hundred points, and the order added must be kept.
  for (const C3DPoint& p : m_points)
    if (p == point) return FALSE;
  m_points.push_back(point);
  return TRUE;
}

double CTriangulationGrid::Dist2D(double x1, double y1, double x2, double y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

BOOL CTriangulationGrid::ExtrapolateZ(double x, double y, double* z) const {
  if (z == nullptr) return FALSE;
  if (m_points.size() < 4) {
    *z = 0.0;
    return FALSE;
  }
  struct Near {
    const C3DPoint* p;
    double d;
  };
  Near best[4];
  for (int i = 0; i < 4; ++i) best[i] = {&m_points[i], Dist2D(x, y, m_points[i].x, m_points[i].y)};
  auto order = [&]() {  // selection sort: only a strictly smaller distance moves ahead
    for (int i = 0; i < 3; ++i) {
      int m = i;
      for (int j = i + 1; j < 4; ++j)
        if (best[j].d < best[m].d) m = j;
      if (m != i) std::swap(best[i], best[m]);
    }
  };
  order();
  for (size_t k = 4; k < m_points.size(); ++k) {
    const double d = Dist2D(x, y, m_points[k].x, m_points[k].y);
    if (d < best[3].d) {
      best[3] = {&m_points[k], d};
      order();
    }
  }
  double rows[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, v[3][3] = {}, rhs[3] = {0, 0, 0}, w[3] = {}, c[3] = {};
  for (const Near& n : best) {
    const double b[3] = {1.0, n.p->x, n.p->y};
    for (int i = 0; i < 3; ++i) {
      rhs[i] += n.p->z * b[i];
      for (int j = 0; j < 3; ++j) rows[i][j] += b[i] * b[j];
    }
  }
  double* a[3] = {rows[0], rows[1], rows[2]};
  double* vv[3] = {v[0], v[1], v[2]};
  // A decomposition that does not converge (coordinates that are not numbers) leaves no plane to take z from.
  if (!VXNonLinFit::Svdcmp(a, 3, 3, w, vv)) {
    *z = 0.0;
    return FALSE;
  }
  double wmax = 0.0;
  for (double s : w) wmax = std::max(wmax, std::fabs(s));
  if (wmax != 0.0)
    for (double& s : w)
      if (std::fabs(s / wmax) < 1e-12) s = 0.0;
  VXNonLinFit::SvdBackSub(a, w, vv, 3, 3, rhs, c);
  *z = c[0] + c[1] * x + c[2] * y;
  return TRUE;
}
