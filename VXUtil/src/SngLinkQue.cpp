/*
 * Hands objects from producers to waiting consumers, with the list and closed_ guarded by
 * queueLock_ and dataArrived_ signalling both inserts and the close.
 */
#include "VXUtil/src/SngLinkQue.h"

#include <new>

#include "platform/core/Sync.h"
#include "VXUtil/src/VXConsole.h"

int SngLinkQue::lock() { return queueLock_.lock(); }
int SngLinkQue::unlock() { return queueLock_.unlock(); }
int SngLinkQue::Broadcast() { return dataArrived_.broadcast(); }

fw::CObject* SngLinkQue::GetWait(unsigned int& remaining, int noWait) {
  remaining = 0;
  lock();
  if (noWait) {
    if (IsEmpty()) {
      unlock();
      return nullptr;
    }
  } else {
    // A broadcast wakes all waiters and another may take the object first, so emptiness is tested
    // again after each wake. Closing matters just when the list is empty: objects queued earlier
    // are still delivered.
    while (IsEmpty()) {
      if (closed_) {
        remaining = static_cast<unsigned int>(GetCount()) - 1u;
        unlock();
        return nullptr;
      }
      VXConsole::WriteLine("Will Wait on DATA");
      dataArrived_.wait(queueLock_);
    }
  }
  fw::CObject* object = RemoveHead();
  remaining = static_cast<unsigned int>(GetCount());
  unlock();
  return object;
}

fw::CObject* SngLinkQue::GetTimedWait(LONG sec, ULONG nsec, ULONG& waitResult) {
  waitResult = 0;
  lock();
  // One wait without a loop, so null with waitResult 0 is possible when another consumer was
  // faster or the queue is closed.
  if (IsEmpty() && !closed_) waitResult = static_cast<ULONG>(dataArrived_.timedwait(queueLock_, sec, nsec));
  if (IsEmpty()) {
    unlock();
    return nullptr;
  }
  fw::CObject* object = RemoveHead();
  unlock();
  return object;
}

void SngLinkQue::Flush() {
  lock();
  while (!IsEmpty()) delete RemoveHead();
  unlock();
}

fw::POSITION SngLinkQue::InsertBroadcast(fw::CObject* object) {
  lock();
  fw::POSITION pos = nullptr;
  try {
    pos = AddTail(object);
  } catch (const std::bad_alloc&) {
    // The object was not queued, so it still belongs to the caller.
    VXConsole::WriteLine("Exception caught: Unable to insert object.");
    unlock();
    return nullptr;
  }
  Broadcast();
  unlock();
  return pos;
}

int SngLinkQue::CloseBroadcast() {
  lock();
  closed_ = 1;
  Broadcast();
  unlock();
  return 1;
}
