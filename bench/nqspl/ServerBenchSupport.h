// What the benchmarks that go through registered servers share: a private registry store for the run, creation by
// ProgID, parameter insertion and an equation-10 calibration.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "bench/nqspl/BenchSupport.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/core/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace nqsplbench {

template <class I>
korvane::com::ComPtr<I> Create(const char* progId) {
  korvane::com::ComPtr<I> object;
  korvane::com::CoCreateInstance(progId, I::iid, reinterpret_cast<void**>(&object));
  return object;
}

inline void Put(INQParameterSet* set, const char* name, korvane::com::Variant value) {
  korvane::com::Bstr n(name);
  set->InsertParameter(&n, &value);
}

// Registers the servers once per process in a temporary store that is removed at exit.
inline bool RegisterServers(const char* regsvr, std::initializer_list<const char*> servers) {
  static const bool registered = [&] {
    const auto dir = std::filesystem::temp_directory_path() / ("korvane-bench-registry-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    static const std::filesystem::path store = dir;
    std::atexit([] { std::filesystem::remove_all(store); });
    setenv("KORVANE_REGISTRY_DIR", dir.c_str(), 1);
    RegistryResetCache();
    for (const char* server : servers)
      if (std::system((std::string("'") + regsvr + "' '" + server + "' >/dev/null 2>&1").c_str()) != 0) return false;
    return true;
  }();
  return registered;
}

inline korvane::com::ComPtr<INQCalibration> Calibration(const std::vector<double>& coeffs) {
  using korvane::com::Variant;
  auto set = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-1"));
  Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
  Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
  Put(set.Get(), "IRCDefaultCalibrationCoefficients", Vector(coeffs));
  auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
  cal->SetParams(set.Get(), nullptr);
  return cal;
}

// A zeroed record array of n peaks of the list's record type (VT_ARRAY | VT_RECORD), for filling and SetData.
inline korvane::com::Variant PeakRecords(INQPeakList* list, long n) {
  korvane::com::Variant empty, records;
  list->GetData(nullptr, &empty);
  IRecordInfo* info = nullptr;
  SafeArrayGetRecordInfo(empty.parray, &info);
  records.parray = SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(n), info);
  records.vt = VT_ARRAY | VT_RECORD;
  info->Release();
  return records;
}

}  // namespace nqsplbench
