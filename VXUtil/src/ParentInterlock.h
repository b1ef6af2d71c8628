// The side of a request/acknowledge handshake that asks for a state change and waits until it is reached.
// The base class does nothing; ParentInterlockSepJob and ParentInterlockSepThread do the work.
#pragma once

#include "VXUtil/src/VXUtilDefs.h"

class ChildInterlock;

class ParentInterlock {
 public:
  explicit ParentInterlock(ParentInterlock* other = nullptr) : shared_(other ? 1 : 0) {}
  explicit ParentInterlock(ChildInterlock*) : shared_(0) {}
  ParentInterlock(const ParentInterlock&) = delete;
  ParentInterlock& operator=(const ParentInterlock&) = delete;
  virtual ~ParentInterlock() = default;

  virtual BOOLTYPE MakeRequest() { return FALSE; }
  virtual BOOLTYPE WaitForResponse(const ULONG& timeout) { return FALSE; }
  virtual BOOLTYPE ResetInterlock() { return FALSE; }

 protected:
  int shared_;  // 1: the request belongs to another parent
};
