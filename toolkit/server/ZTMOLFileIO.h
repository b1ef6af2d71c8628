// ZTMOLFileIO: reads a connection table from a MOL file or text into a new connection-table object.
#pragma once

#include <cstddef>
#include <string>

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTMOLFileIO : public zt::ZTObject<ZTMOLFileIO, IZTMOLFileIO> {
 public:
  // A V2000 table holds at most 999 atoms and 999 bonds; a longer text is no molfile, and a file is read no
  // further than this (a device or a pipe may never end). Such a text fails like one that holds no table.
  static constexpr size_t kMaxTextBytes = size_t{64} << 20;

  HRESULT ReadConnectionTableFromFile(BSTR fileName, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) override;
  HRESULT ReadConnectionTableFromString(BSTR text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) override;

 private:
  static HRESULT Read(const std::string& text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable);
};
