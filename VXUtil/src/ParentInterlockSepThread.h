// A parent whose child runs in another thread: request and response are operating-system events.
// The response event is manual-reset; the request event is manual-reset (every child sees a request until
// it is reset) or auto-reset (exactly one waiting child takes each request).
#pragma once

#include "VXUtil/src/ParentInterlock.h"

class ChildInterlockSepThread;

class ParentInterlockSepThread : public ParentInterlock {
 public:
  explicit ParentInterlockSepThread(BOOLTYPE manualReset = TRUE);
  // Shares other's request event when given.
  ParentInterlockSepThread(ParentInterlockSepThread* other, BOOLTYPE manualReset);
  // Shares the request event of child's parent.
  ParentInterlockSepThread(ChildInterlockSepThread* child, BOOLTYPE manualReset);
  ~ParentInterlockSepThread() override;

  BOOLTYPE MakeRequest() override;
  BOOLTYPE WaitForResponse(const ULONG& timeout) override;
  BOOLTYPE ResetInterlock() override;
  // With an auto-reset request that no child has taken, takes it back and gives FALSE; with complete TRUE
  // and a request already taken, waits without limit for the response.
  virtual BOOLTYPE WaitForResponseComplete(const ULONG& timeout, BOOLTYPE complete);
  ChildInterlockSepThread* SpawnChildInterlockSepThread();

  HANDLE RequestEvent() const { return request_; }
  HANDLE ResponseEvent() const { return response_; }

 private:
  HANDLE request_;
  HANDLE response_;
  BOOLTYPE manualReset_;
  ChildInterlockSepThread* child_ = nullptr;
};
