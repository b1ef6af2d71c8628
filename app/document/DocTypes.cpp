#include "app/document/DocTypes.h"

#include <algorithm>
#include <cctype>

ResultFileKind ResultFileKind::FromExtension(const std::string& extension) {
  std::string ext = extension;
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  ResultFileKind kind;
  const bool chro = ext.rfind(".rc", 0) == 0;
  const bool spec = ext.rfind(".rs", 0) == 0;
  kind.bResultChro = chro;
  kind.bOtherResultChro = chro && ext != ".rcd";
  kind.bResultSpec = spec;
  kind.bOtherResultSpec = spec && ext != ".rsd";
  return kind;
}

std::string ResultFileKind::GetResultTypeName(uint32_t traceType) {
  if ((traceType & 10) == 10) return "Result Chro";
  if ((traceType & 6) == 6) return "Result TAC";
  if ((traceType & 5) == 5) return "Result Dad Spec";
  return "Result Mass Spec";
}

uint32_t ResultFileKind::GetTraceTypeFromTitle(BOOL chromatogram, const std::string& title) {
  if (!chromatogram) return title.find("DAD Spec") != std::string::npos ? 5 : 9;
  static const char* const kAbsorbance[] = {
      "TAC",           "DAD ChA",        "DAD ChB",        "DAD ChC",        "DAD ChD",
      "DAD ChE",       "ChA Absorbance", "ChB Absorbance", "ChC Absorbance", "ChD Absorbance",
      "ChE Absorbance"};
  for (const char* word : kAbsorbance)
    if (title.find(word) != std::string::npos) return 6;
  return 10;
}
