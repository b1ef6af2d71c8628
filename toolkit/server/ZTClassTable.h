// The classes this server creates and registers, in registration order, with what their registry entries need.
#pragma once

#include <vector>

#include "platform/com/OleAuto.h"

struct ZTClassEntry {
  const CLSID* clsid;
  const char* name;         // the coclass name X of "ZTControls.X.1"
  bool typeLibraryKey;      // CLSID\{...}\TypeLib names the type library
  bool versionIndependentClsid;  // "ZTControls.X" also holds a CLSID subkey
  HRESULT (*create)(IUnknown* outer, REFIID riid, void** ppv);
};

const std::vector<ZTClassEntry>& ZTClassTable();
const ZTClassEntry* FindZTClass(REFCLSID clsid);
