// A service whose worker runs inside CyclePrimaryService: it acknowledges the start at once and each
// stop, pause and continue request it sees (a stop only once allowStop is set).
#pragma once

#include <atomic>

#include "VXUtil/src/ChildInterlockSepThread.h"
#include "VXUtil/src/GenericService.h"

class TestService : public GenericService {
 public:
  TestService(const char* name, BOOLTYPE runAsService) : GenericService(name, name, runAsService, 10) {
    delayForThreadDeletion_ = 0;
    stopTimeout_ = 1000;
  }
  std::atomic<bool> allowStop{true};
  std::atomic<int> cycles{0};

 protected:
  BOOLTYPE InitPrimaryService() override {
    startInterlock_->SpawnChildInterlockSepThread()->NotifyStateReached();
    return TRUE;
  }
  BOOLTYPE CyclePrimaryService() override {
    ++cycles;
    Acknowledge(pauseInterlock_);
    Acknowledge(continueInterlock_);
    if (allowStop) Acknowledge(stopInterlock_);
    return TRUE;
  }

 private:
  static void Acknowledge(ParentInterlockSepThread* parent) {
    ChildInterlockSepThread* child = parent->SpawnChildInterlockSepThread();
    if (child->DetectRequest(0)) child->NotifyStateReached();
  }
};
