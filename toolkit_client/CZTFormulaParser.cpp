/*
 * Parses one formula with a parser object made for that call. The element table goes in, and the
 * COM object behind `result` is handed to the parser to receive the outcome.
 */
#include "toolkit_client/CZTFormulaParser.h"

#include "toolkit/ZTControls.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTFormulaData.h"
#include "toolkit_client/ZTClientSupport.h"

bool CZTFormulaParser::Parse(const CZTElementIO& table, const char* formula, char openDelimiter, char closeDelimiter,
                             CZTFormulaData& result) {
  IZTFormulaParser* parser = ztclient::Create<IZTFormulaParser>(CLSID_ZTFormulaParser);
  if (!parser) return false;
  IDispatch* t = table;
  IDispatch* r = result;
  bool ok = false;
  if (t && r) {
    ztclient::InText f(formula);
    // The casts keep delimiters above 127 positive where char is signed: 0xA6 goes out as 166, not
    // as -90.
    ok = SUCCEEDED(
        parser->Parse(t, f, static_cast<unsigned char>(openDelimiter), static_cast<unsigned char>(closeDelimiter), r));
  }
  if (t) t->Release();
  if (r) r->Release();
  parser->Release();
  return ok;
}
