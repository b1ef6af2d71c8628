// The application started in a test's own process over a registry store of its own, with the servers an
// installation registers.
#pragma once

#include "app/session/SampleData.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "data/analysis/tests/FlatFixture.h"
#include "platform/core/Registry.h"
#include "platform/ui/testing/TempRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

int RegisterServer(const char* library) {
  const int status = std::system((std::string("'") + KORVANE_REGSVR + "' '" + library + "' >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The flat acquisition of the data layer's fixture: its ".spc" with the ".cgm" beside it.
inline std::string WriteAcquisition(const std::string& folder, const std::string& base) {
  std::ofstream(folder + "/" + base + ".cgm", std::ios::binary) << flatfixture::AcquisitionCgm().Str();
  std::ofstream(folder + "/" + base + ".spc", std::ios::binary) << flatfixture::AcquisitionSpc().Str();
  return folder + "/" + base + ".spc";
}

// The servers an installation registers, and the element table it names for the signal-processing library.
void RegisterServers() {
  for (const char* library :
       {NQSPL_LIBRARY, NQPARAMLIB_LIBRARY, ZTCONTROLS_LIBRARY, NQPEAKLIST_LIBRARY, NQCALIBRATION_LIBRARY})
    ASSERT_EQ(RegisterServer(library), 0) << library;
  RegistryResetCache();
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::string ini = KORVANE_ELEMENTS_INI;
  RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(ini.c_str()),
                 static_cast<DWORD>(ini.size() + 1));
  RegCloseKey(key);
}

// The application started in this process over a registry store of its own.
class AppTest : public ::testing::Test {
 protected:
  void Start(bool registerServers) {
    if (registerServers) RegisterServers();
    app = std::make_unique<korvane::shell::CKorvaneApp>(argc, argv);
  }
  // The sample files, the run cut to `spectra` spectra, written into the test's store, and the program started
  // with those named open (in that order).
  void StartOnSamples(korvane::session::SampleFiles& files,
                      std::initializer_list<std::string korvane::session::SampleFiles::*> open, int spectra = 40) {
    Start(true);
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error, spectra)) << error;
    std::vector<char*> args{name};
    for (auto file : open) args.push_back((files.*file).data());
    args.push_back(nullptr);
    ASSERT_TRUE(app->InitInstance(int(args.size()) - 1, args.data()).run);
    ASSERT_NE(app->mainFrame(), nullptr);
  }
  void TearDown() override {
    if (app) app->ExitInstance();
    app.reset();
    // Opening a file made its folder the current one; the test's store goes with the test.
    std::error_code ec;
    if (!started.empty()) std::filesystem::current_path(started, ec);
  }
  std::filesystem::path started = [] {
    std::error_code ec;
    return std::filesystem::current_path(ec);
  }();
  int argc = 1;
  char name[8] = "Korvane";
  char* argv[2] = {name, nullptr};
  korvane::ui::testing::TempRegistry registry;
  std::unique_ptr<korvane::shell::CKorvaneApp> app;
};

}  // namespace
