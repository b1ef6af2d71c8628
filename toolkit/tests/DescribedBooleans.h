// The booleans an object's type description gives, for tests of the dispatch tables.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/WideText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zt::tests {

// "Class.Member[ get| put] <position>[ by reference]" for each VT_BOOL parameter and "Class.Member[ get] result"
// for each VT_BOOL result of the object's description.
inline std::vector<std::string> DescribedBooleans(const std::string& cls, IDispatch* d) {
  std::vector<std::string> described;
  korvane::com::ComPtr<ITypeInfo> info;
  EXPECT_EQ(d->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
  if (!info) return described;
  TYPEATTR* attr = nullptr;
  EXPECT_EQ(info->GetTypeAttr(&attr), S_OK);
  if (!attr) return described;
  for (UINT k = 0; k < attr->cFuncs; ++k) {
    FUNCDESC* fd = nullptr;
    EXPECT_EQ(info->GetFuncDesc(k, &fd), S_OK);
    if (!fd) continue;
    BSTR name = nullptr;
    UINT got = 0;
    EXPECT_EQ(info->GetNames(fd->memid, &name, 1, &got), S_OK);
    const std::string member = cls + "." + korvane::com::WideToAnsi(name) +
                               (fd->invkind == INVOKE_PROPERTYGET   ? " get"
                                : fd->invkind == INVOKE_PROPERTYPUT ? " put"
                                                                    : "");
    SysFreeString(name);
    for (SHORT p = 0; p < fd->cParams; ++p) {
      if ((fd->lprgvt[p] & ~VT_BYREF) == VT_BOOL)
        described.push_back(member + " " + std::to_string(p) + (fd->lprgvt[p] & VT_BYREF ? " by reference" : ""));
    }
    if (fd->vtReturn == VT_BOOL) described.push_back(member + " result");
    info->ReleaseFuncDesc(fd);
  }
  info->ReleaseTypeAttr(attr);
  return described;
}

}  // namespace zt::tests
