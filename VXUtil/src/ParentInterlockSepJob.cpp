/*
 * Keeps the handshake in two heap-allocated ints: a request flag that several parents can share,
 * and a response flag that each parent has to itself. MakeRequest raises the first;
 * WaitForResponse reads the second once and returns at once, so callers poll. ResetInterlock
 * clears both before another round.
 */
#include "VXUtil/src/ParentInterlockSepJob.h"

#include "VXUtil/src/ChildInterlockSepJob.h"

ParentInterlockSepJob::ParentInterlockSepJob(ParentInterlockSepJob* other)
    : ParentInterlock(other), request_(other ? other->request_ : new int(0)), response_(new int(0)) {}

ParentInterlockSepJob::ParentInterlockSepJob(ChildInterlockSepJob* child)
    : ParentInterlock(static_cast<ChildInterlock*>(child)), response_(new int(0)) {
  ParentInterlockSepJob* parent = child ? child->GetParent() : nullptr;
  if (parent) {
    request_ = parent->request_;
    shared_ = 1;
  } else {
    request_ = new int(0);
  }
}

ParentInterlockSepJob::~ParentInterlockSepJob() {
  // Freed by the parent that allocated it, which must therefore outlive the parents sharing it.
  if (!shared_) delete request_;
  delete response_;
  delete child_;
}

BOOLTYPE ParentInterlockSepJob::MakeRequest() {
  *request_ = 1;
  return TRUE;
}

BOOLTYPE ParentInterlockSepJob::WaitForResponse(const ULONG&) { return *response_ == 1 ? TRUE : FALSE; }

BOOLTYPE ParentInterlockSepJob::ResetInterlock() {
  *request_ = 0;
  *response_ = 0;
  return TRUE;
}

ChildInterlockSepJob* ParentInterlockSepJob::SpawnChildInterlockSepJob() {
  if (!child_) child_ = new ChildInterlockSepJob(this);
  return child_;
}
