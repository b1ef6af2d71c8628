// A runtime over recording fakes: the global object with Application and ActiveDocument, the document's views
// and setups, and a few type-library constants.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Text.h"
#include "platform/vba/MacroRuntime.h"
#include "platform/vba/testing/FakeDispatch.h"

namespace korvane::vba::testing {

// Both vectors grow together in Show, so texts[i] and types[i] describe the same message, in the
// order shown.
class RecordingSink : public MessageSink {
 public:
  void Show(const std::string& text, UINT type) override {
    texts.push_back(text);
    types.push_back(type);
  }
  std::vector<std::string> texts;
  std::vector<UINT> types;
};

class MacroFixture : public ::testing::Test {
 protected:
  MacroFixture() {
    global->KnowsOnly({"Application", "ActiveDocument"});
    global->SetChild("Application", app.Get());
    global->SetChild("ActiveDocument", doc.Get());
    doc->SetChild("SpecView", spec.Get());
    doc->SetChild("ChroView", chro.Get());
    doc->SetChild("SpecSetup", setup.Get());
    rt.SetGlobalObject(global.Get());
    // Names match without regard to case, so KVTRACEADDNEW also yields 2. An unlisted name returns
    // false and leaves `value` untouched.
    rt.SetConstants([](std::string_view name, com::Variant& value) {
      static const std::pair<const char*, int32_t> kConstants[] = {
          {"kvChroTraceBPI", 1}, {"kvExtractedIonWindow", 1}, {"kvCombineAccumulate", 0}, {"kvTraceAddNew", 2}};
      for (const auto& [n, v] : kConstants)
        if (EqualsNoCase(n, name)) {
          value = com::Variant(v);
          return true;
        }
      return false;
    });
    rt.SetMessageSink(&sink);
    rt.SetStepBudget(1000000);
    // RunBody addresses this module by index 0, so it has to stay the first one added.
    EXPECT_EQ(rt.AddModule("Module1"), S_OK);
  }

  // Runs `body` as Sub Test of Module1.
  HRESULT RunBody(const std::string& body) {
    rt.SetModuleText(0, "Sub Test()\n" + body + "\nEnd Sub\n");
    return rt.Run("Module1", "Test");
  }
  // The value the macro hands to Application.Report.
  com::Variant Reported(size_t nth = 0) const {
    // `seen` advances only on report calls: with nth = 1 the first one compares 0 and moves on,
    // the second matches. A call without arguments gives an empty Variant, as does a missing call,
    // but only the latter fails the test.
    size_t seen = 0;
    for (const auto& c : app->Calls())
      if (c.member == "report" && seen++ == nth) return c.values.empty() ? com::Variant() : c.values[0];
    ADD_FAILURE() << "no Report call " << nth;
    return {};
  }
  std::vector<com::Variant> AllReported() const {
    std::vector<com::Variant> out;
    for (const auto& c : app->Calls())
      if (c.member == "report") out.push_back(c.values.empty() ? com::Variant() : c.values[0]);
    return out;
  }
  size_t CountCalls(const FakeDispatch& f, const std::string& member) const {
    size_t n = 0;
    // The comparison is exact, so pass the name as the fake records it, such as "report" in lower
    // case.
    for (const auto& c : f.Calls()) n += c.member == member;
    return n;
  }

  com::ComPtr<FakeDispatch> global = FakeDispatch::Create("global"), app = FakeDispatch::Create("app"),
                            doc = FakeDispatch::Create("doc"), spec = FakeDispatch::Create("spec"),
                            chro = FakeDispatch::Create("chro"), setup = FakeDispatch::Create("setup");
  // Declared before `rt`, so it is destroyed after the runtime that holds its address.
  RecordingSink sink;
  MacroRuntime rt;
};

inline std::string Text(const VARIANT& v) {
  // SysStringLen supplies the length, so embedded nulls survive. A null BSTR and any non-string
  // type both give "".
  return v.vt == VT_BSTR && v.bstrVal ? Utf16ToUtf8(std::u16string(v.bstrVal, SysStringLen(v.bstrVal))) : "";
}

}  // namespace korvane::vba::testing
