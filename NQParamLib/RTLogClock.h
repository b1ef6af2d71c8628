// Processor-clock stopwatch reporting through the module's trace log. The plain one keeps the low 32 bits of
// the time-stamp counter, the /32 one the counter shifted right by 5.
#pragma once

#include <cstdint>

class RTLogClock {
 public:
  explicit RTLogClock(bool divideBy32 = false) : m_divideBy32(divideBy32) {}
  void Start() { m_start = Read(); }
  // Writes the elapsed count when category 1 is enabled; a null label gives the line without it.
  void Report(const char* label = nullptr) const;
  uint32_t Elapsed() const { return Read() - m_start; }

 private:
  uint32_t Read() const;
  bool m_divideBy32;
  uint32_t m_start = 0;
};
