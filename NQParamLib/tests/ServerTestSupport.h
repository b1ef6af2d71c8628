// End-to-end helpers: a private registry store, korvane-regsvr runs, registry reads and late-bound calls.
#pragma once

#include "platform/com/ComApi.h"
#include "platform/com/Variant.h"
#include "platform/core/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class ServerTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("korvane-server-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    setenv("KORVANE_REGISTRY_DIR", dir_.c_str(), 1);
    RegistryResetCache();
    server_ = std::filesystem::canonical(KORVANE_SERVER_LIBRARY).string();
  }
  void TearDown() override {
    RegistryResetCache();
    std::filesystem::remove_all(dir_);
  }

  static int RegSvr(const std::string& arguments) {
    const int status =
        std::system((std::string("'") + KORVANE_REGSVR + "' " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The default value (or the named value) of a key under HKEY_CLASSES_ROOT.
  static std::string Value(const std::string& path, const char* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char buf[1024] = {};
    DWORD size = sizeof buf, type = 0;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
  }
  static std::string GuidText(REFGUID guid) {
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return std::string(text, text + 38);
  }

  struct Call {
    HRESULT hr = E_FAIL;
    korvane::com::Variant value;
    EXCEPINFO excep{};
    ~Call() {
      SysFreeString(excep.bstrSource);
      SysFreeString(excep.bstrDescription);
      SysFreeString(excep.bstrHelpFile);
    }
  };
  // Invokes with the arguments in their natural order; a property put names its last argument.
  static void Invoke(Call& call, IDispatch* d, DISPID id, WORD flags, std::vector<korvane::com::Variant> args) {
    std::vector<VARIANT> rg(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{rg.empty() ? nullptr : rg.data(), isPut ? &put : nullptr, static_cast<UINT>(rg.size()),
                      isPut ? 1u : 0u};
    UINT argErr = 0;
    call.hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, call.value.Out(), &call.excep, &argErr);
  }
  static DISPID IdOf(IDispatch* d, const char16_t* name, HRESULT* hr = nullptr) {
    std::u16string text = name;
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT result = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (hr) *hr = result;
    return id;
  }

  std::filesystem::path dir_;
  std::string server_;
};
