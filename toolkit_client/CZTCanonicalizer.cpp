/*
 * Fetches the table's interface and hands it to RunOnTable with the toolkit method to run; the
 * reference is not released here.
 */
#include "toolkit_client/CZTCanonicalizer.h"

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit_client/CZTConnectionTable.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

bool CZTCanonicalizer::Canonicalize(CZTConnectionTable* table) {
  return ztclient::RunOnTable<IZTCanonicalizer>(CLSID_ZTCanonicalizer, &IZTCanonicalizer::Canonicalize,
                                                ztclient::InterfaceOf<IZTConnectionTable>(table));
}
