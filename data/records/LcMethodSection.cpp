#include "data/records/LcMethodSection.h"

BOOL LcMethodSection::operator==(const LcMethodSection& o) const {
  return this == &o || (kind_ == o.kind_ && name_ == o.name_ && major_ == o.major_ && minor_ == o.minor_ &&
                        LcFloatEqual(runTime, o.runTime) && LcFloatEqual(postTime, o.postTime) && enabled == o.enabled);
}

BOOL ASMethodSection::operator==(const ASMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o)) return FALSE;
  if (drawSpeed != o.drawSpeed || ejectSpeed != o.ejectSpeed || !LcFloatEqual(drawPosition, o.drawPosition) ||
      mode != o.mode || samplerKind != o.samplerKind || spareInteger != o.spareInteger ||
      !LcFloatEqual(spareNumber, o.spareNumber) || washTray != o.washTray || washVialRow != o.washVialRow ||
      washVialColumn != o.washVialColumn || washCycle != o.washCycle)
    return FALSE;
  if (mode == 1) return washVial == o.washVial;
  if (mode == 2) return injectorProgram == o.injectorProgram;
  return thermostatOn == o.thermostatOn && (!thermostatOn || thermostatTemperature == o.thermostatTemperature);
}

BOOL VWDMethodSection::operator==(const VWDMethodSection& o) const {
  if (this == &o) return TRUE;
  return LcMethodSection::operator==(o) && wavelength == o.wavelength && peakWidth == o.peakWidth &&
         analogZeroOffset == o.analogZeroOffset && attenuation == o.attenuation && polarity == o.polarity &&
         uvLamp == o.uvLamp && spare1 == o.spare1 && balancePrerun == o.balancePrerun && spare2 == o.spare2 &&
         balancePostrun == o.balancePostrun;
}

BOOL DADMethodSection::operator==(const DADMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o)) return FALSE;
  if (visLamp != o.visLamp || uvLamp != o.uvLamp || spare1 != o.spare1 || balancePrerun != o.balancePrerun ||
      spare2 != o.spare2 || balancePostrun != o.balancePostrun || rangeFrom != o.rangeFrom || rangeTo != o.rangeTo ||
      !LcFloatEqual(rangeStep, o.rangeStep) || peakWidth != o.peakWidth || slitWidth != o.slitWidth ||
      negativeMargin != o.negativeMargin || !LcFloatEqual(threshold, o.threshold))
    return FALSE;
  for (int s = 0; s < 5; ++s) {
    if (wavelength[s] != o.wavelength[s] || bandwidth[s] != o.bandwidth[s] || referenceOn[s] != o.referenceOn[s])
      return FALSE;
    if (referenceOn[s] && (refWavelength[s] != o.refWavelength[s] || refBandwidth[s] != o.refBandwidth[s]))
      return FALSE;
  }
  return TRUE;
}

BOOL ColCompMethodSection::operator==(const ColCompMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o)) return FALSE;
  if (readyAnyTemperature != o.readyAnyTemperature) return FALSE;
  if (readyAnyTemperature == 0 && !LcFloatEqual(readyTolerance, o.readyTolerance)) return FALSE;
  if (leftControl != o.leftControl || (leftControl == 1 && !LcFloatEqual(leftTemperature, o.leftTemperature)))
    return FALSE;
  if (rightControl != o.rightControl || (rightControl == 1 && !LcFloatEqual(rightTemperature, o.rightTemperature)))
    return FALSE;
  return timeTable == o.timeTable;
}

BOOL PumpMethodSection::operator==(const PumpMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o) || pumpKind != o.pumpKind) return FALSE;
  if (pumpKind == 1 || (pumpKind >= 3 && pumpKind <= 7)) {
    if (composition[0] != o.composition[0] || composition[1] != o.composition[1]) return FALSE;
  } else if (pumpKind == 2) {
    for (int i = 1; i < 4; ++i)
      if (composition[i] != o.composition[i]) return FALSE;
  }
  if (!LcFloatEqual(flowRate, o.flowRate) || !LcFloatEqual(flowRamp, o.flowRamp) ||
      !LcFloatEqual(lowPressure, o.lowPressure) || !LcFloatEqual(highPressure, o.highPressure) ||
      solventA != o.solventA || solventB != o.solventB)
    return FALSE;
  if (pumpKind == 6 || pumpKind == 7) {
    if (pumpMode != o.pumpMode || primaryFlowRange != o.primaryFlowRange) return FALSE;
    for (int i = 0; i < 3; ++i)
      if (capillary[i] != o.capillary[i]) return FALSE;
  }
  return timeTable == o.timeTable;
}
