// Ini files as the toolkit reads them; what the writer makes of the document reads back to the same sections and
// entries (comment lines of a section without entries are known to move to the next section).
#include "fuzz/FuzzSupport.h"
#include "toolkit/core/CIniDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  CIniDocument document;
  if (!ReadIniFile(PutFile("input.ini", AsText(data, size)), document)) return 0;
  CIniDocument again;
  ParseIniText(FormatIniText(document), again);
  const auto& a = document.Sections();
  const auto& b = again.Sections();
  if (a.size() != b.size()) std::abort();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Name() != b[i].Name() || a[i].Entries().size() != b[i].Entries().size()) std::abort();
    for (size_t k = 0; k < a[i].Entries().size(); ++k)
      if (a[i].Entries()[k].Key() != b[i].Entries()[k].Key() || a[i].Entries()[k].Value() != b[i].Entries()[k].Value())
        std::abort();
  }
  return 0;
}
