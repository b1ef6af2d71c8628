// The sections of an LC method, one per HPLC module (autosampler, variable-wavelength detector, diode-array
// detector, column compartment, pump), with their members, defaults, deep copies and equality. Their stored
// forms and texts build on these classes.
#pragma once

#include "data/records/LcTimeTables.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

enum MethodType : uint32_t { AS_METHOD = 1, VWD_METHOD = 2, DAD_METHOD = 3, COLCOMP_METHOD = 4, PUMP_METHOD = 5 };

class LcMethodSection {
 public:
  explicit LcMethodSection(std::string name) : name_(std::move(name)) {}
  virtual ~LcMethodSection() = default;

  MethodType IsA() const { return kind_; }
  const std::string& Name() const { return name_; }
  unsigned MajorVersion() const { return major_; }
  unsigned MinorVersion() const { return minor_; }
  void SetMajorVersion(unsigned v) { major_ = v; }
  void SetMinorVersion(unsigned v) { minor_ = v; }
  virtual void SortTable() {}

  // The base fields; the spare word takes no part.
  BOOL operator==(const LcMethodSection& other) const;

  uint32_t spare = 2;
  float runTime = 0;   // minutes
  float postTime = 0;  // minutes
  uint32_t enabled = 0;

 protected:
  LcMethodSection(const LcMethodSection&) = default;
  LcMethodSection& operator=(const LcMethodSection&) = default;
  MethodType kind_ = AS_METHOD;
  std::string name_;
  unsigned major_ = 1;
  unsigned minor_ = 1;
};

// A copyable table of owned rows.
template <class Row>
class LcRows {
 public:
  LcRows() = default;
  LcRows(const LcRows& other) { *this = other; }
  LcRows& operator=(const LcRows& other) {
    if (this != &other) {
      rows.clear();
      for (const auto& r : other.rows) rows.push_back(std::make_unique<Row>(*r));
    }
    return *this;
  }
  // Same number of rows, each the same object or equal.
  bool operator==(const LcRows& other) const {
    if (rows.size() != other.rows.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].get() != other.rows[i].get() && !(*rows[i] == *other.rows[i])) return false;
    return true;
  }
  std::vector<std::unique_ptr<Row>> rows;
};

class ASMethodSection : public LcMethodSection {
 public:
  explicit ASMethodSection(std::string name = "") : LcMethodSection(std::move(name)) { kind_ = AS_METHOD; }
  ASMethodSection(const ASMethodSection&) = default;
  ASMethodSection& operator=(const ASMethodSection&) = default;
  BOOL operator==(const ASMethodSection& other) const;

  float injectionVolume = 5.0f;
  uint32_t thermostatOn = 0;
  int32_t thermostatTemperature = 4;
  uint32_t washVial = 1;
  int32_t drawSpeed = 200;
  int32_t ejectSpeed = 200;
  float drawPosition = 0;
  uint32_t mode = 0;  // 1: wash vial, 2: injector program, else: thermostat
  uint32_t samplerKind = 1;
  uint32_t spareInteger = 0;
  float spareNumber = 0;
  uint32_t washTray = 1, washVialRow = 1, washVialColumn = 1, washCycle = 1;
  std::vector<std::pair<std::string, std::string>> injectorProgram;
};

class VWDMethodSection : public LcMethodSection {
 public:
  explicit VWDMethodSection(std::string name = "") : LcMethodSection(std::move(name)) { kind_ = VWD_METHOD; }
  VWDMethodSection(const VWDMethodSection&) = default;
  VWDMethodSection& operator=(const VWDMethodSection&) = default;
  BOOL operator==(const VWDMethodSection& other) const;

  int32_t wavelength = 190;
  uint32_t peakWidth = 5;
  int32_t analogZeroOffset = 5;
  uint32_t attenuation = 10;
  uint32_t polarity = 0;
  uint32_t uvLamp = 0;
  uint32_t spare1 = 1;
  uint32_t balancePrerun = 0;
  uint32_t spare2 = 0;
  uint32_t balancePostrun = 0;
  LcRows<VWDTimeTable> timeTable;
};

class DADMethodSection : public LcMethodSection {
 public:
  explicit DADMethodSection(std::string name = "") : LcMethodSection(std::move(name)) { kind_ = DAD_METHOD; }
  DADMethodSection(const DADMethodSection&) = default;
  DADMethodSection& operator=(const DADMethodSection&) = default;
  BOOL operator==(const DADMethodSection& other) const;

  int32_t wavelength[5] = {250, 254, 210, 230, 230};
  int32_t bandwidth[5] = {100, 16, 8, 16, 16};
  uint32_t referenceOn[5] = {1, 1, 1, 1, 1};
  int32_t refWavelength[5] = {360, 360, 360, 360, 360};
  int32_t refBandwidth[5] = {100, 100, 100, 100, 100};
  int32_t rangeFrom = 190;
  int32_t rangeTo = 400;
  float rangeStep = 2.0f;
  uint32_t peakWidth = 4;
  uint32_t slitWidth = 2;
  int32_t negativeMargin = 0;
  uint32_t visLamp = 1, uvLamp = 1, spare1 = 0, balancePrerun = 0, spare2 = 0, balancePostrun = 0;
  float threshold = 0.1f;
  LcRows<DADTimeTable> timeTable;
};

class ColCompMethodSection : public LcMethodSection {
 public:
  explicit ColCompMethodSection(std::string name = "") : LcMethodSection(std::move(name)) { kind_ = COLCOMP_METHOD; }
  ColCompMethodSection(const ColCompMethodSection&) = default;
  ColCompMethodSection& operator=(const ColCompMethodSection&) = default;
  BOOL operator==(const ColCompMethodSection& other) const;

  float leftTemperature = 20.0f;
  float rightTemperature = 20.0f;
  uint32_t readyAnyTemperature = 1;
  float readyTolerance = 0.5f;
  uint32_t leftControl = 0;   // 0 off, 1 at the left temperature
  uint32_t rightControl = 2;  // 0 off, 1 at the right temperature, 2 same as left
  LcRows<ThermostatTimeTable> timeTable;
};

class PumpMethodSection : public LcMethodSection {
 public:
  explicit PumpMethodSection(std::string name = "") : LcMethodSection(std::move(name)) { kind_ = PUMP_METHOD; }
  PumpMethodSection(const PumpMethodSection&) = default;
  PumpMethodSection& operator=(const PumpMethodSection&) = default;
  BOOL operator==(const PumpMethodSection& other) const;

  int32_t pumpKind = -1;
  int32_t composition[4] = {100, 0, 0, 0};  // A, B, C, D
  float flowRate = 0, flowRamp = 0, lowPressure = 0, highPressure = 400.0f;
  int32_t solventA = 0, solventB = 0;
  uint32_t pumpMode = 0, primaryFlowRange = 0;
  int32_t capillary[3] = {0, 1, -1};
  LcRows<PumpTimeTable> timeTable;
};
