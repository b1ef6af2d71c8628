#include "toolkit/server/ZTClassTable.h"

#include "toolkit/server/ZTElementData.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTElementIniFile.h"
#include "toolkit/server/ZTElementalComposition.h"
#include "toolkit/server/ZTElementalParameters.h"
#include "toolkit/server/ZTElementalResult.h"
#include "toolkit/server/ZTElementalResults.h"
#include "toolkit/server/ZTFormulaData.h"
#include "toolkit/server/ZTFormulaParser.h"
#include "toolkit/server/ZTIsoCluster.h"
#include "toolkit/server/ZTMassSpectrum.h"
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
