// ZTFormulaParser: parses a formula against a ZTElementIO into a ZTFormulaData.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/server/ZTObject.h"

class ZTFormulaParser : public zt::ZTObject<ZTFormulaParser, IZTFormulaParser> {
 public:
  HRESULT Parse(IDispatch* piEleIO, BSTR Formula, SHORT openSuperatom, SHORT closeSuperatom,
                IDispatch* piFormData) override;
};
