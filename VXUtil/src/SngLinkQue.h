// A queue of framework objects that consumers can wait on. The test for an object and its removal are made
// under the queue lock, so each object goes to exactly one consumer, and an insert or a close made while a
// consumer is about to wait wakes it. The queue owns its objects only as far as Flush deletes them.
#pragma once

#include "platform/core/CObList.h"
#include "VXUtil/src/Cond.h"
#include "VXUtil/src/Mutex.h"

class SngLinkQue : public fw::CObList {
 public:
  SngLinkQue() = default;
  ~SngLinkQue() override = default;

  // noWait nonzero: null at once when empty. Otherwise waits for an object; null when the queue is closed
  // and empty (remaining = count - 1, 0xFFFFFFFF). remaining: the number of objects left.
  virtual fw::CObject* GetWait(unsigned int& remaining, int noWait);
  // Waits at most once for the converted time; waitResult 0 woken, 0x102 timed out.
  virtual fw::CObject* GetTimedWait(LONG sec, ULONG nsec, ULONG& waitResult);
  // Deletes every queued object, head first, and empties the list.
  virtual void Flush();
  // Appends at the tail and wakes the consumers; the new node's position, or null when out of memory.
  virtual fw::POSITION InsertBroadcast(fw::CObject* object);
  // Closes the queue: every waiting consumer wakes; GetWait on an empty closed queue returns null at once.
  int CloseBroadcast();

 private:
  int Broadcast();
  int lock();
  int unlock();

  Mutex queueLock_;
  Cond dataArrived_;
  int closed_ = 0;
};
