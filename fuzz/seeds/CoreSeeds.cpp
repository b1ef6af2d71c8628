// Seeds of the compound file engine, the registry store and the ".t2d" reader.
#include "fuzz/seeds/SeedMain.h"
#include "platform/core/Registry.h"
#include "platform/core/RegistryHive.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/storage/tests/StorageTestSupport.h"
#include "spectrum_reader/tests/T2dFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace korvane::fuzz;

TEST(CoreSeeds, CompoundFilesOfBothVersions) {
  for (uint16_t version : {3, 4}) {
    auto data = std::make_shared<storagetest::SharedBytes>();
    {
      std::unique_ptr<Storage> root, sub;
      ASSERT_EQ(StgCreateOnDevice(std::make_unique<storagetest::MemoryDevice>(data), version, root), STG_OK);
      storagetest::writeAll(*root, u"mini", storagetest::pattern(700, 1));
      storagetest::writeAll(*root, u"regular", storagetest::pattern(9000, 2));
      ASSERT_EQ(root->CreateStorage(u"sub", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, sub), STG_OK);
      storagetest::writeAll(*sub, u"a", storagetest::pattern(100, 3));
    }
    Seed("compound_file", "v" + std::to_string(version), AsString(data->bytes));
  }
}

TEST(CoreSeeds, RegistryHive) {
  RegistryHive hive;
  RegistryKey* key = hive.Root().AddChild("Software")->AddChild("Korvane")->AddChild("Settings");
  key->SetValue("Name", REG_SZ, std::string("Korvane\0", 8));
  key->SetValue("Path", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9));
  key->SetValue("Count", REG_DWORD, std::string("\x07\0\0\0", 4));
  key->SetValue("Blob", REG_BINARY, std::string("\x01\x02\xFF", 3));
  key->SetValue("List", 7 /* multi-string */, std::string("a\0bc\0\0", 6));
  key->SetValue("", REG_SZ, std::string("default\0", 8));
  hive.Root().AddChild("CLSID")->AddChild("{12345678-1234-1234-1234-123456789ABC}");
  Seed("registry_hive", "hive", hive.Serialize("HKEY_CURRENT_USER", 42));
}

TEST(CoreSeeds, T2dFiles) {
  t2dfixture::File f;
  for (uint16_t type : {1, 2, 4}) {
    t2dfixture::Record r;
    r.sampleType = type;
    r.compression = type == 2 ? 2 : 1;
    r.samples.assign(static_cast<size_t>(16 * t2dfixture::SampleSizeOf(type)), 0);
    for (size_t i = 0; i < r.samples.size(); ++i) r.samples[i] = static_cast<uint8_t>(i * 7);
    f.records.push_back(r);
  }
  Seed("t2d", "three", AsString(t2dfixture::Build(f)));
  Seed("t2d", "empty", AsString(t2dfixture::Build(t2dfixture::File{})));
}

}  // namespace
