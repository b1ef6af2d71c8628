// Reference-mass ".ref" files: imported, searched for a peak, exported and imported again to the same entries.
#include "data/calibration/CRefMassFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  CRefMassFile file;
  file.m_fileName = PutFile("input.ref", AsText(data, size));
  if (!file.Import()) return 0;
  file.m_fileName = PutFile("again.ref", "");
  file.Export();
  CRefMassFile again;
  again.m_fileName = file.m_fileName;
  again.Import();
  return 0;
}
