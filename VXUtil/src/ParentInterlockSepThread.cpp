/*
 * Runs the handshake over two events: MakeRequest signals the request, and the waits block on this
 * parent's own response event. A parent that shares a request event also takes over its reset
 * mode, because the handling of a time-out depends on it. ResetInterlock must run between rounds,
 * since the response event stays signalled once set.
 */
#include "VXUtil/src/ParentInterlockSepThread.h"

#include "platform/core/Sync.h"
#include "VXUtil/src/ChildInterlockSepThread.h"

namespace {
HANDLE NewEvent(BOOLTYPE manualReset) { return CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr); }
}  // namespace

ParentInterlockSepThread::ParentInterlockSepThread(BOOLTYPE manualReset)
    : request_(NewEvent(manualReset)), response_(NewEvent(TRUE)), manualReset_(manualReset) {}

ParentInterlockSepThread::ParentInterlockSepThread(ParentInterlockSepThread* other, BOOLTYPE manualReset)
    : ParentInterlock(other),
      request_(other ? other->request_ : NewEvent(manualReset)),
      response_(NewEvent(TRUE)),
      manualReset_(other ? other->manualReset_ : manualReset) {}

ParentInterlockSepThread::ParentInterlockSepThread(ChildInterlockSepThread* child, BOOLTYPE manualReset)
    : ParentInterlock(static_cast<ChildInterlock*>(child)), response_(NewEvent(TRUE)), manualReset_(manualReset) {
  ParentInterlockSepThread* parent = child ? child->GetParent() : nullptr;
  if (parent) {
    request_ = parent->request_;
    manualReset_ = parent->manualReset_;
    shared_ = 1;
  } else {
    request_ = NewEvent(manualReset);
  }
}

ParentInterlockSepThread::~ParentInterlockSepThread() {
  // A shared request event belongs to the parent that created it, which must outlive the others.
  if (!shared_ && request_) CloseHandle(request_);
  if (response_) CloseHandle(response_);
  delete child_;
}

BOOLTYPE ParentInterlockSepThread::MakeRequest() { return SetEvent(request_) ? TRUE : FALSE; }

BOOLTYPE ParentInterlockSepThread::WaitForResponse(const ULONG& timeout) {
  return WaitForResponseComplete(timeout, FALSE);
}

BOOLTYPE ParentInterlockSepThread::WaitForResponseComplete(const ULONG& timeout, BOOLTYPE complete) {
  if (WaitForSingleObject(response_, timeout) == WAIT_OBJECT_0) return TRUE;
  // A wait does not consume a manual-reset event, so a request of that kind cannot be taken back
  // here.
  if (manualReset_) return FALSE;
  // Still signalled: no child took the request, and this zero-time wait takes it back.
  if (WaitForSingleObject(request_, 0) == WAIT_OBJECT_0) return FALSE;
  if (complete != TRUE) return FALSE;
  // With a time-out of 500 ms and a response after 800 ms, complete TRUE gives TRUE at 800 ms,
  // while FALSE has already given up at 500.
  return WaitForSingleObject(response_, INFINITE) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

BOOLTYPE ParentInterlockSepThread::ResetInterlock() {
  // Both resets are attempted even if the first one fails.
  const BOOL responseReset = ResetEvent(response_);
  const BOOL requestReset = ResetEvent(request_);
  if (!responseReset) return FALSE;
  return requestReset ? TRUE : FALSE;
}

ChildInterlockSepThread* ParentInterlockSepThread::SpawnChildInterlockSepThread() {
  if (!child_) child_ = new ChildInterlockSepThread(this);
  return child_;
}
