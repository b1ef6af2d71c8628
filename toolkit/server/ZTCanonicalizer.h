// ZTCanonicalizer: canonical ranking of a connection table.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTCanonicalizer : public zt::ZTObject<ZTCanonicalizer, IZTCanonicalizer> {
 public:
  HRESULT Canonicalize(IZTConnectionTable* piTable) override;
};
