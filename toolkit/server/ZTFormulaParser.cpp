/*
 * Resolves two COM arguments to their C++ objects and lets ParseFormula write straight into the
 * ZTFormulaData, using the table of the ZTElementIO. The two ComPtr locals keep both objects alive
 * until the parse is done.
 */
#include "toolkit/server/ZTFormulaParser.h"

#include "toolkit/core/ParseFormula.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTFormulaData.h"

HRESULT ZTFormulaParser::Parse(IDispatch* piEleIO, BSTR Formula, SHORT openSuperatom, SHORT closeSuperatom,
                               IDispatch* piFormData) {
  if (!piEleIO || !piFormData) return E_POINTER;
  korvane::com::ComPtr<IZTElementIO> heldIO;
  korvane::com::ComPtr<IZTFormulaData> heldData;
  ZTElementIO* io = nullptr;
  ZTFormulaData* data = nullptr;
  HRESULT hr = zt::OwnObject(piEleIO, heldIO, io);
  if (FAILED(hr)) return hr;
  hr = zt::OwnObject(piFormData, heldData, data);
  if (FAILED(hr)) return hr;
  if (!io || !data) return S_OK;  // objects of another implementation: nothing parsed
  // Keeps the low byte of each SHORT as a character: 0x0028 becomes an opening parenthesis.
  char open = static_cast<char>(openSuperatom & 0xFF), close = static_cast<char>(closeSuperatom & 0xFF);
  return ParseFormula(io->Table(), zt::ToAnsi(Formula), open, close, data->Data()) ? S_OK : E_INVALIDARG;
}
