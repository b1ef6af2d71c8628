// ZTFragments: the 1-based collection of the fragments of one fragmentation.
#pragma once

#include <vector>

#include "platform/com/Variant.h"
#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTFragments : public zt::ZTObject<ZTFragments, IZTFragments> {
public:
  void Append(IDispatch* item) { m_items.emplace_back(item); }

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(LONG index, VARIANT* pVal) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;

private:
  std::vector<korvane::com::Variant> m_items;
};
