/*
 * Reads a molecule from a MOL file or from MOL text into a new connection table. Both public
 * methods call the local Read and differ only in the toolkit method they pass, so argument checks
 * and releases are written once.
 */
#include "toolkit_client/CZTMOLFileIO.h"

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit_client/CZTConnectionTable.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

namespace {

CZTConnectionTable* Read(HRESULT (IZTMOLFileIO::*op)(BSTR, IZTElementIO*, IZTConnectionTable**), const char* text,
                         const CZTElementIO& elements) {
  if (!text || !*text) return nullptr;  // no reader is made for nothing to read
  IZTElementIO* e = ztclient::InterfaceOf<IZTElementIO>(&elements);
  // Checked before the reader is made, so this exit has nothing to release.
  if (!e) return nullptr;
  IZTMOLFileIO* reader = ztclient::Create<IZTMOLFileIO>(CLSID_ZTMOLFileIO);
  IZTConnectionTable* table = nullptr;
  ztclient::InText b(text);
  const bool ok = reader && SUCCEEDED((reader->*op)(b, e, &table));
  if (reader) reader->Release();
  e->Release();
  if (!ok) {
    // A failed call may still have set the out pointer, so it is dropped here. On success there is
    // no Release, because the reference passes to the client object returned to the caller.
    if (table) table->Release();
    return nullptr;
  }
  return ztclient::Adopt<CZTConnectionTable>(table);
}

}  // namespace

CZTConnectionTable* CZTMOLFileIO::ReadConnectionTableFromFile(const char* path, const CZTElementIO& elements) {
  return Read(&IZTMOLFileIO::ReadConnectionTableFromFile, path, elements);
}

CZTConnectionTable* CZTMOLFileIO::ReadConnectionTableFromString(const char* text, const CZTElementIO& elements) {
  return Read(&IZTMOLFileIO::ReadConnectionTableFromString, text, elements);
}
