/*
 * Registers the server's class table in a temporary registry store, reads the keys back,
 * unregisters and checks what is left. The Registration fixture redirects the store through an
 * environment variable before any registry call and restores it afterwards. Value and Exists read
 * below HKEY_CLASSES_ROOT, and ZTServerInfo supplies the table both to the registration calls and
 * to the loops that check it.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/HResult.h"
#include "platform/core/Registry.h"
#include "toolkit/ZTControlsIds.h"
#include "toolkit/server/ZTClassTable.h"
#include "toolkit/tests/TestTables.h"

namespace {

// An absent key and an absent value give different marker texts, so a failed comparison shows
// which one was missing.
std::string Value(const std::string& key, const char* name = "") {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  // The zero fill terminates a value stored without a final NUL. A value over 1024 bytes makes the
  // query fail and reads as "<no value>".
  char buf[1024] = {};
  DWORD size = sizeof buf, type = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

// Tests the key alone, which suits marker keys such as Programmable whose presence is the
// information.
bool Exists(const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* store = std::getenv("KORVANE_REGISTRY_DIR")) processStore = store;
    // The final 1 makes setenv replace a value that is already set, so the old one has to be saved
    // first.
    setenv("KORVANE_REGISTRY_DIR", dir.File("registry").c_str(), 1);
    // The cache must be dropped after each change of directory, or reads could still be answered
    // from the previous store.
    RegistryResetCache();
  }
  void TearDown() override {
    // Back to the process's own store, never the user's.
    setenv("KORVANE_REGISTRY_DIR", processStore.c_str(), 1);
    RegistryResetCache();
  }
  TempDir dir;
  std::string processStore;
};

TEST_F(Registration, RegisterWritesTheClassKeysAndUnregisterRemovesThem) {
  // This path must come back unchanged in InprocServer32, and with ", 1" appended in
  // ToolboxBitmap32.
  ASSERT_EQ(korvane::com::ServerRegister(ZTServerInfo(), "/opt/korvane/lib/libZTControls.so"), S_OK);
  const std::string cls = "CLSID\\{27B72D18-7556-4A9F-8328-14F39BE60769}";
  EXPECT_EQ(Value("ZTControls.ZTElementIO.1"), "ZTElementIO Class");
  EXPECT_EQ(Value("ZTControls.ZTElementIO.1\\CLSID"), "{27B72D18-7556-4A9F-8328-14F39BE60769}");
  EXPECT_EQ(Value("ZTControls.ZTElementIO\\CurVer"), "ZTControls.ZTElementIO.1");
  // The version-independent key has a CLSID only for some classes: ZTElementIO has CurVer but no
  // CLSID, while ZTElementIniFile below has one.
  EXPECT_FALSE(Exists("ZTControls.ZTElementIO\\CLSID"));
  EXPECT_EQ(Value("ZTControls.ZTElementIniFile\\CLSID"), "{395EDB41-7734-4E90-97CA-0A6A06C2E64C}");
  EXPECT_EQ(Value(cls), "ZTElementIO Class");
  EXPECT_EQ(Value(cls + "\\ProgID"), "ZTControls.ZTElementIO.1");
  EXPECT_EQ(Value(cls + "\\VersionIndependentProgID"), "ZTControls.ZTElementIO");
  EXPECT_TRUE(Exists(cls + "\\Programmable"));
  EXPECT_EQ(Value(cls + "\\InprocServer32"), "/opt/korvane/lib/libZTControls.so");
  EXPECT_EQ(Value(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_FALSE(Exists(cls + "\\TypeLib"));
  EXPECT_EQ(Value("CLSID\\{395EDB41-7734-4E90-97CA-0A6A06C2E64C}\\TypeLib"), "{2574548A-7DFC-4C57-BBB7-D26A6E74176D}");
  // Every class marked with the type library names it, and its version-independent key names the class.
  for (const char* id : {"{395EDB41-7734-4E90-97CA-0A6A06C2E64C}", "{4BA5F361-D4CD-4CDB-B43E-03DB5C02F74C}",
                         "{8E537568-5FB5-48EB-807A-5E79496310D0}", "{7E732390-31CF-4755-BBB4-0300E5BE8CEB}"})
    EXPECT_EQ(Value(std::string("CLSID\\") + id + "\\TypeLib"), "{2574548A-7DFC-4C57-BBB7-D26A6E74176D}") << id;
  EXPECT_EQ(Value("ZTControls.ZTMSPeakDetect\\CLSID"), "{7E732390-31CF-4755-BBB4-0300E5BE8CEB}");
  const std::string lib = "TypeLib\\{2574548A-7DFC-4C57-BBB7-D26A6E74176D}\\1.0";
  EXPECT_EQ(Value(lib), "ZTControls 1.0 Type Library");

  // The molecule plot: a control under its version-independent key too, its versioned ProgID not insertable.
  EXPECT_EQ(ZTServerInfo().classes.size(), 46u);
  const std::string mol = "CLSID\\{EC235660-E935-4AC6-BE7E-CB5389CE1CDC}";
  EXPECT_EQ(Value(mol), "ZTMoleculePlot Class");
  EXPECT_EQ(Value(mol + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_TRUE(Exists(mol + "\\Control"));
  EXPECT_TRUE(Exists(mol + "\\Insertable"));
  EXPECT_EQ(Value(mol + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(Value(mol + "\\ToolboxBitmap32"), "/opt/korvane/lib/libZTControls.so, 1");
  EXPECT_EQ(Value("ZTControls.ZTMoleculePlot\\CLSID"), "{EC235660-E935-4AC6-BE7E-CB5389CE1CDC}");
  EXPECT_EQ(Value("ZTControls.ZTMoleculePlot.1\\CLSID"), "{EC235660-E935-4AC6-BE7E-CB5389CE1CDC}");
  EXPECT_FALSE(Exists("ZTControls.ZTMoleculePlot.1\\Insertable"));
  // The contrast to the line above: Insertable under a versioned ProgID is decided class by class.
  EXPECT_TRUE(Exists("ZTControls.ZTPeriodicTable.1\\Insertable"));

  ASSERT_EQ(korvane::com::ServerUnregister(ZTServerInfo()), S_OK);
  // Walking the table covers a newly added class without a change here.
  for (const auto& c : ZTServerInfo().classes) {
    EXPECT_FALSE(Exists(c.progId)) << c.progId;
    EXPECT_FALSE(Exists(c.viProgId)) << c.viProgId;
  }
  EXPECT_FALSE(Exists(cls));
  EXPECT_TRUE(Exists(lib));  // the type library stays registered
}

TEST_F(Registration, ProgIdsFollowTheClassNames) {
  for (const auto& c : ZTServerInfo().classes) {
    if (!c.progIdUnderClsid) continue;  // property pages carry descriptive names
    std::string description = c.description;
    // Cuts the suffix by length without checking it, so a description must end in " Class". For
    // "ZTElementIO Class", 17 - 6 leaves 11 characters, "ZTElementIO", and the expected ProgID is
    // "ZTControls.ZTElementIO.1".
    std::string name = description.substr(0, description.size() - std::string(" Class").size());
    EXPECT_EQ(std::string(c.progId), "ZTControls." + name + ".1");
    EXPECT_EQ(std::string(c.viProgId), "ZTControls." + name);
  }
}

}  // namespace
