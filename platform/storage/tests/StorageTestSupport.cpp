#include "platform/storage/tests/StorageTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/storage/CompoundFile.h"
#include "platform/core/testing/TempFolder.h"

namespace storagetest {

TempDir::TempDir() { path_ = korvane::testing::MakeTempFolder("korvane-storage"); }

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int run(const std::string& command, std::string* output) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool havePython() { return run("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0; }
bool haveGsf() { return run("command -v gsf >/dev/null 2>&1") == 0; }

std::u16string u(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return v;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool MemoryDevice::readAt(uint64_t off, void* buf, size_t n, size_t& got) {
  got = 0;
  data_->largestRead = std::max(data_->largestRead, n);
  if (data_->logReads) data_->reads.emplace_back(off, n);
  if (data_->failReads) return false;
  if (off >= data_->bytes.size()) return true;
  got = static_cast<size_t>(std::min<uint64_t>(n, data_->bytes.size() - off));
  std::memcpy(buf, data_->bytes.data() + off, got);
  return true;
}

bool MemoryDevice::writeAt(uint64_t off, const void* buf, size_t n) {
  ++data_->writes;
  size_t allowed = n;
  if (data_->writeBudget >= 0) allowed = static_cast<size_t>(std::min<long long>(data_->writeBudget, n));
  if (off + allowed > data_->bytes.size()) data_->bytes.resize(off + allowed);
  std::memcpy(data_->bytes.data() + off, buf, allowed);
  if (data_->writeBudget >= 0) data_->writeBudget -= static_cast<long long>(allowed);
  return allowed == n;
}

bool MemoryDevice::resize(uint64_t size) {
  if (data_->writeBudget == 0 && size > data_->bytes.size()) return false;
  data_->bytes.resize(size);
  return true;
}

bool writeAll(Storage& parent, const std::u16string& name, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<Stream> s;
  if (FAILED(parent.CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, s))) return false;
  ULONG n = 0;
  return SUCCEEDED(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n)) && n == bytes.size();
}

std::vector<uint8_t> readAll(Storage& parent, const std::u16string& name, bool* ok) {
  if (ok) *ok = false;
  std::unique_ptr<Stream> s;
  if (FAILED(parent.OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, s))) return {};
  STATSTG st;
  s->Stat(st, STATFLAG_NONAME);
  std::vector<uint8_t> v(static_cast<size_t>(st.size));
  ULONG n = 0;
  if (FAILED(s->Read(v.data(), static_cast<ULONG>(v.size()), &n)) || n != v.size()) return {};
  if (ok) *ok = true;
  return v;
}

std::vector<std::string> listNames(Storage& storage) {
  std::vector<std::string> out;
  std::unique_ptr<ElementEnumerator> e;
  storage.EnumElements(e);
  STATSTG st;
  while (e->Next(st) == STG_OK)
    out.push_back((st.type == STGTY_STORAGE ? "d:" : "f:") + std::string(st.name.begin(), st.name.end()));
  return out;
}

bool walkAll(Storage& storage, size_t* bytes, int depth) {
  if (depth > 64) return false;
  std::unique_ptr<ElementEnumerator> e;
  if (FAILED(storage.EnumElements(e))) return false;
  STATSTG st;
  while (e->Next(st) == STG_OK) {
    if (st.type == STGTY_STORAGE) {
      std::unique_ptr<Storage> child;
      if (FAILED(storage.OpenStorage(st.name, STGM_READ | STGM_SHARE_EXCLUSIVE, child))) return false;
      if (!walkAll(*child, bytes, depth + 1)) return false;
    } else {
      bool ok = false;
      auto v = readAll(storage, st.name, &ok);
      if (!ok) return false;
      if (bytes) *bytes += v.size();
    }
  }
  return true;
}

namespace {
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
}  // namespace

bool readRaw(const std::vector<uint8_t>& b, RawFile& out) {
  if (b.size() < 512) return false;
  out.major = static_cast<uint16_t>(b[26] | (b[27] << 8));
  size_t ss = out.major == 4 ? 4096 : 512;
  out.numFat = le32(b, 44);
  out.numDifat = le32(b, 72);
  out.firstDifat = le32(b, 68);
  std::vector<uint32_t> fatLocs;
  for (uint32_t i = 0; i < 109 && fatLocs.size() < out.numFat; ++i) fatLocs.push_back(le32(b, 76 + 4 * i));
  uint32_t d = out.firstDifat;
  for (uint32_t i = 0; i < out.numDifat; ++i) {
    size_t at = (d + 1) * ss;
    if (at + ss > b.size()) return false;
    for (size_t j = 0; j + 1 < ss / 4 && fatLocs.size() < out.numFat; ++j) fatLocs.push_back(le32(b, at + 4 * j));
    d = le32(b, at + ss - 4);
  }
  std::vector<uint32_t> fat;
  for (uint32_t loc : fatLocs) {
    size_t at = (loc + 1) * ss;
    if (at + ss > b.size()) return false;
    for (size_t j = 0; j < ss / 4; ++j) fat.push_back(le32(b, at + 4 * j));
  }
  out.dirStart = le32(b, 48);
  out.miniFatStart = le32(b, 60);
  uint32_t s = out.dirStart;
  for (size_t guard = 0; s != 0xFFFFFFFEu; ++guard) {
    if (s >= fat.size() || guard > fat.size()) return false;
    size_t at = (s + 1) * ss;
    if (at + ss > b.size()) return false;
    for (size_t j = 0; j < ss / 128; ++j) {
      size_t e = at + 128 * j;
      RawEntry r;
      size_t nameLen = b[e + 64] | (b[e + 65] << 8);
      for (size_t k = 0; k + 2 < nameLen && k < 62; k += 2)
        r.name.push_back(static_cast<char16_t>(b[e + k] | (b[e + k + 1] << 8)));
      r.type = b[e + 66];
      r.color = b[e + 67];
      r.left = le32(b, e + 68);
      r.right = le32(b, e + 72);
      r.child = le32(b, e + 76);
      r.start = le32(b, e + 116);
      r.size = le32(b, e + 120) | (static_cast<uint64_t>(le32(b, e + 124)) << 32);
      out.entries.push_back(r);
    }
    s = fat[s];
  }
  out.fat = std::move(fat);
  return true;
}

std::string checkTree(const RawFile& file, uint32_t storage) {
  const auto& E = file.entries;
  std::string fault;
  // Returns the black height, or -1 on a fault.
  std::function<int(uint32_t, bool, const std::u16string*, const std::u16string*)> visit =
      [&](uint32_t id, bool parentRed, const std::u16string* lo, const std::u16string* hi) -> int {
    if (id == 0xFFFFFFFFu) return 1;
    if (id >= E.size()) return fault = "sibling out of range", -1;
    const RawEntry& e = E[id];
    bool red = e.color == 0;
    if (red && parentRed) return fault = "two reds in a row", -1;
    if (lo && CompoundFile::compareNames(*lo, e.name) >= 0) return fault = "order", -1;
    if (hi && CompoundFile::compareNames(e.name, *hi) >= 0) return fault = "order", -1;
    int l = visit(e.left, red, lo, &e.name);
    int r = visit(e.right, red, &e.name, hi);
    if (l < 0 || r < 0) return -1;
    if (l != r) return fault = "black heights differ", -1;
    return l + (red ? 0 : 1);
  };
  uint32_t root = E[storage].child;
  if (root != 0xFFFFFFFFu && root < E.size() && E[root].color == 0) return "red root";
  visit(root, false, nullptr, nullptr);
  return fault;
}

}  // namespace storagetest
