#include "data/records/LcTimeTables.h"

ExContactTable::ExContactTable(unsigned count) : contacts(count), states(count, 2) {
  for (unsigned i = 0; i < count; ++i) contacts[i] = static_cast<uint16_t>(i + 1);
}

BOOL ExContactTable::operator==(const ExContactTable& other) const {
  return this == &other || (contacts == other.contacts && states == other.states);
}

PumpTimeTable& PumpTimeTable::operator=(const PumpTimeTable& other) {
  if (this == &other) return *this;
  for (int i = 0; i < 6; ++i) values[i] = other.values[i];
  contacts = other.contacts ? std::make_unique<ExContactTable>(*other.contacts) : nullptr;
  return *this;
}

BOOL PumpTimeTable::operator==(const PumpTimeTable& other) const {
  if (this == &other) return TRUE;
  for (int i = 0; i < 6; ++i)
    if (!LcFloatEqual(values[i], other.values[i])) return FALSE;
  if (contacts.get() == other.contacts.get()) return TRUE;
  return contacts && other.contacts && *contacts == *other.contacts;
}

BOOL ThermostatTimeTable::operator==(const ThermostatTimeTable& o) const {
  return this == &o || (LcFloatEqual(time, o.time) && LcFloatEqual(left, o.left) && LcFloatEqual(right, o.right));
}

BOOL VWDTimeTable::operator==(const VWDTimeTable& o) const {
  return this == &o ||
         (LcFloatEqual(time, o.time) && wavelength == o.wavelength && balance == o.balance && scanType == o.scanType &&
          scanFrom == o.scanFrom && scanTo == o.scanTo && scanStep == o.scanStep);
}

BOOL DADTimeTable::operator==(const DADTimeTable& o) const {
  if (this == &o) return TRUE;
  if (!LcFloatEqual(time, o.time) || word1 != o.word1 || word2 != o.word2 || !LcFloatEqual(last, o.last)) return FALSE;
  for (int s = 0; s < 5; ++s) {
    if (wavelength[s] != o.wavelength[s] || bandwidth[s] != o.bandwidth[s] || referenceOn[s] != o.referenceOn[s])
      return FALSE;
    // A reference counts only where the left operand switches it on.
    if (referenceOn[s] && (refWavelength[s] != o.refWavelength[s] || refBandwidth[s] != o.refBandwidth[s]))
      return FALSE;
  }
  return TRUE;
}
