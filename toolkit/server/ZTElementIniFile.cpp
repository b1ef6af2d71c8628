/*
 * Serves reading and writing of both kinds of rows with one function, which turns the COM
 * arguments into two ANSI strings and a CElementIO and then picks one of four table calls.
 */
#include "toolkit/server/ZTElementIniFile.h"

#include "toolkit/server/ZTElementIO.h"

namespace zt {

HRESULT RunIniFile(IniRows rows, bool write, BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) {
  if (!fileName || !sectionName || !piEleIO) return E_POINTER;
  std::string file = ToAnsi(fileName), section = ToAnsi(sectionName);
  if (file.empty() || section.empty()) return E_INVALIDARG;
  korvane::com::ComPtr<IZTElementIO> held;
  ZTElementIO* io = nullptr;
  HRESULT hr = OwnObject(piEleIO, held, io);
  // OwnObject can succeed and still leave io null; hr is then a success code, and it is returned
  // without any ini access.
  if (FAILED(hr) || !io) return hr;
  CElementIO& t = io->Table();
  bool ok = rows == IniRows::Elements
                ? (write ? t.WriteElementIni(file, section) : t.ReadElementIni(file, section))
                : (write ? t.WriteSuperatomIni(file, section) : t.ReadSuperatomIni(file, section));
  return ok ? S_OK : E_INVALIDARG;
}

}  // namespace zt
