// The document of the ChroView fixture (the electrospray file, three spectra) with its SpecView object, made by the
// program's view-object maker, over the recording spectrum view.
#pragma once

#include "app/automation/CAutoSpec.h"
#include "app/automation/tests/ChroViewFixture.h"

namespace autotesting {

using korvane::automation::CAutoSpec;

class SpecViewTest : public ChroViewTest {
 protected:
  void SetUp() override {
    ChroViewTest::SetUp();
    Attach();
  }
  void TearDown() override {
    spec = DispatchDriver();
    specDual.Reset();
    ChroViewTest::TearDown();
  }
  void InstallMaker() override { korvane::automation::RegisterViewObjects(); }

  // Opens `path` in a fresh document and takes its SpecView object.
  void ReopenSpec(const std::string& path) {
    spec = DispatchDriver();
    specDual.Reset();
    Reopen(path);
    Attach();
  }
  void Attach() {
    specView.graphCount = 4;
    Variant view = DispatchDriver(docObject.Get()).Get("SpecView");
    ASSERT_NE(view.pdispVal, nullptr);
    spec = DispatchDriver(view.pdispVal);
    ASSERT_EQ(view.pdispVal->QueryInterface(IID_IDualAutoSpec, reinterpret_cast<void**>(specDual.GetAddressOf())),
              S_OK);
    host.macroLines.clear();
  }
  bool Ok(const char* member, std::vector<Variant> args = {}) { return spec.Call(member, std::move(args)).ToBool(); }

  ComPtr<IDualAutoSpec> specDual;
  DispatchDriver spec;
};

}  // namespace autotesting
