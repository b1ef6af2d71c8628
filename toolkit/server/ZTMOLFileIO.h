// ZTMOLFileIO: reads a connection table from a MOL file or text into a new connection-table object.
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTMOLFileIO : public zt::ZTObject<ZTMOLFileIO, IZTMOLFileIO> {
public:
  HRESULT ReadConnectionTableFromFile(BSTR fileName, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) override;
  HRESULT ReadConnectionTableFromString(BSTR text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) override;

private:
  static HRESULT Read(const std::string& text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable);
};
