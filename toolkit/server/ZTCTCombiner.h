// ZTCTCombiner: reserved; combining does nothing.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

// Its entry in the class table and its dispatch table let callers create it and reach Combine by
// name.
class ZTCTCombiner : public zt::ZTObject<ZTCTCombiner, IZTCTCombiner> {
 public:
  HRESULT Combine(IZTConnectionTable*, VARIANT, IZTConnectionTable**) override { return S_OK; }
};
