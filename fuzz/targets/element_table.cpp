// The element table's ini file: elements and superatoms read, then looked up as formulas use them.
#include "fuzz/FuzzSupport.h"
#include "toolkit/core/CElementIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  const std::string path = PutFile("input.ini", AsText(data, size));
  CElementIO table;
  table.ReadElementIni(path, "Element Table");
  table.ReadSuperatomIni(path, "Amino Acids");
  CElementData element;
  for (int32_t row = 0; row < table.ElementCount() && row < 300; ++row) {
    if (!table.GetElementByRow(row, element)) continue;
    for (int32_t i = 0; i < table.IsotopeCount(element.atomicNumber) && i < 64; ++i) {
      CElementData isotope;
      table.GetIsotope(element.atomicNumber, i, isotope);
    }
  }
  for (int32_t i = 0; i < table.SuperatomCount() && i < 300; ++i) table.GetSuperatomByIndex(i, element);
  for (const char* symbol : {"C", "H", "13C", "Me", "Ph"}) table.GetElementBySymbol(symbol, element);
  table.WriteElementIni(PutFile("again.ini", ""), "Element Table");
  return 0;
}
