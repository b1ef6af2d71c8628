/*
 * Borrows a client table's toolkit interface for one ring search and reports success as a bool.
 */
#include "toolkit_client/CZTRingFinder.h"

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit_client/CZTConnectionTable.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

bool CZTRingFinder::FindRings(CZTConnectionTable* table) {
  // The reference InterfaceOf adds is released inside RunOnTable; a null table ends there as
  // false.
  return ztclient::RunOnTable<IZTRingFinder>(CLSID_ZTRingFinder, &IZTRingFinder::FindRings,
                                             ztclient::InterfaceOf<IZTConnectionTable>(table));
}
