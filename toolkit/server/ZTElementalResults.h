// ZTElementalResults: the 1-based collection of the results of one composition search.
#pragma once

#include <vector>

#include "platform/com/Variant.h"
#include "toolkit/ZTControls.h"
#include "toolkit/server/ZTObject.h"

class ZTElementalResults : public zt::ZTObject<ZTElementalResults, IZTElementalResults> {
public:
  // Holds the item's IDispatch.
  void Append(IDispatch* item) { m_items.emplace_back(item); }

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(LONG index, VARIANT* pVal) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;

private:
  std::vector<korvane::com::Variant> m_items;
};
