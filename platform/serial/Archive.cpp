/*
 * Stores and loads numbers, strings and linked objects through calls that mostly serve both
 * directions, the constructor deciding which. Classes and objects share one numbering in the order
 * they are first met, and later mentions are written as that number, so both directions must count
 * alike. The first failure is kept, and later reads and writes do nothing, so a caller can run
 * through a whole form and check once. Loaded objects belong to the archive until TakeObject or
 * ReleaseObjects moves them out.
 */
#include "platform/serial/Archive.h"

namespace serial {

namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;  // a dword tag follows
constexpr uint32_t kBigClassTag = 0x80000000;
constexpr uint32_t kMaxIndex = 0x3FFFFFFE;
constexpr uint16_t kCountEscape = 0xFFFF;
constexpr size_t kMaxClassName = 63;
// Stored forms nest a few levels (a list, its tables, their peaks); a deeper stream is damage, and would
// otherwise run the stack out.
constexpr int kMaxDepth = 64;

}  // namespace

Archive::Archive(std::vector<uint8_t>& out) : storing_(true), out_(out) {}

Archive::Archive(const void* data, size_t size) : storing_(false), out_(nullptr, 0), in_(data, size) {
  // Fills index 0, which as a tag means null, so real entries start at 1.
  loaded_.emplace_back();
}

Archive::~Archive() = default;

void Archive::Fail(std::string_view why) {
  // The first reason is the one kept. An empty reason gets a default text, since an empty error_
  // would look like no failure.
  if (error_.empty()) error_ = why.empty() ? "archive error" : std::string(why);
}

namespace {
template <class T, class Read, class Write>
void Value(Archive& ar, ByteReader& in, ByteWriter& out, T& v, Read read, Write write) {
  if (!ar.ok()) return;
  if (ar.IsStoring()) {
    (out.*write)(v);
  } else {
    // Read into a local first, so v keeps its old value when the data runs out.
    const T got = static_cast<T>((in.*read)());
    if (!in.ok()) return ar.Fail("the archive ends early");
    v = got;
  }
}
}  // namespace

void Archive::U16(uint16_t& v) { Value(*this, in_, out_, v, &ByteReader::u16, &ByteWriter::u16); }
void Archive::I32(int32_t& v) { Value(*this, in_, out_, v, &ByteReader::i32, &ByteWriter::i32); }
void Archive::U32(uint32_t& v) { Value(*this, in_, out_, v, &ByteReader::u32, &ByteWriter::u32); }
void Archive::F64(double& v) { Value(*this, in_, out_, v, &ByteReader::f64, &ByteWriter::f64); }

void Archive::WriteCount(size_t n) {
  if (!ok()) return;
  if (n > UINT32_MAX) return Fail("a count too large for the archive");
  // Counts up to 65534 take one word. 65535 is the escape itself, so it is written as the escape
  // followed by a dword.
  if (n < kCountEscape) {
    out_.u16(static_cast<uint16_t>(n));
  } else {
    out_.u16(kCountEscape);
    out_.u32(static_cast<uint32_t>(n));
  }
}

size_t Archive::ReadCount(size_t minItemBytes) {
  if (!ok()) return 0;
  size_t n = in_.u16();
  if (n == kCountEscape) n = in_.u32();
  if (!in_.ok()) return Fail("the archive ends inside a count"), 0;
  // Bounds the count before a caller allocates for it: with 100 bytes left and items of at least
  // 8, anything above 12 fails. A minimum of 0 skips the check.
  if (minItemBytes && n > in_.remaining() / minItemBytes) return Fail("a count larger than the archive holds"), 0;
  return n;
}

void Archive::String(std::string& s) {
  if (!ok()) return;
  if (storing_) {
    const size_t n = s.size();
    if (n > UINT32_MAX - 1) return Fail("a string too long for the archive");
    // A length of 254 takes one byte, 255 takes 0xFF and a word, and 65534 takes 0xFF, 0xFFFF and
    // a dword.
    if (n < 0xFF) {
      out_.u8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {  // 0xFFFE and 0xFFFF are the escapes of the word
      out_.u8(0xFF);
      out_.u16(static_cast<uint16_t>(n));
    } else {
      out_.u8(0xFF);
      out_.u16(0xFFFF);
      out_.u32(static_cast<uint32_t>(n));
    }
    out_.text(s);
    return;
  }
  size_t n = in_.u8();
  if (n == 0xFF) {
    n = in_.u16();
    if (n == 0xFFFE) return Fail("a wide-character string, which these forms never hold");
    if (n == 0xFFFF) n = in_.u32();
  }
  if (!in_.ok()) return Fail("the archive ends inside a string length");
  if (n > in_.remaining()) return Fail("a string longer than the archive holds");
  s = in_.text(n);
}

// No length is written, so both sides must already know n; when storing, a text of another size is
// refused.
void Archive::Chars(std::string& s, size_t n) {
  if (!ok()) return;
  if (storing_) {
    if (s.size() != n) return Fail("a text whose length was stored otherwise");
    out_.text(s);
    return;
  }
  if (n > in_.remaining()) return Fail("a text longer than the archive holds");
  s = in_.text(n);
}

// Only the address is kept, so the class record must outlive its use here. A second class of the
// same name replaces the first.
void Archive::Register(const ArchiveClass& cls) { classes_[cls.name] = &cls; }

bool Archive::NextIndex() {
  if (next_ > kMaxIndex) {
    Fail("too many objects for one archive");
    return false;
  }
  ++next_;
  return true;
}

void Archive::WriteTag(uint32_t index, bool isClass) {
  // Index 5 is written as 0x0005 for an object and 0x8005 for a class. Index 0x7FFF can't use the
  // short form: it would equal the big-tag escape, or 0xFFFF, the mark of a new class.
  if (index < kBigObjectTag) {
    out_.u16(static_cast<uint16_t>(isClass ? (kClassTag | index) : index));
  } else {
    out_.u16(kBigObjectTag);
    out_.u32(isClass ? (kBigClassTag | index) : index);
  }
}

void Archive::WriteObject(const ArchiveObject* object) {
  if (!ok() || !storing_) return;
  if (!object) {
    out_.u16(kNullTag);
    return;
  }
  // Objects are recognised by address, so they must stay alive while storing goes on; a new object
  // at a reused address would pass for the old one.
  if (auto seen = storedObjects_.find(object); seen != storedObjects_.end()) return WriteTag(seen->second, false);
  const ArchiveClass& cls = object->GetArchiveClass();
  if (auto seen = storedClasses_.find(cls.name); seen != storedClasses_.end()) {
    WriteTag(seen->second, true);
  } else {
    if (cls.name.size() > kMaxClassName) return Fail("a class name too long for the archive");
    out_.u16(kNewClassTag);
    out_.u16(cls.schema);
    out_.u16(static_cast<uint16_t>(cls.name.size()));
    out_.text(cls.name);
    // A new class takes a number before its object does. If the first class gets 1, its object
    // gets 2, and the next object of that class is written as 0x8001 and gets 3.
    const uint32_t index = next_;
    if (!NextIndex()) return;
    storedClasses_.emplace(cls.name, index);
  }
  const uint32_t index = next_;
  if (!NextIndex()) return;
  // Entered before Serialize runs, so an object that leads back to itself is written as a
  // reference instead of recursing forever.
  storedObjects_.emplace(object, index);
  // Writing never changes the object; Serialize serves both directions.
  const_cast<ArchiveObject*>(object)->Serialize(*this);
}

// Returns the object's place in loaded_, or 0 both for a stored null and for a failure; ok() tells
// them apart.
size_t Archive::ReadEntry() {
  if (!ok() || storing_) return 0;
  const uint16_t word = in_.u16();
  if (!in_.ok()) return Fail("the archive ends inside an object tag"), 0;
  if (word == kNullTag) return 0;
  const ArchiveClass* cls = nullptr;
  if (word == kNewClassTag) {
    const uint16_t schema = in_.u16();
    const uint16_t length = in_.u16();
    if (!in_.ok()) return Fail("the archive ends inside a class record"), 0;
    if (length > kMaxClassName) return Fail("a class name longer than 63 bytes"), 0;
    const std::string name = in_.text(length);
    if (!in_.ok()) return Fail("the archive ends inside a class name"), 0;
    auto known = classes_.find(name);
    if (known == classes_.end()) return Fail("an object of the unknown class \"" + name + "\""), 0;
    cls = known->second;
    if (cls->schema != schema)
      return Fail("class \"" + name + "\" stored with schema " + std::to_string(schema) + ", not " +
                  std::to_string(cls->schema)),
             0;
    if (!NextIndex()) return 0;
    loaded_.push_back({cls, nullptr, 0});
  } else {
    uint32_t tag = word;
    bool isClass = (word & kClassTag) != 0;
    if (word == kBigObjectTag) {
      tag = in_.u32();
      if (!in_.ok()) return Fail("the archive ends inside an object tag"), 0;
      isClass = (tag & kBigClassTag) != 0;
      tag &= ~kBigClassTag;
    } else {
      tag &= ~uint32_t(kClassTag);
    }
    // Only entries already read can be named, so forward references fail here.
    if (tag == 0 || tag >= loaded_.size()) return Fail("a tag names an index not loaded yet"), 0;
    const Loaded& entry = loaded_[tag];
    if (!isClass) {
      if (!entry.object) return Fail("an object reference names a class"), 0;
      return tag;
    }
    if (!entry.cls) return Fail("a class tag names an object"), 0;
    cls = entry.cls;
  }
  if (!cls->create) return Fail("objects of class \"" + std::string(cls->name) + "\" cannot be made"), 0;
  if (depth_ >= kMaxDepth) return Fail("objects nested too deeply"), 0;
  const size_t index = loaded_.size();
  if (!NextIndex()) return 0;
  std::unique_ptr<ArchiveObject> made(cls->create());
  if (!made) return Fail("objects of class \"" + std::string(cls->name) + "\" cannot be made here"), 0;
  made_.push_back(std::move(made));
  // A plain pointer, because nested objects may make made_ grow and move its owners; the object
  // itself stays where it is.
  ArchiveObject* object = made_.back().get();
  // Entered before Serialize, matching the order used in storing, so the object's own contents can
  // refer back to it.
  loaded_.push_back({nullptr, object, made_.size() - 1, true});
  ++depth_;
  object->Serialize(*this);
  --depth_;
  // Looked up again by index, since nested loads may have reallocated loaded_.
  loaded_[index].loading = false;
  return ok() ? index : 0;
}

ArchiveObject* Archive::ReadObject() {
  const size_t index = ReadEntry();
  // The pointer doesn't carry ownership.
  return index ? loaded_[index].object : nullptr;
}

std::unique_ptr<ArchiveObject> Archive::TakeObject() {
  const size_t index = ReadEntry();
  if (!index) return nullptr;
  // Handing out an object still being loaded would let it end up owning itself.
  if (loaded_[index].loading) return Fail("an object stored inside itself"), nullptr;
  std::unique_ptr<ArchiveObject>& held = made_[loaded_[index].made];
  // Taking leaves an empty slot, so a second take of the same object fails, while ReadObject may
  // still point to it.
  if (!held) return Fail("an object stored as owned by two owners"), nullptr;
  return std::move(held);
}

void Archive::Keep(std::unique_ptr<ArchiveObject> object) {
  // Added at the end, so the positions that loaded_ holds into made_ stay right.
  if (object) made_.push_back(std::move(object));
}

void Archive::FailClass(const ArchiveObject& object) {
  Fail("an object of class \"" + std::string(object.GetArchiveClass().name) + "\" where another was expected");
}

std::vector<std::unique_ptr<ArchiveObject>> Archive::ReleaseObjects() {
  std::vector<std::unique_ptr<ArchiveObject>> loose;
  for (auto& object : made_)
    if (object) loose.push_back(std::move(object));
  return loose;
}

}  // namespace serial
