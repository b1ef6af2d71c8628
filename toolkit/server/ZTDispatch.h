// The dispatch half of the server's dual interfaces: one table per interface (names, dispatch ids, argument
// types), which also gives the interface's type description. Classes whose interface has a table answer
// GetIDsOfNames, Invoke and GetTypeInfo from it; the others stay early-bound only.
#pragma once

#include <concepts>

#include "platform/com/Dispatch.h"
#include "toolkit/ZTControls.h"
#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/ZTSpectrumInterfaces.h"

// The type library's enumerations cross as their 32-bit values.
namespace korvane::com::dispatch_detail {
#define ZT_ENUM_ARGUMENT(E)              \
  template <>                            \
  struct VarTypeOf<E> {                  \
    static constexpr VARTYPE vt = VT_I4; \
  };
ZT_ENUM_ARGUMENT(MassModeT)
ZT_ENUM_ARGUMENT(ElectronModeT)
ZT_ENUM_ARGUMENT(SortType)
ZT_ENUM_ARGUMENT(MSPolarity)
#undef ZT_ENUM_ARGUMENT
}  // namespace korvane::com::dispatch_detail

namespace zt {

template <class I>
struct ZTDispatchOf;

template <class I>
concept HasDispatchTable = requires {
  { ZTDispatchOf<I>::Table() } -> std::same_as<const korvane::com::DispatchTable&>;
};

#define ZT_DISPATCH_OF(I)                              \
  template <>                                          \
  struct ZTDispatchOf<I> {                             \
    static const korvane::com::DispatchTable& Table(); \
  };
ZT_DISPATCH_OF(IZTElementData)
ZT_DISPATCH_OF(IZTElementIO)
ZT_DISPATCH_OF(IZTElementIniFile)
ZT_DISPATCH_OF(IZTSuperatomIniFile)
ZT_DISPATCH_OF(IZTFormulaData)
ZT_DISPATCH_OF(IZTFormulaParser)
ZT_DISPATCH_OF(IZTElementalParameters)
ZT_DISPATCH_OF(IZTElementalComposition)
ZT_DISPATCH_OF(IZTElementalResults)
ZT_DISPATCH_OF(IZTElementalResult)
ZT_DISPATCH_OF(IZTIsoCluster)
ZT_DISPATCH_OF(IZTMassSpectrum)
ZT_DISPATCH_OF(IZTAtom)
ZT_DISPATCH_OF(IZTBond)
ZT_DISPATCH_OF(IZTConnectionTable)
ZT_DISPATCH_OF(IZTCanonicalizer)
ZT_DISPATCH_OF(IZTRingFinder)
ZT_DISPATCH_OF(IZTCTCombiner)
ZT_DISPATCH_OF(IZTFragment)
ZT_DISPATCH_OF(IZTFragments)
ZT_DISPATCH_OF(IZTFragmenter)
ZT_DISPATCH_OF(IZTMOLFileIO)
ZT_DISPATCH_OF(IZTMSAdd)
ZT_DISPATCH_OF(IZTMSBoolean)
ZT_DISPATCH_OF(IZTMSSubtract)
ZT_DISPATCH_OF(IZTMSMerge)
ZT_DISPATCH_OF(IZTMSNormalize)
ZT_DISPATCH_OF(IZTMSScale)
ZT_DISPATCH_OF(IZTMSSort)
ZT_DISPATCH_OF(IZTMSLargestPeaks)
ZT_DISPATCH_OF(IZTMSLogMass)
ZT_DISPATCH_OF(IZTMSLossConvert)
ZT_DISPATCH_OF(IZTMSMassAdjust)
ZT_DISPATCH_OF(IZTMSMassWeight)
ZT_DISPATCH_OF(IZTMSPolymerMetrics)
ZT_DISPATCH_OF(IZTMSReduce)
ZT_DISPATCH_OF(IZTMSCreateContinuum)
ZT_DISPATCH_OF(IZTMSCompare)
ZT_DISPATCH_OF(IZTMSPeakInformationItem)
ZT_DISPATCH_OF(IZTMSPeakInformation)
ZT_DISPATCH_OF(IZTMSPeakDetect)
ZT_DISPATCH_OF(IZTMSDeisotope)
ZT_DISPATCH_OF(IZTMSClusterTarget)
#undef ZT_DISPATCH_OF

}  // namespace zt
