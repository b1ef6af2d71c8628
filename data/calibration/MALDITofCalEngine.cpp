/*
 * Converts flight times to masses and back with the equation that m_equationType selects: 5 has
 * five constants, 7 is a quadratic in time, 8 and 9 are the tandem forms. The constants sit in
 * m_coef.A and come from a context, from defaults computed out of the instrument settings, from
 * another calibration's context or from a fit to reference peaks. The fits first turn peak masses
 * back into times with the present constants, so a usable equation must be in place before them.
 * Whenever type 5 constants change, EvaluateMinUValue must follow, because EvaluateVJ relies on
 * its lower limit.
 */
#include "data/calibration/MALDITofCalEngine.h"

#include "data/calibration/CalText.h"
#include "data/calibration/LineSums.h"
#include "calibration_mgmt/SvdLeastSquares.h"
#include "peakutil/VXNonLinFit.h"
#include "peakutil/VXPersistUtils.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <cstring>

namespace {

enum class Kind { Text, Number, Mode, NegativeIons, Pulse, Double };

// The kind decides which member pointer is set: `real` for Double, neither for Text, `whole` for
// the rest. Code that follows a pointer must therefore deal with the serial number first.
struct Field {
  const char* key;
  Kind kind;
  double tEXPCOND::*real;
  int32_t tEXPCOND::*whole;
  bool required;
  double missing;  // the value of an optional double whose key is missing
};

// `required` is read for Double rows alone. A missing Number, Mode or NegativeIons entry fails the
// read whatever the flag says, a missing PulseEnable counts as on, and a missing serial number
// leaves the old text. MirrorVoltageRatio falls back to 1 because the default equation divides by
// it.
constexpr Field kFields[] = {
    {"SerialNumber", Kind::Text, nullptr, nullptr, false, 0},
    {"InstrumentType", Kind::Number, nullptr, &tEXPCOND::InstrumentType, true, 0},
    {"InstrumentMode", Kind::Mode, nullptr, &tEXPCOND::InstrumentMode, true, 0},
    {"NegativeIons", Kind::NegativeIons, nullptr, &tEXPCOND::NegativeIons, true, 0},
    {"PulseEnable", Kind::Pulse, nullptr, &tEXPCOND::PulseEnable, false, 0},
    {"TimeDelta", Kind::Double, &tEXPCOND::TimeDelta, nullptr, true, 0},
    {"MaxDataChannels", Kind::Number, nullptr, &tEXPCOND::MaxDataChannels, true, 0},
    {"FlightLength", Kind::Double, &tEXPCOND::FlightLength, nullptr, false, 0},
    {"AcceleratingVoltage", Kind::Double, &tEXPCOND::AcceleratingVoltage, nullptr, true, 0},
    {"Cal_A2", Kind::Double, &tEXPCOND::Cal_A2, nullptr, true, 0},
    {"InitialVelocity", Kind::Double, &tEXPCOND::InitialVelocity, nullptr, true, 0},
    {"ExtractDistance", Kind::Double, &tEXPCOND::ExtractDistance, nullptr, false, 0},
    {"StageTwoDistance", Kind::Double, &tEXPCOND::StageTwoDistance, nullptr, false, 0},
    {"GridVoltage", Kind::Double, &tEXPCOND::GridVoltage, nullptr, false, 0},
    {"DEPercent", Kind::Double, &tEXPCOND::DEPercent, nullptr, false, 0},
    {"PulseDelay", Kind::Double, &tEXPCOND::PulseDelay, nullptr, false, 0},
    {"PulseSwitchDelay", Kind::Double, &tEXPCOND::PulseSwitchDelay, nullptr, false, 0},
    {"FieldFreeDistance", Kind::Double, &tEXPCOND::FieldFreeDistance, nullptr, false, 0},
    {"GuideWireVoltage", Kind::Double, &tEXPCOND::GuideWireVoltage, nullptr, false, 0},
    {"GuideWireCorrection", Kind::Double, &tEXPCOND::GuideWireCorrection, nullptr, false, 0},
    {"MirrorLength", Kind::Double, &tEXPCOND::MirrorLength, nullptr, false, 0},
    {"MirrorVoltageRatio", Kind::Double, &tEXPCOND::MirrorVoltageRatio, nullptr, false, 1.0},
    {"MultiplierAccelDistance", Kind::Double, &tEXPCOND::MultiplierAccelDistance, nullptr, false, 0},
    {"MultiplierAccelVoltage", Kind::Double, &tEXPCOND::MultiplierAccelVoltage, nullptr, true, 0},
    {"DEDecayConstants", Kind::Double, &tEXPCOND::DEDecayConstants, nullptr, false, 0},
    {"GridRatioCorrection", Kind::Double, &tEXPCOND::GridRatioCorrection, nullptr, false, 0},
    {"GridAbsoluteCorrection", Kind::Double, &tEXPCOND::GridAbsoluteCorrection, nullptr, false, 0},
    {"ExtractCorrection", Kind::Double, &tEXPCOND::ExtractCorrection, nullptr, false, 0},
};

// The match is exact and case-sensitive. The read and write loops dereference the result without a
// test, so each key in the two order lists needs a row in kFields.
const Field* FindField(const std::string& key) {
  for (const Field& f : kFields)
    if (key == f.key) return &f;
  return nullptr;
}

// The read stops at the first bad entry, so this order decides which settings have already been
// stored when it fails. A new setting must be added here, in kWriteOrder and in kFields.
constexpr const char* kReadOrder[] = {"InstrumentType",
                                      "InstrumentMode",
                                      "SerialNumber",
                                      "InitialVelocity",
                                      "PulseEnable",
                                      "PulseDelay",
                                      "PulseSwitchDelay",
                                      "DEPercent",
                                      "DEDecayConstants",
                                      "FieldFreeDistance",
                                      "FlightLength",
                                      "ExtractDistance",
                                      "ExtractCorrection",
                                      "MirrorLength",
                                      "MirrorVoltageRatio",
                                      "GuideWireVoltage",
                                      "GuideWireCorrection",
                                      "GridVoltage",
                                      "MultiplierAccelDistance",
                                      "MultiplierAccelVoltage",
                                      "AcceleratingVoltage",
                                      "GridRatioCorrection",
                                      "GridAbsoluteCorrection",
                                      "StageTwoDistance",
                                      "NegativeIons",
                                      "Cal_A2",
                                      "TimeDelta",
                                      "MaxDataChannels"};

constexpr const char* kWriteOrder[] = {"SerialNumber",
                                       "InstrumentType",
                                       "InstrumentMode",
                                       "NegativeIons",
                                       "TimeDelta",
                                       "MaxDataChannels",
                                       "FlightLength",
                                       "AcceleratingVoltage",
                                       "Cal_A2",
                                       "InitialVelocity",
                                       "ExtractDistance",
                                       "StageTwoDistance",
                                       "GridVoltage",
                                       "DEPercent",
                                       "PulseDelay",
                                       "PulseSwitchDelay",
                                       "FieldFreeDistance",
                                       "GuideWireVoltage",
                                       "GuideWireCorrection",
                                       "MirrorLength",
                                       "MirrorVoltageRatio",
                                       "MultiplierAccelDistance",
                                       "MultiplierAccelVoltage",
                                       "DEDecayConstants",
                                       "GridRatioCorrection",
                                       "GridAbsoluteCorrection",
                                       "ExtractCorrection",
                                       "PulseEnable"};

// The position of a word is the stored InstrumentMode, and ComputeDefaultEqn tests for 0 as the
// linear mode, so the order must not change.
constexpr const char* kModeWords[] = {"Linear", "Reflector", "PSD", "TofTof"};

struct TandemField {
  const char* key;
  double T2InstrumentSettings::*member;
  bool required;
};

// The two second-mirror entries may be missing and then read as 0; the other four must be present.
constexpr TandemField kTandemFields[] = {
    {"PrecursorMass", &T2InstrumentSettings::PrecursorMass, true},
    {"SecondLensVoltage", &T2InstrumentSettings::SecondLensVoltage, true},
    {"LensLength", &T2InstrumentSettings::LensLength, true},
    {"InitialPosition", &T2InstrumentSettings::InitialPosition, true},
    {"Mirror2Length", &T2InstrumentSettings::Mirror2Length, false},
    {"Mirror2VoltageRatio", &T2InstrumentSettings::Mirror2VoltageRatio, false},
};

const TandemField* FindTandemField(const std::string& key) {
  for (const TandemField& f : kTandemFields)
    if (key == f.key) return &f;
  return nullptr;
}

// Text that is too long is cut to leave room for the terminating zero, which is written even for
// an empty text.
void SetSerialNumber(tEXPCOND& s, const std::string& text) {
  const size_t n = std::min(text.size(), sizeof s.SerialNumber - 1);
  std::memcpy(s.SerialNumber, text.data(), n);
  s.SerialNumber[n] = '\0';
}

bool AllFinite(const double* values, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// The conversions use 0 as their answer for "no result", so infinities and NaN are mapped to it.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

constexpr const char* kProfileSection = "Settings";
constexpr const char* kType7Keys[] = {"CalAnalA0", "CalAnalA1", "CalAnalA2"};
// The middle default is not 0 because MassToTime divides by that constant.
constexpr const char* kType7Defaults[] = {"0.0", "0.01", "0.0"};
constexpr const char* kTandemKeys[] = {"CalT2_To", "CalT2_B", "CalT2_A"};

}  // namespace

// ---- instrument settings in contexts

BOOL MALDITofCalEngine::ReadInstrumentSettings(const std::string& context, tEXPCOND& s) {
  // Values go straight into s, so a failed read leaves it partly updated; a caller that needs the
  // old settings afterwards must pass a copy.
  for (const char* key : kReadOrder) {
    const Field& f = *FindField(key);
    std::string text;
    const bool found = GetCalEntry(context, f.key, text, 0) != FALSE;
    switch (f.kind) {
      case Kind::Text:
        if (found) SetSerialNumber(s, text);
        break;
      case Kind::Number: {
        const double v = CrtAtof(text.c_str());
        if (!found || !std::isfinite(v)) return FALSE;
        // Fractions are dropped, so "3.9" is stored as 3, and values beyond 32 bits stop at the
        // nearest limit.
        s.*f.whole = vxcal::TruncateToLong(v);
        break;
      }
      case Kind::Mode: {
        if (!found) return FALSE;
        int32_t mode = -1;
        for (int32_t i = 0; i < 4; ++i)
          if (text == kModeWords[i]) mode = i;
        if (mode < 0) return FALSE;
        s.InstrumentMode = mode;
        break;
      }
      case Kind::NegativeIons:
        if (!found) return FALSE;
        // Any text except "OFF" counts as negative ions, whereas PulseEnable below is off for any
        // text except "ON".
        s.NegativeIons = text == "OFF" ? 0 : 1;
        break;
      case Kind::Pulse:
        s.PulseEnable = !found || text == "ON" ? 1 : 0;
        break;
      case Kind::Double: {
        // A number that overflows a double counts as missing, as in GetCalEntry's numeric form.
        const double v = found ? CrtAtof(text.c_str()) : f.missing;
        if (!std::isfinite(v) || !found) {
          if (f.required) return FALSE;
          s.*f.real = f.missing;
        } else {
          s.*f.real = v;
        }
        break;
      }
    }
  }
  return TRUE;
}

void MALDITofCalEngine::WriteInstrumentSettings(std::string& context, const tEXPCOND& s) {
  for (const char* key : kWriteOrder) {
    const Field& f = *FindField(key);
    switch (f.kind) {
      case Kind::Text:
        AddCalEntry(context, f.key, s.SerialNumber);
        break;
      case Kind::Number:
        AddCalEntry(context, f.key, s.*f.whole);
        break;
      case Kind::Mode:
        // A mode outside 0..3 has no word, so no entry is written for it.
        if (s.InstrumentMode >= 0 && s.InstrumentMode < 4) AddCalEntry(context, f.key, kModeWords[s.InstrumentMode]);
        break;
      case Kind::NegativeIons:
      case Kind::Pulse:
        AddCalEntry(context, f.key, s.*f.whole ? "ON" : "OFF");
        break;
      case Kind::Double:
        AddCalEntry(context, f.key, s.*f.real);
        break;
    }
  }
}

// Like the instrument settings, the members are stored one by one, so those before a missing
// required entry have already changed when FALSE is returned.
BOOL MALDITofCalEngine::ReadT2Settings(const std::string& context, T2InstrumentSettings& t) {
  for (const TandemField& f : kTandemFields) {
    double v = 0;
    if (!GetCalEntry(context, f.key, &v, 0)) {
      if (f.required) return FALSE;
      v = 0;
    }
    t.*f.member = v;
  }
  return TRUE;
}

void MALDITofCalEngine::WriteT2InstrumentSettings(std::string& context, const T2InstrumentSettings& t) {
  for (const TandemField& f : kTandemFields) AddCalEntry(context, f.key, t.*f.member);
}

// ---- parameters

BOOL MALDITofCalEngine::SetEquationType(int32_t type) {
  // The number of constants follows the type and controls how many values GetCalConsts and
  // SetCalConsts move. The constants themselves are not touched, so after a change of type they
  // must be loaded, computed or fitted anew. An unknown type changes nothing.
  if (type == 5)
    m_numConsts = 5;
  else if (type == 7 || type == 8 || type == 9)
    m_numConsts = 3;
  else
    return FALSE;
  m_equationType = type;
  return TRUE;
}

// The serial number has to be answered before the table lookup: its row has neither member
// pointer, and the general branch would follow a null one.
unsigned long MALDITofCalEngine::QueryParameter(const std::string& name, std::string& value) {
  if (name == "Cal_Type") {
    value = std::to_string(m_equationType);
  } else if (name == "Acq_Or_Anal") {
    value = vxcal::FormatG(m_analysisFlag, 15);
  } else if (name == "SerialNumber") {
    value = m_settings.SerialNumber;
  } else if (const Field* f = FindField(name)) {
    value = f->whole ? std::to_string(m_settings.*f->whole) : vxcal::FormatG(m_settings.*f->real, 15);
  } else if (const TandemField* t = FindTandemField(name)) {
    value = vxcal::FormatG(m_tandem.*t->member, 15);
  } else {
    return CALPARAM_UNKNOWN;
  }
  return CALPARAM_DONE;
}

// A value is parsed completely before anything is stored, so a refusal leaves the engine as it
// was. New settings do not alter m_coef; for types 5, 8 and 9 ComputeDefaultCal derives constants
// from them.
unsigned long MALDITofCalEngine::SetParameter(const std::string& name, const std::string& value) {
  if (name == "SerialNumber") {
    // Longer texts and line breaks would not survive the context.
    if (value.size() >= sizeof m_settings.SerialNumber || value.find_first_of("\r\n") != std::string::npos)
      return CALPARAM_REFUSED;
    SetSerialNumber(m_settings, value);
    return CALPARAM_DONE;
  }
  const Field* f = FindField(name);
  const TandemField* t = FindTandemField(name);
  // Whole numbers take the strict 32-bit parser. Past the Cal_Type case below, f cannot be null,
  // since `whole` is then true through f alone.
  const bool whole = name == "Cal_Type" || (f && f->whole);
  if (!whole && !f && !t && name != "Acq_Or_Anal") return CALPARAM_UNKNOWN;
  if (whole) {
    int32_t v = 0;
    if (!vxcal::ParseLong(value.c_str(), v)) return CALPARAM_REFUSED;
    if (name == "Cal_Type") return SetEquationType(v) ? CALPARAM_DONE : CALPARAM_REFUSED;
    m_settings.*f->whole = v;
    return CALPARAM_DONE;
  }
  double v = 0;
  if (!vxcal::ParseDouble(value.c_str(), v)) return CALPARAM_REFUSED;
  if (f)
    m_settings.*f->real = v;
  else if (t)
    m_tandem.*t->member = v;
  else
    m_analysisFlag = static_cast<float>(v);
  return CALPARAM_DONE;
}

// ---- constants

void MALDITofCalEngine::CopyCalConsts(double* out) { GetCalConsts(out); }

// The caller's array must hold as many values as the equation has constants: five for type 5,
// three for 7, 8 and 9.
int MALDITofCalEngine::GetCalConsts(double* out) {
  for (int32_t i = 0; i < m_numConsts && i < 5; ++i) out[i] = m_coef.A[i];
  return TRUE;
}

int MALDITofCalEngine::SetCalConsts(double* in) {
  for (int32_t i = 0; i < m_numConsts && i < 5; ++i) m_coef.A[i] = in[i];
  // The lower limit of the root mass depends on A0 and A4, so it has to follow the new values
  // before the next conversion.
  if (m_equationType == 5) EvaluateMinUValue(m_coef);
  return TRUE;
}

int MALDITofCalEngine::InspectCompatability(VXAnalysisCalEngine* other) {
  if (other == nullptr) {
    m_errorCode = CALERR_NO_OTHER_ENGINE;
    return FALSE;
  }
  const int32_t n = GetNumCalConsts();
  // The upper limit of 16 protects the two local arrays that GetCalConsts fills below.
  if (other->GetNumCalConsts() != n || n < 0 || n > 16) {
    m_errorCode = CALERR_EQUATION;
    return FALSE;
  }
  double mine[16], theirs[16];
  GetCalConsts(mine);
  other->GetCalConsts(theirs);
  for (int32_t i = 0; i < n; ++i) {
    // The comparison is exact: a difference in the last bit of one constant is enough to make the
    // engines incompatible.
    if (mine[i] != theirs[i]) {
      m_errorCode = CALERR_EQUATION;
      return FALSE;
    }
  }
  m_errorCode = CALERR_NONE;
  return TRUE;
}

// ---- conversions

void MALDITofCalEngine::EvaluateMinUValue(tVJCOEF& c) {
  // At this u the terms A0 u and A4 / u are equal in size; below it the reciprocal term would
  // dominate and the linear start in EvaluateVJ would be useless. A0 = 2 and A4 = 8 give a limit
  // of 2. The floor of 0.01 also keeps the division by u away from zero.
  const double u = c.A[0] > 0 ? std::sqrt(std::fabs(c.A[4] / c.A[0])) : 0.0;
  c.minRootMass = u > 0.01 ? u : 0.01;
}

// Solves t = A0 u - A1 - A2 u^2 - A3 u^3 - A4 / u for u, the square root of the mass, which
// callers must square. It starts from the linear part, adds the small terms to first order and
// ends with one Newton step. With A0 = 2, the other constants 0 and t = 200, u is 100 and the mass
// 10000.
double MALDITofCalEngine::EvaluateVJ(double t, const tVJCOEF& c) {
  const double a0 = c.A[0], a1 = c.A[1], a2 = c.A[2], a3 = c.A[3], a4 = c.A[4];
  if (a0 == 0) return 0.0;
  double u = (t + a1) / a0;
  if (u < c.minRootMass) u = c.minRootMass;
  const double u1 = u * (1.0 + (a2 * u + a3 * u * u + a4 / (u * u)) / a0);
  // At or below 1 the Newton step is skipped and the first-order value stands.
  if (u1 <= 1.0) return u1;
  const double f = a0 * u1 - a1 - a2 * u1 * u1 - a3 * u1 * u1 * u1 - a4 / u1 - t;
  const double df = a0 - 2 * a2 * u1 - 3 * a3 * u1 * u1 + a4 / (u1 * u1);
  const double delta = -f / df;
  // Under 10 the correction is damped in proportion to u1, so that half of it is applied at 5; at
  // 10 the factor reaches 1 and the two forms meet.
  return u1 >= 10.0 ? u1 + delta : u1 + delta * u1 * 0.1;
}

// The direct form of the equation that EvaluateVJ inverts, so no iteration is needed. Masses below
// 0.001, negative ones included, get a fixed time, which avoids the root of a negative number and
// a division by zero.
double MALDITofCalEngine::InvertVJ(double m, const tVJCOEF& c) {
  const double a0 = c.A[0], a1 = c.A[1], a2 = c.A[2], a3 = c.A[3], a4 = c.A[4];
  if (m < 0.001) return a0 - a1 - a4;
  const double u = std::sqrt(m);
  return a0 * u - a1 - (a3 * u + a2) * m - a4 / u;
}

// The result 0 stands for "no mass": an unknown type, unusable constants, a time without a
// solution or an overflow.
double MALDITofCalEngine::TimeToMass(double t) {
  double m = 0.0;
  switch (m_equationType) {
    case 5: {
      const double u = EvaluateVJ(t, m_coef);
      m = u * u;
      break;
    }
    case 7: {
      const double u = m_coef.A[0] + m_coef.A[1] * t + m_coef.A[2] * t * t;
      m = u * u;
      break;
    }
    case 8:
    case 9: {
      const double to = m_coef.A[0], b = m_coef.A[1], a = m_coef.A[2], mp = m_tandem.PrecursorMass;
      if (!(a > 0) || !(mp > 0)) return 0.0;
      const double tp = t + m_settings.Cal_A2 - to;
      // MassToTime's tandem formula is a quadratic in u = sqrt(m), and this is its discriminant. A
      // negative value means that the time lies beyond the largest one the formula can produce, so
      // no mass belongs to it.
      const double root = 1.0 / a - 4.0 * b * tp / std::sqrt(mp * a);
      if (root < 0) return 0.0;
      // The root is written with the sum in the denominator so that it also works for b = 0, where
      // the usual form divides by zero. With a = 4, b = 0 and tp = 3 the denominator is 0.5 + 0.5,
      // u is 6 and the mass 36.
      const double u = 2.0 * tp / (1.0 / std::sqrt(a) + std::sqrt(root));
      m = u * u;
      break;
    }
    default:
      return 0.0;
  }
  return m > 0 && std::isfinite(m) ? m : 0.0;
}

// As in TimeToMass, 0 stands for "no result", but it can also be a genuine time, so callers cannot
// tell the two apart.
double MALDITofCalEngine::MassToTime(double m) {
  double t = 0.0;
  switch (m_equationType) {
    case 5:
      t = InvertVJ(m, m_coef);
      break;
    case 7: {
      const double a0 = m_coef.A[0], a1 = m_coef.A[1], a2 = m_coef.A[2];
      if (a1 == 0 || m < 0) return 0.0;
      const double x0 = (std::sqrt(m) - a0) / a1;
      double x = x0;
      // Solves the quadratic by fixed-point steps, which settle when the A2 term is small beside
      // the linear one. With A0 = 0, A1 = 1, A2 = 0.01 and m = 100, x goes from 10 to 9, 9.19,
      // 9.155 and 9.162; the exact root is 9.161.
      for (int i = 0; i < 4; ++i) x = x0 - a2 * x * x / a1;
      t = x;
      break;
    }
    case 8:
    case 9: {
      const double to = m_coef.A[0], b = m_coef.A[1], a = m_coef.A[2], mp = m_tandem.PrecursorMass;
      if (!(a > 0) || !(mp > 0) || m < 0) return 0.0;
      // Cal_A2 is subtracted here and added in TimeToMass, so the two stay inverse to each other.
      // The factor with b shortens the time as the mass nears the precursor mass when b is
      // positive.
      t = to - m_settings.Cal_A2 + std::sqrt(m / a) * (1.0 - b * std::sqrt(m / mp));
      break;
    }
    default:
      return 0.0;
  }
  return Finite(t);
}

// ---- contexts

BOOL MALDITofCalEngine::ReadType5Constants(const std::string& context, double* out) const {
  std::string which;
  // The engine's flag is the fallback; a ReadCalAnal entry in the context overrides it, and then
  // only the text "TRUE" selects the CalAnalA set.
  bool analysis = m_analysisFlag != 0.0f;
  if (GetCalEntry(context, "ReadCalAnal", which, 0)) analysis = which == "TRUE";
  const char* prefix = analysis ? "CalAnalA" : "CalAcqA";
  for (int i = 0; i < 5; ++i) {
    const std::string key = prefix + std::to_string(i);
    // A failure can leave `out` half filled, so callers read into a local array and copy it once
    // all five are there.
    if (!GetCalEntry(context, key.c_str(), &out[i], 0)) return FALSE;
  }
  return TRUE;
}

int MALDITofCalEngine::WriteCalContext(std::string& context) {
  context.clear();
  WriteInstrumentSettings(context, m_settings);
  switch (m_equationType) {
    case 5:
      AddCalEntry(context, "CalAcqType", int32_t{5});
      // This entry makes ReadType5Constants pick the CalAnalA keys written next, whatever the
      // reading engine's own flag says.
      AddCalEntry(context, "ReadCalAnal", "TRUE");
      for (int i = 0; i < 5; ++i) AddCalEntry(context, ("CalAnalA" + std::to_string(i)).c_str(), m_coef.A[i]);
      return TRUE;
    case 7: {
      // The quadratic constants live in the application profile; 17 digits keep them exact.
      AppProfile* profile = CurrentAppProfile();
      // Without a profile the constants cannot be stored, so the call fails although the context
      // already holds the settings.
      if (profile == nullptr) return FALSE;
      for (int i = 0; i < 3; ++i)
        VXPersistUtils::WriteParamSetting(profile, kProfileSection, kType7Keys[i],
                                          vxcal::FormatG(m_coef.A[i], 17).c_str(), nullptr, 1);
      return TRUE;
    }
    case 8:
    case 9:
      WriteT2InstrumentSettings(context, m_tandem);
      AddCalEntry(context, "CalAcqType", m_equationType);
      for (int i = 0; i < 3; ++i) AddCalEntry(context, kTandemKeys[i], m_coef.A[i]);
      return TRUE;
    default:
      return FALSE;
  }
}

int MALDITofCalEngine::ReadCalContext(const std::string& context) {
  int32_t type = 0;
  // This text anywhere in the context selects type 7 before the settings are parsed, so m_settings
  // keeps its values in that case.
  if (context.find("TOF-TOF") != std::string::npos) {
    type = 7;
  } else {
    // The engine's own settings are the target, so even a failed read may have changed some of
    // them.
    if (!ReadInstrumentSettings(context, m_settings)) {
      m_errorCode = CALERR_CONTEXT;
      return FALSE;
    }
    double v = 0;
    if (!GetCalEntry(context, "CalAcqType", &v, 0)) {
      m_equationType = 3;  // no equation: both conversions give 0
      return FALSE;
    }
    type = vxcal::TruncateToLong(v);
  }
  // Types 4, 5, 7, 8 and 9 pass. Type 0, set on refusal, has no conversion, so both directions
  // then return 0.
  if (type < 4 || type > 9 || type == 6) {
    m_equationType = 0;
    m_errorCode = CALERR_EQUATION;
    return FALSE;
  }
  if (type == 7) {
    SetEquationType(7);
    AppProfile* profile = CurrentAppProfile();
    for (int i = 0; i < 3; ++i) {
      const std::string text = VXPersistUtils::GetParamSetting(profile, kProfileSection, kType7Keys[i],
                                                               kType7Defaults[i], "", PERSIST_FROM_PROFILE);
      const double v = CrtAtof(text.c_str());
      // A stored text that yields no finite number is replaced by the built-in default for that
      // constant, not by 0.
      m_coef.A[i] = std::isfinite(v) ? v : CrtAtof(kType7Defaults[i]);
    }
    return TRUE;
  }
  if (type == 8 || type == 9) {
    SetEquationType(type);
    // The three constants are collected here first, so that a missing key leaves m_coef unchanged.
    double c[3];
    for (int i = 0; i < 3; ++i) {
      if (!GetCalEntry(context, kTandemKeys[i], &c[i], 0)) {
        m_errorCode = CALERR_CONTEXT;
        return FALSE;
      }
    }
    std::copy(c, c + 3, m_coef.A);
    return ReadT2Settings(context, m_tandem);
  }
  // Type 4 arrives here too and is handled as type 5 from now on; WriteCalContext will then store
  // 5.
  SetEquationType(5);
  double a[5];
  if (!ReadType5Constants(context, a)) {
    m_errorCode = CALERR_CONTEXT;
    return FALSE;
  }
  std::copy(a, a + 5, m_coef.A);
  EvaluateMinUValue(m_coef);
  m_errorCode = CALERR_NONE;
  return TRUE;
}

// Another calibration is accepted only for the same instrument in the same mode, since its
// constants depend on both. The settings go into the caller's separate structure, so m_settings is
// not affected.
BOOL MALDITofCalEngine::ReadImportSource(const std::string& context, tEXPCOND& theirs) {
  if (!ReadInstrumentSettings(context, theirs)) {
    m_errorCode = CALERR_CONTEXT;
    return FALSE;
  }
  if (std::strcmp(theirs.SerialNumber, m_settings.SerialNumber) != 0) {
    m_errorCode = CALERR_SERIAL_NUMBER;
    return FALSE;
  }
  if (theirs.InstrumentMode != m_settings.InstrumentMode) {
    m_errorCode = CALERR_INSTRUMENT_MODE;
    return FALSE;
  }
  return TRUE;
}

// Brings in another context's constants relative to the defaults, while the engine keeps its own
// settings and equation type. The constants are replaced only after the checks have passed.
int MALDITofCalEngine::ImportExternalCalib(const std::string& context) {
  tEXPCOND theirs;
  if (!ReadImportSource(context, theirs)) return FALSE;
  double v = 0;
  // A context without this entry is taken to have the engine's own type; a type 4 entry counts as
  // 5.
  if (GetCalEntry(context, "CalAcqType", &v, 0)) {
    int32_t type = vxcal::TruncateToLong(v);
    if (type == 4) type = 5;
    if (type != m_equationType) {
      m_errorCode = CALERR_EQUATION;
      return FALSE;
    }
  }
  if (m_equationType == 5) {
    // Carry the context's offset from its own default equation over to this engine's default.
    tVJCOEF mine, other;
    ComputeDefaultEqn(&mine, &m_settings);
    ComputeDefaultEqn(&other, &theirs);
    double a[5];
    if (!ReadType5Constants(context, a)) {
      m_errorCode = CALERR_CONTEXT;
      return FALSE;
    }
    // With an own default of 10.0, a context value of 10.3 and a default of 10.1 for the context's
    // settings, the result is 10.2: the measured deviation of 0.2 moves over, the difference in
    // settings does not.
    for (int i = 0; i < 5; ++i) a[i] = mine.A[i] + a[i] - other.A[i];
    if (!AllFinite(a, 5)) {
      m_errorCode = CALERR_CONTEXT;
      return FALSE;
    }
    std::copy(a, a + 5, m_coef.A);
    EvaluateMinUValue(m_coef);
    m_errorCode = CALERR_NONE;
    return TRUE;
  }
  if (m_equationType == 8 || m_equationType == 9) {
    T2InstrumentSettings theirTandem;
    if (!ReadT2Settings(context, theirTandem)) return FALSE;
    const auto tandemDefault = m_equationType == 8 ? ComputeFragmentDefault : Compute2MirrorsDefault;
    // The zeros matter when a default cannot be computed: the function then leaves the array
    // alone, and that side contributes nothing to the sum below.
    double mine[3] = {}, other[3] = {}, c[3];
    tandemDefault(mine, &m_settings, &m_tandem);
    tandemDefault(other, &theirs, &theirTandem);
    for (int i = 0; i < 3; ++i) {
      if (!GetCalEntry(context, kTandemKeys[i], &c[i], 0)) {
        m_errorCode = CALERR_CONTEXT;
        return FALSE;
      }
      c[i] = mine[i] + c[i] - other[i];
    }
    if (!AllFinite(c, 3)) {
      m_errorCode = CALERR_CONTEXT;
      return FALSE;
    }
    std::copy(c, c + 3, m_coef.A);
    return TRUE;
  }
  // Type 7 ends here as well, because it has no default equation from which an offset could be
  // measured.
  m_errorCode = CALERR_EQUATION;
  return FALSE;
}

// ---- default equations

int MALDITofCalEngine::ComputeDefaultCal() {
  // Each default is built in a local block first, so a failure leaves the present constants in
  // use. Type 7 has no default and returns FALSE.
  if (m_equationType == 5) {
    tVJCOEF block;
    if (!ComputeDefaultEqn(&block, &m_settings)) return FALSE;
    std::copy(block.A, block.A + 5, m_coef.A);
    // Needed even though the block has a limit of its own: the simple flight-length path in
    // ComputeDefaultEqn returns without computing it.
    EvaluateMinUValue(m_coef);
    return TRUE;
  }
  if (m_equationType == 8 || m_equationType == 9) {
    double out[3];
    const BOOL ok = m_equationType == 8 ? ComputeFragmentDefault(out, &m_settings, &m_tandem)
                                        : Compute2MirrorsDefault(out, &m_settings, &m_tandem);
    if (!ok) return FALSE;
    std::copy(out, out + 3, m_coef.A);
    return TRUE;
  }
  return FALSE;
}

// Derives the type 5 constants from the instrument's geometry and voltages. The block is reset
// first and filled at the end, so after FALSE it holds just the initial values. The function uses
// nothing but its arguments, which lets the import and the deflector conversions call it with
// other settings.
BOOL MALDITofCalEngine::ComputeDefaultEqn(tVJCOEF* out, const tEXPCOND* settings) {
  *out = tVJCOEF();
  const tEXPCOND& s = *settings;
  if (s.AcceleratingVoltage < 10) return FALSE;
  // Without a field-free distance the total flight length must do: A0 alone is set and time
  // becomes proportional to the square root of the mass.
  if (s.FieldFreeDistance <= 0.1) {
    if (s.FlightLength <= 0.1) return FALSE;
    const double a0 = s.FlightLength / std::sqrt(s.AcceleratingVoltage * 190440000.0);
    if (!std::isfinite(a0)) return FALSE;
    out->A[0] = a0;
    return TRUE;
  }
  const double L = s.FieldFreeDistance;
  double d = s.ExtractDistance + s.ExtractCorrection;
  // The distance is a divisor further down, so a correction must not bring it to zero or below.
  if (d < 0.001) d = 0.001;
  const bool linear = s.InstrumentMode == 0;
  const double Lg = linear ? L - s.MirrorLength - 100.0 : L;
  // In linear mode a mirror length of 0 removes the mirror terms, since m1 then becomes 0.
  const double M = linear ? 0.0 : s.MirrorLength;
  const double G = s.GuideWireCorrection * s.GuideWireVoltage * Lg;
  const double Vk = s.AcceleratingVoltage * 0.001;
  double Vm = s.NegativeIons ? -s.MultiplierAccelVoltage : s.MultiplierAccelVoltage;
  double S2 = s.StageTwoDistance;
  double g = 0.0;
  // The second extraction stage takes part only when both its distance and the grid voltage are
  // set. Otherwise g stays 0, which makes the ratio q equal to 1.
  if (S2 >= 0.001 && s.GridVoltage >= 0.001) {
    g = s.GridVoltage;
    // The cap keeps 100 - g from reaching zero in the ratios below.
    if (100.0 - g < 0.001) g = 99.999;
    const double R = (100.0 - g) * S2 / (g * d);
    const double c = (R - 1.0) * s.GridRatioCorrection + s.GridAbsoluteCorrection * 0.01 * g * Vk / S2;
    // The correction moves length from one stage to the other without changing their sum: d = 2,
    // S2 = 10 and c = 0.1 become 1.9 and 10.1.
    S2 += c;
    d -= c;
  }
  const double vi = s.InitialVelocity * 1e-6;
  // A grid at 90 percent gives q = 10.
  const double q = 100.0 / (100.0 - g);
  // These values describe a source without a pulse: k + 1 and Td are both 0, so w and A4 vanish
  // and A1 is simply Cal_A2.
  double Td = 0.0, k = -1.0;
  if (s.PulseEnable) {
    Td = s.PulseSwitchDelay + s.PulseDelay;
    // For g = 90 and a DEPercent of 10, k is -0.1 * 90 / 10 = -0.9. A decay constant above 0.5
    // lowers it further by its exponential.
    k = -s.DEPercent * 0.01 * g / (100.0 - g);
    if (s.DEDecayConstants > 0.5) k -= std::exp(-s.DEDecayConstants);
  }
  const double m1 = 4.0 * M / (s.MirrorVoltageRatio * L);
  const double sq = std::sqrt(q);
  const double w = (k + 1.0) * Td * vi / d;
  const double b1 = (1.0 - m1) / q - (sq * d - S2 / (sq + 1.0)) * 2.0 / L;
  // The general form divides by q - 1, so a q of practically 1, as without a grid, needs the
  // shorter expression.
  const double b2 = q - 1.0 > 0.001 ? (3.0 - m1) / (q * q) - (((1.0 / q - sq) * S2) / (q - 1.0) + sq * d) * 2.0 / L
                                    : 3.0 - m1 - 2.0 * d / L;
  const double T1 = (S2 / (sq + 1.0) + d) * 2.0 * sq / L + m1 + 1.0;
  double f = 1.0;
  // The factor divides by Vm, so a multiplier voltage near zero leaves it at 1.
  if (std::fabs(Vm) >= 0.001) {
    // A decelerating voltage as large as the accelerating one would put a negative number under
    // the root; the limit leaves 0.001 there.
    if (Vm / Vk + 1.0 < 0.001) Vm = -0.999 * Vk;
    f = 1.0 + (std::sqrt(Vm / Vk + 1.0) - 1.0) * (2.0 * s.MultiplierAccelDistance / L) * (Vk / Vm);
  }
  tVJCOEF c;
  c.A[2] = 20.7285341796 * q * vi * d / (2.0 * Vk);
  const double P = 0.5 * b2 * w + b1;
  c.A[3] = 94.37411412493366 * q * vi * vi * L * P / (16.0 * Vk * std::sqrt(Vk));
  c.A[4] = std::sqrt(Vk) * Td * Td * L * P * (k + 1.0) * k / (18.21144 * q * d * d);
  // TimeToMass adds A1 to the time, so this is the start offset: with k = -0.9 and Td = 100 it is
  // Cal_A2 + 90.
  c.A[1] = s.Cal_A2 - k * Td;
  // The drift length is stretched by the multiplier factor and by the source and mirror terms, and
  // the guide-wire part is taken off last. A0 below is proportional to the result.
  c.effectiveLength = L * f * (T1 + w * (0.5 * b1 + 0.125 * b2 * w)) - G;
  c.A[0] = 4.55286 * c.effectiveLength / (2.0 * std::sqrt(Vk));
  c.totalDelay = Td;
  c.b1 = b1;
  c.b2 = b2;
  c.gridRatio = q;
  // This must follow the assignment of A0 and A4, and it must come before the finiteness test,
  // which includes the limit.
  EvaluateMinUValue(c);
  // A zero mirror-voltage ratio or a similar setting makes the physics meaningless: no constants then.
  const double all[] = {c.A[0],       c.A[1], c.A[2], c.A[3],     c.A[4], c.minRootMass, c.effectiveLength,
                        c.totalDelay, c.b1,   c.b2,   c.gridRatio};
  if (!AllFinite(all, 11)) return FALSE;
  *out = c;
  return TRUE;
}

namespace {
// The tandem defaults; `secondMirror` adds the second mirror's path.
BOOL TandemDefault(double* out, const tEXPCOND& s, const T2InstrumentSettings& t, bool secondMirror) {
  // The grid voltage is a divisor two steps below, so 0 is refused at once.
  if (s.AcceleratingVoltage < 10 || s.GridVoltage == 0) return FALSE;
  double d = s.ExtractDistance + s.ExtractCorrection;
  if (d < 0.001) d = 0.001;
  const double Vk = s.AcceleratingVoltage * 0.001;
  const double V1 = s.NegativeIons ? -Vk * s.MirrorVoltageRatio : Vk * s.MirrorVoltageRatio;
  // A grid at 50 percent gives r = 2.
  const double r = 1.0 / (s.GridVoltage * 0.01);
  const double e0v = 2.27643 * s.InitialVelocity;
  const double e0 = e0v * e0v * t.PrecursorMass * 1e-12;
  // The energy left after the start position is taken into account, plus the share e0 from the
  // initial velocity, which grows with the precursor mass.
  const double U = Vk * (1.0 - t.InitialPosition / (r * d)) + e0;
  const double sigma = std::sqrt(r);
  const double lens = t.LensLength * (1.0 - 0.5 * std::sqrt((U - t.SecondLensVoltage) / U));
  const double S2 = s.StageTwoDistance;
  // All parts of the path are expressed as one equivalent drift length: lens and source, second
  // stage, mirror and field-free region. A lens voltage above a positive U makes the root NaN,
  // which carries through to the finiteness test.
  double Leff = 2.0 * (lens + sigma * d - t.InitialPosition) + 2.0 * S2 * sigma / (sigma + 1.0) +
                4.0 * U * s.MirrorLength / V1 + s.FieldFreeDistance;
  if (secondMirror) {
    const double V2 = s.NegativeIons ? -Vk * t.Mirror2VoltageRatio : Vk * t.Mirror2VoltageRatio;
    Leff += 4.0 * U * t.Mirror2Length / V2;
  }
  // The order is To, B, A as in m_coef.A. To starts at 0 because this model gives no offset; a fit
  // can move it later.
  const double c[3] = {0.0, std::sqrt(e0 / U) * 2.0 * (r * d - t.InitialPosition) / Leff,
                       4.0 * U / ((4.55286 * Leff) * (4.55286 * Leff))};
  if (!AllFinite(c, 3)) return FALSE;
  // The output is written on success alone, which callers rely on when they preset it with zeros.
  std::copy(c, c + 3, out);
  return TRUE;
}
}  // namespace

BOOL MALDITofCalEngine::ComputeFragmentDefault(double* out, const tEXPCOND* settings,
                                               const T2InstrumentSettings* tandem) {
  return TandemDefault(out, *settings, *tandem, false);
}

// Used for type 9, while type 8 takes the one-mirror form; both share a signature so that
// ImportExternalCalib can choose between them through one pointer.
BOOL MALDITofCalEngine::Compute2MirrorsDefault(double* out, const tEXPCOND* settings,
                                               const T2InstrumentSettings* tandem) {
  return TandemDefault(out, *settings, *tandem, true);
}

namespace {
// The default equation of a linear path of the given field-free length under the engine's other settings.
tVJCOEF LinearPathBlock(const tEXPCOND& settings, double distance, BOOL (*defaultEqn)(tVJCOEF*, const tEXPCOND*)) {
  // Working on a copy keeps the engine's settings and its own calibration unaffected by the
  // deflector calculation.
  tEXPCOND s = settings;
  s.FieldFreeDistance = distance;
  s.InstrumentMode = 0;
  // With this distance at 0 the multiplier factor becomes 1, so the time ends at the deflector and
  // not at the detector. Clearing Cal_A2 likewise removes the detector's time offset.
  s.MultiplierAccelDistance = 0;
  s.Cal_A2 = 0;
  tVJCOEF block;
  defaultEqn(&block, &s);
  return block;
}
}  // namespace

// The constants are worked out anew for each call from the current settings, so no fitted constant
// has an influence here.
double MALDITofCalEngine::DeflectorMassToTime(double mass, double distance) {
  return Finite(InvertVJ(mass, LinearPathBlock(m_settings, distance, ComputeDefaultEqn)));
}

double MALDITofCalEngine::DelfectorTimeToMass(double time, double distance) {
  const double u = EvaluateVJ(time, LinearPathBlock(m_settings, distance, ComputeDefaultEqn));
  // EvaluateVJ returns the square root of the mass, hence the square.
  return Finite(u * u);
}

// ---- fits

int MALDITofCalEngine::ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks,
                                        const std::vector<double>& referenceMasses, int count, int weighting,
                                        int centroid) {
  // Both lists must cover `count`, because they are read by index in parallel: peak i belongs to
  // reference mass i.
  if (count < 1 || static_cast<size_t>(count) > peaks.size() || static_cast<size_t>(count) > referenceMasses.size())
    return FALSE;
  std::vector<tPEAKTIME> points(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const VXPeakTableElement& p = peaks[i];
    double w = 1.0;
    // w acts as an uncertainty: the centroid width for weighting 1, the reciprocal peak height for
    // 2, and otherwise 1. A width of 0 or less keeps 1.
    if (weighting == 1) {
      const double width = p.centroidRightX - p.centroidLeftX;
      if (width > 0) w = width;
    } else if (weighting == 2) {
      w = 1.0 / p.apexY;
    }
    points[i].mass = referenceMasses[i];
    // The peaks carry masses, not times, so the present equation has to turn them back. It must be
    // the one that produced those masses, or the fit starts from wrong times.
    points[i].time = MassToTime(p.GetXVal(centroid));
    // A width of 0.5 gives a weight of 4 and a height of 100 one of 10000. Where w is not
    // positive, the weight is 0.
    points[i].weight = w > 0 ? 1.0 / (w * w) : 0.0;
  }
  return ComputeInternalCalibration(count, points.data());
}

int MALDITofCalEngine::ComputeInternalCalibration(int count, tPEAKTIME* points) {
  if (count < 1 || points == nullptr) return FALSE;
  switch (m_equationType) {
    case 5:
      return FitType5(count, points);
    case 7:
      return FitType7(count, points);
    case 8:
    case 9: {
      // The precursor mass and Cal_A2 go in as known quantities; only To, B and A are copied back
      // after a successful fit.
      double p[5] = {m_coef.A[0], m_coef.A[1], m_coef.A[2], m_tandem.PrecursorMass, m_settings.Cal_A2};
      if (!FitT0BetaA(count, points, p)) return FALSE;
      std::copy(p, p + 3, m_coef.A);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL MALDITofCalEngine::FitType5(int count, const tPEAKTIME* points) {
  // t + A2 u^2 + A3 u^3 + A4 / u = A0 u - A1 is a straight line in u = sqrt(m).
  const double a2 = m_coef.A[2], a3 = m_coef.A[3], a4 = m_coef.A[4];
  // The first usable mass serves to find out whether there are at least two different ones;
  // repeats of a single mass cannot fix a line.
  double firstMass = 0;
  for (int i = 0; i < count; ++i) {
    if (points[i].mass > 0.01) {
      firstMass = points[i].mass;
      break;
    }
  }
  double s = 0, su = 0, suu = 0, sr = 0, sur = 0;
  int used = 0;
  bool varied = false;
  for (int i = 0; i < count; ++i) {
    const double m = points[i].mass;
    // Tiny masses are left out because A4 / u would grow without limit.
    if (!(m > 0.01)) continue;
    const double u = std::sqrt(m);
    const double r = points[i].time + a2 * u * u + a3 * u * u * u + a4 / u;
    const double w = points[i].weight > 0 ? points[i].weight : 1.0;
    s += w;
    su += w * u;
    suu += w * u * u;
    sr += w * r;
    sur += w * u * r;
    ++used;
    if (m != firstMass) varied = true;
  }
  double d = suu * s - su * su;
  // When the two products agree to about eight digits, their difference is rounding noise, and a
  // line taken from it would be arbitrary.
  if (d != 0 && su != 0 && std::fabs(1.0 - suu * s / (su * su)) < 1e-8) d = 0;
  double a0, a1 = m_coef.A[1];
  if (d != 0 && used > 1 && varied) {
    // The slope is A0 and the intercept is -A1, hence the minus sign in the next line. A2, A3 and
    // A4 keep their values throughout.
    a0 = (sur * s - sr * su) / d;
    a1 = -(sr * suu - sur * su) / d;
  } else {
    // With only one mass the old A1 is kept and A0 alone adjusted: u = 10, r = 19 and A1 = 1 give
    // A0 = 20 / 10 = 2. A zero sum means that no point was usable.
    if (su == 0) return FALSE;
    a0 = (a1 * s + sr) / su;
  }
  // The negated comparison also rejects NaN. Nothing has been stored up to here, so a refused fit
  // keeps the old calibration.
  if (!(a0 >= 0.001) || !std::isfinite(a0) || !std::isfinite(a1)) return FALSE;
  m_coef.A[0] = a0;
  m_coef.A[1] = a1;
  EvaluateMinUValue(m_coef);
  return TRUE;
}

BOOL MALDITofCalEngine::FitType7(int count, const tPEAKTIME* points) {
  // sqrt(m) = A0 + A1 t + A2 t^2; the weights are not used.
  const double a0 = m_coef.A[0], a2 = m_coef.A[2];
  // One point can fix one coefficient, so A0 and A2 are kept and the slope is made to pass through
  // it: with both at 0, t = 50 and mass 25 give 5 / 50 = 0.1.
  if (count == 1) {
    const double x = points[0].time, y = std::sqrt(points[0].mass);
    if (x == 0) return FALSE;
    const double a1 = (y - a2 * x * x - a0) / x;
    if (!std::isfinite(a1)) return FALSE;
    m_coef.A[1] = a1;
    return TRUE;
  }
  // Least squares through the singular value decomposition, on times scaled to at most 1 so that the powers of
  // t stay comparable; a rank test refuses points that do not determine the coefficients.
  const int ma = count >= 4 ? 3 : 2;
  // The largest time becomes the unit. If all times are 0 there is nothing to scale by, and the
  // fit is refused.
  double scale = 0;
  for (int i = 0; i < count; ++i) scale = std::max(scale, std::fabs(points[i].time));
  if (!(scale > 0) || !std::isfinite(scale)) return FALSE;
  // These vectors count from 1, which is why the loops write to i + 1.
  nqcal::SvdVector x(1, count), y(1, count), sig(1, count), a(1, ma), w(1, ma);
  for (int i = 0; i < count; ++i) {
    const double t = points[i].time;
    x[i + 1] = t / scale;
    // With two or three points A2 is not fitted; its known share is taken off first so that the
    // remaining line does not absorb it.
    y[i + 1] = std::sqrt(points[i].mass) - (ma == 2 ? a2 * t * t : 0.0);
    sig[i + 1] = 1.0;
  }
  std::unique_ptr<nqcal::SvdMatrix> u, v;
  if (FAILED(nqcal::AllocMatrix(1, count, 1, ma, u)) || FAILED(nqcal::AllocMatrix(1, ma, 1, ma, v))) return FALSE;
  if (FAILED(nqcal::SvdFitPolyStrict(x, y, sig, count, &a, ma, u.get(), v.get(), &w, 1e-12))) return FALSE;
  // Undoes the scaling: the fit was in t / scale, so the linear coefficient is divided by scale
  // once and the quadratic one twice.
  const double c[3] = {a[1], a[2] / scale, ma == 3 ? a[3] / (scale * scale) : a2};
  if (!AllFinite(c, 3)) return FALSE;
  std::copy(c, c + 3, m_coef.A);
  return TRUE;
}

namespace {

// x = t + Cal_A2 against y = sqrt(m) - B m / sqrt(Mp) is the straight line x = To + y / sqrt(A). `to` is kept
// when the points do not fix the intercept. False when the line has no solution or gives no positive A.
bool TandemLine(int count, const tPEAKTIME* points, double b, double mp, double calA2, double& to, double& a) {
  vxcal::LineSums sums;
  for (int i = 0; i < count; ++i)
    sums.Add(points[i].weight, points[i].time + calA2, std::sqrt(points[i].mass) - b * points[i].mass / std::sqrt(mp));
  const double d = sums.Determinant();
  const auto& [s, sy, syy, sx, sxy] = sums;
  double k, newTo = to;
  // Slope and intercept follow from the normal equations. A single point, or points with
  // practically equal y, give no usable determinant and take the branch with the fixed intercept.
  if (count > 1 && d != 0) {
    k = (sxy * s - sx * sy) / d;
    newTo = (syy * sx - sxy * sy) / d;
  } else {
    if (syy == 0) return false;
    k = (sxy - sy * to) / syy;
  }
  // The slope is 1 / sqrt(A), so k = 0.5 gives A = 4. A slope of 0 gives infinity and is refused
  // on the next line.
  const double newA = 1.0 / (k * k);
  if (!std::isfinite(newTo) || !std::isfinite(newA) || !(newA > 0)) return false;
  // Both results are stored together after the checks, so a failed line leaves the caller's pair
  // consistent.
  to = newTo;
  a = newA;
  return true;
}

// The tandem model for (To, B, A, Mp) at x = t + Cal_A2, with the series derivatives of the fit.
void TandemModel(double x, double* p, double* y, double* dyda, int na) {
  // The value is the same closed form as in TimeToMass, while the derivatives are series in zeta
  // that hold for small values. They steer the steps of the fit but do not change the function
  // being fitted.
  const double to = p[0], b = p[1], a = p[2], mp = p[3];
  const double xp = x - to;
  const double dn = std::sqrt(1.0 / a - 4.0 * b * xp / std::sqrt(mp * a)) + 1.0 / std::sqrt(a);
  const double r = 2.0 * xp / dn;
  *y = r * r;
  if (na < 4) return;
  const double z = xp * std::sqrt(a / mp);
  const double zeta = z * b;
  dyda[0] = -8.0 * xp / (dn * dn);
  dyda[1] = ((45.0 * zeta + 10.0) * zeta + 2.0) * z * z * z * mp;
  dyda[2] = z * z * mp / (2.0 * a) * (((75.0 * zeta + 20.0) * zeta + 6.0) * zeta + 2.0);
  // Mp is a known quantity of the fit, so its derivative is set to 0.
  dyda[3] = 0.0;
}

}  // namespace

BOOL MALDITofCalEngine::FitT0BetaA(int count, const tPEAKTIME* points, double* parameters) {
  // The fit works on local copies; `parameters` is written at the very end, so the caller's values
  // survive a failure.
  double to = parameters[0], b = parameters[1], a = parameters[2], mp = parameters[3];
  const double calA2 = parameters[4];
  if (count < 1 || !(mp > 0)) return FALSE;
  // With one or two points this line is the whole fit, and B keeps its value. With more it
  // provides the start for the refinement.
  if (!TandemLine(count, points, b, mp, calA2, to, a)) return FALSE;
  if (count >= 3) {
    // Refine B alone, each round followed by the straight line for To and A under the new B.
    std::vector<double> x(count), y(count), sigma(count);
    for (int i = 0; i < count; ++i) {
      x[i] = points[i].time + calA2;
      y[i] = points[i].mass;
      sigma[i] = 1.0 / points[i].weight;
    }
    std::vector<VXNonLinFitParam> params(4);
    for (VXNonLinFitParam& p : params) {
      p.upperBound = DBL_MAX;
      p.lowerBound = DBL_MIN;
      p.fittedValue = 1.0;
      p.standardError = 1.0;
    }
    // The flag is set for index 1 alone, so the nonlinear fit moves B while To, A and Mp take part
    // with their present values.
    const auto refine = [&] {
      const double start[4] = {to, b, a, mp};
      for (int j = 0; j < 4; ++j) {
        params[j].value = start[j];
        params[j].fitFlag = j == 1 ? 1 : 0;
      }
      T2MrqMin(x.data(), y.data(), sigma.data(), static_cast<unsigned long>(count), params, 1e-6, 50);
      to = params[0].fittedValue;
      b = params[1].fittedValue;
      a = params[2].fittedValue;
      mp = params[3].fittedValue;
    };
    // B and the pair To and A depend on each other, so they are improved in turn for a fixed
    // number of rounds. A round in which the line fails ends the whole fit.
    for (int round = 0; round < 30; ++round) {
      refine();
      if (!TandemLine(count, points, b, mp, calA2, to, a)) return FALSE;
    }
    // The loop ends with a line fit, so B is adjusted once more to the final To and A.
    refine();
  }
  const double result[4] = {to, b, a, mp};
  if (!AllFinite(result, 4) || !(a > 0)) return FALSE;
  std::copy(result, result + 4, parameters);
  return TRUE;
}

unsigned long MALDITofCalEngine::T2MrqMin(const double* x, double* y, double* sigma, unsigned long count,
                                          std::vector<VXNonLinFitParam>& parameters, double tolerance,
                                          unsigned long maximum) {
  const int k = static_cast<int>(parameters.size());
  const int n = static_cast<int>(count);
  if (k == 0 || n == 0) return 0;
  // Each matrix is one block with a table of row pointers, the form the fitting routine takes; the
  // blocks must live as long as the pointers.
  std::vector<double> covarData(static_cast<size_t>(k) * k, 0.0), curvData(static_cast<size_t>(k) * k, 0.0);
  std::vector<double*> covar(k), curv(k);
  for (int i = 0; i < k; ++i) {
    covar[i] = &covarData[static_cast<size_t>(i) * k];
    curv[i] = &curvData[static_cast<size_t>(i) * k];
  }
  std::vector<double> a(k), w(k, 0.0);
  std::vector<int> ia(k);
  for (int j = 0; j < k; ++j) {
    a[j] = parameters[j].value;
    ia[j] = parameters[j].fitFlag;
  }
  // The calls follow the usual scheme of this kind of fit: a negative lambda sets it up, positive
  // values make the steps, and 0 at the end asks for the covariances.
  double chisq = 0, lambda = -1.0;
  VXNonLinFit::SvdMrqMin(x, y, sigma, n, a.data(), ia.data(), k, covar.data(), curv.data(), w.data(), &chisq,
                         TandemModel, &lambda);
  double ochisq = chisq;
  // The damping starts very small, at 5e-7 for a tolerance of 1e-6, so the first steps are close
  // to plain Gauss-Newton steps.
  lambda = tolerance * 0.5;
  unsigned long steps = 0;
  for (; steps < maximum; ++steps) {
    VXNonLinFit::SvdMrqMin(x, y, sigma, n, a.data(), ia.data(), k, covar.data(), curv.data(), w.data(), &chisq,
                           TandemModel, &lambda);
    // Each step may leave the permitted range, so every parameter is brought back into its bounds
    // before the next one.
    for (int j = 0; j < k; ++j) a[j] = std::clamp(a[j], parameters[j].lowerBound, parameters[j].upperBound);
    if (chisq < ochisq) {
      // An improvement from 100 to 99.99995 is 5e-7 and ends a fit with tolerance 1e-6, but not
      // before the seventh step. Steps without improvement do not end it; the maximum does.
      if (1.0 - chisq / ochisq < tolerance && steps > 5) break;
      ochisq = chisq;
    }
  }
  lambda = 0.0;
  VXNonLinFit::SvdMrqMin(x, y, sigma, n, a.data(), ia.data(), k, covar.data(), curv.data(), w.data(), &chisq,
                         TandemModel, &lambda);
  for (int j = 0; j < k; ++j) {
    parameters[j].fittedValue = a[j];
    // The covariances are read only after the call with lambda 0; the diagonal element is the
    // variance of the parameter.
    parameters[j].standardError = std::sqrt(covar[j][j]);
  }
  return steps;
}

// Replaces the current equation by a quadratic that follows it at the given peaks, then switches
// the engine to type 7. The present constants must be valid at the call, since they supply the
// times.
int MALDITofCalEngine::ComputeTOFTOFCalConsts(const std::vector<VXPeakTableElement*>& peaks, int count) {
  if (count < 1 || static_cast<size_t>(count) > peaks.size()) return FALSE;
  std::vector<tPEAKTIME> points(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (peaks[i] == nullptr) return FALSE;
    points[i].mass = peaks[i]->apexX;
    // Mass and time both come from the old equation, so the fit reproduces that curve instead of
    // correcting it. This has to happen before the type changes.
    points[i].time = MassToTime(points[i].mass);
    points[i].weight = 1.0;
  }
  // The quadratic is fitted on a copy from zero coefficients, so no tandem constant leaks into it.
  MALDITofCalEngine quadratic(*this);
  quadratic.SetEquationType(7);
  // With fewer than four points FitType7 keeps A2, and with one point A0 too, so the old values
  // there would distort the result.
  std::fill(quadratic.m_coef.A, quadratic.m_coef.A + 5, 0.0);
  if (!quadratic.FitType7(count, points.data())) return FALSE;
  // Type and constants change together and only after the fit has succeeded; until then the engine
  // keeps its working equation.
  SetEquationType(7);
  std::copy(quadratic.m_coef.A, quadratic.m_coef.A + 3, m_coef.A);
  return TRUE;
}
