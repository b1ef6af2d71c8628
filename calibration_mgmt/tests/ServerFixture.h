// A private registry store with the parameter set, the calibration and the reader servers registered, and the
// small helpers the server tests share.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/com/testing/PrivateRegistryTest.h"
#include "platform/core/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The void helpers can use ASSERT; those that return a value have to use EXPECT and go on after a
// failure.
class ServerFixture : public PrivateRegistryTest {
 protected:
  void SetUp() override {
    // The base class goes first because the servers must be registered in the private store. A
    // failed ASSERT here makes GoogleTest skip the test body.
    PrivateRegistryTest::SetUp();
    for (const char* server : {KORVANE_PARAMLIB, KORVANE_CALIBRATION_SERVER, KORVANE_READER_SERVER})
      ASSERT_EQ(RegSvr(std::string("'") + server + "'"), 0) << server;
  }

  static korvane::com::ComPtr<INQParameterSet> NewSet() {
    return Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  }
  // Name and value are copied because the interface takes non-const pointers. A failed ASSERT
  // leaves this helper only; the calling test continues.
  static void Put(INQParameterSet* set, const char* name, const korvane::com::Variant& value) {
    korvane::com::Bstr n(name);
    korvane::com::Variant v(value);
    ASSERT_TRUE(SUCCEEDED(set->InsertUpdateParameter(&n, &v))) << name;
  }
  static korvane::com::Variant Get(INQParameterSet* set, const char* name) {
    korvane::com::Bstr n(name);
    korvane::com::Variant v;
    EXPECT_TRUE(SUCCEEDED(set->get_Value(&n, &v))) << name;
    return v;
  }
  static korvane::com::Variant Info(INQParameterSet* set, const char* name) {
    korvane::com::Bstr n(name);
    korvane::com::Variant v;
    EXPECT_EQ(set->get_Info(&n, &v), S_OK) << name;
    return v;
  }
  // The parameter names of a set (the set keeps them sorted).
  static std::vector<std::string> Names(INQParameterSet* set) {
    LONG count = 0;
    set->get_Count(&count);
    std::vector<std::string> names;
    for (LONG i = 0; i < count; ++i) {
      korvane::com::Bstr name;
      set->GetParmName(i, name.Out());
      names.push_back(name.ToAnsi());
    }
    return names;
  }
  static korvane::com::Variant Doubles(const std::vector<double>& values) {
    korvane::com::Variant v;
    // An empty vector gives a valid array with no elements. The data pointer may be used only
    // until SafeArrayUnaccessData, and the type set below must match the VT_R8 elements.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    void* data = nullptr;
    SafeArrayAccessData(sa, &data);
    std::copy(values.begin(), values.end(), static_cast<double*>(data));
    SafeArrayUnaccessData(sa);
    v.vt = VT_ARRAY | VT_R8;
    v.parray = sa;
    return v;
  }
  static std::vector<double> ToDoubles(const VARIANT& v) {
    std::vector<double> out;
    // Any other type also gives an empty vector, so check vt where an empty array must be told
    // from a wrong one.
    if (v.vt != (VT_ARRAY | VT_R8)) return out;
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    // Reads the first bound's element count from the start of the data, so it suits
    // one-dimensional arrays with any lower bound.
    out.assign(static_cast<double*>(data), static_cast<double*>(data) + v.parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(v.parray);
    return out;
  }
};
