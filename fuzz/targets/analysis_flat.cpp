// The flat spectrum and chromatogram files with their side files, through the analysis facade. The input's
// parts are files: the first part's first byte picks the data file's kind, every further part's first byte the
// kind of a side file beside it.
#include "fuzz/AnalysisFuzz.h"

namespace {
const char* const kMain[] = {".spc", ".ms1", ".ms2", ".rs1", ".rc1", ".cgm"};
const char* const kSide[] = {".cgm", ".bic", ".sec", ".set", ".cal", ".msm", ".lbs", ".lbc"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  const std::vector<std::string_view> parts = SplitParts(data, size);
  if (parts[0].empty()) return 0;
  ClearScratch();
  const std::string path = PutFile(std::string("input") + kMain[static_cast<uint8_t>(parts[0][0]) % std::size(kMain)],
                                   parts[0].substr(1));
  for (size_t i = 1; i < parts.size(); ++i)
    if (!parts[i].empty())
      PutFile(std::string("input") + kSide[static_cast<uint8_t>(parts[i][0]) % std::size(kSide)], parts[i].substr(1));
  OpenAndWalk(path);
  return 0;
}
