// A host for built-in function calls that asks nobody: boxes answer 0 or cancel, no class can be created.
#pragma once

#include "platform/vba/Builtins.h"

namespace korvane::vba::testing {

class QuietHost : public BuiltinHost {
 public:
  int MsgBox(const std::u16string&, int, const std::u16string&) override { return 0; }
  bool InputBox(const std::u16string&, const std::u16string&, const std::u16string&, std::u16string&) override {
    return false;
  }
  void DoEvents() override {}
  IDispatch* CreateRegisteredObject(const std::u16string&, int& err) override {
    err = 429;
    return nullptr;
  }
};

}  // namespace korvane::vba::testing
