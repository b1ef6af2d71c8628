// Dispatch entries of the controls' property lists.
#pragma once

#include "platform/com/Dispatch.h"

#include <string_view>
#include <utility>

namespace zt::ui {

// The property lists name each property's type. VARIANT_BOOL is SHORT to C++, so the name tells the table that
// the get answers and the put (its last parameter) takes a boolean.
inline korvane::com::DispatchEntry TypedProperty(korvane::com::DispatchEntry&& entry, std::string_view type) {
  if (type != "VARIANT_BOOL") return std::move(entry);
  if (entry.kind == DISPATCH_PROPERTYGET) return std::move(entry).Returns(VT_BOOL);
  const auto last = static_cast<UINT>(entry.paramTypes.size() - 1);
  return std::move(entry).Booleans({last});
}

}  // namespace zt::ui
