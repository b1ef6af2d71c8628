// Files written here are read by independent implementations (olefile, gsf), and files they write are read here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <sstream>

#include "platform/storage/PropertySet.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/storage/tests/StorageTestSupport.h"

using namespace storagetest;

namespace {
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_EXCLUSIVE;
const GUID kSummary{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};

uint32_t crc(const std::vector<uint8_t>& v) {
  return static_cast<uint32_t>(crc32(0, v.data(), static_cast<uInt>(v.size())));
}

// path -> "size crc" for every stream, "dir" for every storage.
using Tree = std::map<std::string, std::string>;

void collect(Storage& s, const std::string& prefix, Tree& out) {
  std::unique_ptr<ElementEnumerator> e;
  s.EnumElements(e);
  STATSTG st;
  while (e->Next(st) == STG_OK) {
    std::string name;
    for (char16_t c : st.name) name += c < 32 ? '?' : static_cast<char>(c);
    std::string path = prefix.empty() ? name : prefix + "/" + name;
    if (st.type == STGTY_STORAGE) {
      out[path] = "dir";
      std::unique_ptr<Storage> child;
      ASSERT_EQ(s.OpenStorage(st.name, kRO, child), STG_OK) << path;
      collect(*child, path, out);
    } else {
      bool ok = false;
      auto v = readAll(s, st.name, &ok);
      ASSERT_TRUE(ok) << path;
      out[path] = std::to_string(v.size()) + " " + std::to_string(crc(v));
    }
  }
}

Tree olefileTree(const std::string& file, std::string* metadata) {
  const char* script = R"PY(
import sys, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=True):
    path = "/".join("?" + e[1:] if e and ord(e[0]) < 32 else e for e in entry)
    if ole.get_type(entry) == olefile.STGTY_STORAGE:
        print(path + "\tdir")
    else:
        data = ole.openstream(entry).read()
        print("%s\t%d %d" % (path, len(data), zlib.crc32(data)))
if ole.exists("\x05SummaryInformation"):
    m = ole.get_metadata()
    print("META\t%s|%s|%s|%s" % (m.title, m.author, m.revision_number, m.num_pages))
)PY";
  std::string out;
  EXPECT_EQ(run("/usr/bin/python3 -c " + quote(script) + " " + quote(file) + " 2>&1", &out), 0) << out;
  Tree tree;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.compare(0, tab, "META") == 0) {
      if (metadata) *metadata = line.substr(tab + 1);
      continue;
    }
    tree[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return tree;
}

Tree gsfTree(const std::string& file) {
  std::string out;
  EXPECT_EQ(run("gsf list " + quote(file) + " 2>&1", &out), 0) << out;
  Tree tree;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 3 || (line[0] != 'f' && line[0] != 'd')) continue;
    std::istringstream fields(line);
    std::vector<std::string> tokens;
    for (std::string t; fields >> t;) tokens.push_back(t);
    if (tokens.size() < 3) continue;
    std::string kind = tokens[0], size = tokens[tokens.size() - 2], name;
    for (char c : tokens.back()) name += static_cast<unsigned char>(c) < 32 ? '?' : c;
    if (name == "*root*") continue;
    if (kind == "d") {
      tree[name] = "dir";
    } else {
      std::string bytes;
      run("gsf cat " + quote(file) + " " + quote(tokens.back()), &bytes);
      std::vector<uint8_t> v(bytes.begin(), bytes.end());
      tree[name] = size + " " + std::to_string(crc(v));
    }
  }
  return tree;
}

void writeSample(const std::string& path, uint16_t version, Tree& expected) {
  std::unique_ptr<Storage> root, sub, deep;
  ASSERT_EQ(StgCreateDocfile(path, kCreate, root, version), STG_OK);
  auto add = [&](Storage& s, const std::string& prefix, const std::string& name, const std::vector<uint8_t>& v) {
    ASSERT_TRUE(writeAll(s, u(name), v));
    expected[prefix + name] = std::to_string(v.size()) + " " + std::to_string(crc(v));
  };
  add(*root, "", "empty", {});
  add(*root, "", "mini", pattern(1000, 1));
  add(*root, "", "regular", pattern(70000, 2));
  add(*root, "", "large", pattern(version == 3 ? (7 << 20) + 123 : 300000, 3));
  ASSERT_EQ(root->CreateStorage(u"Data", kCreate, sub), STG_OK);
  expected["Data"] = "dir";
  for (int i = 0; i < 12; ++i) add(*sub, "Data/", "Trace" + std::to_string(i), pattern(100 * i * i, 10 + i));
  ASSERT_EQ(sub->CreateStorage(u"Deep", kCreate, deep), STG_OK);
  expected["Data/Deep"] = "dir";
  add(*deep, "Data/Deep/", "leaf", pattern(4096, 5));
  ASSERT_EQ(root->DestroyElement(u"regular"), STG_OK);  // a hole the peers must not see
  expected.erase("regular");

  PropertySet set;
  set.systemVersion = 0x00020105;
  set.clsid = kSummary;
  PropertySet::Section sec;
  sec.fmtid = kSummary;
  sec.set(1, PropertySet::integer(PropertySet::VT_I2, 1252));
  sec.set(2, PropertySet::text("Korvane sample"));
  sec.set(4, PropertySet::text("Lab"));
  sec.set(9, PropertySet::text("7"));
  sec.set(14, PropertySet::integer(PropertySet::VT_I4, 100));
  set.sections.push_back(sec);
  auto bytes = set.serialize();
  std::u16string name = u"\005SummaryInformation";
  ASSERT_TRUE(writeAll(*root, name, bytes));
  expected["?SummaryInformation"] = std::to_string(bytes.size()) + " " + std::to_string(crc(bytes));
}
}  // namespace

TEST(Interop, OlefileReadsWhatWeWriteInBothVersions) {
  if (!havePython()) GTEST_SKIP() << "/usr/bin/python3 with olefile is not installed";
  TempDir dir;
  for (uint16_t version : {3, 4}) {
    std::string path = dir.file("ours" + std::to_string(version) + ".cfb");
    Tree expected;
    writeSample(path, version, expected);
    std::string meta;
    EXPECT_EQ(olefileTree(path, &meta), expected) << "version " << version;
    EXPECT_EQ(meta, "b'Korvane sample'|b'Lab'|b'7'|100");
  }
}

TEST(Interop, GsfListsAndCatsWhatWeWrite) {
  if (!haveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  TempDir dir;
  std::string path = dir.file("ours.cfb");
  Tree expected;
  writeSample(path, 3, expected);
  EXPECT_EQ(gsfTree(path), expected);
}

TEST(Interop, WeReadWhatGsfWrites) {
  if (!haveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  TempDir dir;
  Tree expected;
  std::string src = dir.file("src");
  run("mkdir -p " + quote(src + "/sub/inner"));
  auto add = [&](const std::string& rel, const std::vector<uint8_t>& v) {
    writeFile(src + "/" + rel, v);
    expected[rel] = std::to_string(v.size()) + " " + std::to_string(crc(v));
  };
  add("tiny", pattern(10, 1));
  add("big", pattern(7 << 20, 2));  // beyond what the header's FAT list covers
  add("sub/a", pattern(5000, 3));
  add("sub/inner/b", pattern(100, 4));
  expected["sub"] = "dir";
  expected["sub/inner"] = "dir";
  std::string file = dir.file("gsf.ole");
  std::string out;
  ASSERT_EQ(run("cd " + quote(src) + " && gsf createole " + quote(file) + " tiny big sub 2>&1", &out), 0) << out;
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgOpenStorage(file, kRO, root), STG_OK);
  Tree ours;
  collect(*root, "", ours);
  EXPECT_EQ(ours, expected);
  root.reset();
  // And we can change it in place, after which gsf still reads it.
  ASSERT_EQ(StgOpenStorage(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root), STG_OK);
  ASSERT_EQ(root->DestroyElement(u"big"), STG_OK);
  ASSERT_TRUE(writeAll(*root, u"added", pattern(6000, 9)));
  root.reset();
  expected.erase("big");
  expected["added"] = "6000 " + std::to_string(crc(pattern(6000, 9)));
  EXPECT_EQ(gsfTree(file), expected);
}
