// ZTRingFinder: marks the ring bonds of a connection table.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTRingFinder : public zt::ZTObject<ZTRingFinder, IZTRingFinder> {
 public:
  HRESULT FindRings(IZTConnectionTable* piTable) override;
};
