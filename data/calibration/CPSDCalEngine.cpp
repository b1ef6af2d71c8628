/*
 * Converts flight times to masses and back, segment by segment, with m = (R*A + B) * (Mp/(A + B) +
 * d + G*d*d), where d = t - Tp and R is the mirror ratio of the segment. The engine holds the
 * constants of one segment, and its conversions give 0 unless the equation type is 6. The manager
 * keeps engines and boundaries in two lists that must stay in the same order. To fit A, B and G
 * for all segments together, it writes trial constants into the engines and lets a simplex search
 * follow the resulting error. Mass ranges depend on the next engine in the list, so the order of
 * the list matters.
 */
#include "data/calibration/CPSDCalEngine.h"

#include "data/calibration/CalText.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {
// In the order A, B, G, Mp, Tp that GetCalConsts and SetCalConsts use; reading and writing a
// context rely on the match.
constexpr const char* kPsdKeys[] = {"CalPSD_A", "CalPSD_B", "CalPSD_GAMMA", "PSDParentIonMass", "PSDParentIonTime"};

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}
}  // namespace

// ---- the segment engine

double CPSDCalEngine::MassToTime(double m) {
  // A result of 0 stands for "no conversion" here and in TimeToMass, so callers get no separate
  // error.
  if (m_equationType != 6) return 0.0;
  const double slope = m_ratio * m_a + m_b;
  if (slope == 0 || m_a + m_b == 0) return 0.0;
  const double t1 = m / slope + m_tp - m_mp / (m_a + m_b);
  // Undoes x = d + G*d*d by the approximation d = x - G*x*x, which is exact only for G = 0. With x
  // = 10 and G = 0.001, d is 9.9, and TimeToMass would turn that back into x = 9.998.
  const double t = t1 - m_g * (t1 - m_tp) * (t1 - m_tp);
  return std::isfinite(t) ? t : 0.0;
}

double CPSDCalEngine::TimeToMass(double t) {
  if (m_equationType != 6 || m_a + m_b == 0) return 0.0;
  const double d = t - m_tp;
  const double m = (m_ratio * m_a + m_b) * (m_mp / (m_a + m_b) + d + m_g * d * d);
  // A NaN fails m > 0 as well, so it also ends up as 0. GetBoundary relies on this.
  return m > 0 && std::isfinite(m) ? m : 0.0;
}

int CPSDCalEngine::GetCalConsts(double* out) {
  const double c[5] = {m_a, m_b, m_g, m_mp, m_tp};
  // The caller's array must have room for as many doubles as GetNumCalConsts reports.
  std::copy(c, c + std::clamp(m_numPsdConsts, 0, 5), out);
  return TRUE;
}

// Takes the parent ion's mass and time along with A, B and G, so a caller who wants to keep them
// has to pass them in again.
int CPSDCalEngine::SetCalConsts(double* in) {
  double* c[5] = {&m_a, &m_b, &m_g, &m_mp, &m_tp};
  for (int i = 0; i < std::clamp(m_numPsdConsts, 0, 5); ++i) *c[i] = in[i];
  return TRUE;
}

int CPSDCalEngine::InspectCompatability(VXAnalysisCalEngine* other) {
  return MALDITofCalEngine::InspectCompatability(other);  // over GetCalConsts, so A, B, G, Mp, Tp
}

// The parent-ion values exist only for equation type 6, while the mirror ratio is answered for any
// type. Names not handled here go to the base class.
unsigned long CPSDCalEngine::QueryParameter(const std::string& name, std::string& value) {
  if (name == "Cal_Type") {
    value = std::to_string(m_equationType);
  } else if (name == "PSDParentIonTime" || name == "PSDParentIonMass") {
    if (m_equationType != 6) return CALERR_EQUATION;
    value = vxcal::FormatG(name == "PSDParentIonTime" ? m_tp : m_mp, 15);
  } else if (name == "PSDMirrorRatio") {
    value = vxcal::FormatG(m_ratio, 15);
  } else {
    return MALDITofCalEngine::QueryParameter(name, value);
  }
  return CALPARAM_DONE;
}

unsigned long CPSDCalEngine::SetParameter(const std::string& name, const std::string& value) {
  if (name == "Cal_Type") {
    int32_t type = 0;
    if (!vxcal::ParseLong(value.c_str(), type)) return CALPARAM_REFUSED;
    // The type is stored even when the call then reports a refusal, which turns the conversions
    // off.
    m_equationType = type;  // any other type converts nothing
    if (type != 6) return CALPARAM_REFUSED;
    m_numPsdConsts = 5;
    return CALPARAM_DONE;
  }
  double* target = name == "PSDParentIonTime"   ? &m_tp
                   : name == "PSDParentIonMass" ? &m_mp
                   : name == "PSDMirrorRatio"   ? &m_ratio
                                                : nullptr;
  if (target == nullptr) return MALDITofCalEngine::SetParameter(name, value);
  // Cal_Type therefore has to be set to 6 before the parent ion; the mirror ratio can be set at
  // any time.
  if (target != &m_ratio && m_equationType != 6) return CALERR_EQUATION;
  return vxcal::ParseDouble(value.c_str(), *target) ? CALPARAM_DONE : CALPARAM_REFUSED;
}

int CPSDCalEngine::WriteCalContext(std::string& context) {
  context.clear();
  WriteInstrumentSettings(context, m_settings);
  AddCalEntry(context, "PSDMirrorRatio", m_ratio);
  AddCalEntry(context, "CalAcqType", m_equationType);
  // For another type the context already holds the settings, ratio and type when FALSE is
  // returned, but no constants.
  if (m_equationType != 6) return FALSE;
  const double c[5] = {m_a, m_b, m_g, m_mp, m_tp};
  for (int i = 0; i < 5; ++i) AddCalEntry(context, kPsdKeys[i], c[i]);
  return TRUE;
}

int CPSDCalEngine::ReadCalContext(const std::string& context) {
  if (!ReadInstrumentSettings(context, m_settings)) {
    m_errorCode = CALERR_CONTEXT;
    return FALSE;
  }
  // The result of the lookup is ignored, so a context without a ratio is accepted and counts as
  // ratio 1.
  m_ratio = 1.0;
  GetCalEntry(context, "PSDMirrorRatio", &m_ratio, 0);
  double type = 0;
  if (!GetCalEntry(context, "CalAcqType", &type, 0)) {
    m_errorCode = CALERR_CONTEXT;
    return FALSE;
  }
  if (vxcal::TruncateToLong(type) != 6) {
    m_equationType = 0;
    m_errorCode = CALERR_EQUATION;
    return FALSE;
  }
  m_equationType = 6;
  m_numPsdConsts = 5;
  // All five values are read before any is stored, so a missing entry leaves the old constants
  // whole. Settings, ratio and type have been replaced by then.
  double c[5];
  for (int i = 0; i < 5; ++i) {
    if (!GetCalEntry(context, kPsdKeys[i], &c[i], 0)) {
      m_errorCode = CALERR_CONTEXT;
      return FALSE;
    }
  }
  SetCalConsts(c);
  m_errorCode = CALERR_NONE;
  return TRUE;
}

// Takes over A, B and G from another calibration, while this engine keeps its own parent ion and
// mirror ratio. An entry for the type may be absent, but if present it must match.
int CPSDCalEngine::ImportExternalCalib(const std::string& context) {
  tEXPCOND theirs;
  if (!ReadImportSource(context, theirs)) return FALSE;
  double type = 0;
  if ((GetCalEntry(context, "CalAcqType", &type, 0) && vxcal::TruncateToLong(type) != m_equationType) ||
      m_equationType != 6) {
    m_errorCode = CALERR_EQUATION;
    return FALSE;
  }
  double a = 0, b = 0, g = 0, mp = 0;
  if (!GetCalEntry(context, "PSDParentIonMass", &mp, 0) || !GetCalEntry(context, "CalPSD_A", &a, 0) ||
      !GetCalEntry(context, "CalPSD_B", &b, 0) || !GetCalEntry(context, "CalPSD_GAMMA", &g, 0)) {
    m_errorCode = CALERR_CONTEXT;
    return FALSE;
  }
  // The constants scale with the root of the parent-ion mass.
  const double f = std::sqrt(m_mp / mp);
  if (!(m_mp > 0) || !(mp > 0) || !Finite({f * a, f * b})) {
    m_errorCode = CALERR_PSD;
    return FALSE;
  }
  m_a = f * a;
  m_b = f * b;
  m_g = g;
  m_errorCode = CALERR_NONE;
  return TRUE;
}

int CPSDCalEngine::ComputeDefaultCal() {
  if (m_equationType != 6) {
    m_errorCode = CALERR_EQUATION;
    return FALSE;
  }
  if (!(m_mp > 0)) {
    m_errorCode = CALERR_PSD;
    return FALSE;
  }
  const tEXPCOND& s = m_settings;
  const double td = s.PulseDelay + s.PulseSwitchDelay;
  // At a GridVoltage of 100 the delay term drops out. A negative sum gives NaN here, which the
  // isfinite test on A catches together with a zero speed or mirror length.
  const double v = std::sqrt((1.0 - (100.0 - s.GridVoltage) * td * s.InitialVelocity * 1e-8 / s.ExtractDistance) *
                                 s.AcceleratingVoltage * 0.00019297062 / m_mp +
                             s.InitialVelocity * s.InitialVelocity * 1e-12);
  const double a = s.AcceleratingVoltage * s.MirrorVoltageRatio * 9.648531e-5 / s.MirrorLength * 0.5 / v;
  if (!std::isfinite(a)) {
    m_errorCode = CALERR_PSD;
    return FALSE;
  }
  m_a = a;
  // The estimate covers A alone, so B and G from an earlier calibration must go.
  m_b = m_g = 0;
  m_errorCode = CALERR_NONE;
  return TRUE;
}

// One point sets A alone, and two points set A and B; points after the second are not used. G and
// the parent ion are taken as given.
int CPSDCalEngine::ComputeInternalCalibration(int count, tPEAKTIME* points) {
  if (count < 1 || points == nullptr || m_equationType != 6) return FALSE;
  const double m0 = points[0].mass, t0 = points[0].time, d0 = t0 - m_tp;
  if (count == 1) {
    // The mass equation solved for A with B = 0, the state ComputeDefaultCal leaves. With Mp =
    // 1000, R = 0.5, G = 0, d = -10 and mass 400, A = (400 - 500) / (-10 * 0.5) = 20.
    const double a = (m0 - m_mp * m_ratio) / ((m_g * d0 * d0 + d0) * m_ratio);
    if (!(a > 0) || !std::isfinite(a)) {
      m_errorCode = CALERR_PSD;
      return FALSE;
    }
    m_a = a;
    m_errorCode = CALERR_NONE;
    return TRUE;
  }
  const double m1 = points[1].mass, t1 = points[1].time;
  const double k = (m1 - m0) / (((t1 + t0 - 2.0 * m_tp) * m_a + 1.0) * (t1 - t0));
  const double c = (m0 - (m_g * d0 + 1.0) * k * d0) / m_mp;
  // A and B are chosen so that R*A + B = k and k / (A + B) = c. With k = 10, c = 0.8 and R = 0.5,
  // A = 5 and B = 7.5. For R = 1 the divisor is 0 and the result is refused below.
  const double a = (1.0 - c) * k / ((1.0 - m_ratio) * c);
  const double b = k - a * m_ratio;
  if (!(a > 0) || !Finite({a, b})) {
    m_errorCode = CALERR_PSD;
    return FALSE;
  }
  m_a = a;
  m_b = b;
  m_errorCode = CALERR_NONE;
  return TRUE;
}

// The outputs are written only when the result is TRUE.
BOOL CPSDCalEngine::GetBoundary(double nextRatio, double* high, double* low) {
  if (m_equationType != 6) {
    m_errorCode = CALERR_EQUATION;
    return FALSE;
  }
  m_errorCode = CALERR_NONE;
  if (nextRatio < 0) {
    *high = TimeToMass(m_tp);
    *low = TimeToMass(0.5 * m_tp);
    return TRUE;
  }
  // The lower end is the mass the next segment reads at Tp, and d + G*d*d = -c finds the time at
  // which this segment reads the same mass. With Mp = 1000, A = 10, B = 0 and ratios 1 and 0.75, c
  // = 25 and the low mass is 10 * (100 - 25) = 750.
  const double c = m_mp * (m_ratio - nextRatio) * m_a / ((m_a + m_b) * (m_ratio * m_a + m_b));
  // Near G = 0 the quadratic solution would divide by almost nothing, so the linear one is used. A
  // negative root gives NaN, which TimeToMass turns into 0.
  const double tb = std::fabs(m_g) <= 1e-7 ? m_tp - c : m_tp + (std::sqrt(1.0 - 4.0 * m_g * c) - 1.0) / (2.0 * m_g);
  double f = 1.0;
  // Only a segment of ratio about 1 has its upper end moved, to the mass read at
  // MirrorVoltageRatio times Tp instead of at Tp.
  if (std::fabs(m_ratio - 1.0) < 0.01) {
    std::string text;
    MALDITofCalEngine::QueryParameter("MirrorVoltageRatio", text);
    f = CrtAtof(text.c_str());
  }
  *high = TimeToMass(f * m_tp);
  *low = TimeToMass(tb);
  return TRUE;
}

// ---- the manager

const double CPSDCalMgr::m_dStepSize[3] = {0.01, 0.0003, 0.0003};

CPSDCalMgr& CPSDCalMgr::operator=(const CPSDCalMgr& other) {
  // Without this test DeleteAll would empty the source as well.
  if (this == &other) return *this;
  DeleteAll();
  for (size_t i = 0; i < other.m_engines.size(); ++i) {
    // The manager deletes its engines, so a copy needs engines of its own; shared pointers would
    // be deleted twice.
    m_engines.push_back(new CPSDCalEngine(*other.m_engines[i]));
    m_boundaries.push_back(std::make_unique<SStitchBoundary>(*other.m_boundaries[i]));
  }
  m_simplex = other.m_simplex;
  m_points = other.m_points;
  m_fitted = other.m_fitted;
  return *this;
}

CPSDCalEngine* CPSDCalMgr::GetAt(int i) const { return i >= 0 && i < GetSize() ? m_engines[i] : nullptr; }

BOOL CPSDCalMgr::SetAt(int i, CPSDCalEngine* engine) {
  if (i < 0 || i >= GetSize() || engine == nullptr) return FALSE;
  m_engines[i] = engine;
  return TRUE;
}

void CPSDCalMgr::Add(CPSDCalEngine* engine, int32_t segment) {
  if (engine == nullptr) return;
  const int i = GetCalEngineByMirrorRatio(engine->GetPSDMirrorRatio());
  if (i >= 0) {
    // Adding an engine that is already in the list must not delete it.
    if (m_engines[i] != engine) delete m_engines[i];
    m_engines[i] = engine;
    m_boundaries[i]->segment = segment;
    return;
  }
  m_engines.push_back(engine);
  // A high mass of 0 marks the range as not worked out yet, so GetStichBoundary calculates it on
  // the first reading.
  m_boundaries.push_back(std::make_unique<SStitchBoundary>(SStitchBoundary{segment, 1.0, 0.0, 0.0}));
}

void CPSDCalMgr::DeleteAt(int i) {
  if (i < 0 || i >= GetSize()) return;
  delete m_engines[i];
  m_engines.erase(m_engines.begin() + i);
  // Both lists are shortened together, because an index has to mean the same segment in each.
  m_boundaries.erase(m_boundaries.begin() + i);
}

void CPSDCalMgr::DeleteAll() {
  for (CPSDCalEngine* e : m_engines) delete e;
  m_engines.clear();
  m_boundaries.clear();
}

// The tolerance is 1% of the ratio asked for: 0.75 accepts 0.7425 to 0.7575. The first match wins,
// and a negative ratio matches nothing.
int CPSDCalMgr::GetCalEngineByMirrorRatio(double ratio) const {
  for (int i = 0; i < GetSize(); ++i)
    if (std::fabs(ratio - m_engines[i]->GetPSDMirrorRatio()) <= 0.01 * ratio) return i;
  return -1;
}

double CPSDCalMgr::GetMirrorRatio(int i) const {
  std::string text;
  m_engines[i]->QueryParameter("PSDMirrorRatio", text);
  return CrtAtof(text.c_str());
}

CPSDCalEngine* CPSDCalMgr::GetCalBySegment(int32_t segment) {
  // A negative segment number asks for the first engine, which is null for an empty list.
  if (segment < 0) return GetAt(0);
  for (int i = 0; i < GetSize(); ++i)
    if (GetStichBoundary(i).segment == segment) return m_engines[i];
  return nullptr;
}

// The low mass belongs to a range and the high mass does not, so a mass on a shared edge falls
// into one segment. Where ranges overlap, the earlier engine wins.
CPSDCalEngine* CPSDCalMgr::GetCalEngine(double mass) {
  for (int i = 0; i < GetSize(); ++i) {
    const SStitchBoundary b = GetStichBoundary(i);
    if (b.lowMass <= mass && mass < b.highMass) return m_engines[i];
  }
  return nullptr;
}

int32_t CPSDCalMgr::GetSegmentNum(double mass) {
  for (int i = 0; i < GetSize(); ++i) {
    const SStitchBoundary b = GetStichBoundary(i);
    if (b.lowMass <= mass && mass < b.highMass) return b.segment;
  }
  return -1;
}

// The argument type picks the overload: an int such as 2 is an index, while 2.0 is a mass.
int32_t CPSDCalMgr::GetSegmentNum(int index) {
  return index >= 0 && index < GetSize() ? m_boundaries[index]->segment : -1;
}

SStitchBoundary CPSDCalMgr::GetStichBoundary(int i) {
  if (i < 0 || i >= GetSize()) return SStitchBoundary();
  // Also recalculates after SetCalConsts, which sets the high mass back to 0.
  if (m_boundaries[i]->highMass < 0.1) return CalculateStitchBoundary(i);
  return *m_boundaries[i];
}

// The pointer leads to the manager's own entry. It ends with the segment, and its masses may still
// be 0.
SStitchBoundary* CPSDCalMgr::GetStitchBoundaryNoReCalc(int i) {
  return i >= 0 && i < GetSize() ? m_boundaries[i].get() : nullptr;
}

// Takes the next engine in the list as the lower neighbour, so the ranges join up only when the
// list runs from high to low mirror ratio, as HeapSort with a nonzero argument leaves it. A lone
// segment of ratio 1 or more is carried down to ratio 0, and a last segment gets -1.
SStitchBoundary CPSDCalMgr::CalculateStitchBoundary(int i) {
  if (i < 0 || i >= GetSize()) return SStitchBoundary();
  CPSDCalEngine* engine = m_engines[i];
  double next;
  if (GetSize() == 1)
    next = engine->GetPSDMirrorRatio() >= 1.0 ? 0.0 : -1.0;
  else
    next = i + 1 < GetSize() ? m_engines[i + 1]->GetPSDMirrorRatio() : -1.0;
  // If GetBoundary fails, the zeros are stored and the range is tried again on the next reading.
  double high = 0, low = 0;
  engine->GetBoundary(next, &high, &low);
  SStitchBoundary& b = *m_boundaries[i];
  b.mirrorRatio = engine->GetPSDMirrorRatio();
  b.lowMass = low;
  b.highMass = high;
  return b;
}

double CPSDCalMgr::MassToTime(double mass, double ratio) {
  const int i = GetCalEngineByMirrorRatio(ratio);
  return i >= 0 ? m_engines[i]->MassToTime(mass) : 0.0;
}

double CPSDCalMgr::TimeToMass(double time, double ratio) {
  const int i = GetCalEngineByMirrorRatio(ratio);
  return i >= 0 ? m_engines[i]->TimeToMass(time) : 0.0;
}

// The first engine speaks for all of them here and in GetCalConsts.
int32_t CPSDCalMgr::GetNumCalConsts() { return m_engines.empty() ? 0 : m_engines[0]->GetNumCalConsts(); }

BOOL CPSDCalMgr::GetCalConsts(double* out) { return m_engines.empty() ? FALSE : m_engines[0]->GetCalConsts(out); }

BOOL CPSDCalMgr::SetCalConsts(double* in) {
  for (CPSDCalEngine* e : m_engines) e->SetCalConsts(in);
  // The boundaries follow the constants: worked out again on their next reading.
  for (auto& b : m_boundaries) b->highMass = 0.0;
  return TRUE;
}

void CPSDCalMgr::HeapSort(int descending) {
  // Sorts indexes instead of the engines, so one order can be applied to both lists. Ratios 0.5,
  // 1.0 and 0.75 sorted descending give the order 1, 2, 0.
  std::vector<int> order(m_engines.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<double> ratio(m_engines.size());
  for (int i = 0; i < GetSize(); ++i) ratio[i] = GetMirrorRatio(i);
  const auto before = [&](int a, int b) { return descending ? ratio[a] > ratio[b] : ratio[a] < ratio[b]; };
  std::make_heap(order.begin(), order.end(), before);
  std::sort_heap(order.begin(), order.end(), before);
  std::vector<CPSDCalEngine*> engines;
  std::vector<std::unique_ptr<SStitchBoundary>> boundaries;
  for (int i : order) {
    engines.push_back(m_engines[i]);
    boundaries.push_back(std::move(m_boundaries[i]));
  }
  m_engines = std::move(engines);
  m_boundaries = std::move(boundaries);
}

// The list must not be empty. The vertex also carries Mp and Tp in coordinates 3 and 4, though a
// fit moves only the first three.
CVertex CPSDCalMgr::FirstEngineVertex() {
  CVertex v;
  double c[5] = {};
  m_engines[0]->GetCalConsts(c);
  std::copy(c, c + 5, v.coordinates);
  return v;
}

void CPSDCalMgr::SetToVertex(const CVertex& vertex) {
  // Every segment shares A, B and G; the parent ion is the first engine's.
  double c[5] = {};
  m_engines[0]->GetCalConsts(c);
  std::copy(vertex.coordinates, vertex.coordinates + 3, c);
  for (CPSDCalEngine* e : m_engines) e->SetCalConsts(c);
}

// Measures relative errors, so a miss of 0.1 at mass 100 counts as much as 1 at mass 1000. The
// weights stay fixed during a fit, so dividing by their sum does not change which trial is better.
double CPSDCalMgr::GetStdError() {
  double sum = 0, weights = 0;
  for (const Point& p : m_points) {
    const double e = (p.mass - m_engines[p.engine]->TimeToMass(p.time)) / p.mass;
    sum += p.weight * e * e;
    weights += p.weight;
  }
  return std::sqrt(sum) / weights * 1000.0;
}

BOOL CPSDCalMgr::OnePointCalibration(const Point& point, CVertex& vertex) {
  CPSDCalEngine* engine = GetAt(point.engine);
  if (engine == nullptr) return FALSE;
  std::string text;
  if (engine->QueryParameter("PSDParentIonTime", text) != CALPARAM_DONE) return FALSE;
  const double tp = CrtAtof(text.c_str());
  if (engine->QueryParameter("PSDParentIonMass", text) != CALPARAM_DONE) return FALSE;
  const double mp = CrtAtof(text.c_str());
  const double r = engine->GetPSDMirrorRatio();
  vertex = FirstEngineVertex();
  // The mass equation with B = G = 0 solved for A. A point at the parent-ion time divides by 0,
  // and ComputeCalConsts refuses the result.
  vertex.coordinates[0] = (point.mass - r * mp) / (r * (point.time - tp));
  vertex.coordinates[1] = 0.0;
  vertex.coordinates[2] = 0.0;
  return TRUE;
}

// Varies coordinates first to last - 1. A search over n values needs n + 1 starting vertices: the
// given one, and one for each coordinate moved by its step over divisor.
void CPSDCalMgr::Optimize(int first, int last, CVertex& vertex, int iterations, double divisor) {
  m_simplex.SetVertexNum(static_cast<short>(first), static_cast<short>(last - first));
  m_simplex.Init();
  m_simplex.SetVertex(0, &vertex);
  for (int j = first; j < last; ++j) {
    CVertex start = vertex;
    start.coordinates[j] += m_dStepSize[j] / divisor;
    m_simplex.SetVertex(j - first + 1, &start);
  }
  for (int round = 0; round < iterations; ++round) {
    // The trial constants must be in the engines before the error is measured, since GetStdError
    // converts through them.
    SetToVertex(m_simplex.NextStep());
    m_simplex.SetMerit(GetStdError());
    // The goal is not tested until the starting vertices have been measured: with three fitted
    // values there are four, and the first test comes in the eighth round.
    if (round > m_fitted + 3 && m_simplex.TestReachGoal(0.001)) break;
  }
  vertex = m_simplex.ReturnBestSetting();
}

BOOL CPSDCalMgr::ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks,
                                  const std::vector<double>& referenceMasses, const std::vector<double>& mirrorRatios,
                                  int count, int weighting, int centroid) {
  if (count < 1 || static_cast<size_t>(count) > peaks.size() || static_cast<size_t>(count) > referenceMasses.size() ||
      static_cast<size_t>(count) > mirrorRatios.size() || m_engines.empty())
    return FALSE;
  // Points beyond kMaxPoints are ignored.
  const int n = std::min(count, kMaxPoints);
  std::string text;
  if (m_engines[0]->QueryParameter("PSDParentIonMass", text) != CALPARAM_DONE) return FALSE;
  const double mp = CrtAtof(text.c_str());
  for (int i = 0; i < n; ++i)
    if (peaks[i].centroidX >= mp) return FALSE;
  // Points whose mirror ratio has no segment cannot be converted and are left out.
  std::vector<Point> points;
  double totalWeight = 0;
  for (int i = 0; i < n; ++i) {
    const VXPeakTableElement& p = peaks[i];
    const int engine = GetCalEngineByMirrorRatio(mirrorRatios[i]);
    if (engine < 0) continue;
    double w = 1.0;
    if (weighting == 1) {
      const double width = p.centroidRightX - p.centroidLeftX;
      if (width > 0) w = width;
    } else if (weighting == 2) {
      w = 1.0 / p.apexY;
    }
    // The weight is 1/(w*w): a width of 0.5 gives 4, and an apex of 20 gives w = 0.05 and weight
    // 400. An apex of 0 or less gives weight 0, and a width of 0 or less keeps w = 1.
    const double weight = w > 0 ? 1.0 / (w * w) : 0.0;
    // The peak position is turned back into a time with the present constants, so this must happen
    // before the search overwrites them.
    points.push_back({referenceMasses[i], m_engines[engine]->MassToTime(p.GetXVal(centroid)), weight, engine});
    totalWeight += weight;
  }
  if (points.empty() || !(totalWeight > 0)) return FALSE;
  m_points = points;
  CVertex vertex;
  if (points.size() >= 2) {
    vertex = FirstEngineVertex();
    // Two or three points fit A and B with G held at 0; four or more fit all three.
    m_fitted = points.size() <= 3 ? 2 : 3;
    if (m_fitted == 2) vertex.coordinates[2] = 0.0;
    vertex.first = 0;
    vertex.count = static_cast<short>(m_fitted);
    // Each run starts from the vertex the last one returned, with a fresh and smaller simplex. A's
    // step goes from 0.01 to 0.002 to about -0.0014, and the negative divisor tries the other
    // side.
    Optimize(0, m_fitted, vertex, 80, 1);
    Optimize(0, m_fitted, vertex, 120, 5);
    Optimize(0, m_fitted, vertex, 200, -7);
  } else if (!OnePointCalibration(points[0], vertex)) {
    return FALSE;
  }
  const double a = vertex.coordinates[0], b = vertex.coordinates[1], g = vertex.coordinates[2];
  if (!(a > 0) || a + b == 0 || !Finite({a, b, g})) return FALSE;
  // The search leaves the last vertex tried in the engines, which need not be the best, so the
  // accepted one is written again.
  SetToVertex(vertex);
  return TRUE;
}
