// The registry store at realistic size: 10,000 keys with 10 values each.
#include "platform/core/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Used both to write the hive and to look keys up, so the two cannot drift apart.
std::string KeyPath(int k) { return "Software\\Korvane\\Classes\\Key" + std::to_string(k); }

// A hive of `keys` keys written straight to a fresh folder, which the store then reads.
class BenchHive {
 public:
  explicit BenchHive(int keys) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself, which is why it needs a modifiable
    // string.
    dir_ = mkdtemp(pattern.data());
    std::ofstream out(dir_ + "/HKEY_CURRENT_USER.txt", std::ios::binary);
    out << "; bench hive\n";
    for (int k = 0; k < keys; ++k) {
      std::string path = KeyPath(k);
      out << "[" << path << "]\n";
      for (int v = 0; v < 10; ++v) {
        // Odd values are DWORDs written in hex, even ones strings: Value7 of key 12 is 127,
        // written as dword:7f. The switch back to std::dec matters because the base sticks to the
        // stream, and the key numbers in later strings would come out in hex.
        if (v % 2) {
          out << "\"Value" << v << "\"=dword:" << std::hex << (k * 10 + v) << std::dec << "\n";
        } else {
          out << "\"Value" << v << "\"=\"some setting text " << k << "/" << v << "\"\n";
        }
      }
    }
    out << "; end\n";
    // The file is closed, and so fully written, before the variable points the store at its folder
    // and the cache is dropped.
    out.close();
    setenv("KORVANE_REGISTRY_DIR", dir_.c_str(), 1);
    RegistryResetCache();
  }
  ~BenchHive() {
    // Drops what the store holds of this hive before its folder goes, so the next benchmark's hive
    // starts fresh.
    RegistryResetCache();
    std::filesystem::remove_all(dir_);
  }

 private:
  std::string dir_;
};

void BM_RegistryQueryValue(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  BenchHive hive(keys);
  std::mt19937 rng(1);
  std::vector<HKEY> handles;
  // A thousand handles are opened before the timing and queried in turn, which spreads the lookups
  // over the hive; the fixed seed picks the same keys on each run.
  for (int i = 0; i < 1000; ++i) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(static_cast<int>(rng() % keys)).c_str(), 0, KEY_READ, &h) != 0) {
      state.SkipWithError("open failed");
      return;
    }
    handles.push_back(h);
  }
  size_t i = 0;
  for (auto _ : state) {
    // size is reset on each pass because the query takes the buffer's size in it and writes the
    // data's size back.
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG rc = RegQueryValueExA(handles[i++ % handles.size()], "Value7", nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(value);
  }
  for (HKEY h : handles) RegCloseKey(h);
}
BENCHMARK(BM_RegistryQueryValue)->Arg(1000)->Arg(10000)->Arg(100000);

// Open, query and close: the open also checks whether another process changed the hive file.
void BM_RegistryOpenQueryClose(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  BenchHive hive(keys);
  std::mt19937 rng(2);
  std::vector<std::string> paths;
  // Paths are built beforehand so that the loop does not time string formatting.
  for (int i = 0; i < 1000; ++i) paths.push_back(KeyPath(static_cast<int>(rng() % keys)));
  size_t i = 0;
  for (auto _ : state) {
    HKEY h;
    RegOpenKeyExA(HKEY_CURRENT_USER, paths[i++ % paths.size()].c_str(), 0, KEY_READ, &h);
    // Enough for the longest text here: "some setting text 9999/4" has 24 characters and a
    // terminator.
    char text[64];
    DWORD size = sizeof text;
    benchmark::DoNotOptimize(RegQueryValueExA(h, "Value4", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
    RegCloseKey(h);
  }
}
BENCHMARK(BM_RegistryOpenQueryClose)->Arg(10000);

// One changed value saves the whole hive (write, fsync, rename): linear in the hive's size.
void BM_RegistrySaveAfterOneChange(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  BenchHive hive(keys);
  HKEY h;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(keys / 2).c_str(), 0, KEY_ALL_ACCESS, &h) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  DWORD value = 0;
  for (auto _ : state) {
    // Counting up makes each stored value differ from the one before, so each pass is a real
    // change to save.
    ++value;
    const LONG rc = RegSetValueExA(h, "Value1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    if (rc != ERROR_SUCCESS) state.SkipWithError("save failed");
  }
  RegCloseKey(h);
  state.counters["values"] = keys * 10.0;
}
BENCHMARK(BM_RegistrySaveAfterOneChange)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
