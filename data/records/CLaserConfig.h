// Plain holders of the laser and stepper settings of an instrument: no stored form, no operations beyond
// creation.
#pragma once

#include "platform/core/CObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CGenericStepperComponents : public fw::CObject {
 public:
  static const char* GetRuntimeClass() { return "CGenericStepperComponents"; }
  static std::unique_ptr<fw::CObject> CreateObject();

  std::array<uint32_t, 5> m_values{};
  std::string m_text;
};

class CLaserConfig : public fw::CObject {
 public:
  static const char* GetRuntimeClass() { return "CLaserConfig"; }
  static std::unique_ptr<fw::CObject> CreateObject();

  std::array<uint32_t, 5> m_values{};
  std::string m_text;
  CGenericStepperComponents m_stepper;
};
