// The framework's base object, as far as the library's classes rely on it: a virtual destructor and a dump.
// Kept in its own namespace so it never collides with another module's framework stand-ins.
#pragma once

class DiagDumpContext;

namespace vxfw {

class CObject {
 public:
  virtual ~CObject() = default;
  // Writes the object's state for diagnostics; the base writes nothing.
  virtual void Dump(DiagDumpContext& dc) const {}
};

}  // namespace vxfw
