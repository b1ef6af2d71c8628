// The one class factory of the server: creates instances of one class of the class table, aggregation included.
// A factory does not keep the server loaded by itself (the runtime may cache it); LockServer does.
#pragma once

#include <atomic>

#include "platform/com/ComObject.h"
#include "toolkit/server/ZTClassTable.h"

class ZTClassFactory final : public IClassFactory {
public:
  explicit ZTClassFactory(const ZTClassEntry& entry) : m_entry(entry) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(riid == IID_IUnknown) && !(riid == IID_IClassFactory)) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    return m_entry.create(pUnkOuter, riid, ppvObject);
  }
  HRESULT LockServer(BOOL fLock) override {
    if (fLock)
      korvane::com::ModuleLock();
    else
      korvane::com::ModuleUnlock();
    return S_OK;
  }

private:
  ~ZTClassFactory() = default;
  const ZTClassEntry& m_entry;
  std::atomic<ULONG> m_refs{0};
};
