/*
 * Carries out ini-file reads and writes of an element table through a toolkit COM object that
 * lives for one call. The four public methods differ only in interface, class id and write flag;
 * RunIniFile does the work and turns each failure into false. It takes references to the ini
 * object, the table's IDispatch and its IZTElementIO in that order and drops them in reverse.
 */
#include "toolkit_client/CZTElementIniFile.h"

#include "toolkit/ZTControls.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTSuperatomIniFile.h"
#include "toolkit_client/ZTClientSupport.h"

namespace {

// Creates the ini-file object I, hands it the table and runs Read or Write.
template <class I>
bool RunIniFile(REFCLSID clsid, bool write, const char* file, const char* section, const CZTElementIO& table) {
  I* ini = ztclient::Create<I>(clsid);
  if (!ini) return false;
  bool ok = false;
  // The table can stay const even for a read, since only the COM object behind it is handed on.
  // The conversion yields a counted pointer, hence the Release below.
  if (IDispatch* d = table) {
    IZTElementIO* io = nullptr;
    if (SUCCEEDED(d->QueryInterface(IZTElementIO::iid, reinterpret_cast<void**>(&io))) && io) {
      ztclient::InText f(file), s(section);
      ok = SUCCEEDED(write ? ini->Write(f, s, io) : ini->Read(f, s, io));
      io->Release();
    }
    d->Release();
  }
  ini->Release();
  return ok;
}

}  // namespace

bool CZTElementIniFile::Read(const char* file, const char* section, CZTElementIO& table) {
  return RunIniFile<IZTElementIniFile>(CLSID_ZTElementIniFile, false, file, section, table);
}

bool CZTElementIniFile::Write(const char* file, const char* section, const CZTElementIO& table) {
  return RunIniFile<IZTElementIniFile>(CLSID_ZTElementIniFile, true, file, section, table);
}

bool CZTSuperatomIniFile::Read(const char* file, const char* section, CZTElementIO& table) {
  return RunIniFile<IZTSuperatomIniFile>(CLSID_ZTSuperatomIniFile, false, file, section, table);
}

bool CZTSuperatomIniFile::Write(const char* file, const char* section, const CZTElementIO& table) {
  return RunIniFile<IZTSuperatomIniFile>(CLSID_ZTSuperatomIniFile, true, file, section, table);
}
