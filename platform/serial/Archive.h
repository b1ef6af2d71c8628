// The object archive of the library classes' stored forms: little-endian values, counts and strings with the
// framework's length prefixes, and objects by reference. An object's first occurrence writes its class (the new-
// class tag 0xFFFF, the schema word, a name-length word and the name; later objects of that class the class's
// index with 0x8000) and then the object's own Serialize; a later occurrence writes only the object's index; a
// null pointer writes 0. Classes and objects share one index sequence starting at 1.
//
// Loading is bounded: every value is checked against the bytes left, counts against the room their items need,
// and a failed step fails the archive with a message; later steps do nothing. A form that loads into an existing
// object commits only when its whole stream read cleanly.
#pragma once

#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace serial {

class Archive;
class ArchiveObject;

// The class record an archive stores with an object's first occurrence, and the factory loading makes it with.
struct ArchiveClass {
  std::string_view name;
  uint16_t schema;
  ArchiveObject* (*create)();  // null, or a factory giving null: the class cannot be made by loading
};

// The schema word of a class that declares no schema of its own.
inline constexpr uint16_t kNoSchema = 0xFFFF;

// An object an archive stores by reference.
class ArchiveObject {
 public:
  virtual ~ArchiveObject() = default;
  virtual const ArchiveClass& GetArchiveClass() const = 0;
  // Writes or reads the object's own fields, as the archive's direction says.
  virtual void Serialize(Archive& ar) = 0;
};

class Archive {
 public:
  // Storing: appends to out.
  explicit Archive(std::vector<uint8_t>& out);
  // Loading from bytes that outlive the archive.
  Archive(const void* data, size_t size);
  explicit Archive(std::span<const uint8_t> bytes) : Archive(bytes.data(), bytes.size()) {}
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }
  bool ok() const { return error_.empty(); }
  // Why the archive failed (the first reason); empty while it is sound.
  const std::string& error() const { return error_; }
  void Fail(std::string_view why);
  // Bytes left to load (0 once failed, or when storing).
  size_t remaining() const { return ok() && !storing_ ? in_.remaining() : 0; }

  // Plain values in the archive's direction.
  void U16(uint16_t& v);
  void I32(int32_t& v);
  void U32(uint32_t& v);
  void F64(double& v);

  // A count: a word, or 0xFFFF and a dword.
  void WriteCount(size_t n);
  // Fails (and gives 0) when the bytes left cannot hold count items of at least minItemBytes each.
  size_t ReadCount(size_t minItemBytes);

  // A string: a length byte below 255; or 255 and a length word below 0xFFFE; or 255, 0xFFFF and a length dword;
  // then the characters.
  void String(std::string& s);
  // n characters with no length of their own (the caller stores the length): storing writes s, which holds n.
  void Chars(std::string& s, size_t n);

  // Objects. A class must be registered before loading can make one of it.
  void Register(const ArchiveClass& cls);
  void WriteObject(const ArchiveObject* object);
  // A reference: null, an object loaded before, or a new object, made and loaded. New objects belong to the
  // archive until an owner takes them (ReadOwnedObject) or the caller takes the rest (ReleaseObjects).
  ArchiveObject* ReadObject();
  template <class T>
  T* ReadObject() {
    ArchiveObject* object = ReadObject();
    T* typed = dynamic_cast<T*>(object);
    if (object && !typed) FailClass(*object);
    return typed;
  }
  // A reference whose object the caller then owns: null, or a new object no one has taken yet and that is not
  // still loading (an object inside itself would own itself).
  template <class T>
  std::unique_ptr<T> ReadOwnedObject() {
    std::unique_ptr<ArchiveObject> object = TakeObject();
    if (!object) return nullptr;
    if (auto* typed = dynamic_cast<T*>(object.get())) {
      object.release();
      return std::unique_ptr<T>(typed);
    }
    FailClass(*object);
    Keep(std::move(object));
    return nullptr;
  }
  // A reference field in the archive's direction.
  template <class T>
  void Reference(T*& object) {
    if (storing_)
      WriteObject(object);
    else
      object = ReadObject<T>();
  }
  // The framework's object array: a count, then every item as an object. Loading fills a new array and commits
  // it only when every item read; a null item is refused.
  template <class T>
  void ObjectArray(std::vector<std::unique_ptr<T>>& items) {
    if (storing_) {
      WriteCount(items.size());
      for (const auto& item : items) WriteObject(item.get());
      return;
    }
    const size_t n = ReadCount(2);  // each item is at least a tag
    std::vector<std::unique_ptr<T>> read;
    read.reserve(n);
    for (size_t i = 0; i < n && ok(); ++i) {
      read.push_back(ReadOwnedObject<T>());
      if (!read.back() && ok()) Fail("an object array holds an empty entry");
    }
    if (ok())
      items.swap(read);
    else
      Keep(read);
  }
  // Gives a taken object back to the archive: a load that failed part way keeps what it took alive, since
  // objects still being loaded further up may be among them.
  void Keep(std::unique_ptr<ArchiveObject> object);
  template <class T>
  void Keep(std::unique_ptr<T>&& object) {
    Keep(std::unique_ptr<ArchiveObject>(std::move(object)));
  }
  template <class T>
  void Keep(std::vector<std::unique_ptr<T>>& objects) {
    for (auto& object : objects) Keep(std::unique_ptr<ArchiveObject>(object.release()));
    objects.clear();
  }
  // The objects loading made that no owner took.
  std::vector<std::unique_ptr<ArchiveObject>> ReleaseObjects();

 private:
  struct Loaded {
    const ArchiveClass* cls = nullptr;  // a class entry
    ArchiveObject* object = nullptr;    // an object entry
    size_t made = 0;                    // an object's place in made_
    bool loading = false;               // its Serialize is still running
  };
  void WriteTag(uint32_t index, bool isClass);
  // The index of the next reference's object (0 for the null tag or a failure); makes and loads a new object.
  size_t ReadEntry();
  std::unique_ptr<ArchiveObject> TakeObject();
  void FailClass(const ArchiveObject& object);
  // Takes the next index; fails when the index space is used up.
  bool NextIndex();

  bool storing_;
  std::string error_;
  ByteWriter out_;
  ByteReader in_;
  uint32_t next_ = 1;  // the next class or object index
  std::unordered_map<const ArchiveObject*, uint32_t> storedObjects_;
  std::unordered_map<std::string_view, uint32_t> storedClasses_;
  std::unordered_map<std::string_view, const ArchiveClass*> classes_;
  std::vector<Loaded> loaded_;  // by index; entry 0 is the null tag's
  std::vector<std::unique_ptr<ArchiveObject>> made_;
  int depth_ = 0;
};

}  // namespace serial
