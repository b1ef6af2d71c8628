// The toolkit server's classes registered in-process for one test, taken from the built server library the way
// the runtime would load it (no registry store is written).
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "toolkit/ZTControlsIds.h"

class ServerClasses {
 public:
  ServerClasses() {
    static void* const lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
    EXPECT_NE(lib, nullptr) << dlerror();
    if (!lib) return;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(dlsym(lib, "DllGetClassObject"));
    EXPECT_NE(get, nullptr);
    if (!get) return;
    for (const CLSID& clsid :
         {CLSID_ZTMassSpectrum, CLSID_ZTElementIO, CLSID_ZTElementData, CLSID_ZTElementIniFile,
          CLSID_ZTSuperatomIniFile, CLSID_ZTDataPlot, CLSID_ZTPeriodicTable, CLSID_ZTIsotopeList}) {
      korvane::com::ComPtr<IUnknown> factory;
      EXPECT_EQ(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())), S_OK);
      DWORD cookie = 0;
      if (factory &&
          SUCCEEDED(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
        cookies_.push_back(cookie);
    }
  }
  ~ServerClasses() {
    for (DWORD c : cookies_) CoRevokeClassObject(c);
  }

 private:
  std::vector<DWORD> cookies_;
};
