// The application framework's base object, as far as Korvane's classes rely on it: a virtual destructor and a
// dump. The framework classes are one copy for every module, in a namespace of their own; DiagDumpContext is
// supplied by the diagnostics library (only its name is known here).
#pragma once

class DiagDumpContext;

namespace fw {

class CObject {
 public:
  virtual ~CObject() = default;
  // Writes the object's state for diagnostics; the base writes nothing.
  virtual void Dump(DiagDumpContext& dc) const {}
};

}  // namespace fw
