// Shared pieces of the elemental-tool tests: the toolkit server registered in a registry of the test's own, super-
// atom sets of our own over the project's element table, and a runner that scripts modal sub-dialogs in order.
#pragma once

#include "app/processing/logic/ElemToolsCommon.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "platform/core/Registry.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace elemtest {

class ToolkitRegistry : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "elem-tools-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
    setenv("KORVANE_REGISTRY_DIR", dir_.c_str(), 1);
    RegistryResetCache();
    void* lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// Sets 1..4 of a few super atoms each; kind 0 unloads. `loaded` is the set the table holds.
class FakeSets : public ISuperatomSets {
 public:
  FakeSets() { EXPECT_TRUE(CZTElementIniFile::Read(ZT_ELEMENTS_INI, "Element Table", table_)); }
  bool LoadSuperatomSet(int kind) override {
    loads.push_back(kind);
    if (failing.count(kind)) return false;
    if (kind == loaded) return true;
    table_.ClearSuperatoms();
    loaded = 0;
    for (const auto& [name, formula] : sets[kind]) EXPECT_TRUE(table_.SetSuperatom(name, "", formula, 2)) << name;
    loaded = kind;
    return true;
  }
  CZTElementIO* ElementTable() override { return noTable ? nullptr : &table_; }

  std::map<int, std::vector<std::pair<const char*, const char*>>> sets = {
      {1, {{"Gly", "C2H3NO"}, {"Ala", "C3H5NO"}}},
      {2, {{"dA", "C10H12N5O5P"}}},
      {3, {{"rU", "C9H11N2O8P"}}},
      {4, {{"Hex", "C6H10O5"}}},
  };
  std::set<int> failing;
  std::vector<int> loads;
  int loaded = 0;
  bool noTable = false;

 private:
  CZTElementIO table_;
};

// Runs each modal sub-dialog headless with the next script; records the templates shown.
class ScriptedRunner {
 public:
  using Script = std::function<void(korvane::ui::DialogBase&)>;
  ScriptedRunner& then(Script s) {
    scripts_.push_back(std::move(s));
    return *this;
  }
  elemtools::ModalRunner runner() {
    return [this](korvane::ui::DialogBase& d) {
      shown.push_back(d.templateId());
      Script s;
      if (!scripts_.empty()) {
        s = std::move(scripts_.front());
        scripts_.pop_front();
      } else {
        ADD_FAILURE() << "unscripted dialog " << d.templateId();
      }
      d.setHeadlessScript(s);
      return d.DoModal();
    };
  }
  size_t pending() const { return scripts_.size(); }
  std::vector<UINT> shown;

 private:
  std::deque<Script> scripts_;
};

inline void Ok(korvane::ui::DialogBase& d) { d.notify(korvane::ui::IDOK, korvane::ui::Notify::clicked); }

}  // namespace elemtest
