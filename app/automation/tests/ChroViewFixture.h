// A document opened from the data layer's electrospray fixture (three spectra) with recording chromatogram and
// spectrum views, its Document object and the ChroView object the Document object hands out.
#pragma once

#include "app/automation/CAutoChro.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "app/document/tests/DocFixture.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace autotesting {

using korvane::com::ComPtr;
using korvane::com::DispatchDriver;
using korvane::com::SafeArray;
using korvane::com::Variant;

class ChroViewTest : public doctesting::DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    InstallMaker();
    Reopen(WriteSpc("acq"));
  }
  // Opens `path` in a fresh document with its Document and ChroView objects.
  void Reopen(const std::string& path) {
    chro = DispatchDriver();
    dual.Reset();
    docObject.Reset();
    ASSERT_TRUE(Open(path));
    // A view the file did not open with is reopened, as the Window menu does.
    for (korvane::ui::View* view : {static_cast<korvane::ui::View*>(&chroView), static_cast<korvane::ui::View*>(&specView)})
      if (std::find(doc->views().begin(), doc->views().end(), view) == doc->views().end()) {
        doc->AddView(view);
        view->OnInitialUpdate();
      }
    chroView.graphCount = 4;
    for (int i = 0; i < 4; ++i) chroView.visible[i] = true;
    ASSERT_EQ(CAutoDoc::CreateInstance(docObject.GetAddressOf(), doc.get()), S_OK);
    Variant view = DispatchDriver(docObject.Get()).Get("ChroView");
    ASSERT_NE(view.pdispVal, nullptr);
    chro = DispatchDriver(view.pdispVal);
    ASSERT_EQ(view.pdispVal->QueryInterface(IID_IDualAutoChro, reinterpret_cast<void**>(dual.GetAddressOf())), S_OK);
    host.macroLines.clear();
  }
  void TearDown() override {
    chro = DispatchDriver();
    dual.Reset();
    docObject.Reset();
    SetViewObjectMaker({});
    DocTest::TearDown();
  }

  virtual void InstallMaker() { RegisterChroViewObjects(); }

  // A one-dimensional array of doubles from index `lower`.
  static Variant Doubles(const std::vector<double>& values, LONG lower = 0) {
    SafeArray a = SafeArray::Vector(VT_R8, static_cast<ULONG>(values.size()), lower);
    for (size_t i = 0; i < values.size(); ++i) {
      double v = values[i];
      EXPECT_EQ(a.Put({lower + static_cast<LONG>(i)}, &v), S_OK);
    }
    return Variant::FromArray(a.Detach());
  }
  static Variant Longs(const std::vector<int32_t>& values, LONG lower = 0) {
    SafeArray a = SafeArray::Vector(VT_I4, static_cast<ULONG>(values.size()), lower);
    for (size_t i = 0; i < values.size(); ++i) {
      int32_t v = values[i];
      EXPECT_EQ(a.Put({lower + static_cast<LONG>(i)}, &v), S_OK);
    }
    return Variant::FromArray(a.Detach());
  }
  // Element (row, column) of a two-dimensional result.
  static double At(const VARIANT& v, LONG row, LONG column) {
    double value = 0.0;
    EXPECT_EQ(SafeArrayGetElement(v.parray, std::vector<LONG>{row, column}.data(), &value), S_OK);
    return value;
  }
  static ULONG Rows(const VARIANT& v) { return v.parray->rgsabound[1].cElements; }
  static ULONG Columns(const VARIANT& v) { return v.parray->rgsabound[0].cElements; }
  // A VARIANT the member fills, passed by reference as a macro passes its variable.
  static Variant Ref(VARIANT& target) {
    Variant ref;
    ref.vt = VT_VARIANT | VT_BYREF;
    ref.pvarVal = &target;
    return ref;
  }

  FakeAutomationHost autoHost;
  ComPtr<IDualAutoDoc> docObject;
  ComPtr<IDualAutoChro> dual;
  DispatchDriver chro;
};

}  // namespace autotesting
