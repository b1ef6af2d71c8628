// A recording spectrum view, a stand-in calibration engine and small file helpers for the calibration dialog tests.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/Messages.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/core/WaitScope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace caldlgtest {

// An engine whose compatibility is its group; parameters come from a map.
class FakeEngine : public VXAnalysisCalEngine {
 public:
  // The defaults give group 1 and no parameters, so two engines built without arguments count as
  // compatible with each other.
  explicit FakeEngine(int group = 1, std::map<std::string, std::string> params = {})
      : group(group), params(std::move(params)) {}
  // A missing name leaves `value` as the caller had it, so only the return code tells the two
  // outcomes apart.
  unsigned long QueryParameter(const std::string& name, std::string& value) override {
    auto it = params.find(name);
    if (it == params.end()) return CALPARAM_UNKNOWN;
    value = it->second;
    return CALPARAM_DONE;
  }
  unsigned long SetParameter(const std::string&, const std::string&) override { return CALPARAM_REFUSED; }
  int GetInstrumentMode() override { return 0; }
  int ImportExternalCalib(const std::string&) override { return 0; }
  int WriteCalContext(std::string&) override { return 0; }
  int ReadCalContext(const std::string&) override { return 0; }
  void CopyCalConsts(double*) override {}
  int32_t GetNumCalConsts() override { return 0; }
  // The cast yields null for a null pointer or a foreign engine, which gives 0. The typeid test is
  // needed because an OtherEngine also passes the cast: FakeEngine(1) against OtherEngine(1) must
  // give 0 although both groups are 1.
  int InspectCompatability(VXAnalysisCalEngine* other) override {
    auto* f = dynamic_cast<FakeEngine*>(other);
    return f && typeid(*f) == typeid(*this) && f->group == group;
  }
  // The copy keeps group and parameters, so it is compatible with its source. The caller owns it.
  VXAnalysisCalEngine* Copy() override { return new FakeEngine(group, params); }
  int ComputeCalConsts(const std::vector<VXPeakTableElement>&, const std::vector<double>&, int, int, int) override {
    return 0;
  }
  int SetCalConsts(double*) override { return 0; }
  int GetCalConsts(double*) override { return 0; }
  double MassToTime(double m) override { return m; }
  double TimeToMass(double t) override { return t; }

  int group;
  std::map<std::string, std::string> params;
};

// An engine of another class.
class OtherEngine : public FakeEngine {
 public:
  using FakeEngine::FakeEngine;
  // Without this override a copied OtherEngine would turn into a plain FakeEngine and change sides
  // in the typeid comparison.
  VXAnalysisCalEngine* Copy() override { return new OtherEngine(group, params); }
};

// The spectrum view: records every calibration message (id, code, sent or posted) and answers through `answer`.
struct RecordingView : korvane::ui::MessageTarget {
  struct Got {
    UINT id;
    WPARAM code;
    bool posted;
    LPARAM lParam;
    // Sampled while the message is being handled, since the wait cursor may be gone by the time a
    // test looks.
    bool underWaitCursor;
  };
  std::vector<Got> got;
  std::function<void(const korvane::ui::Message&)> answer;
  // The engine group the view hands out for the engine slot (0: none).
  int activeGroup = 1;

  // One handler serves each id from 2211 to 2230. The handlers hold this object's address, so the
  // view has to stay where it was built.
  RecordingView() {
    for (UINT id = 2211; id <= 2230; ++id)
      on(id, [this](const korvane::ui::Message& m) {
        // Recorded before anything is answered, so when an answer sends further messages the outer
        // one still comes first in `got`.
        got.push_back({m.id, m.wParam, m.posted, m.lParam, korvane::ui::WaitScopeDepth() > 0});
        // Code 0 of the manual message and code 1 of the PSD message are the requests for the
        // active trace's engine. Each such request gets a new engine of `activeGroup`; with group
        // 0 the slot stays as it came.
        if ((m.id == vxcaldlg::WM_MANUAL_CALIB || m.id == vxcaldlg::WM_PSD_ACTION) &&
            m.wParam == (m.id == vxcaldlg::WM_MANUAL_CALIB ? 0u : 1u)) {
          if (auto* slot = m.ref.get<vxcaldlg::EngineSlot>(); slot && activeGroup != 0)
            slot->reset(new FakeEngine(activeGroup));
        }
        // Runs after the slot is filled, so a test's answer sees the engine in place. The check
        // matters because calling an empty std::function throws.
        if (answer) answer(m);
        return LRESULT{0};
      });
  }
  // The codes of `id` the view received while a wait cursor showed.
  std::vector<WPARAM> codesUnderWait(UINT id) const {
    std::vector<WPARAM> out;
    for (const Got& g : got)
      if (g.id == id && g.underWaitCursor) out.push_back(g.code);
    return out;
  }
  std::vector<WPARAM> codes(UINT id) const {
    std::vector<WPARAM> out;
    for (const Got& g : got)
      if (g.id == id) out.push_back(g.code);
    return out;
  }
};

// A negative apex means "same as the centroid": Peak(501) has both at 501, while Peak(100.2, 99)
// keeps them apart to show which one is read.
inline VXPeakTableElement Peak(double centroid, double apex = -1) {
  VXPeakTableElement p;
  p.centroidX = centroid;
  p.apexX = apex < 0 ? centroid : apex;
  return p;
}

inline CRefMassInfo Ref(double mass, const char* name = "R", int charge = 1, char type = 'r') {
  CRefMassInfo r(mass, charge, type == 'a', name, "C1");
  // Set directly so that the letter passed in is the one the entry carries, whatever the
  // constructor made of the flag.
  r.type = type;
  return r;
}

// A folder of its own for each test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // GoogleTest gives null here when no test is running, so a TempDir must be built inside a test
    // body or fixture, not as a global.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs that run side by side out of each other's folders.
    path = std::filesystem::temp_directory_path() / ("korvane_caldlg_" + std::string(info->test_suite_name()) + "_" +
                                                     info->name() + "_" + std::to_string(::getpid()));
    // Process ids come round again, so files left behind under the same name are removed first.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = File(name);
    // Binary mode keeps "\r\n" as written on every platform. The temporary stream closes at the
    // end of this statement, so the file is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened reads as an empty string, the same as an empty file.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Registers the dialog texts once per test program.
struct StringsOnce {
  StringsOnce() { EXPECT_TRUE(vxcaldlg::RegisterCalibrationDialogStrings()); }
};
// The function-local static is built on the first call and later calls do nothing, so any test may
// call this without regard to order. A failed registration is reported in the test that called
// first.
inline void RegisterStrings() { static StringsOnce once; }

}  // namespace caldlgtest
