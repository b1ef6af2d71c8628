// Opens a data file through the analysis facade, as the document does, and reads everything it offers.
#pragma once

#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/tests/WrapperWalk.h"
#include "data/records/VXRDataMessages.h"
#include "fuzz/FuzzSupport.h"

namespace korvane::fuzz {

inline void QuietMessages() {
  static const bool once = [] {
    VXRDataMessages::SetMessageHandler([](int, const std::string&) {});
    // Questions (open read-only data?) are answered yes, so the walk reaches the data.
    VXRDataMessages::SetQuestionHandler([](int, const std::string&) { return true; });
    return true;
  }();
  (void)once;
}

inline void OpenAndWalk(const std::string& path) {
  QuietMessages();
  VXAnalysisWrapper w;
  if (!w.OpenAnalysis(path.c_str(), 0)) return;
  wrapperwalk::WalkEverything(w);
  std::string text;
  w.RestoreSettingsData(text, "", 0);
  w.GetSpecPeakLabel(text, "", 0);
  w.GetChroPeakLabel(text, "");
  w.GetInstrumentSettingsText(0, text);
  w.GetInstrumentMode();
}

}  // namespace korvane::fuzz
