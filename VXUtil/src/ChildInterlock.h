// The side of a handshake that notices a request, brings the state about and reports it reached.
#pragma once

#include "VXUtil/src/VXUtilDefs.h"

class ChildInterlock {
 public:
  ChildInterlock() = default;
  ChildInterlock(const ChildInterlock&) = delete;
  ChildInterlock& operator=(const ChildInterlock&) = delete;
  virtual ~ChildInterlock() = default;

  virtual BOOLTYPE DetectRequest(const ULONG& timeout) { return FALSE; }
  virtual BOOLTYPE NotifyStateReached() { return FALSE; }
};
