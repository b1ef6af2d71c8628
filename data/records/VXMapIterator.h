// A keyed collection of control objects (type 16), itself a control object, so collections nest. Keys are the
// objects' ids (low 16 bits); the collection iterates in the stored order of its map (serial::HashOrderMap) and
// owns the objects it holds.
#pragma once

#include "data/records/VXESIObjectBase.h"
#include "platform/serial/HashOrderMap.h"

#include <memory>

class VXMapIterator : public VXESIObjectBase {
 public:
  using ObjectMap = serial::HashOrderMap<uint16_t, std::unique_ptr<VXESIObjectBase>>;
  // Collections nested deeper than this are refused when read.
  static constexpr int kMaxDepth = 16;

  // A collection with a map of its own.
  VXMapIterator();
  // A collection over the caller's map, which it does not own.
  explicit VXMapIterator(ObjectMap* map);
  ~VXMapIterator() override;
  VXMapIterator(const VXMapIterator&) = delete;
  VXMapIterator& operator=(const VXMapIterator&) = delete;

  VXESIObjectBase* GetFirst(uint16_t& key);
  VXESIObjectBase* GetNext(uint16_t& key);
  VXESIObjectBase* operator[](int index);
  VXESIObjectBase* Lookup(uint16_t key) const;
  int GetCount() const { return map_ ? static_cast<int>(map_->size()) : 0; }
  ObjectMap* GetMap() const { return map_; }
  // Enters an object under its id, deleting one stored under the same key.
  void Add(std::unique_ptr<VXESIObjectBase> object);
  void DeleteAll();
  int Init() override;

  int GetObjSize() override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  VXESIObjectBase* GetByIndex(int index);

 private:
  ObjectMap* map_ = nullptr;
  std::unique_ptr<ObjectMap> owned_;
  ObjectMap::Position pos_;
  int32_t index_ = -1;
  VXESIObjectBase* current_ = nullptr;
};
