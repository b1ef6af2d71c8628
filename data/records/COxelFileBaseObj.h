// The base of the flattenable records: a 16-byte object header (image size, object type, version, a reserved
// word, link id) in front of each record's own fields, and the counted text form (a u32 holding length + 4, then
// the bytes). Records write into and read from an area of known size; a record that does not fit, or an image
// that is short or lies about its sizes, gives null.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

class COxelFileBaseObj {
 public:
  static constexpr uint16_t kVersion = 0x0100;
  static constexpr uint32_t kHeaderSize = 16;

  COxelFileBaseObj() = default;
  explicit COxelFileBaseObj(uint16_t type) : type_(type) {}
  virtual ~COxelFileBaseObj() = default;

  uint32_t addRef() { return ++refCount_; }
  uint32_t releaseRef() { return refCount_ ? --refCount_ : 0; }
  uint32_t refCount() const { return refCount_; }

  uint16_t getType() const { return type_; }
  uint16_t getVersion() const { return version_; }
  uint32_t& qryLinkID() { return linkId_; }
  uint32_t getReserved() const { return reserved_; }
  void setReserved(uint32_t word) { reserved_ = word; }
  // The image size of the last flatten or unflatten.
  uint32_t getObjSize() const { return objSize_; }

  // Writes the image into the size bytes at p: the end of the image, or null when it does not fit.
  BYTE* flatten(BYTE* p, size_t size);
  // Reads an image from the size bytes at p: the position after it, or null when it cannot be read.
  const BYTE* unflatten(const BYTE* p, size_t size);
  virtual uint32_t getSize() const { return kHeaderSize; }

  static bool VX_CStringFlatten(serial::ByteWriter& w, const std::string& text) { return w.text32Inclusive(text); }
  // Fails on a count below 4 or beyond the bytes left.
  static bool VX_CStringUnflatten(serial::ByteReader& r, std::string& text);
  static uint32_t VX_CStringSize(const std::string& text) { return static_cast<uint32_t>(text.size() + 4); }

  // The step forms the records build on: each writes or reads its whole image at the writer's or reader's
  // position and returns ok(). The base writes and reads the header only.
  virtual bool write(serial::ByteWriter& w);
  virtual bool read(serial::ByteReader& r);

 protected:
  COxelFileBaseObj(const COxelFileBaseObj&) = default;
  COxelFileBaseObj& operator=(const COxelFileBaseObj&) = default;

  // Header fields as read, kept until the record accepts them.
  struct Header {
    uint32_t size = 0;
    uint16_t type = 0;
    uint16_t version = 0;
    uint32_t reserved = 0;
    uint32_t linkId = 0;
  };
  // Reads and checks the header (version at least 0x0100) without taking it over.
  static bool peekHeader(serial::ByteReader& r, Header& h);
  void takeHeader(const Header& h);
  bool writeHeader(serial::ByteWriter& w);

 private:
  uint32_t refCount_ = 0;
  uint32_t objSize_ = 0;
  uint16_t type_ = 0;
  uint16_t version_ = kVersion;
  uint32_t reserved_ = 0;
  uint32_t linkId_ = 0;
};
