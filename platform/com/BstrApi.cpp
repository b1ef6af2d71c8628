// BSTR allocation: a 32-bit byte count, the UTF-16 text, and a terminating zero.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

#include "platform/com/OleAuto.h"
#include "platform/com/WideText.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

BSTR AllocBytes(const void* data, size_t bytes) {
  if (bytes > 0x7FFFFFF0u) return nullptr;
  auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR) + 1));
  if (!block) return nullptr;
  const uint32_t len = static_cast<uint32_t>(bytes);
  std::memcpy(block, &len, kPrefix);
  if (data)
    std::memcpy(block + kPrefix, data, bytes);
  else
    std::memset(block + kPrefix, 0, bytes);
  std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return AllocBytes(psz, korvane::com::WideLength(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
  return AllocBytes(pch, static_cast<size_t>(cch) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* psz, UINT cb) { return AllocBytes(psz, cb); }

int SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
  if (!pbstr) return FALSE;
  BSTR fresh = SysAllocStringLen(psz, cch);
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

int SysAppendStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
  if (!pbstr) return FALSE;
  if (!*pbstr) {
    *pbstr = SysAllocStringLen(psz, cch);
    return *pbstr != nullptr;
  }
  const size_t old = SysStringByteLen(*pbstr);
  const size_t add = static_cast<size_t>(cch) * sizeof(OLECHAR);
  if (old + add > 0x7FFFFFF0u) return FALSE;
  char* block = reinterpret_cast<char*>(*pbstr) - kPrefix;
  std::vector<OLECHAR> copy;
  if (psz && reinterpret_cast<const char*>(psz) >= block &&
      reinterpret_cast<const char*>(psz) < block + kPrefix + old + sizeof(OLECHAR)) {
    copy.assign(psz, psz + cch);  // appending (part of) the string to itself
    psz = copy.data();
  }
  const size_t need = kPrefix + old + add + sizeof(OLECHAR) + 1;
  if (malloc_usable_size(block) < need) {
    // Half again as much room: a string grown by many appends is copied a bounded number of times.
    const size_t grown = std::max(need, kPrefix + old + old / 2 + 64);
    auto* bigger = static_cast<char*>(std::realloc(block, grown));
    if (!bigger) return FALSE;
    block = bigger;
  }
  if (psz)
    std::memcpy(block + kPrefix + old, psz, add);
  else
    std::memset(block + kPrefix + old, 0, add);
  const uint32_t len = static_cast<uint32_t>(old + add);
  std::memcpy(block, &len, kPrefix);
  std::memset(block + kPrefix + old + add, 0, sizeof(OLECHAR) + 1);
  *pbstr = reinterpret_cast<BSTR>(block + kPrefix);
  return TRUE;
}

int SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(korvane::com::WideLength(psz)));
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(reinterpret_cast<char*>(bstr) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t len;
  std::memcpy(&len, reinterpret_cast<const char*>(bstr) - kPrefix, kPrefix);
  return len;
}

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }
