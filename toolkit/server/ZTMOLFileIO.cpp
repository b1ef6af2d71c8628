#include "toolkit/server/ZTMOLFileIO.h"

#include <cstdio>

#include "toolkit/molecule/CMOLFileIO.h"
#include "toolkit/server/ZTConnectionTable.h"
#include "toolkit/server/ZTElementIO.h"

using korvane::com::ComPtr;

namespace {

CElementIO* ElementTable(IZTElementIO* piEleIO, ComPtr<IZTElementIO>& held) {
  if (!piEleIO) return nullptr;
  ZTElementIO* io = nullptr;
  if (FAILED(zt::OwnObject(piEleIO, held, io)) || !io) return nullptr;
  return &io->Table();
}

}  // namespace

HRESULT ZTMOLFileIO::Read(const std::string& text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) {
  ComPtr<IZTElementIO> held;
  CElementIO* elements = ElementTable(piEleIO, held);
  if (!elements || text.empty()) return E_INVALIDARG;
  std::unique_ptr<CConnectionTable> table = CMOLFileIO::ReadConnectionTable(*elements, text);
  if (!table) return E_OUTOFMEMORY;
  IZTConnectionTable* created = nullptr;
  if (FAILED(ZTConnectionTable::CreateInstance(&created))) return E_OUTOFMEMORY;
  static_cast<ZTConnectionTable*>(created)->Replace(std::move(table));
  *ppTable = created;
  return S_OK;
}

HRESULT ZTMOLFileIO::ReadConnectionTableFromFile(BSTR fileName, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) {
  if (!ppTable) return E_POINTER;
  *ppTable = nullptr;
  const std::string path = zt::ToAnsi(fileName);
  if (path.empty()) return E_INVALIDARG;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return E_INVALIDARG;
  std::string text;
  char piece[128];
  size_t n;
  while ((n = std::fread(piece, 1, 127, file)) > 0) text.append(piece, n);
  std::fclose(file);
  return Read(text, piEleIO, ppTable);
}

HRESULT ZTMOLFileIO::ReadConnectionTableFromString(BSTR text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) {
  if (!ppTable) return E_POINTER;
  *ppTable = nullptr;
  return Read(zt::ToAnsi(text), piEleIO, ppTable);
}
