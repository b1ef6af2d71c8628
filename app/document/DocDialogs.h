// The modal dialogs the document runs itself; the shell binds them to the processing prompts.
#pragma once

#include "data/records/ui/logic/VXStorageDlgs.h"

#include <optional>
#include <string>
#include <vector>

class DocDialogs {
 public:
  virtual ~DocDialogs() = default;
  // "Select Spectrum for Display": the zero-based index chosen, or none on Cancel.
  virtual std::optional<int> SelectSpectrum(int count, int current) = 0;
  // The processing-history prompt for the data file at `path`: 6 save, 7 purge, 2 cancel; `dontShowAgain` receives
  // the state of its "Don't show this dialog again" box.
  virtual int AskProcessingHistory(const std::string& path, bool& dontShowAgain) = 0;

  // The result-name dialog: mode 1 save (an editable name, initially `proposed`), 2 open (one existing name),
  // 3 delete (several existing names). The chosen names, or none on Cancel.
  virtual std::optional<std::vector<std::string>> AskResultName(int mode, const std::string& caption,
                                                                const std::vector<std::string>& existing,
                                                                const std::string& proposed) {
    return std::nullopt;
  }
  // "Signal To Noise Threshold", preset to `preset`: the value entered, or none on Cancel.
  virtual std::optional<double> AskSignalToNoiseThreshold(double preset) { return std::nullopt; }
  // "Convert to .DAT Format" for the file `fileName` with the question `prompt`, its summary texts preset to
  // `texts`: the texts the user confirmed, or none on Cancel.
  virtual std::optional<StorageSummaryTexts> AskStorageConvert(const std::string& fileName, const std::string& prompt,
                                                               const StorageSummaryTexts& texts) {
    return std::nullopt;
  }
};
