// User peak-label files, and the same text as it is kept in a data file: read, written and read again.
#include "fuzz/FuzzSupport.h"
#include "peakutil/VXUserPkLabels.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  VXUserPkLabels fromFile;
  fromFile.LoadLabelsFromFile(PutFile("input.lbl", AsText(data, size)).c_str(), 0, "");
  VXUserPkLabels fromText;
  if (!fromText.LoadLabelsFromFile("", 0, std::string(AsText(data, size)))) return 0;
  std::string text;
  if (!fromText.SaveLabelsToFile(1, "", 0, text) || fromText.GetNumUserLabels() == 0) return 0;
  VXUserPkLabels again;
  if (!again.LoadLabelsFromFile("", 0, text) || again.GetNumUserLabels() != fromText.GetNumUserLabels())
    std::abort();  // what is written must read back
  return 0;
}
