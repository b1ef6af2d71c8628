/*
 * Turns an instrument's distances, potentials and settings into calibration coefficients and delay
 * times. Init builds the parameter name lists for the current mode, ValidateValues or
 * ValidateValues2 copies the filled-in values to members, and CreateRegions applies offsets and
 * dividers and lays out the flight regions. Compute or Compute2 then runs six steps that pass
 * their results on through numbered slots of m_interim and end by writing m_coefficients.
 * DelayTimes comes last and reads those slots. The calls depend on this order, and the mode must
 * be set before Init, since it decides which names, paths and equations are used.
 */
#include "calibration_mgmt/CNQCalModel.h"

#include "calibration_mgmt/CNQCalEquation.h"
#include "platform/com/HResult.h"

#include <cmath>
#include <limits>

namespace {

// Has the top bit set, so it is negative as an HRESULT and FAILED() stops RunSteps on it.
constexpr HRESULT kComputationFailed = static_cast<HRESULT>(0xE0041C06u);

// "Not >= bound" rather than "< bound", so NaN fails every check.
bool AtLeast(double x, double bound) { return x >= bound; }
// Written so that NaN fails the comparison and comes out as the floor, not as NaN.
double FloorAt(double x, double floor) { return x >= floor ? x : floor; }

// Indexes of listValues1 (distances), listValues2 (potentials) and listValues3.
enum Dist {
  // The order must match kDistanceNames entry for entry. Detector has no entry there: Init appends
  // its name last, at index 22, and which name it gets depends on the mode.
  Source1,
  Grid1,
  DriftTube,
  Lens1Entrance,
  Lens1Center,
  Lens1Exit,
  LowMassTIS,
  HighMassTIS,
  RetardingFocusEntrance,
  RetardingFocusPlate,
  CollisionCellEntrance,
  Source2,
  SecondSourceExtraction,
  Grid2,
  Source2GroundPlate,
  Lens2Entrance,
  Lens2Center,
  Lens2Exit,
  MetastableSuppressor,
  MirrorEntrance,
  Mirror1Exit,
  Mirror2Exit,
  Detector
};
// The order must match kPotentialNames entry for entry, because the steps address the potentials
// by these indexes only.
enum Pot {
  USource1,
  UGrid1,
  ULens1,
  URetardingFocusPlate,
  UCollisionCell,
  USource2,
  ULens2,
  UMirrorStage1,
  UMirrorStage2
};
// Slot 5 holds the focus mass in modes 1 and 2 but the precursor mass in mode 4, and slot 6 is
// named only in mode 4. Spot is set to 9 explicitly, beyond the named entries; CreateRegions adds
// it to the source 1 distance.
enum L3 { Velocity, TimerResolution, MassMin, MassMax, LowCutoff, FocusOrPrecursor, HighCutoff, Spot = 9 };

const std::vector<std::string> kDistanceNames = {"IRCSource1DistanceMM",
                                                 "IRCGrid1DistanceMM",
                                                 "IRCDriftTubeDistanceMM",
                                                 "IRCLens1EntranceDistanceMM",
                                                 "IRCLens1CenterDistanceMM",
                                                 "IRCLens1ExitDistanceMM",
                                                 "IRCLowMassTISDistanceMM",
                                                 "IRCHighMassTISDistanceMM",
                                                 "IRCRetardingFocusEntranceDistanceMM",
                                                 "IRCRetardingFocusPlateDistanceMM",
                                                 "IRCCollisionCellEntranceDistanceMM",
                                                 "IRCSource2DistanceMM",
                                                 "IRCSecondSourceExtractionDistanceMM",
                                                 "IRCGrid2DistanceMM",
                                                 "IRCSource2GroundPlateDistanceMM",
                                                 "IRCLens2EntranceDistanceMM",
                                                 "IRCLens2CenterDistanceMM",
                                                 "IRCLens2ExitDistanceMM",
                                                 "IRCMetastableSuppressorDistanceMM",
                                                 "IRCMirrorEntranceDistanceMM",
                                                 "IRCMirror1ExitDistanceMM",
                                                 "IRCMirror2ExitDistanceMM"};
const std::vector<std::string> kPotentialNames = {
    "IRCSource1VoltageKV",       "IRCGrid1VoltageKV",   "IRCLens1VoltageKV", "IRCRetardingFocusPlateVoltageKV",
    "IRCCollisionCellVoltageKV", "IRCSource2VoltageKV", "IRCLens2VoltageKV", "IRCMirrorStage1VoltageKV",
    "IRCMirrorStage2VoltageKV"};
const std::vector<std::string> kList3Names = {"IRCInitialVelocityMPERS", "IRCSource1DelayTimerResolutionNS",
                                              "IRCAnalysisMassMinDA", "IRCAnalysisMassMaxDA", "IRCLowMassCutoffDA"};

}  // namespace

CNQCalModel::CNQCalModel(int32_t modelId) : m_modelId(modelId) { StartValues(); }

// Callers see a different code by model: E_FAIL for model 1, kComputationFailed for the others.
HRESULT CNQCalModel::FailCode() const { return m_modelId == 1 ? E_FAIL : kComputationFailed; }

const std::vector<std::string>& CNQCalModel::OptionalNames() {
  // The position in this list plus 2 is the index into generalValues: the first name is
  // generalValues[2], IRCParamBFactor at position 15 is generalValues[17], and the last is
  // generalValues[19]. Inserting or reordering names shifts every fixed index used in the two
  // intakes and in DelayTimes.
  static const std::vector<std::string> names = {"IRCPulseSwitch1DelayNS",
                                                 "IRCPulseSwitch2DelayNS",
                                                 "IRCLinearDetectorPropDelayNS",
                                                 "IRCReflectorDetectorPropDelayNS",
                                                 "IRCTIS1PropDelayNS",
                                                 "IRCTIS2PropDelayNS",
                                                 "IRCMetaStabSupPropDelayNS",
                                                 "IRCDetectorPositionOffsetMM",
                                                 "IRCTOFOffsetNS",
                                                 "IRCSource1PositionOffsetMM",
                                                 "IRCSource2PositionOffsetMM",
                                                 "IRCSource1TriggerDelayNS",
                                                 "IRCSource2DelayOffsetNS",
                                                 "IRCSource1VoltageDivider",
                                                 "IRCSource2VoltageDivider",
                                                 "IRCParamBFactor",
                                                 "IRCLowMassCorrection",
                                                 "IRCCalAFactor"};
  return names;
}

// The argument is ignored; the mode alone decides, together with the model in mode 4. A mode other
// than 1, 2 or 4 keeps the previous equation id.
void CNQCalModel::SelectEquation(int32_t) {
  if (m_ionAnalysisMode == 1 || m_ionAnalysisMode == 2)
    m_equationId = 10;
  else if (m_ionAnalysisMode == 4)
    m_equationId = m_modelId == 1 ? 13 : 12;
  // Model 1 is left out because CoefficientsCommon sets its id and count along with the
  // coefficients. For the other models this is where the count is set: 3 for equation 10 and 4 for
  // equation 12.
  if (m_modelId != 1) m_coefficientCount = nqcal::GetCoefficientCount(m_equationId);
}

void CNQCalModel::StartValues() {
  m_precursorMass = m_lowMassCutoff = m_highMassCutoff = m_focusMass = 0.0;
  m_analysisMassMin = m_analysisMassMax = 0.0;
  m_pulseSwitch1Delay = m_pulseSwitch2Delay = 0.0;
  m_detectorPositionOffset = m_tofOffset = m_source1PositionOffset = m_source2PositionOffset = 0.0;
  m_source1TriggerDelay = m_source2DelayOffset = 0.0;
  m_bFactor = 1.0;
  m_calAFactor = 1.0;
  m_lowMassCorrection = 5.0;
  m_source1VoltageDivider = m_source2VoltageDivider = 1.0;
  source1AutoDelay = source2AutoDelay = true;
  source1ManualDelay = source2ManualDelay = 0.0;
}

void CNQCalModel::Init() {
  const int mode = m_ionAnalysisMode;
  auto& list1 = m_nameLists[1];
  list1 = kDistanceNames;
  if (mode == 1) list1.push_back("IRCLinearDetectorDistanceMM");
  if (mode == 2 || mode == 4) list1.push_back("IRCReflectorDetectorDistanceMM");
  m_nameLists[2] = kPotentialNames;
  auto& list3 = m_nameLists[3];
  // The five fixed names fill indexes 0 to 4, so the mode's mass name lands on FocusOrPrecursor
  // (5) and the high cutoff on HighCutoff (6). The order of the push_back calls therefore matters.
  list3 = kList3Names;
  if (mode == 1 || mode == 2) list3.push_back("IRCFocusMassDA");
  if (mode == 4) {
    list3.push_back("IRCPrecursorMassDA");
    list3.push_back("IRCHighMassCutoffDA");
  }
  StartValues();
  ResetValues();
  // A missing optional parameter keeps its documented start: the dividers and the b-factor 1, the low-mass
  // correction 5 (a zero divider or b-factor would break every computation).
  generalValues[15] = generalValues[16] = generalValues[17] = 1.0;
  generalValues[18] = 5.0;
  // Slots that a mode does not compute then read as 0. DelayTimes relies on this, for example for
  // slot 135, which is filled only in mode 4.
  m_interim.fill(0.0);
}

// Rounds towards zero to a multiple of 10 ns: 1237 becomes 123 steps and then 1230. A value too
// large for 32 bits, or NaN, is stored unchanged.
void CNQCalModel::SetSource1ManualDelay(double ns) {
  double steps = 0.0;
  source1ManualDelay = Trunc32(ns * 0.1, &steps) ? 10.0 * steps : ns;
}

// Drops the fraction, so 812.9 becomes 812; here the step is 1 ns rather than 10.
void CNQCalModel::SetSource2ManualDelay(double ns) {
  double whole = 0.0;
  source2ManualDelay = Trunc32(ns, &whole) ? whole : ns;
}

bool CNQCalModel::Trunc32(double x, double* out) {
  // The bounds are one beyond the int32 range because truncation goes towards zero: -2147483648.5
  // still fits. Converting a value outside the range would be undefined behaviour, and the negated
  // test also turns NaN away. On failure *out is left alone.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  *out = static_cast<double>(static_cast<int32_t>(x));
  return true;
}

// Returns the names of the parameters that failed; an empty list means they passed. Members are
// overwritten even when a check fails. A name can appear twice: a focus mass of 0.3 with a minimum
// of 0.5 fails both the absolute limit and the comparison with the minimum.
std::vector<std::string> CNQCalModel::ValidateValues() {
  const int mode = m_ionAnalysisMode;
  m_analysisMassMin = listValues3[MassMin];
  m_analysisMassMax = listValues3[MassMax];
  m_lowMassCutoff = listValues3[LowCutoff];
  m_highMassCutoff = listValues3[HighCutoff];
  ValidateValues2();  // the offsets, dividers and b-factor are copied the same way in both intakes
  m_lowMassCorrection = generalValues[18];
  const double a = generalValues[19];
  // A factor of 1 means no correction, since (1 - 1) * x + 1 is 1. A parameter left at zero is
  // therefore neutral instead of wiping out c1.
  m_calAFactor = (a == 0.0 || std::isnan(a)) ? 1.0 : a;

  std::vector<std::string> failed;
  if (!(m_bFactor > 0.0)) failed.push_back("IRCParamBFactor");
  if (!AtLeast(m_analysisMassMin, 0.5)) failed.push_back("IRCAnalysisMassMinDA");
  if (mode == 1 || mode == 2) {
    m_focusMass = listValues3[FocusOrPrecursor];
    if (!AtLeast(m_focusMass, 0.5)) failed.push_back("IRCFocusMassDA");
    if (!AtLeast(m_focusMass, m_analysisMassMin)) failed.push_back("IRCFocusMassDA");
    if (!AtLeast(m_analysisMassMax, m_focusMass)) failed.push_back("IRCAnalysisMassMaxDA");
  }
  if (mode == 4) {
    m_precursorMass = listValues3[FocusOrPrecursor];
    // Mode 4 needs minimum <= precursor <= maximum, and a high cutoff not below the precursor. The
    // precursor later serves as a divisor and as c3.
    if (!AtLeast(m_precursorMass, m_analysisMassMin)) failed.push_back("IRCPrecursorMassDA");
    if (!AtLeast(m_analysisMassMax, m_precursorMass)) failed.push_back("IRCAnalysisMassMaxDA");
    if (!AtLeast(m_lowMassCutoff, 0.5)) failed.push_back("IRCLowMassCutoffDA");
    if (!AtLeast(m_highMassCutoff, m_precursorMass)) failed.push_back("IRCHighMassCutoffDA");
  }
  m_pulseSwitch1Delay = generalValues[2];
  m_pulseSwitch2Delay = generalValues[3];
  return failed;
}

// The shorter intake: it does not touch the mass range, the cutoffs, the focus mass, the low-mass
// correction or the cal A factor, which keep their previous values. Only the b-factor is tested,
// and NaN fails that test.
bool CNQCalModel::ValidateValues2() {
  m_detectorPositionOffset = generalValues[9];
  m_tofOffset = generalValues[10];
  m_source1PositionOffset = generalValues[11];
  m_source2PositionOffset = generalValues[12];
  m_source1TriggerDelay = generalValues[13];
  m_source2DelayOffset = generalValues[14];
  m_source1VoltageDivider = generalValues[15];
  m_source2VoltageDivider = generalValues[16];
  m_bFactor = generalValues[17];
  if (m_ionAnalysisMode == 4) m_precursorMass = listValues3[FocusOrPrecursor];
  m_pulseSwitch1Delay = generalValues[2];
  m_pulseSwitch2Delay = generalValues[3];
  return m_bFactor > 0.0;
}

HRESULT CNQCalModel::CreateRegions() {
  auto& d = listValues1;
  auto& u = listValues2;
  // These four lines change the loaded lists in place, so a second call on the same values would
  // shift and divide again: 20 kV with a divider of 2 gives 10, then 5. Reload the lists first.
  // They must also precede the table below, which reads the adjusted values.
  d[Source1] = (m_source1PositionOffset + d[Source1]) + listValues3[Spot];
  d[SecondSourceExtraction] = d[SecondSourceExtraction] + m_source2PositionOffset;
  u[USource1] = u[USource1] / m_source1VoltageDivider;
  u[USource2] = u[USource2] / m_source2VoltageDivider;
  // Each row is start, end, first potential, second potential. The steps address regions by row
  // number, so the order is fixed: 0 and 1 source 1, 2 lens 1, 3 and 4 retarding focus, 5
  // collision cell to extraction, 6 and 7 source 2, 8 lens 2, 9 and 10 the mirror stages.
  const double regions[11][4] = {
      {d[Source1], d[Grid1], u[USource1], u[UGrid1]},
      {d[Grid1], d[DriftTube], u[UGrid1], 0.0},
      {d[Lens1Entrance], d[Lens1Exit], u[USource1], u[ULens1]},
      {d[RetardingFocusEntrance], d[RetardingFocusPlate], u[USource1], u[URetardingFocusPlate]},
      {d[RetardingFocusPlate], d[CollisionCellEntrance], u[USource1], u[UCollisionCell]},
      {d[CollisionCellEntrance], d[SecondSourceExtraction], 0.0, 0.0},
      {d[Source2], d[Grid2], u[USource2], u[UCollisionCell]},
      {d[Grid2], d[Source2GroundPlate], u[UCollisionCell], 0.0},
      {d[Lens2Entrance], d[Lens2Exit], u[USource1], u[ULens2]},
      {d[MirrorEntrance], d[Mirror1Exit], u[USource1], u[UMirrorStage1]},
      {d[Mirror1Exit], d[Mirror2Exit], u[UMirrorStage2], u[UMirrorStage1]}};
  for (uint32_t r = 0; r < 11; ++r) AddModelData(r, regions[r][0], regions[r][1], regions[r][2], regions[r][3]);
  return S_OK;
}

HRESULT CNQCalModel::Compute() { return RunSteps(&CNQCalModel::CalcCoeffsForTimeDelays); }
HRESULT CNQCalModel::Compute2() { return RunSteps(&CNQCalModel::CalcLiteCoeffs2); }

// The order of the steps is a data dependency: the source delay needs the lengths and ratios, the
// energies need the delay, the effective lengths need the energies, and the coefficients need them
// all. The first failure ends the run and leaves the slots partly updated, so results must not be
// read after an error.
HRESULT CNQCalModel::RunSteps(HRESULT (CNQCalModel::*coefficients)()) {
  for (auto step :
       {&CNQCalModel::CalcPhysicalLength, &CNQCalModel::CalcVoltageRatios, &CNQCalModel::CalcFirstSourceDelay,
        &CNQCalModel::CalcEnergyVelocityRatios, &CNQCalModel::CalcEffectiveLengths, coefficients}) {
    const HRESULT hr = (this->*step)();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CNQCalModel::CalcPhysicalLength() {
  auto& i = m_interim;
  const auto& d = listValues1;
  const auto s = [this](int r) { return m_modelData[r].span; };
  const double A = s(2) + d[DriftTube];
  i[1] = s(0);
  i[2] = s(1);
  i[3] = s(2);
  i[4] = d[RetardingFocusEntrance] - A;
  // Region r goes to slot r + 2, which puts the lens 2 span in slot 10. The path lengths below
  // subtract that slot, so the loop has to come first.
  for (int r = 3; r <= 10; ++r) i[r + 2] = s(r);
  // The mirror distance counts twice because ions travel to it and back to the detector. With the
  // mirror at 2000, A = 100, lens 2 = 50, the detector at 500 and no offset, the next line gives
  // 4000 - 100 - 50 - 500 = 3350.
  i[13] = 2 * d[MirrorEntrance] - i[10] - d[Source2GroundPlate] - d[Detector] + m_detectorPositionOffset;
  i[14] = 2 * d[MirrorEntrance] - A - i[10] - d[Detector] + m_detectorPositionOffset;
  i[15] = d[Detector] - A - i[10] + m_detectorPositionOffset;
  i[16] = d[LowMassTIS] - A;
  i[17] = d[HighMassTIS] - A;
  i[18] = d[MetastableSuppressor] - d[Source2GroundPlate] - i[10];
  // The check does not look at the mode, so a linear setup must also have non-negative mirror path
  // lengths.
  for (int k = 1; k <= 16; ++k)
    if (!AtLeast(i[k], 0.0)) return FailCode();
  return S_OK;
}

HRESULT CNQCalModel::CalcVoltageRatios() {
  auto& i = m_interim;
  const auto k = [this](int r) { return m_modelData[r].ratio; };
  i[20] = k(0);
  i[21] = k(6);
  i[22] = k(3);
  i[23] = k(4);
  i[24] = k(9);
  if (!AtLeast(i[24], 0.001)) return FailCode();
  i[25] = k(2);
  i[26] = k(8);
  if (m_ionAnalysisMode == 2) {
    // Protects the division on the next line; the ratio is needed only for the mirror term of mode
    // 2, and the other modes store 0.
    if (!AtLeast(m_modelData[10].gap, 0.001)) return FailCode();
    i[27] = m_modelData[9].gap / m_modelData[10].gap;
  } else {
    i[27] = 0.0;
  }
  // CreateRegions has already applied the dividers, so these are the effective source voltages
  // that the later steps divide by.
  i[63] = listValues2[USource1];
  i[64] = listValues2[USource2];
  return S_OK;
}

// Finds the source 1 delay for the focusing condition: a drift length over k0, less the source,
// lens and mirror terms, divides slot 32 times twice the root of the mass. Each mode has its own
// path slot and its own delay slot, and CalcEnergyVelocityRatios picks the delay up again by that
// slot number.
HRESULT CNQCalModel::CalcFirstSourceDelay() {
  auto& i = m_interim;
  const auto k = [this](int r) { return m_modelData[r].ratio; };
  const auto s = [this](int r) { return m_modelData[r].span; };
  if (!AtLeast(i[20], 0.001)) return FailCode();
  const double k0 = k(0), sk0 = std::sqrt(k0);
  i[30] = 2 * sk0 * s(0) - 2 * s(1) / (sk0 + 1);
  i[31] = 2 * s(3) / (1 / std::sqrt(k(3)) + 1) - 2 * (std::sqrt(k(4)) - std::sqrt(k(3))) * (k(4) - k(3)) * s(4);
  if (!AtLeast(i[63], 0.001)) return FailCode();
  i[32] = K * k0 * s(0) * s(0) / std::sqrt(i[63]);
  i[33] = -2 * std::sqrt(k(2)) * s(2) / ((std::sqrt(k(2)) + 1) * k0);
  i[34] = -2 * std::sqrt(k(8)) * s(8) / ((std::sqrt(k(8)) + 1) * k0);

  int pathIndex = 0, delayIndex = 0;
  switch (m_ionAnalysisMode) {
    case 4:
      // Mode 4 focuses on the midpoint of the two TIS positions: lengths of 400 and 600 give 500
      // before the division by k0.
      i[40] = (i[17] + i[16]) * 0.5 / k0;
      i[41] = i[40] - i[30] - i[33];
      pathIndex = 41;
      delayIndex = 42;
      break;
    case 2: {
      const double k9 = k(9), sk9 = std::sqrt(k9);
      i[50] = i[27] * i[12];
      i[51] = 4 * (sk9 * i[50] * k9 - s(9) * k9 / (sk9 + 1)) / k0;
      i[52] = i[14] / k0;
      i[53] = i[52] - i[30] - i[33] - i[34] - i[51];
      pathIndex = 53;
      delayIndex = 54;
      break;
    }
    case 1:
      i[60] = i[15] / k0;
      i[61] = i[60] - i[30] - i[33] - i[34];
      pathIndex = 61;
      delayIndex = 62;
      break;
    default:
      return S_OK;
  }
  const double tr = listValues3[TimerResolution];
  // A zero timer resolution or path length has no delay in whole timer steps: refuse it rather than truncate
  // an infinite value.
  double steps = 0.0;
  // Truncates to whole timer steps: 1234.5 ns at a resolution of 10 gives 123 steps, hence 1230.
  // This must succeed even when the manual delay is selected, because slot 35 reports the
  // automatic value either way.
  if (!Trunc32(2 * std::sqrt(Mass()) * i[32] / i[pathIndex] / tr, &steps)) return FailCode();
  const double automatic = steps * tr;
  i[35] = automatic;
  double delay = source1AutoDelay ? automatic : source1ManualDelay;
  if (delay > 6000.0) delay = 6000.0;
  // Applied after the 6000 cap, so the minimum wins if the two conflict. DelayTimes subtracts the
  // pulse switch delay again, and this minimum leaves at least one timer step at that point.
  if (tr + m_pulseSwitch1Delay > delay) delay = tr + m_pulseSwitch1Delay;
  i[delayIndex] = delay;
  return S_OK;
}

HRESULT CNQCalModel::CalcEnergyVelocityRatios() {
  auto& i = m_interim;
  const auto& u = listValues2;
  const auto k = [this](int r) { return m_modelData[r].ratio; };
  const auto s = [this](int r) { return m_modelData[r].span; };
  const int mode = m_ionAnalysisMode;
  // Converts m/s to mm/ns: 500 m/s becomes 0.0005.
  i[76] = listValues3[Velocity] * 1e-6;
  i[77] = (m_modelId == 3 ? 0.5 : 2.0) * K * i[76];
  double D = 0.0;
  const int delayIndexes[3] = {62, 54, 42};
  const int own = mode == 1 ? 62 : mode == 2 ? 54 : mode == 4 ? 42 : 0;
  // Clears the delay slots of the other modes so that a value from an earlier run in another mode
  // cannot survive. An unknown mode matches no slot and continues with a delay of 0.
  for (int idx : delayIndexes) {
    if (idx == own)
      D = i[idx];
    else
      i[idx] = 0.0;
  }
  i[70] = D * i[76];
  if (!AtLeast(k(0) * s(0), 0.001)) return FailCode();
  // Ions drift during the delay and so start further along the field, which costs them energy. A
  // 600 ns delay at 0.0005 mm/ns is 0.3 mm; with k(0) * s(0) = 10 that leaves 97 % of the source
  // voltage.
  i[71] = (1 - i[70] / (k(0) * s(0))) * i[63];
  i[72] = i[77] * i[77] * Mass();
  if (!AtLeast(i[71], 0.001)) return FailCode();
  i[74] = i[71] - u[UCollisionCell];
  if (m_modelId != 1 && !AtLeast(i[74], 0.001)) return FailCode();
  const double stages = u[UMirrorStage2] - u[UMirrorStage1];
  if (mode == 2) {
    if (!AtLeast(i[71] - u[UMirrorStage1], 0.001) || !AtLeast(stages, 0.001)) return FailCode();
    i[81] = (i[71] - u[UMirrorStage1]) / stages;
    i[83] = i[71] / (i[71] - u[UMirrorStage1]);
  } else if (mode == 4) {
    i[73] = (listValues1[SecondSourceExtraction] - listValues1[Source2]) +
            2 * std::sqrt(i[74] / m_precursorMass) * m_source2DelayOffset / K;
    if (!AtLeast(k(6) * s(6), 0.001)) return FailCode();
    // Same form as slot 71, but for source 2 and on top of the energy kept in the collision cell:
    // 2 + 15 * (1 - 0.2) = 14.
    i[75] = i[74] + i[64] * (1 - i[73] / (k(6) * s(6)));
    // Model 1 was let past the earlier test of slot 74, so it is caught here before the division.
    if (!AtLeast(i[74], 0.001)) return FailCode();
    i[78] = i[71] / i[74];
    // Slots 79 and 80 hold different ratios depending on the model: energy over potential for
    // model 1, potential over energy (and a ratio of two energy differences) for the others.
    // CalcEffectiveLengths branches on the same condition, so the two places must be changed
    // together.
    if (m_modelId == 1) {
      i[79] = i[71] / u[URetardingFocusPlate];
      i[80] = i[71] / (u[UCollisionCell] - u[URetardingFocusPlate]);
    } else {
      if (!AtLeast(i[71] - u[UCollisionCell], 0.001)) return FailCode();
      i[79] = u[UCollisionCell] / i[71];
      i[80] = (i[71] - u[URetardingFocusPlate]) / (i[71] - u[UCollisionCell]);
    }
    if (!AtLeast(i[75] - u[UMirrorStage1], 0.001) || !AtLeast(stages, 0.001)) return FailCode();
    i[82] = (i[75] - u[UMirrorStage1]) / stages;
    i[84] = i[75] / (i[75] - u[UMirrorStage1]);
  }
  return S_OK;
}

// Replaces each region by the field-free length that takes the same time at the reference energy,
// so that lengths can simply be added. A region is unchanged at ratio 1; a lens at 75 % of the ion
// energy has a ratio of 0.25 and counts as 2s / 1.5, a third longer.
HRESULT CNQCalModel::CalcEffectiveLengths() {
  auto& i = m_interim;
  const auto& u = listValues2;
  const auto k = [this](int r) { return m_modelData[r].ratio; };
  const auto s = [this](int r) { return m_modelData[r].span; };
  const int mode = m_ionAnalysisMode;
  i[90] = (2 * s(1) / (1 / std::sqrt(k(0)) + 1) + 2 * std::sqrt(k(0)) * s(0)) * i[71] / i[63];
  const double lens1 = 1 - u[ULens1] / i[71];
  if (!AtLeast(lens1, 0.001)) return FailCode();
  i[92] = 2 * s(2) / (std::sqrt(lens1) + 1);
  i[93] = i[92] + i[16] + i[90];
  i[94] = i[17] + i[92] + i[90];
  // Lens 2 at the effective energy E, and the two-stage mirror with the stage ratio Q.
  const auto lens2 = [&](double E) -> bool {
    // The lens potential must stay below the ion energy, otherwise the root is not real. Success
    // stores slot 101, so the call has to come before the sums that use it.
    const double x = 1 - u[ULens2] / E;
    if (!AtLeast(x, 0.001)) return false;
    i[101] = 2 * s(8) / (std::sqrt(x) + 1);
    return true;
  };
  // Reads slot 100, the second-stage depth, which the caller must set first. The factors of 4
  // cover the way in and the way out.
  const auto mirror = [&](double Q) { i[102] = 4 * s(9) / (1 / std::sqrt(Q) + 1) + 4 * std::sqrt(Q) * i[100]; };
  if (mode == 1) {
    if (!lens2(i[71])) return FailCode();
    i[120] = i[101] + i[15] + i[92] + i[90];
  } else if (mode == 2) {
    i[100] = i[81] * s(10);
    if (!lens2(i[71])) return FailCode();
    mirror(i[83]);
    i[113] = i[102] + i[14] + i[101] + i[92] + i[90];
  } else if (mode == 4) {
    i[91] = (2 * s(7) / (1 / std::sqrt(k(6)) + 1) + 2 * std::sqrt(k(6)) * s(6)) * i[75] / i[64];
    i[95] = i[4] + i[92] + i[90];
    if (m_modelId == 1) {
      // Y is the share of energy left at the retarding plate and Z the share left at the collision
      // cell, since the plate potential cancels out of Z. Both must be non-negative for the roots,
      // and the sum of the roots is tested because it is a divisor.
      const double Y = 1 - 1 / i[79];
      const double Z = Y - 1 / i[80];
      if (!AtLeast(i[79], 1.0) || !AtLeast(Z, 0.0) || !AtLeast(std::sqrt(Z) + std::sqrt(Y), 0.001)) return FailCode();
      i[96] = 2 * s(3) / (std::sqrt(Y) + 1) + 2 * s(4) / (std::sqrt(Z) + std::sqrt(Y));
      i[97] = std::sqrt(i[78]) * s(5) + i[96] + i[95];
    } else {
      if (i[79] > 1.0) return FailCode();
      i[96] = 2 * s(4) / (std::sqrt(i[80]) + 1) + 2 * s(3) / (std::sqrt(1 - i[79]) + 1);
      // The root converts the slower flight through the collision cell to the source 1 energy: 20
      // against 5 gives a ratio of 4, so that stretch counts double.
      i[97] = std::sqrt(i[78]) * s(5) + i[95] + i[96];
    }
    i[100] = i[82] * s(10);
    if (!lens2(i[75])) return FailCode();
    mirror(i[84]);
    // Both branches add the same terms in a different order. Floating-point sums depend on the
    // order, so merging them can change the last digits.
    if (m_modelId == 1) {
      i[103] = i[18] + i[91] + i[101];
      i[104] = i[102] + i[13] + i[91] + i[101];
    } else {
      i[103] = i[18] + i[101] + i[91];
      i[104] = i[102] + i[13] + i[101] + i[91];
    }
  }
  return S_OK;
}

HRESULT CNQCalModel::CalcCoeffsForTimeDelays() { return CoefficientsCommon(false); }
HRESULT CNQCalModel::CalcLiteCoeffs2() { return CoefficientsCommon(true); }

// Derives c0 to c4 from the effective lengths and energies. The full form also applies the cal A
// factor and fills the times DelayTimes needs (slots 36, 65, 66, 132, 135 and 151, as the mode
// requires). The lite form leaves those slots as they were.
HRESULT CNQCalModel::CoefficientsCommon(bool lite) {
  auto& i = m_interim;
  const auto k = [this](int r) { return m_modelData[r].ratio; };
  const auto s = [this](int r) { return m_modelData[r].span; };
  const int mode = m_ionAnalysisMode;
  if (!AtLeast(i[71], 0.001) || (mode == 4 && !AtLeast(i[75], 0.001))) return FailCode();
  const double R = 2 * k(0) * s(0) * i[77] / std::sqrt(i[71]);
  const double R2 = mode == 4 ? 2 * std::sqrt(i[74] / i[75]) * k(6) * s(6) : 0.0;
  const double PS1 = m_pulseSwitch1Delay;
  const bool scaled = !lite && mode == 4;
  // c1 has the form C * energy / length squared, so doubling the effective length divides it by
  // four.
  i[130] = C * i[71] / (i[93] * i[93]);
  if (scaled) i[130] *= (m_calAFactor - 1) * i[14] / i[93] + 1;
  i[131] = R / i[93];
  i[133] = C * i[71] / (i[94] * i[94]);
  if (scaled) i[133] *= (m_calAFactor - 1) * i[14] / i[94] + 1;
  i[134] = R / i[94];

  double* c = m_coefficients.data();
  const bool setsCount = m_modelId == 1;
  if (mode == 4) {
    const double mP = m_precursorMass;
    if (!lite) {
      // Flight time of the cutoff mass: the first-order root of m / c1, shortened by the velocity
      // term, plus the switch delay.
      i[132] = std::sqrt(m_lowMassCutoff / i[130]) * (1 - std::sqrt(m_lowMassCutoff) * i[131]) + PS1;
      i[135] = std::sqrt(m_highMassCutoff / i[133]) * (1 - std::sqrt(m_highMassCutoff) * i[134]) + PS1;
    }
    i[146] = C * i[75] / (i[97] * i[97]);
    i[147] = R / i[97];
    double automatic = 0.0;
    // The source 2 delay is the precursor's flight time to the extraction point, cut to whole
    // nanoseconds. It has to be representable even if the manual delay is used.
    if (!Trunc32(std::sqrt(mP / i[146]) * (1 - std::sqrt(mP) * i[147]), &automatic)) return FailCode();
    if (!lite) i[36] = automatic;
    i[148] = source2AutoDelay ? automatic : source2ManualDelay;
    if (!lite) {
      i[149] = C * i[75] / (i[103] * i[103]);
      i[150] = R2 / i[103];
      // No mass factor next to slot 150: the correction scales with the root of m / mP, which is 1
      // for the precursor itself.
      i[151] = std::sqrt(mP / i[149]) * (1 - i[150]) + PS1 + i[148];
    }
    i[160] = C * i[75] / (i[104] * i[104]);
    i[161] = R2 / i[104] * m_bFactor;
    // The source 2 delay belongs in c0 because the flight that c1 describes starts only after it.
    // The two forms differ just in the order of addition, which can affect the last digits.
    c[0] = lite ? ((m_tofOffset + PS1) + generalValues[5]) + i[148] : ((m_tofOffset + generalValues[5]) + PS1) + i[148];
    c[1] = i[160];
    c[2] = i[161];
    c[3] = mP;
    // Scales the correction with the cube of the energy ratio: 5 with energies 2 and 10 gives 5 *
    // 0.008 = 0.04. Equation 13 multiplies it by (1 - m/c3)^3, so it vanishes at the precursor
    // mass.
    c[4] = m_lowMassCorrection * std::pow(i[74], 3) / std::pow(i[75], 3);
    if (setsCount) {
      m_equationId = 13;
      m_coefficientCount = 5;
    }
  } else if (mode == 2) {
    if (!lite) i[132] = std::sqrt(m_lowMassCutoff / i[130]) * (1 - std::sqrt(m_lowMassCutoff) * i[131]) + PS1;
    // Here the cal A factor multiplies c1 directly, while the linear mode and the TIS terms weight
    // its deviation from 1 by a length ratio.
    i[170] = C * i[71] / (i[113] * i[113]) * (lite ? 1.0 : m_calAFactor);
    i[171] = R / i[113] * m_bFactor;
    c[0] = lite ? (m_tofOffset + PS1) + generalValues[5] : (m_tofOffset + generalValues[5]) + PS1;
    c[1] = i[170];
    c[2] = i[171];
    if (setsCount) {
      m_equationId = 10;
      m_coefficientCount = 3;
    }
  } else if (mode == 1) {
    if (!lite) i[132] = std::sqrt(m_lowMassCutoff / i[130]) * (1 - std::sqrt(m_lowMassCutoff) * i[131]) + PS1;
    i[180] = C * i[71] / (i[120] * i[120]);
    if (!lite) i[180] *= (m_calAFactor - 1) * i[14] / i[120] + 1;
    i[181] = R / i[120] * m_bFactor;
    i[184] = i[77] * i[77] / (2 * i[71]);
    c[0] = lite ? (m_tofOffset + PS1) + generalValues[4] : (m_tofOffset + generalValues[4]) + PS1;
    c[1] = i[180];
    c[2] = i[181];
    c[3] = i[184];
    if (setsCount) {
      m_equationId = 10;
      // c3 is written in both forms, but model 1 counts it only in the lite one; other models keep
      // the count from SelectEquation.
      m_coefficientCount = lite ? 4 : 3;
    }
  } else {
    return S_OK;
  }
  if (!lite) {
    const double T0 = c[0], c1 = c[1], c2 = c[2];
    const auto flight = [&](double m) {
      // Mode 4 expresses c2 relative to the precursor mass, the other modes per root of the mass
      // itself. At four times the precursor mass x is 2, so the correction doubles.
      const double x = mode == 4 ? std::sqrt(m / m_precursorMass) : std::sqrt(m);
      return T0 + std::sqrt(m / c1) * (1 - x * c2);
    };
    i[65] = flight(m_analysisMassMin);
    i[66] = flight(m_analysisMassMax);
  }
  return S_OK;
}

// Turns flight times into trigger settings by subtracting the electronic delays, with one timer
// step as the minimum: 5000 less 30 gives 4970, while 20 less 30 gives the timer resolution. Call
// it after a successful Compute, which fills the slots it reads.
std::vector<std::pair<std::string, double>> CNQCalModel::DelayTimes() {
  auto& i = m_interim;
  const double tr = listValues3[TimerResolution];
  const double PS1 = m_pulseSwitch1Delay;
  const int mode = m_ionAnalysisMode;
  std::vector<std::pair<std::string, double>> out;
  i[125] = FloorAt(i[132] - generalValues[6], tr);
  i[126] = FloorAt(i[135] - generalValues[7], tr);
  i[127] = FloorAt(i[151] - generalValues[8], tr);
  out.emplace_back("IRCLowMassTISDelayNS", i[125]);
  out.emplace_back("IRCHighMassTISDelayNS", i[126]);
  if (mode == 4) {
    i[121] = FloorAt(i[42] - PS1 - m_source1TriggerDelay, tr);
    i[122] = FloorAt(i[148] + PS1 - m_pulseSwitch2Delay, tr);
    i[123] = FloorAt(i[65], tr);
    i[124] = FloorAt(i[66], tr);
    out.emplace_back("IRCSource1DelayNS", i[121]);
    out.emplace_back("IRCSource2DelayNS", i[122]);
    out.emplace_back("IRCMetastableSuppressorDelayNS", i[127]);
  } else if (mode == 1 || mode == 2) {
    i[121] = FloorAt(i[mode == 1 ? 62 : 54] - PS1 - m_source1TriggerDelay, tr);
    i[123] = FloorAt(i[65], tr);
    i[124] = FloorAt(i[66], tr);
    out.emplace_back("IRCSource1DelayNS", i[121]);
    // Modes 1 and 2 do not use the second source, so both of its delays are reported as exactly 0,
    // not raised to the timer resolution.
    i[148] = i[151] = 0.0;
    out.emplace_back("IRCSource2DelayNS", 0.0);
    out.emplace_back("IRCMetastableSuppressorDelayNS", i[151]);
  }
  out.emplace_back("IRCAcquisitionStartTimeNS", i[123]);
  out.emplace_back("IRCAcquisitionEndTimeNS", i[124]);
  // The automatic delays are reported even when manual ones are in use, so the two can be
  // compared.
  out.emplace_back("IRCSource1AutoCalcDelayNS", i[35]);
  out.emplace_back("IRCSource2AutoCalcDelayNS", i[36]);
  return out;
}
