/*
 * Ties four control wrappers to the class ids of their controls and carries out the data plot's
 * two coordinate conversions, translating the inside flag on the way in and back out.
 */
#include "toolkit/ZTControlsIds.h"
#include "toolkit_client/ui/CZTDataPlot.h"
#include "toolkit_client/ui/CZTIsotopeList.h"
#include "toolkit_client/ui/CZTMoleculePlot.h"
#include "toolkit_client/ui/CZTPeriodicTable.h"

CLSID CZTDataPlot::GetClsid() { return CLSID_ZTDataPlot; }
CLSID CZTIsotopeList::GetClsid() { return CLSID_ZTIsotopeList; }
CLSID CZTMoleculePlot::GetClsid() { return CLSID_ZTMoleculePlot; }
CLSID CZTPeriodicTable::GetClsid() { return CLSID_ZTPeriodicTable; }

void CZTDataPlot::PixelToWorld(LONG x, LONG y, BOOL* inside, double* worldX, double* worldY) {
  // The control works with a VARIANT_BOOL, 16 bits with -1 for true, while BOOL is an int with 1.
  // A local stands between the two, and a null inside is sent as false and not written back.
  VARIANT_BOOL in = inside && *inside ? VARIANT_TRUE : VARIANT_FALSE;
  CallMethod(65, {Long(x), Long(y), BoolRef(&in), DoubleRef(worldX), DoubleRef(worldY)});
  if (inside) *inside = in != VARIANT_FALSE ? TRUE : FALSE;
}

void CZTDataPlot::WorldToPixel(double worldX, double worldY, BOOL* inside, LONG* x, LONG* y) {
  VARIANT_BOOL in = inside && *inside ? VARIANT_TRUE : VARIANT_FALSE;
  CallMethod(66, {Double(worldX), Double(worldY), BoolRef(&in), LongRef(x), LongRef(y)});
  if (inside) *inside = in != VARIANT_FALSE ? TRUE : FALSE;
}
