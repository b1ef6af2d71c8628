// ZTSuperatomIniFile: the superatom rows of an ini file (see ZTElementIniFile.h).
#pragma once

#include "toolkit/server/ZTElementIniFile.h"

// Hands both directions to zt::RunIniFile, where the second argument is false for reading and true
// for writing; it keeps no state and returns the HRESULT unchanged.
class ZTSuperatomIniFile : public zt::ZTObject<ZTSuperatomIniFile, IZTSuperatomIniFile> {
 public:
  HRESULT Read(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) override {
    return zt::RunIniFile(zt::IniRows::Superatoms, false, fileName, sectionName, piEleIO);
  }
  HRESULT Write(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) override {
    return zt::RunIniFile(zt::IniRows::Superatoms, true, fileName, sectionName, piEleIO);
  }
};
