// ZTFragmenter: single-bond cleavages of a connection table, kept as a fragment collection.
#pragma once

#include "platform/com/ComPtr.h"
#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTFragmenter : public zt::ZTObject<ZTFragmenter, IZTFragmenter> {
 public:
  HRESULT Fragment(IZTElementIO* piEleIO, IZTConnectionTable* piTable) override;
  HRESULT get_Fragments(VARIANT* pVal) override;

 private:
  korvane::com::ComPtr<IZTFragments> m_fragments;
};
