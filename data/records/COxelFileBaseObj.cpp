/*
 * Turns an object header into bytes and back. flatten and unflatten wrap a bounded buffer in a
 * writer or reader, call the virtual write or read, and return the position just past the image,
 * so a derived record adds its own fields by overriding write, read and getSize.
 */
#include "data/records/COxelFileBaseObj.h"

BYTE* COxelFileBaseObj::flatten(BYTE* p, size_t size) {
  if (!p || getSize() > size) return nullptr;
  serial::ByteWriter w(p, size);
  if (!write(w)) return nullptr;
  return p + w.position();
}

const BYTE* COxelFileBaseObj::unflatten(const BYTE* p, size_t size) {
  if (!p) return nullptr;
  serial::ByteReader r(p, size);
  if (!read(r)) return nullptr;
  return p + r.position();
}

bool COxelFileBaseObj::VX_CStringUnflatten(serial::ByteReader& r, std::string& text) {
  // Decoded into a temporary so that a failed read leaves the caller's text as it was.
  std::string t = r.text32Inclusive();
  if (!r.ok()) return false;
  text = std::move(t);
  return true;
}

bool COxelFileBaseObj::writeHeader(serial::ByteWriter& w) {
  // getSize is virtual, so the stored size covers the derived record's whole image, not just the
  // 16 header bytes.
  objSize_ = getSize();
  w.u32(objSize_);
  w.u16(type_);
  w.u16(version_);
  w.u32(reserved_);
  w.u32(linkId_);
  return w.ok();
}

bool COxelFileBaseObj::peekHeader(serial::ByteReader& r, Header& h) {
  h.size = r.u32();
  h.type = r.u16();
  h.version = r.u16();
  h.reserved = r.u32();
  h.linkId = r.u32();
  return r.check(h.version >= kVersion);
}

void COxelFileBaseObj::takeHeader(const Header& h) {
  objSize_ = h.size;
  type_ = h.type;
  version_ = h.version;
  reserved_ = h.reserved;
  linkId_ = h.linkId;
}

bool COxelFileBaseObj::write(serial::ByteWriter& w) { return writeHeader(w); }

bool COxelFileBaseObj::read(serial::ByteReader& r) {
  Header h;
  if (!peekHeader(r, h)) return false;
  takeHeader(h);
  return true;
}
