/*
 * Runs a downhill-simplex search, in which a lower merit is better, one point per call. Slots 0..N
 * hold the simplex and slots N+1, N+2 and N+3 the reflected, expanded and contracted trials. The
 * active range and the start vertices come first; then NextStep and SetMerit alternate, because
 * SetMerit writes to the slot NextStep handed out last and NewVertex picks the next move from that
 * merit.
 */
#include "data/calibration/CSimplex.h"

#include <cmath>

CVertex CVertex::operator+(const CVertex& other) const {
  CVertex r = other;
  for (int j = first; j < first + count; ++j) r.coordinates[j] = coordinates[j] + other.coordinates[j];
  r.evaluated = 0;
  return r;
}

CVertex CVertex::operator-(const CVertex& other) const {
  CVertex r = other;
  for (int j = first; j < first + count; ++j) r.coordinates[j] = coordinates[j] - other.coordinates[j];
  r.evaluated = 0;
  return r;
}

CVertex CVertex::operator*(double factor) const {
  CVertex r;
  r.count = count;
  r.first = first;
  for (int j = first; j < first + count; ++j) r.coordinates[j] = coordinates[j] * factor;
  return r;
}

CVertex CVertex::operator/(double divisor) const {
  CVertex r;
  r.count = count;
  r.first = first;
  for (int j = first; j < first + count; ++j) r.coordinates[j] = coordinates[j] / divisor;
  return r;
}

BOOL CSimplex::SetVertexNum(short first, short count) {
  if (count < 1 || count > CVertex::kMaxCoordinates || first < 0 || first + count > CVertex::kMaxCoordinates)
    return FALSE;
  m_first = first;
  m_n = count;
  for (CVertex& v : m_vertices) {
    v.first = first;
    v.count = count;
  }
  m_centre.first = first;
  m_centre.count = count;
  return TRUE;
}

// Handing out restarts at slot 0 and the next NewVertex sorts and reflects afresh; vertices and
// search window stay.
void CSimplex::Init() {
  m_initialCounter = 0;
  m_initialPhase = 1;
  m_firstMove = 1;
}

void CSimplex::SetVertex(int i, const CVertex* v) {
  if (v == nullptr || i < 0 || i > m_n + 1) return;
  m_vertices[i] = *v;
  m_vertices[i].first = m_first;
  m_vertices[i].count = m_n;
  m_vertices[i].evaluated = 0;
}

// The first N + 1 calls hand out slots 0..N, so with N = 2 the fourth call is the first to make a
// trial. If the last trial has no merit yet, NewVertex does nothing and the same point comes back.
CVertex CSimplex::NextStep() {
  if (!m_initialPhase) NewVertex();
  if (m_initialPhase) {  // also right after a shrink
    m_current = m_initialCounter++;
    if (m_initialCounter > m_n) m_initialPhase = 0;
    return m_vertices[m_current];
  }
  m_current = m_n + 1 + m_lastMove;
  return m_vertices[m_current];
}

void CSimplex::SetMerit(double merit) {
  m_vertices[m_current].merit = merit;
  m_vertices[m_current].evaluated = 1;
}

// The tolerance is a percentage of the best merit: merits 100 and 100.5 pass at tolerance 1, since
// 0.5 < 1. Best and worst are those of the last SortVertex.
BOOL CSimplex::TestReachGoal(double tolerance) const {
  const double fb = m_vertices[m_best].merit, fw = m_vertices[m_worst].merit;
  return std::fabs(fb - fw) < std::fabs(fb) * tolerance * 0.01;
}

CVertex CSimplex::ReturnBestSetting() {
  SortVertex();
  return m_vertices[m_best];
}

void CSimplex::SetSearchWindow(const double* upper, const double* lower) {
  for (int j = m_first; j < m_first + m_n; ++j) {
    m_upper[j] = upper[j];
    m_lower[j] = lower[j];
  }
  m_window = 1;
}

double CSimplex::VertexSpread(short j) const {
  if (m_n < 1 || j < 0 || j >= CVertex::kMaxCoordinates) return 0.0;
  double lo = m_vertices[0].coordinates[j], hi = lo;
  for (int i = 1; i <= m_n; ++i) {
    lo = std::fmin(lo, m_vertices[i].coordinates[j]);
    hi = std::fmax(hi, m_vertices[i].coordinates[j]);
  }
  return hi - lo;
}

void CSimplex::SortVertex() {
  m_worst = 0;
  m_best = 0;
  for (int i = 1; i <= m_n; ++i) {
    if (m_vertices[i].merit > m_vertices[m_worst].merit) m_worst = i;
    if (m_vertices[i].merit < m_vertices[m_best].merit) m_best = i;
  }
  // The start must differ from the worst slot, or the worst would be found again. Merits 3, 7, 5
  // give worst 1, best 0, second worst 2.
  m_secondWorst = m_worst == 0 ? 1 : 0;
  for (int i = 0; i <= m_n; ++i)
    if (i != m_worst && m_vertices[i].merit > m_vertices[m_secondWorst].merit) m_secondWorst = i;
}

void CSimplex::ComputeCentre() {
  CVertex sum;
  sum.first = m_first;
  sum.count = m_n;
  for (int i = 0; i <= m_n; ++i)
    if (i != m_worst) sum = sum + m_vertices[i];
  // The division leaves inactive coordinates at 0, which is why PlaceTrial fills those from slot
  // 0.
  m_centre = sum / m_n;
}

CVertex CSimplex::Along(const CVertex& a, const CVertex& b, double t) const {
  CVertex r = a;
  for (int j = m_first; j < m_first + m_n; ++j)
    r.coordinates[j] = a.coordinates[j] + (b.coordinates[j] - a.coordinates[j]) * t;
  return r;
}

void CSimplex::PlaceTrial(int slot, const CVertex& point, int move) {
  CVertex& v = m_vertices[slot];
  v = m_vertices[0];
  for (int j = m_first; j < m_first + m_n; ++j) {
    double c = point.coordinates[j];
    if (m_window) {
      if (c >= m_upper[j]) c = m_upper[j];
      if (c < m_lower[j]) c = m_lower[j];
    }
    v.coordinates[j] = c;
  }
  v.merit = 0.0;
  v.evaluated = 0;
  m_lastMove = move;
}

// With t = 2 a vertex at 1 and a centre at 3 give 5, the mirror image.
void CSimplex::Reflect(int i) { PlaceTrial(m_n + 1, Along(m_vertices[i], m_centre, 2.0), kReflect); }

void CSimplex::Expand(int i) { PlaceTrial(m_n + 2, Along(m_centre, m_vertices[i], 2.0), kExpand); }

void CSimplex::Contract(int i) { PlaceTrial(m_n + 3, Along(m_vertices[i], m_centre, 0.5), kContract); }

void CSimplex::Shrink() {
  // Every vertex moves half-way towards the best; the best stays as it was, with its merit.
  const CVertex best = m_vertices[m_best];
  for (int i = 0; i <= m_n; ++i) {
    if (i == m_best) continue;
    m_vertices[i] = Along(m_vertices[i], best, 0.5);
    m_vertices[i].evaluated = 0;
  }
  Init();
}

void CSimplex::NewVertex() {
  CVertex& reflected = m_vertices[m_n + 1];
  const CVertex& expanded = m_vertices[m_n + 2];
  const CVertex& contracted = m_vertices[m_n + 3];
  // v may be the reflected slot itself, so it must be copied over the worst before Reflect
  // overwrites that slot.
  const auto replaceWorstAndReflect = [&](const CVertex& v) {
    m_vertices[m_worst] = v;
    SortVertex();
    ComputeCentre();
    Reflect(m_worst);
  };
  if (m_firstMove) {
    SortVertex();
    ComputeCentre();
    Reflect(m_worst);
    m_firstMove = 0;
    return;
  }
  const double fb = m_vertices[m_best].merit, fs = m_vertices[m_secondWorst].merit, fw = m_vertices[m_worst].merit;
  // A result better than the best tries an expansion; one no better than the worst contracts on
  // the worst's side, and one between second worst and worst on the reflected side.
  if (m_lastMove == kReflect && reflected.evaluated) {
    const double fr = reflected.merit;
    if (fb <= fr && fr <= fs)
      replaceWorstAndReflect(reflected);
    else if (fr < fb)
      Expand(m_n + 1);
    else if (fr >= fw)
      Contract(m_worst);
    else
      Contract(m_n + 1);
  } else if (m_lastMove == kExpand && expanded.evaluated) {
    replaceWorstAndReflect(expanded.merit < fb ? expanded : reflected);
  } else if (m_lastMove == kContract && contracted.evaluated) {
    const double fc = contracted.merit;
    // A contraction must beat both the worst vertex and the reflection it came from; otherwise the
    // whole simplex shrinks.
    if (fc < fw && fc < reflected.merit)
      replaceWorstAndReflect(contracted);
    else
      Shrink();
  }
}
