/*
 * Prepares one temporary setting for the whole test program: GoogleTest runs SetUp before the
 * first test and TearDown after the last. SetUp makes a unique root with a registry and a program
 * folder, registers the server library and points the services at the program folder. Tests then
 * reach that folder through Folder() and restore it with ResetFolder().
 */
#include "data/calculators/tests/CalculatorTestEnv.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "data/calculators/CalculatorServices.h"
#include "platform/core/Registry.h"
#include "platform/com/HResult.h"

namespace calctest {
namespace {

std::string g_root;
std::string g_folder;

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the six X's in this buffer, so the string holds the real path afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "calculators-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    g_root = tmpl;
    std::filesystem::create_directory(g_root + "/registry");
    std::filesystem::create_directory(g_root + "/program");
    g_folder = g_root + "/program/";
    // The registry is redirected and its cache dropped before the server registers, so that the
    // registration lands in the private folder.
    setenv("KORVANE_REGISTRY_DIR", (g_root + "/registry").c_str(), 1);
    RegistryResetCache();
    void* lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    CUserDefAAsServices::SetAppPath(g_folder);
    ResetFolder();
  }
  void TearDown() override { std::filesystem::remove_all(g_root); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

const std::string& Folder() { return g_folder; }

void ResetFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(g_folder)) {
    // Owner rights come back first, since a directory without them may refuse to be emptied.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(entry.path());
  }
  std::filesystem::copy_file(ZT_ELEMENTS_INI, g_folder + "ZTElements.ini");
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace calctest
