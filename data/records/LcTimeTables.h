// The row tables of the LC method's timed programs: the vial sequence, the external contacts a pump step
// carries, and one step class per module kind, with their defaults, copies and equality. Floats compare equal
// when neither is less nor greater than the other, so a NaN equals anything. Small classes, kept together.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Two floats are equal unless one is less or greater than the other.
inline bool LcFloatEqual(float a, float b) { return !(a < b) && !(a > b); }

class SequenceTable {
 public:
  uint32_t vial = 1;
  float value = 5.0f;
  int32_t number = 1;
  std::string text1;
  std::string text2;
  BOOL Save() { return TRUE; }
  BOOL Restore() { return TRUE; }
};

// External contacts: contact numbers and states (0 open, 1 close, 2 ignore).
class ExContactTable {
 public:
  ExContactTable() = default;
  explicit ExContactTable(unsigned count);
  ExContactTable(const ExContactTable& other) = default;
  ExContactTable& operator=(const ExContactTable& other) = default;
  BOOL operator==(const ExContactTable& other) const;

  uint32_t Count() const { return static_cast<uint32_t>(contacts.size()); }
  std::vector<uint16_t> contacts;
  std::vector<uint32_t> states;
};

// One pump step: time, compositions B, C, D, flow, a sixth value, and the step's contacts.
class PumpTimeTable {
 public:
  PumpTimeTable() : contacts(std::make_unique<ExContactTable>()) {}
  PumpTimeTable(const PumpTimeTable& other) { *this = other; }
  PumpTimeTable& operator=(const PumpTimeTable& other);
  BOOL operator==(const PumpTimeTable& other) const;

  float values[6] = {};  // time, B, C, D, flow, sixth
  std::unique_ptr<ExContactTable> contacts;
};

// One column-compartment step; a temperature of exactly -274.0 means off.
class ThermostatTimeTable {
 public:
  BOOL operator==(const ThermostatTimeTable& other) const;
  float time = 0, left = 0, right = 0;
};

// One variable-wavelength detector step.
class VWDTimeTable {
 public:
  BOOL operator==(const VWDTimeTable& other) const;
  float time = 0;
  int32_t wavelength = 0, balance = 0, scanType = 0, scanFrom = 0, scanTo = 0, scanStep = 0;
};

// One diode-array detector step: per signal A..E wavelength, bandwidth, reference switch, reference wavelength
// and reference bandwidth, then two words and a float.
class DADTimeTable {
 public:
  BOOL operator==(const DADTimeTable& other) const;
  float time = 0;
  int32_t wavelength[5] = {}, bandwidth[5] = {}, referenceOn[5] = {}, refWavelength[5] = {}, refBandwidth[5] = {};
  int32_t word1 = 0, word2 = 0;
  float last = 0;
};
