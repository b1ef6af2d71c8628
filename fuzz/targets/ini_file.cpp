// Ini files as the toolkit reads them; what the writer makes of the document reads back to the same text.
#include "fuzz/FuzzSupport.h"
#include "toolkit/core/CIniDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  CIniDocument document;
  if (!ReadIniFile(PutFile("input.ini", AsText(data, size)), document)) return 0;
  const std::string text = FormatIniText(document);
  CIniDocument again;
  ParseIniText(text, again);
  if (FormatIniText(again) != text) std::abort();
  return 0;
}
