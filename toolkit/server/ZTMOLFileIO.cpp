/*
 * Turns molfile text, passed in directly or read from disk, into a new connection-table COM
 * object. Both entry points null the out pointer, convert their BSTR to a narrow string and end in
 * Read, which parses the text against the caller's element table and wraps the result. Read has no
 * try block of its own: std::bad_alloc is caught in the entry points and becomes E_OUTOFMEMORY.
 */
#include "toolkit/server/ZTMOLFileIO.h"

#include <cstdio>
#include <memory>
#include <new>

#include "platform/core/WholeFile.h"
#include "toolkit/molecule/CMOLFileIO.h"
#include "toolkit/server/ZTConnectionTable.h"
#include "toolkit/server/ZTElementIO.h"

using korvane::com::ComPtr;

namespace {

// The returned pointer refers into the object that held references, so held must live as long as
// the pointer is used. Null covers both a missing argument and an object that yields no
// ZTElementIO.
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
  // File text was already capped while it was read; this check is for text passed in as a string.
  if (text.size() > kMaxTextBytes) return E_OUTOFMEMORY;
  std::unique_ptr<CConnectionTable> table = CMOLFileIO::ReadConnectionTable(*elements, text);
  if (!table) return E_OUTOFMEMORY;
  IZTConnectionTable* created = nullptr;
  if (FAILED(ZTConnectionTable::CreateInstance(&created))) return E_OUTOFMEMORY;
  // The new object takes over the parsed table before the out pointer is set, so a failure leaves
  // the caller with null.
  static_cast<ZTConnectionTable*>(created)->Replace(std::move(table));
  *ppTable = created;
  return S_OK;
}

HRESULT ZTMOLFileIO::ReadConnectionTableFromFile(BSTR fileName, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) {
  if (!ppTable) return E_POINTER;
  *ppTable = nullptr;
  try {
    const std::string path = zt::ToAnsi(fileName);
    if (path.empty()) return E_INVALIDARG;
    std::string text;
    const FileResult got = ReadRegularFile(path, kMaxTextBytes, text);
    switch (got.status) {
      case FileStatus::Ok:
        return Read(text, piEleIO, ppTable);
      case FileStatus::OpenFailed:
        return E_INVALIDARG;
      case FileStatus::TooLarge:
      case FileStatus::NotRegularFile:  // a device or FIFO may never end: refused like an oversized text
        return E_OUTOFMEMORY;
      default:
        return E_FAIL;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ZTMOLFileIO::ReadConnectionTableFromString(BSTR text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) {
  if (!ppTable) return E_POINTER;
  *ppTable = nullptr;
  try {
    return Read(zt::ToAnsi(text), piEleIO, ppTable);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
