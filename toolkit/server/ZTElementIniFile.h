// ZTElementIniFile and ZTSuperatomIniFile: read and write the element rows and the superatom rows of an ini file
// into and out of a ZTElementIO.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/server/ZTObject.h"

class CElementIO;

namespace zt {
enum class IniRows { Elements, Superatoms };
HRESULT RunIniFile(IniRows rows, bool write, BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO);
}  // namespace zt

class ZTElementIniFile : public zt::ZTObject<ZTElementIniFile, IZTElementIniFile> {
 public:
  HRESULT Read(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) override {
    return zt::RunIniFile(zt::IniRows::Elements, false, fileName, sectionName, piEleIO);
  }
  HRESULT Write(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) override {
    return zt::RunIniFile(zt::IniRows::Elements, true, fileName, sectionName, piEleIO);
  }
};
