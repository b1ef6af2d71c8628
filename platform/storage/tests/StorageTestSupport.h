// Helpers shared by the storage tests: temporary folders, outside commands, in-memory and failing byte stores,
// and a small independent reader of the raw directory for checks the engine does not expose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/StorageDevice.h"
#include "platform/storage/StructuredStorage.h"

namespace storagetest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs a shell command; returns its exit status and fills its standard output.
int run(const std::string& command, std::string* output = nullptr);
std::string quote(const std::string& s);
bool havePython();
bool haveGsf();

std::u16string u(const std::string& ascii);
std::vector<uint8_t> pattern(size_t n, uint32_t seed);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A byte store in memory whose contents outlive the engine, so that a test can reopen them.
struct SharedBytes {
  std::vector<uint8_t> bytes;
  long long writeBudget = -1;  // bytes that may still be written; -1 for no limit
  size_t writes = 0;
  size_t largestRead = 0;  // the most bytes one read asked for
  bool failReads = false;  // every read fails while set
  bool logReads = false;   // reads append their offset and length to reads while set
  std::vector<std::pair<uint64_t, size_t>> reads;
};

class MemoryDevice : public StorageDevice {
 public:
  explicit MemoryDevice(std::shared_ptr<SharedBytes> data) : data_(std::move(data)) {}
  bool readAt(uint64_t off, void* buf, size_t n, size_t& got) override;
  bool writeAt(uint64_t off, const void* buf, size_t n) override;
  uint64_t size() override { return data_->bytes.size(); }
  bool resize(uint64_t size) override;

 private:
  std::shared_ptr<SharedBytes> data_;
};

// Writes a whole stream; true when everything was written.
bool writeAll(Storage& parent, const std::u16string& name, const std::vector<uint8_t>& bytes);
// Reads a whole stream; empty optional-like result through ok.
std::vector<uint8_t> readAll(Storage& parent, const std::u16string& name, bool* ok = nullptr);
// Names of the direct elements in enumeration order, each prefixed "d:" (storage) or "f:" (stream).
std::vector<std::string> listNames(Storage& storage);
// Reads every element below a storage, recursively; returns false at the first failure.
bool walkAll(Storage& storage, size_t* bytes = nullptr, int depth = 0);

// Raw directory of a version-3 or version-4 file, read without the engine.
struct RawEntry {
  std::u16string name;
  uint8_t type = 0, color = 0;
  uint32_t left = 0, right = 0, child = 0, start = 0;
  uint64_t size = 0;
};
struct RawFile {
  uint16_t major = 0;
  uint32_t numFat = 0, numDifat = 0, firstDifat = 0, dirStart = 0, miniFatStart = 0;
  std::vector<uint32_t> fat;
  std::vector<RawEntry> entries;
};
bool readRaw(const std::vector<uint8_t>& bytes, RawFile& out);
// Checks the sibling tree below a storage entry: name order, and the red-black rules. Returns "" or a fault.
std::string checkTree(const RawFile& file, uint32_t storage);

}  // namespace storagetest
