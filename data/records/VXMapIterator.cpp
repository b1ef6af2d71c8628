/*
 * Keeps control objects in a keyed map, walks them with one stored position, and writes the
 * collection as a head, a count and the objects' images. On reading, each image's type selects the
 * class, and the new object reads itself, recursing for nested collections. Writing relies on the
 * sizes that GetObjSize has stored in the objects. GetFirst, GetNext and operator[] share pos_,
 * index_ and current_, so two walks over one collection disturb each other.
 */
#include "data/records/VXMapIterator.h"

#include "data/records/COperation.h"
#include "data/records/VXConfigBlocks.h"
#include "data/records/VXControl.h"
#include "data/records/VXLogicAnalog.h"
#include "data/records/VXLogicState.h"
#include "data/records/VXTransaction.h"

namespace {

// The class a collection creates for a stored type; null for types it does not know.
std::unique_ptr<VXESIObjectBase> CreateForType(uint32_t type) {
  switch (type) {
    case VXESIObjectBase::kPhysAnalog:
    case VXESIObjectBase::kLogicAnalog:
      return std::make_unique<VXLogicAnalog>();
    case VXESIObjectBase::kPhysState:
    case VXESIObjectBase::kLogicState:
      return std::make_unique<VXLogicState>();
    case VXESIObjectBase::kControl:
      return std::make_unique<VXControl>();
    case VXESIObjectBase::kTransaction:
      return std::make_unique<VXTransaction>();
    case VXESIObjectBase::kMapIterator:
      return std::make_unique<VXMapIterator>();
    case VXESIObjectBase::kInjectorCfg:
      return std::make_unique<CInjectorCfgT>();
    case VXESIObjectBase::kSyrPumpCfg:
      return std::make_unique<CSyrPumpCfgT>();
    case VXESIObjectBase::kWashCfg:
      return std::make_unique<CWashCfgT>();
    case C0ParamOp::kKind:
    case C1ParamOp::kKind:
    case C2ParamOp::kKind:
    case C3ParamOp::kKind:
      return CreateOperation(type);
    case CSequencer::kKind:
      return std::make_unique<CSequencer>();
    default:
      return nullptr;
  }
}

}  // namespace

VXMapIterator::VXMapIterator() : owned_(std::make_unique<ObjectMap>()) {
  map_ = owned_.get();
  objType_ = kMapIterator;
}

VXMapIterator::VXMapIterator(ObjectMap* map) : map_(map) { objType_ = kMapIterator; }

// A borrowed map is left alone here, while a direct call of DeleteAll empties it too.
VXMapIterator::~VXMapIterator() {
  if (owned_) DeleteAll();
}

void VXMapIterator::DeleteAll() {
  if (map_) map_->clear();
  map_ = nullptr;
  owned_.reset();
  pos_ = {};
  index_ = -1;
  current_ = nullptr;
}

void VXMapIterator::Add(std::unique_ptr<VXESIObjectBase> object) {
  if (!object) return;
  if (!map_) {
    owned_ = std::make_unique<ObjectMap>();
    map_ = owned_.get();
  }
  // Ids that share their low 16 bits collide: 1 and 65537 both give key 1.
  const auto key = static_cast<uint16_t>(object->QryObjID());
  VXESIObjectBase* raw = object.get();
  auto replaced = map_->put(key, std::move(object));
  // The replaced object is destroyed when this method ends, so current_ must not keep pointing to
  // it.
  if (replaced.get() == current_) current_ = raw;
}

VXESIObjectBase* VXMapIterator::GetFirst(uint16_t& key) {
  key = 0;
  if (!map_ || map_->empty()) return nullptr;
  pos_ = map_->first();
  key = map_->keyAt(pos_);
  current_ = map_->valueAt(pos_).get();
  // pos_ runs one ahead: it marks the object after current_, while index_ is the number of
  // current_ itself.
  pos_ = map_->next(pos_);
  index_ = 0;
  return current_;
}

VXESIObjectBase* VXMapIterator::GetNext(uint16_t& key) {
  key = 0;
  if (!map_ || map_->empty() || !pos_) return nullptr;
  key = map_->keyAt(pos_);
  current_ = map_->valueAt(pos_).get();
  pos_ = map_->next(pos_);
  ++index_;
  return current_;
}

VXESIObjectBase* VXMapIterator::operator[](int index) {
  uint16_t key;
  VXESIObjectBase* result;
  if (index == 0)
    result = GetFirst(key);
  else if (index == index_ + 1)
    result = GetNext(key);
  else if (index == index_)
    result = current_;
  else
    result = GetByIndex(index);
  current_ = result;
  index_ = index;
  return result;
}

VXESIObjectBase* VXMapIterator::GetByIndex(int index) {
  if (!map_ || map_->empty()) return nullptr;
  uint16_t key;
  VXESIObjectBase* reached = nullptr;
  // Going back restarts the walk, going forward continues from pos_: from index 4, asking for 6
  // takes two steps, asking for 2 takes GetFirst and two steps.
  if (index < index_) reached = GetFirst(key);
  while (index_ < index && pos_) reached = GetNext(key);
  return reached;
}

VXESIObjectBase* VXMapIterator::Lookup(uint16_t key) const {
  if (!map_) return nullptr;
  const auto* found = map_->find(key);
  return found ? found->get() : nullptr;
}

int VXMapIterator::Init() {
  if (!map_ || map_->empty()) return FALSE;
  int result = TRUE;
  // The walk goes on after a failure, so the remaining objects are still initialised.
  map_->forEach([&](uint16_t, std::unique_ptr<VXESIObjectBase>& o) {
    if (!o->Init()) result = FALSE;
  });
  return result;
}

int VXMapIterator::GetObjSize() {
  // Summed in 64 bits so that the total cannot wrap. A total capped at UINT32_MAX is returned as
  // -1, which Flatten refuses; the cast of each object's result keeps a negative one from lowering
  // the sum.
  uint64_t size = kBaseSize + 4;
  if (map_)
    map_->forEach(
        [&](uint16_t, std::unique_ptr<VXESIObjectBase>& o) { size += static_cast<uint32_t>(o->GetObjSize()); });
  objSize_ = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  return static_cast<int>(objSize_);
}

bool VXMapIterator::write(serial::ByteWriter& w) {
  writeBase(w, kMapIterator);
  w.u32(static_cast<uint32_t>(GetCount()));
  if (map_)
    map_->forEach([&](uint16_t, std::unique_ptr<VXESIObjectBase>& o) {
      if (w.ok()) o->write(w);
    });
  return w.ok();
}

bool VXMapIterator::read(serial::ByteReader& r, int depth) {
  // The outermost collection has depth 0, so 16 levels can be read and the recursion stays
  // bounded.
  if (depth >= kMaxDepth) return r.check(false);
  serial::ByteReader body;
  if (!readBase(r, kBaseSize + 4, body)) return false;
  const int32_t count = body.i32();
  // The map is null after DeleteAll. Objects already in an existing map stay, unless one that is
  // read has the same key.
  if (!map_) {
    owned_ = std::make_unique<ObjectMap>();
    map_ = owned_.get();
  }
  for (int32_t i = 0; i < count; ++i) {
    // Each object's size word bounds it; an object that cannot be read fails the collection.
    if (!body.has(kBaseSize)) return r.check(false);
    // Looks ahead without moving body, because the object's own read starts at its size word.
    const uint32_t size = serial::load32(body.here());
    const uint32_t type = serial::load32(body.here() + 4);
    auto object = CreateForType(type);
    if (!object) {
      // An unknown type is stepped over, so the collection may end up with fewer objects than
      // count.
      if (size < kBaseSize || !body.skip(size)) return r.check(false);
      continue;
    }
    if (!object->read(body, depth + 1)) return r.check(false);
    Add(std::move(object));
  }
  return body.ok() || r.check(false);
}
