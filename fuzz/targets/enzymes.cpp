// The enzyme file of the protein calculator: read from the program folder, every rule parsed, written back.
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/EnzymeInfo.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  static const bool folder = [] {
    CUserDefAAsServices::SetAppPath(Home() + "/");
    return true;
  }();
  (void)folder;
  PutFile(CEnzymeInfoList::kFileName, AsText(data, size));
  CEnzymeInfoList list;
  list.ReadEnzymesFromFile(CEnzymeInfoList::kFileName);
  for (int i = 0; i < list.GetSize() && i < 1000; ++i) {
    std::string text;
    list.GetSpecificity(i, text);
    CEnzymeSpecificity rule;
    CEnzymeSpecificity::ParseRule(text, rule);
  }
  list.WriteEnzymesToFile("again.ini");
  return 0;
}
