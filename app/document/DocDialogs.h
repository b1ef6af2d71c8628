// The modal dialogs the document runs itself; the shell binds them to the processing prompts.
#pragma once

#include <optional>
#include <string>

class DocDialogs {
 public:
  virtual ~DocDialogs() = default;
  // "Select Spectrum for Display": the zero-based index chosen, or none on Cancel.
  virtual std::optional<int> SelectSpectrum(int count, int current) = 0;
  // The processing-history prompt for the data file at `path`: 6 save, 7 purge, 2 cancel; `dontShowAgain` receives
  // the state of its "Don't show this dialog again" box.
  virtual int AskProcessingHistory(const std::string& path, bool& dontShowAgain) = 0;
};
