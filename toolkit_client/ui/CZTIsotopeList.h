// Hosts the toolkit's isotope list and drives it by DISPID.
//   list.SetElementIO(elements);
//   list.SetAtomicNumber(6);
//   list.SetElementRange(0, 20);
#pragma once

#include "toolkit_client/ui/ZTControlWrapper.h"

// Only ElementIO and AtomicNumber can be read back. The selection and range members are one-way
// method calls that return nothing.
class CZTIsotopeList : public CZTControlWrapper {
  ZT_DECLARE_WRAPPER(CZTIsotopeList)

  ZT_WRAP_OBJECT(ElementIO, 1)
  ZT_WRAP_LONG(AtomicNumber, 2)
  void SelectAll() { CallMethod(3); }
  void DeselectAll() { CallMethod(4); }
  // Names no element, whereas the isotope calls below pass the one they mean.
  void SelectElement() { CallMethod(5); }
  void DeselectElement() { CallMethod(6); }
  void SelectIsotope(LONG isotope) { CallMethod(7, {Long(isotope)}); }
  void DeselectIsotope(LONG isotope) { CallMethod(8, {Long(isotope)}); }
  void SetElementRange(LONG minimum, LONG maximum) { CallMethod(9, {Long(minimum), Long(maximum)}); }
  // The isotope goes first, then its bounds: SetIsotopeRange(13, 0, 5) sends 13, 0 and 5 as three
  // VT_I4 values.
  void SetIsotopeRange(LONG isotope, LONG minimum, LONG maximum) {
    CallMethod(10, {Long(isotope), Long(minimum), Long(maximum)});
  }
};
