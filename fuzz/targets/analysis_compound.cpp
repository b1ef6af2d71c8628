// Compound analysis files (electrospray ".dat" and MALDI) through the analysis facade.
#include "fuzz/AnalysisFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane::fuzz::OpenAndWalk(korvane::fuzz::PutFile("input.dat", korvane::fuzz::AsText(data, size)));
  return 0;
}
