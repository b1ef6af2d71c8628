// A parent whose child runs in the same thread: plain flags, every query a poll, time-outs ignored.
#pragma once

#include "VXUtil/src/ParentInterlock.h"

class ChildInterlockSepJob;

class ParentInterlockSepJob : public ParentInterlock {
 public:
  // Shares other's request when given.
  explicit ParentInterlockSepJob(ParentInterlockSepJob* other = nullptr);
  // Shares the request of child's parent: a second parent for the same child.
  explicit ParentInterlockSepJob(ChildInterlockSepJob* child);
  ~ParentInterlockSepJob() override;

  BOOLTYPE MakeRequest() override;
  BOOLTYPE WaitForResponse(const ULONG& timeout) override;
  BOOLTYPE ResetInterlock() override;
  // The child bound to this parent, made on the first call.
  ChildInterlockSepJob* SpawnChildInterlockSepJob();

  int* RequestFlag() const { return request_; }
  int* ResponseFlag() const { return response_; }

 private:
  int* request_;
  int* response_;
  ChildInterlockSepJob* child_ = nullptr;
};
