// The server fixture with the peak-list server registered too, and readers of peak lists and invalid sets.
#pragma once

#include "NQSpl/tests/SplServerFixture.h"
#include "peaklist/INQPeakList.h"

#include <string>
#include <vector>

class PeakServerFixture : public SplServerFixture {
 protected:
  void SetUp() override {
    SplServerFixture::SetUp();
    ASSERT_EQ(RegSvr(std::string("'") + KORVANE_PEAKLIST_SERVER + "'"), 0);
  }

  // A new list holding copies of the records, in order.
  static korvane::com::ComPtr<INQPeakList> ListOf(const std::vector<NQPeakListPeakStr>& peaks) {
    auto list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
    korvane::com::ComPtr<IRecordInfo> info;
    EXPECT_EQ(GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, info.GetAddressOf()),
              S_OK);
    for (auto p : peaks) {
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_RECORD;
      v.pvRecord = &p;
      v.pRecInfo = info.Get();
      EXPECT_EQ(list->AddPeak(&v), S_OK);
    }
    return list;
  }

  // The list's records in list order (labels not kept).
  static std::vector<NQPeakListPeakStr> ReadPeaks(INQPeakList* list) {
    std::vector<NQPeakListPeakStr> peaks;
    korvane::com::Variant data;
    EXPECT_EQ(list->GetData(nullptr, &data), S_OK);
    if (!(data.vt & VT_ARRAY) || !data.parray) return peaks;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(data.parray, 1, &lo);
    SafeArrayGetUBound(data.parray, 1, &hi);
    void* raw = nullptr;
    SafeArrayAccessData(data.parray, &raw);
    for (LONG i = 0; i <= hi - lo; ++i) {
      NQPeakListPeakStr p = static_cast<NQPeakListPeakStr*>(raw)[i];
      p.label = nullptr;
      peaks.push_back(p);
    }
    SafeArrayUnaccessData(data.parray);
    return peaks;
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
  static HRESULT Info(INQParameterSet* set, const char* name) {
    korvane::com::Bstr n(name);
    korvane::com::Variant v;
    EXPECT_EQ(set->get_Info(&n, &v), S_OK) << name;
    return v.vt == VT_I4 ? v.lVal : S_FALSE;
  }
};
