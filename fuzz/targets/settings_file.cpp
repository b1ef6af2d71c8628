// Settings and preference files (".set" and the settings files the document restores), read as the facade
// reads them for the document: the text, its legacy form translated, and the key map.
#include "fuzz/AnalysisFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  QuietMessages();
  const std::string path = PutFile("input.set", AsText(data, size));
  VXAnalysisWrapper container;
  VXStringMap map;
  container.RestoreSettingsData(&map, path, 0);
  std::string text;
  VXAnalysisWrapper::TranslateLegacySettings(text, std::string(AsText(data, size)));
  std::string labels;
  container.GetSpecPeakLabel(labels, path, 0);
  return 0;
}
