#include "platform/core/Registry.h"

#include "platform/core/RegistryBatch.h"
#include "platform/core/RegistryHive.h"
#include "platform/core/Time.h"
#include "platform/core/WholeFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <memory>
#include <new>

namespace {

constexpr int kHiveCount = 3;
constexpr const char* kHiveNames[kHiveCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
constexpr int kNoHive = -1;  // a predefined hive that is not stored
constexpr int kBadHandle = -2;

// Queries on open keys look at the file again only this often; opening a key always does.
constexpr long kRecheckNanoseconds = 50'000'000;

constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
// Hive files beyond this are refused as unreadable rather than read into memory whole.
constexpr off_t kMaxHiveFileBytes = off_t(256) << 20;

// What tells one version of a hive file from another. Two saves within one clock tick may agree in everything
// the file system keeps (an inode is reused after the rename), so the saves also count a generation.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  uint64_t generation = 0;

  static FileStamp Of(const struct stat& st, uint64_t generation) {
    return FileStamp{
        true,      st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        generation};
  }
  bool operator==(const FileStamp&) const = default;
};

// The hive's lock file, held exclusively while the object lives; closing the file releases the lock.
class HiveLock {
 public:
  explicit HiveLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
  }
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct Hive {
  bool loaded = false;
  bool unreadable = false;  // the file exists but cannot be read: never write over it
  RegistryHive tree;
  FileStamp stamp;
  std::vector<std::string> problems;
  std::string damagedText;  // the damaged file's text, kept until it is saved aside
  int64_t lastCheckNs = 0;
  bool pending = false;                 // changed in a batch and not saved yet
  std::unique_ptr<HiveLock> batchLock;  // held from a batch's first change of the hive to the batch's end
};

struct OpenKey {
  bool inUse = false;
  int hive = kNoHive;
  std::vector<std::string> folded;  // path below the hive root
  REGSAM access = 0;
};

struct Store {
  std::mutex mutex;
  bool dirKnown = false;
  std::string dir;
  Hive hives[kHiveCount];
  std::vector<OpenKey> keys;
  std::vector<size_t> freeKeys;
  int batchDepth = 0;  // open RegistryBatch scopes
};

// Never destroyed: keys may be closed from static destructors of other modules.
Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

const std::string& Dir(Store& s) {
  if (!s.dirKnown) {
    const char* env = std::getenv("KORVANE_REGISTRY_DIR");
    s.dir = (env && *env) ? env : HomeDirectory() + "/.config/Korvane/registry";
    s.dirKnown = true;
  }
  return s.dir;
}

std::string HivePath(Store& s, int hive) { return Dir(s) + "/" + kHiveNames[hive] + ".txt"; }

void Load(Store& s, int id) {
  Hive& h = s.hives[id];
  std::unique_ptr<HiveLock> batchLock = std::move(h.batchLock);  // a reload inside a batch keeps holding the lock
  h = Hive{};
  h.batchLock = std::move(batchLock);
  h.loaded = true;
  h.lastCheckNs = MonotonicNs();
  const std::string path = HivePath(s, id);
  struct stat st;
  std::string text;
  const FileResult read = ReadRegularFile(path, static_cast<size_t>(kMaxHiveFileBytes), text, &st);
  if (!read.Ok()) {
    if (read.error != ENOENT) {
      h.unreadable = true;
      h.problems.push_back(std::string("cannot read the file: ") + (read.status == FileStatus::NotRegularFile
                                                                        ? "not a regular file"
                                                                        : std::strerror(read.error)));
    }
    return;
  }
  h.stamp = FileStamp::Of(st, RegistryHive::Generation(text));
  h.tree = RegistryHive::Parse(text, &h.problems);
  if (!h.problems.empty()) {
    std::fprintf(stderr, "korvane registry: %s: %zu damaged line(s) skipped (first: %s)\n", path.c_str(),
                 h.problems.size(), h.problems.front().c_str());
    h.damagedText = std::move(text);
  }
}

// The stamp of the file now, from one open file so its parts belong together; a file that cannot be read
// gets a stamp no loaded hive has, so it is looked at again.
FileStamp StampOnDisk(Store& s, int id) {
  const int fd = ::open(HivePath(s, id).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileStamp{};
  struct stat st;
  char head[kRegistryHeadBytes];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0) {
    do {
      n = ::pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  if (n < 0) return FileStamp{true};
  return FileStamp::Of(st, RegistryHive::Generation(std::string_view(head, static_cast<size_t>(n))));
}

// The hive, read again when its file changed. `force` checks the file now; otherwise at most every 50 ms.
Hive& Fresh(Store& s, int id, bool force) {
  Hive& h = s.hives[id];
  if (!h.loaded) {
    Load(s, id);
  } else {
    const int64_t now = MonotonicNs();
    if (force || now - h.lastCheckNs > kRecheckNanoseconds) {
      h.lastCheckNs = now;
      if (!(StampOnDisk(s, id) == h.stamp)) Load(s, id);
    }
  }
  return h;
}

bool MakeDirectories(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string prefix = path.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Readers see the old file or the new one, never half. (A crash right after the rename may bring back the
// previous file, which is whole too.)
bool AtomicWrite(const std::string& path, const std::string& data, uint64_t generation, FileStamp* stamp) {
  struct stat st;
  if (!WriteFileAtomically(path, data, 0600, &st).Ok()) return false;
  if (stamp) *stamp = FileStamp::Of(st, generation);
  return true;
}

std::string LockPath(Store& s, int id) { return Dir(s) + "/" + kHiveNames[id] + ".lock"; }

// Writes the hive's tree over its file (the damaged original aside first, once), with the lock held. On failure the
// file keeps its last content and the store reads it again next time.
LONG SaveHive(Store& s, int id) {
  Hive& h = s.hives[id];
  h.pending = false;
  const std::string path = HivePath(s, id);
  bool ok = true;
  if (!h.damagedText.empty()) {
    ok = AtomicWrite(path + ".damaged", h.damagedText, 0, nullptr);
    if (ok) h.damagedText.clear();
  }
  const uint64_t generation = h.stamp.generation + 1;
  ok = ok && AtomicWrite(path, h.tree.Serialize(kHiveNames[id], generation), generation, &h.stamp);
  if (ok) return ERROR_SUCCESS;
  h.loaded = false;  // memory is ahead of the file: read the file again next time
  return ERROR_CANTWRITE;
}

// The body of Mutate, run with the lock held. Inside a batch a change stays in memory until the batch ends.
LONG MutateLocked(Store& s, int id, const std::function<LONG(RegistryHive&, bool* changed)>& change) {
  Hive& h = Fresh(s, id, true);
  if (h.unreadable) return ERROR_CANTREAD;
  bool changed = false;
  const LONG rc = change(h.tree, &changed);
  if (rc != ERROR_SUCCESS || !changed) return rc;
  if (s.batchDepth > 0) {
    h.pending = true;
    return ERROR_SUCCESS;
  }
  return SaveHive(s, id);
}

// Runs one change under the hive's lock file, on the newest content, and saves the hive when it changed.
// `change` returns an error code; *changed tells whether anything needs saving.
LONG Mutate(Store& s, int id, const std::function<LONG(RegistryHive&, bool* changed)>& change) {
  try {
    if (!MakeDirectories(Dir(s))) return ERROR_CANTWRITE;
    if (s.batchDepth > 0) {
      // The batch keeps the lock to its end, so no other process's save falls between the changes and the save.
      Hive& h = s.hives[id];
      if (!h.batchLock) {
        auto lock = std::make_unique<HiveLock>(LockPath(s, id));
        if (!lock->Held()) return ERROR_CANTWRITE;
        h.batchLock = std::move(lock);
      }
      return MutateLocked(s, id, change);
    }
    const HiveLock lock(LockPath(s, id));
    if (!lock.Held()) return ERROR_CANTWRITE;
    return MutateLocked(s, id, change);
  } catch (const std::bad_alloc&) {
    s.hives[id].loaded = false;  // memory may be half changed: read the file again next time
    s.hives[id].pending = false;
    return ERROR_OUTOFMEMORY;
  }
}

int PredefinedHive(HKEY key) {
  const auto v = reinterpret_cast<uintptr_t>(key);
  switch (v) {
    case 0x80000000u:
      return 0;
    case 0x80000001u:
      return 1;
    case 0x80000002u:
      return 2;
    case 0x80000003u:
    case 0x80000004u:
    case 0x80000005u:
    case 0x80000006u:
      return kNoHive;
    default:
      return kBadHandle;
  }
}

constexpr uintptr_t kHandleBase = 0x10000;

struct Resolved {
  LONG error = ERROR_SUCCESS;
  int hive = kNoHive;
  std::vector<std::string> folded;
  REGSAM access = KEY_ALL_ACCESS;
};

Resolved ResolveHandle(Store& s, HKEY key) {
  Resolved r;
  const int predefined = PredefinedHive(key);
  if (predefined != kBadHandle) {
    r.hive = predefined;
    if (predefined == kNoHive) r.error = ERROR_FILE_NOT_FOUND;
    return r;
  }
  const auto v = reinterpret_cast<uintptr_t>(key);
  const size_t index = (v - kHandleBase) / 4;
  if (v < kHandleBase || (v - kHandleBase) % 4 != 0 || index >= s.keys.size() || !s.keys[index].inUse) {
    r.error = ERROR_INVALID_HANDLE;
    return r;
  }
  const OpenKey& k = s.keys[index];
  r.hive = k.hive;
  r.folded = k.folded;
  r.access = k.access;
  return r;
}

// Splits "A\B\\C\" into its non-empty names.
std::vector<std::string> SplitPath(LPCSTR subKey) {
  std::vector<std::string> parts;
  if (!subKey) return parts;
  std::string_view p(subKey);
  for (size_t start = 0; start <= p.size();) {
    size_t end = p.find('\\', start);
    if (end == std::string_view::npos) end = p.size();
    if (end > start) parts.emplace_back(p.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

RegistryKey* Walk(RegistryKey& root, const std::vector<std::string>& folded) {
  RegistryKey* k = &root;
  for (const std::string& f : folded) {
    k = k->FindChild(f);
    if (!k) return nullptr;
  }
  return k;
}

REGSAM EffectiveAccess(REGSAM sam) {
  if (sam & (kMaximumAllowed | kGenericAll)) return KEY_ALL_ACCESS;
  REGSAM a = sam & 0xFFFF;
  if (sam & kGenericRead) a |= KEY_READ & 0xFFFF;
  if (sam & kGenericWrite) a |= KEY_WRITE & 0xFFFF;
  return a;
}

HKEY NewHandle(Store& s, int hive, std::vector<std::string> folded, REGSAM access) {
  size_t index;
  if (!s.freeKeys.empty()) {
    index = s.freeKeys.back();
    s.freeKeys.pop_back();
  } else {
    index = s.keys.size();
    s.keys.emplace_back();
  }
  s.keys[index] = OpenKey{true, hive, std::move(folded), access};
  return reinterpret_cast<HKEY>(kHandleBase + index * 4);
}

// The key an open handle stands for, in a fresh hive; null with *error set when it is gone.
const RegistryKey* ReadableKey(Store& s, const Resolved& r, REGSAM need, LONG* error) {
  if (r.error != ERROR_SUCCESS) {
    *error = r.error;
    return nullptr;
  }
  if ((r.access & need) != need) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  Hive& h = Fresh(s, r.hive, false);
  const RegistryKey* k = Walk(h.tree.Root(), r.folded);
  *error = k ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  return k;
}

FILETIME HiveWriteTime(Store& s, int hive) { return UnixNanosecondsToFileTime(s.hives[hive].stamp.mtimeNs); }

// Copies a name into a caller's buffer of *size characters (with the NUL); on success *size is the length.
LONG DeliverName(const std::string& name, LPSTR buffer, DWORD* size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Copies value data as the query calls do: size only, too small (ERROR_MORE_DATA), or the data.
LONG DeliverData(const std::string& data, BYTE* buffer, DWORD* size) {
  if (!size) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(data.size());
  if (!buffer) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, data.data(), data.size());
  *size = needed;
  return ERROR_SUCCESS;
}

LONG OpenOrCreate(HKEY key, LPCSTR subKey, REGSAM sam, bool create, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  Resolved r = ResolveHandle(s, key);
  if (r.error == ERROR_FILE_NOT_FOUND && r.hive == kNoHive) return create ? ERROR_ACCESS_DENIED : r.error;
  if (r.error != ERROR_SUCCESS) return r.error;
  std::vector<std::string> names = SplitPath(subKey);
  std::vector<std::string> folded = r.folded;
  for (const std::string& n : names) {
    if (n.size() > kRegistryMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    folded.push_back(RegistryFold(n));
  }
  if (folded.size() > kRegistryMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  Hive& h = Fresh(s, r.hive, true);
  if (!Walk(h.tree.Root(), r.folded)) return ERROR_KEY_DELETED;
  const bool exists = Walk(h.tree.Root(), folded) != nullptr;
  if (!exists) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    if (!(r.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    bool existedMeanwhile = false;
    const LONG rc = Mutate(s, r.hive, [&](RegistryHive& tree, bool* changed) {
      RegistryKey* k = Walk(tree.Root(), r.folded);
      if (!k) return ERROR_KEY_DELETED;
      bool createdAny = false;
      for (const std::string& n : names) {
        bool created = false;
        k = k->AddChild(n, &created);
        createdAny = createdAny || created;
      }
      *changed = createdAny;
      existedMeanwhile = !createdAny;
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    if (disposition) *disposition = existedMeanwhile ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  } else if (disposition) {
    *disposition = REG_OPENED_EXISTING_KEY;
  }
  *result = NewHandle(s, r.hive, std::move(folded), EffectiveAccess(sam));
  return ERROR_SUCCESS;
}

// Runs a change of the key behind `key` (after the access check) under the hive's lock.
LONG ChangeKey(HKEY key, REGSAM need, const std::function<LONG(RegistryKey&, bool* changed)>& change) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  Resolved r = ResolveHandle(s, key);
  if (r.error != ERROR_SUCCESS)
    return r.hive == kNoHive && r.error == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : r.error;
  if ((r.access & need) != need) return ERROR_ACCESS_DENIED;
  return Mutate(s, r.hive, [&](RegistryHive& tree, bool* changed) {
    RegistryKey* k = Walk(tree.Root(), r.folded);
    if (!k) return ERROR_KEY_DELETED;
    return change(*k, changed);
  });
}

// The key holding the last of `names` below `k`, or null.
RegistryKey* ParentOf(RegistryKey& k, const std::vector<std::string>& names) {
  RegistryKey* parent = &k;
  for (size_t i = 0; i + 1 < names.size() && parent; ++i) parent = parent->FindChild(RegistryFold(names[i]));
  return parent;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM sam, HKEY* result) {
  return OpenOrCreate(key, subKey, sam, false, result, nullptr);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM sam, void*, HKEY* result,
                     DWORD* disposition) {
  return OpenOrCreate(key, subKey, sam, true, result, disposition);
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  return OpenOrCreate(key, subKey, kMaximumAllowed, false, result, nullptr);
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  return OpenOrCreate(key, subKey, kMaximumAllowed, true, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  if (PredefinedHive(key) != kBadHandle) return ERROR_SUCCESS;
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  const Resolved r = ResolveHandle(s, key);
  if (r.error == ERROR_INVALID_HANDLE) return r.error;
  const size_t index = (reinterpret_cast<uintptr_t>(key) - kHandleBase) / 4;
  s.keys[index] = OpenKey{};
  s.freeKeys.push_back(index);
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  const Resolved r = ResolveHandle(s, key);
  if (r.error != ERROR_SUCCESS || r.hive < 0) return r.error;
  // Outside a batch every change is already on disk; inside one, the hive's changes so far are saved now.
  Hive& h = s.hives[r.hive];
  return h.pending && h.batchLock ? SaveHive(s, r.hive) : ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LONG rc;
  const RegistryKey* k = ReadableKey(s, ResolveHandle(s, key), KEY_QUERY_VALUE, &rc);
  if (!k) return rc;
  const RegistryValue* v = k->FindValue(RegistryFold(valueName ? valueName : ""));
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (type) *type = v->type;
  return DeliverData(v->data, data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!data && dataSize) return ERROR_NOACCESS;
  std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
  return ChangeKey(key, KEY_SET_VALUE, [&](RegistryKey& k, bool* changed) {
    const std::string name = valueName ? valueName : "";
    const RegistryValue* old = k.FindValue(RegistryFold(name));
    *changed = !old || old->type != type || old->data != bytes;
    if (*changed) k.SetValue(name, type, std::move(bytes));
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY sub;
  const LONG rc = RegCreateKeyExA(key, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &sub, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  const LONG set = RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                                  static_cast<DWORD>(std::strlen(data) + 1));
  RegCloseKey(sub);
  return set;
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LONG* dataSize) {
  HKEY sub;
  LONG rc = RegOpenKeyExA(key, subKey, 0, KEY_QUERY_VALUE, &sub);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD type = REG_SZ;
  DWORD size = 0;
  rc = RegQueryValueExA(sub, nullptr, nullptr, &type, nullptr, &size);
  std::string value(1, '\0');  // a key without a default value reads as empty text
  if (rc == ERROR_SUCCESS) {
    value.resize(size);
    rc = RegQueryValueExA(sub, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) rc = ERROR_INVALID_DATA;
    if (value.empty() || value.back() != '\0') value += '\0';
  } else if (rc == ERROR_FILE_NOT_FOUND) {
    rc = ERROR_SUCCESS;
  }
  RegCloseKey(sub);
  if (rc != ERROR_SUCCESS) return rc;
  if (!dataSize) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD capacity = *dataSize < 0 ? 0 : static_cast<DWORD>(*dataSize);
  rc = DeliverData(value, reinterpret_cast<BYTE*>(data), &capacity);
  *dataSize = static_cast<LONG>(capacity);
  return rc;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR keyClass, DWORD* classSize,
                   FILETIME* lastWriteTime) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LONG rc;
  const Resolved r = ResolveHandle(s, key);
  const RegistryKey* k = ReadableKey(s, r, KEY_ENUMERATE_SUB_KEYS, &rc);
  if (!k) return rc;
  if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  rc = DeliverName(k->children[index]->name, name, nameSize);
  if (rc != ERROR_SUCCESS) return rc;
  if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
  if (classSize) *classSize = 0;
  if (lastWriteTime) *lastWriteTime = HiveWriteTime(s, r.hive);
  return ERROR_SUCCESS;
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  return RegEnumKeyExA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LONG rc;
  const RegistryKey* k = ReadableKey(s, ResolveHandle(s, key), KEY_QUERY_VALUE, &rc);
  if (!k) return rc;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegistryValue& v = k->values[index];
  rc = DeliverName(v.name, valueName, valueNameSize);
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = v.type;
  return DeliverData(v.data, data, dataSize);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLen,
                      DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen, DWORD* maxValueLen,
                      DWORD* securityDescriptor, FILETIME* lastWriteTime) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LONG rc;
  const Resolved r = ResolveHandle(s, key);
  const RegistryKey* k = ReadableKey(s, r, KEY_QUERY_VALUE, &rc);
  if (!k) return rc;
  if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
  if (classSize) *classSize = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(k->children.size());
  if (maxSubKeyLen) {
    size_t m = 0;
    for (const auto& c : k->children) m = std::max(m, c->name.size());
    *maxSubKeyLen = static_cast<DWORD>(m);
  }
  if (maxClassLen) *maxClassLen = 0;
  if (values) *values = static_cast<DWORD>(k->values.size());
  size_t maxName = 0, maxData = 0;
  for (const auto& v : k->values) {
    maxName = std::max(maxName, v.name.size());
    maxData = std::max(maxData, v.data.size());
  }
  if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(maxName);
  if (maxValueLen) *maxValueLen = static_cast<DWORD>(maxData);
  if (securityDescriptor) *securityDescriptor = 0;
  if (lastWriteTime) *lastWriteTime = HiveWriteTime(s, r.hive);
  return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  return ChangeKey(key, KEY_SET_VALUE, [&](RegistryKey& k, bool* changed) {
    *changed = k.RemoveValue(RegistryFold(valueName ? valueName : ""));
    return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  const std::vector<std::string> names = SplitPath(subKey);
  if (names.empty()) return ERROR_INVALID_PARAMETER;
  return ChangeKey(key, 0, [&](RegistryKey& k, bool* changed) {
    RegistryKey* parent = ParentOf(k, names);
    const std::string leaf = RegistryFold(names.back());
    RegistryKey* target = parent ? parent->FindChild(leaf) : nullptr;
    if (!target) return ERROR_FILE_NOT_FOUND;
    if (!target->children.empty()) return ERROR_ACCESS_DENIED;
    *changed = parent->RemoveChild(leaf);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) {
  const std::vector<std::string> names = SplitPath(subKey);
  return ChangeKey(key, 0, [&](RegistryKey& k, bool* changed) {
    if (names.empty()) {
      *changed = !k.children.empty() || !k.values.empty();
      k.Clear();
      return ERROR_SUCCESS;
    }
    RegistryKey* parent = ParentOf(k, names);
    *changed = parent && parent->RemoveChild(RegistryFold(names.back()));
    return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

std::string RegistryDirectory() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return Dir(s);
}

namespace {

// Saves the hives an open batch changed and lets go of their locks; the first error, or ERROR_SUCCESS.
LONG SaveBatch(Store& s) {
  LONG rc = ERROR_SUCCESS;
  for (int id = 0; id < kHiveCount; ++id) {
    Hive& h = s.hives[id];
    if (h.pending) {
      const LONG saved = SaveHive(s, id);
      if (rc == ERROR_SUCCESS) rc = saved;
    }
    h.batchLock.reset();
  }
  return rc;
}

}  // namespace

void RegistryResetCache() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  // Changes of an open batch are saved before the hives are forgotten.
  if (s.batchDepth > 0) SaveBatch(s);
  s.dirKnown = false;
  for (Hive& h : s.hives) h = Hive{};
}

RegistryBatch::RegistryBatch() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  ++s.batchDepth;
}

RegistryBatch::~RegistryBatch() { End(); }

LONG RegistryBatch::End() {
  if (!open_) return ERROR_SUCCESS;
  open_ = false;
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (--s.batchDepth > 0) return ERROR_SUCCESS;
  try {
    return SaveBatch(s);
  } catch (const std::bad_alloc&) {
    for (Hive& h : s.hives) {
      if (h.pending) h.loaded = false, h.pending = false;
      h.batchLock.reset();
    }
    return ERROR_OUTOFMEMORY;
  }
}

std::vector<std::string> RegistryLoadProblems(HKEY hive) {
  const int id = PredefinedHive(hive);
  if (id < 0) return {};
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return Fresh(s, id, true).problems;
}
