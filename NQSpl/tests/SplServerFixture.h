// A private registry store with the parameter set, the calibration and peak-list servers, the signal-processing
// server and the in-memory raw-data service registered.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/com/testing/PrivateRegistryTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

class SplServerFixture : public PrivateRegistryTest {
 protected:
  void SetUp() override {
    PrivateRegistryTest::SetUp();
    for (const char* server : {KORVANE_PARAMLIB, KORVANE_CALIBRATION_SERVER, KORVANE_PEAKLIST_SERVER,
                               KORVANE_SPL_SERVER, KORVANE_RAWDATA_SERVER})
      ASSERT_EQ(RegSvr(std::string("'") + server + "'"), 0) << server;
  }

  static korvane::com::ComPtr<INQParameterSet> NewSet() {
    return Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  }
  static void Put(INQParameterSet* set, const char* name, const korvane::com::Variant& value) {
    korvane::com::Bstr n(name);
    korvane::com::Variant v(value);
    ASSERT_EQ(set->InsertParameter(&n, &v), S_OK) << name;
  }
  // A double the set holds under `name`; NaN when it is missing or of another type.
  static double RealParam(INQParameterSet* set, const char* name) {
    korvane::com::Bstr n(name);
    korvane::com::Variant v;
    if (FAILED(set->get_Value(&n, &v)) || v.vt != VT_R8) return std::nan("");
    return v.dblVal;
  }
  static std::string GuidText(REFGUID guid) {
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return std::string(text, text + 38);
  }
};
