#include "toolkit/server/ZTClassTable.h"

#include "toolkit/server/ZTAtom.h"
#include "toolkit/server/ZTBond.h"
#include "toolkit/server/ZTCTCombiner.h"
#include "toolkit/server/ZTCanonicalizer.h"
#include "toolkit/server/ZTConnectionTable.h"
#include "toolkit/server/ZTElementData.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTElementIniFile.h"
#include "toolkit/server/ZTElementalComposition.h"
#include "toolkit/server/ZTElementalParameters.h"
#include "toolkit/server/ZTElementalResult.h"
#include "toolkit/server/ZTElementalResults.h"
#include "toolkit/server/ZTFormulaData.h"
#include "toolkit/server/ZTFormulaParser.h"
#include "toolkit/server/ZTFragmenter.h"
#include "toolkit/server/ZTIsoCluster.h"
#include "toolkit/server/ZTMOLFileIO.h"
#include "toolkit/server/ZTMassSpectrum.h"
#include "toolkit/server/ZTRingFinder.h"
#include "toolkit/server/ZTSuperatomIniFile.h"

namespace {

template <class T>
HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) {
  return T::CreateInstance(outer, riid, ppv);
}

}  // namespace

const std::vector<ZTClassEntry>& ZTClassTable() {
  // In the order of the server's object map; classes of the toolkit that are not built here are left out.
  static const std::vector<ZTClassEntry> table = {
      {&CLSID_ZTMassSpectrum, "ZTMassSpectrum", false, false, &Create<ZTMassSpectrum>},
      {&CLSID_ZTElementData, "ZTElementData", false, false, &Create<ZTElementData>},
      {&CLSID_ZTFormulaData, "ZTFormulaData", false, false, &Create<ZTFormulaData>},
      {&CLSID_ZTElementIO, "ZTElementIO", false, false, &Create<ZTElementIO>},
      {&CLSID_ZTFormulaParser, "ZTFormulaParser", false, false, &Create<ZTFormulaParser>},
      {&CLSID_ZTIsoCluster, "ZTIsoCluster", false, false, &Create<ZTIsoCluster>},
      {&CLSID_ZTElementalParameters, "ZTElementalParameters", false, false, &Create<ZTElementalParameters>},
      {&CLSID_ZTElementalComposition, "ZTElementalComposition", false, false, &Create<ZTElementalComposition>},
      {&CLSID_ZTAtom, "ZTAtom", false, false, &Create<ZTAtom>},
      {&CLSID_ZTBond, "ZTBond", false, false, &Create<ZTBond>},
      {&CLSID_ZTConnectionTable, "ZTConnectionTable", false, false, &Create<ZTConnectionTable>},
      {&CLSID_ZTMOLFileIO, "ZTMOLFileIO", false, false, &Create<ZTMOLFileIO>},
      {&CLSID_ZTCanonicalizer, "ZTCanonicalizer", false, false, &Create<ZTCanonicalizer>},
      {&CLSID_ZTFragmenter, "ZTFragmenter", false, false, &Create<ZTFragmenter>},
      {&CLSID_ZTRingFinder, "ZTRingFinder", false, false, &Create<ZTRingFinder>},
      {&CLSID_ZTCTCombiner, "ZTCTCombiner", false, false, &Create<ZTCTCombiner>},
      {&CLSID_ZTElementIniFile, "ZTElementIniFile", true, true, &Create<ZTElementIniFile>},
      {&CLSID_ZTSuperatomIniFile, "ZTSuperatomIniFile", true, true, &Create<ZTSuperatomIniFile>},
      {&CLSID_ZTElementalResults, "ZTElementalResults", false, false, &Create<ZTElementalResults>},
      {&CLSID_ZTElementalResult, "ZTElementalResult", false, false, &Create<ZTElementalResult>},
  };
  return table;
}

const ZTClassEntry* FindZTClass(REFCLSID clsid) {
  for (const auto& e : ZTClassTable())
    if (*e.clsid == clsid) return &e;
  return nullptr;
}
