// Hosts the toolkit's periodic table and drives it by DISPID.
//   table.SetElementIO(elements);            // the element table's IDispatch
//   table.SetElementSelected(26, TRUE);      // select iron
#pragma once

#include "toolkit_client/ui/ZTControlWrapper.h"

class CZTPeriodicTable : public CZTControlWrapper {
  ZT_DECLARE_WRAPPER(CZTPeriodicTable)

  ZT_WRAP_STOCK_COMMON

  ZT_WRAP_OBJECT(ElementIO, 1)
  ZT_WRAP_LONG(ButtonColor, 2)
  ZT_WRAP_LONG(SelectedColor, 3)
  BOOL GetElementSelected(LONG atomicNumber) { return AsBool(GetProp(4, {Long(atomicNumber)})); }
  void SetElementSelected(LONG atomicNumber, BOOL newValue) { PutProp(4, {Long(atomicNumber), Bool(newValue)}); }
  BOOL GetElementEnabled(LONG atomicNumber) { return AsBool(GetProp(5, {Long(atomicNumber)})); }
  void SetElementEnabled(LONG atomicNumber, BOOL newValue) { PutProp(5, {Long(atomicNumber), Bool(newValue)}); }
  ZT_WRAP_BOOL(AtomicWeightVisible, 6)
};
