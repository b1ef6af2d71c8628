// Base of everything a HANDLE stands for (files, mutexes, events), so CloseHandle can close any of them.
#pragma once

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};
