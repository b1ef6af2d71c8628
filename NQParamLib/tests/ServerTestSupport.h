// End-to-end helpers: a private registry store, korvane-regsvr runs, registry reads and late-bound calls.
#pragma once

#include "platform/com/ComApi.h"
#include "platform/com/testing/PrivateRegistryTest.h"
#include "platform/com/Variant.h"
#include "platform/core/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Base fixture for tests that load the built server library. The private registry is set up first,
// then server_ receives the library's absolute path.
class ServerTestBase : public PrivateRegistryTest {
 protected:
  void SetUp() override {
    PrivateRegistryTest::SetUp();
    // canonical throws when the library does not exist, so a wrong build path stops the test here.
    server_ = std::filesystem::canonical(KORVANE_SERVER_LIBRARY).string();
  }
  static std::string Value(const std::string& path, const char* name = nullptr) { return ClassesValue(path, name); }
  static std::string GuidText(REFGUID guid) {
    OLECHAR text[40] = {};
    // A braced GUID is 38 characters, so with the terminator it fills 39 of the 40.
    StringFromGUID2(guid, text, 40);
    return std::string(text, text + 38);
  }

  // Owns the three strings that Invoke may leave in excep and frees them once, so each Invoke
  // takes a fresh Call, passed by reference.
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
    // DISPPARAMS holds the last argument first: {1, 2} goes in as {2, 1}, so the new value of a
    // put sits at index 0, where its name applies.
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

  std::string server_;
};
