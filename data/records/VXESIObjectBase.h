// The base of the electrospray control objects: a 16-byte image head (object size, object type, object id, data
// type) in front of each object's own fields. Objects write into and read from an area of known size; an
// object's size word bounds its image, so a collection can step over objects it does not know.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <cstddef>
#include <cstdint>

class VXESIObjectBase {
 public:
  // EESIControlObjType: the types stored in images.
  static constexpr uint32_t kPhysAnalog = 10;
  static constexpr uint32_t kPhysState = 11;
  static constexpr uint32_t kLogicAnalog = 12;
  static constexpr uint32_t kLogicState = 13;
  static constexpr uint32_t kControl = 14;
  static constexpr uint32_t kTransaction = 15;
  static constexpr uint32_t kMapIterator = 16;
  static constexpr uint32_t kInjectorCfg = 22;
  static constexpr uint32_t kSyrPumpCfg = 23;
  static constexpr uint32_t kWashCfg = 24;
  static constexpr uint32_t kBaseSize = 16;

  VXESIObjectBase() = default;
  explicit VXESIObjectBase(uint32_t id) : objId_(id) {}
  virtual ~VXESIObjectBase() = default;

  uint32_t GetObjType() const { return objType_; }
  uint32_t& QryObjID() { return objId_; }
  uint32_t& QryDataType() { return dataType_; }
  uint32_t QryObjID() const { return objId_; }
  uint32_t QryDataType() const { return dataType_; }
  // The size the last GetObjSize or reading stored.
  uint32_t StoredSize() const { return objSize_; }

  // Computes the image size, stores it and returns it.
  virtual int GetObjSize() { return static_cast<int>(objSize_ = kBaseSize); }
  virtual int Init() { return TRUE; }

  // Writes the image (sizes refreshed first) into the size bytes at p: the end of the image, or null (for
  // controls and configuration blocks: p itself) when it does not fit.
  BYTE* Flatten(BYTE* p, size_t size);
  // Reads an image from the size bytes at p: the position after it, or null (controls and blocks: p itself)
  // when it cannot be read.
  const BYTE* UnFlatten(const BYTE* p, size_t size);

  // The step forms: write with the size the last GetObjSize stored; read a whole image bounded by its size word.
  // depth counts the collections around the object.
  virtual bool write(serial::ByteWriter& w);
  virtual bool read(serial::ByteReader& r, int depth = 0);

 protected:
  VXESIObjectBase(const VXESIObjectBase&) = default;
  VXESIObjectBase& operator=(const VXESIObjectBase&) = default;

  void writeBase(serial::ByteWriter& w, uint32_t type) const;
  // Reads the size word and the head, checks the size against the smallest image of the class and the bytes
  // left, and hands back a reader over the rest of the image (the outer reader moves past it).
  bool readBase(serial::ByteReader& r, uint32_t minimumSize, serial::ByteReader& body);
  // Controls and configuration blocks answer a failed step with the pointer they were given.
  virtual bool failsInPlace() const { return false; }

  uint32_t objSize_ = 0;
  uint32_t objType_ = 0;
  uint32_t objId_ = 0;
  uint32_t dataType_ = 0;
};
