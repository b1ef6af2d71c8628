// MOL files: one connection table read against the toolkit's element table, then its formula, masses, rings
// and canonical ranks worked out as the molecule objects do.
#include "fuzz/FuzzSupport.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/molecule/CCanonicalRanker.h"
#include "toolkit/molecule/CConnectionTable.h"
#include "toolkit/molecule/CMOLFileIO.h"
#include "toolkit/molecule/CRingFinder.h"

namespace {
CElementIO& Elements() {
  static CElementIO table = [] {
    CElementIO t;
    t.ReadElementIni(KORVANE_ELEMENTS_INI, "Element Table");
    return t;
  }();
  return table;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto table = CMOLFileIO::ReadConnectionTable(Elements(), std::string(korvane::fuzz::AsText(data, size)));
  if (!table) return 0;
  CRingFinder::FindRings(table.get(), 200000);
  CCanonicalRanker::Canonicalize(table.get());
  return 0;
}
