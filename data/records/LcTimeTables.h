// The row tables of the LC method's timed programs: the vial sequence, the external contacts a pump step
// carries, and one step class per module kind, with their defaults, copies and equality. Floats compare equal
// when neither is less nor greater than the other, so a NaN equals anything. Small classes, kept together.
#pragma once

#include "data/records/LcForms.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VXStream;

// Image (u32 size first), stream form (the image without its size) and text form of a row; readers change
// nothing they could not read whole.
#define LC_ROW_FORMS                         \
  unsigned getSize() const;                  \
  void flatten(serial::ByteWriter& w) const; \
  bool unflatten(serial::ByteReader& r);     \
  void Save(serial::ByteWriter& w) const;    \
  bool Restore(serial::ByteReader& r);       \
  void flatten(std::string& text) const;     \
  BOOL unflatten(std::string& text);         \
  BOOL unflatten(std::string_view& text);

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
  BOOL operator==(const SequenceTable& o) const {
    return vial == o.vial && text1 == o.text1 && text2 == o.text2 && LcFloatEqual(value, o.value) && number == o.number;
  }
};

// An ordered list of owned vial entries.
class SequenceList {
 public:
  BOOL Add(const SequenceTable& entry);
  BOOL Del(const SequenceTable& entry);
  BOOL Clear();
  unsigned GetCount() const { return static_cast<unsigned>(entries_.size()); }
  // Every entry once, ordered by vial number (entries with one vial number keep their list order). The caller
  // frees the array; the entries stay the list's.
  BOOL TableGet(SequenceTable**& entries, unsigned& count) const;
  // Copies the entry at the one-based index.
  BOOL TableGet(SequenceTable& out, const unsigned& index) const;
  BOOL VialFound(const unsigned& vial) const;
  BOOL GetVial(const unsigned& vial, SequenceTable& out) const;
  BOOL GetVial(const unsigned& vial, SequenceTable*& entry) const;

 private:
  std::vector<std::unique_ptr<SequenceTable>> entries_;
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
  // "Open    ", "Close   " or "Ignore  " per contact.
  void BuildDisplayString(std::string& out) const;
  // The stream form has no count: it reads as many contacts as the table holds.
  LC_ROW_FORMS
  std::vector<uint16_t> contacts;
  std::vector<uint32_t> states;
};

// One pump step: time, compositions B, C, D, flow, a sixth value, and the step's contacts.
class PumpTimeTable {
 public:
  PumpTimeTable() : contacts(std::make_unique<ExContactTable>(4)) {}
  PumpTimeTable(const PumpTimeTable& other) { *this = other; }
  PumpTimeTable& operator=(const PumpTimeTable& other);
  BOOL operator==(const PumpTimeTable& other) const;
  float Time() const { return values[0]; }
  void BuildDisplayString(std::string& out, int print, int kind) const;
  LC_ROW_FORMS

  float values[6] = {};  // time, B, C, D, flow, sixth
  std::unique_ptr<ExContactTable> contacts;
};

// One column-compartment step; a temperature of exactly -274.0 means off.
class ThermostatTimeTable {
 public:
  BOOL operator==(const ThermostatTimeTable& other) const;
  float Time() const { return time; }
  void BuildDisplayString(std::string& out) const;
  lcform::Fields Members() const;
  LC_ROW_FORMS
  float time = 0, left = 0, right = 0;
};

// One variable-wavelength detector step.
class VWDTimeTable {
 public:
  BOOL operator==(const VWDTimeTable& other) const;
  float Time() const { return time; }
  void BuildDisplayString(std::string& out) const;
  lcform::Fields Members() const;
  LC_ROW_FORMS
  float time = 0;
  int32_t wavelength = 0, balance = 0, scanType = 0, scanFrom = 0, scanTo = 0, scanStep = 0;
};

// One diode-array detector step: per signal A..E wavelength, bandwidth, reference switch, reference wavelength
// and reference bandwidth, then two words and a float.
class DADTimeTable {
 public:
  BOOL operator==(const DADTimeTable& other) const;
  float Time() const { return time; }
  void BuildDisplayString(std::string& out, int print) const;
  lcform::Fields Members() const;
  LC_ROW_FORMS
  float time = 0;
  int32_t wavelength[5] = {250, 254, 210, 230, 230}, bandwidth[5] = {100, 16, 8, 16, 16}, referenceOn[5] = {},
          refWavelength[5] = {360, 360, 360, 360, 360}, refBandwidth[5] = {100, 100, 100, 100, 100};
  int32_t word1 = 4;  // row code
  int32_t word2 = 0;  // balance
  float last = 0.1f;  // threshold
};
