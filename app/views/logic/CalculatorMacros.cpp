#include "app/views/logic/CalculatorMacros.h"

#include "platform/core/Crt.h"

namespace korvane::views {

std::vector<std::string> ElemCompMacroLines(const ElemCompMacroValues& v) {
  const int n = static_cast<int>(v.masses.size());
  std::vector<std::string> lines;
  lines.reserve(26 + 3 * v.masses.size());
  lines.push_back("\t' Calculate elemental composition");
  lines.push_back(StringPrintf("\tDim dMasses(%d) As Double", n - 1));
  lines.push_back(StringPrintf("\tDim nCharges(%d) As Integer", n - 1));
  lines.push_back("\t' Target masses and charge states");
  for (int i = 0; i < n; ++i) {
    const long charge = static_cast<size_t>(i) < v.charges.size() ? v.charges[static_cast<size_t>(i)] : 0;
    lines.push_back(StringPrintf("\tdMasses(%d) = %lf", i, v.masses[static_cast<size_t>(i)]));
    lines.push_back(StringPrintf("\tnCharges(%d) = %ld", i, charge));
    lines.push_back("");
  }
  lines.push_back("\t' Parameters used for the calculation");
  const bool ppm = v.resolutionType == 1;
  lines.push_back(ppm ? "\tActiveDocument.SpecSetup.ElementCalcResType = kvMassErrorPPM"
                      : "\tActiveDocument.SpecSetup.ElementCalcResType = kvMassErrorDalton");
  lines.push_back(v.massType == 1 ? "\tActiveDocument.SpecSetup.ElementCalcMassType = kvAverageMass"
                                  : "\tActiveDocument.SpecSetup.ElementCalcMassType = kvMonoisotopicMass");
  lines.push_back(
      StringPrintf("\tActiveDocument.SpecSetup.ElementCalcResolution = %lf", ppm ? v.resolutionPpm : v.resolutionDa));
  lines.push_back("");
  lines.push_back(StringPrintf("\tActiveDocument.SpecSetup.ElementCalcMassPeakResolution = %lf", v.massPeakResolution));
  lines.push_back("");
  lines.push_back("\t' Result");
  const char* result = v.resultType == 1   ? "kvElementCalcResultAminoAcid"
                       : v.resultType == 2 ? "kvElementCalcResultDNA"
                       : v.resultType == 3 ? "kvElementCalcResultRNA"
                       : v.resultType == 4 ? "kvElementCalcResultCarbohydrate"
                                           : "kvElementCalcResultElement";
  lines.push_back(std::string("\tActiveDocument.SpecSetup.ElementCalcResultType = ") + result);
  lines.push_back(StringPrintf("\tActiveDocument.SpecSetup.ElementCalcResultMax = %ld", v.resultMax));
  lines.push_back("");
  lines.push_back("\t' More Parameters Button");
  lines.push_back(StringPrintf("\tActiveDocument.SpecSetup.ElementCalcMinDBE = %lf", static_cast<double>(v.minDbe)));
  lines.push_back(StringPrintf("\tActiveDocument.SpecSetup.ElementCalcMaxDBE = %lf", static_cast<double>(v.maxDbe)));
  const char* state = v.electronState == 1   ? "kvElectronOdd"
                      : v.electronState == 2 ? "kvElectronEven"
                                             : "kvElectronBoth";
  lines.push_back(std::string("\tActiveDocument.SpecSetup.ElementCalcElectronState = ") + state);
  lines.push_back("");
  lines.push_back("\t' Do the actual calculation");
  lines.push_back("\tActiveDocument.SpecView.CalculateElementComposition2 dMasses, nCharges");
  return lines;
}

}  // namespace korvane::views
