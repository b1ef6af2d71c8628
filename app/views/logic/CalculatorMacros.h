// The macro block the spectrum view records when its Elemental Composition calculator starts a search, as a
// function of the settings it names.
#pragma once

#include <string>
#include <vector>

namespace korvane::views {

struct ElemCompMacroValues {
  std::vector<double> masses;  // the target masses; a missing charge records 0
  std::vector<long> charges;
  int resolutionType = 0;  // 1 ppm, else Dalton
  double resolutionPpm = 0.0;
  double resolutionDa = 0.0;
  double massPeakResolution = 0.0;
  int massType = 0;    // 1 average, else monoisotopic
  int resultType = 0;  // 1 amino acid, 2 DNA, 3 RNA, 4 carbohydrate, else element
  long resultMax = 0;
  float minDbe = 0.0f;
  float maxDbe = 0.0f;
  int electronState = 0;  // 1 odd, 2 even, else both
};

std::vector<std::string> ElemCompMacroLines(const ElemCompMacroValues& v);

}  // namespace korvane::views
