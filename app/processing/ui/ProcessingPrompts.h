// Runners of the processing prompts for the shell, the document and the views: parent and inputs in, the answer
// (or none when cancelled) out.
#pragma once

#include "app/processing/settings/CProcHistoryOptions.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

struct ProcessingPrompts {
  // The close prompt: 6 save, 7 purge or 2 cancel, and whether "Don't show this dialog again" was checked.
  struct HistoryAnswer {
    int code;
    bool dontShowAgain;
  };
  static HistoryAnswer AskProcessingHistory(QWidget* parent, const std::string& path);
  // The chosen zero-based spectrum of `count`, starting at `index`.
  static std::optional<int> AskSelectSpectrum(QWidget* parent, int count, int index);
  static std::optional<double> AskSignalToNoiseThreshold(QWidget* parent, double threshold = 3.0);
  static std::optional<CProcHistoryOptions> RunHistoryOptions(QWidget* parent, const CProcHistoryOptions& options);
  // The chosen titles, in list order.
  static std::optional<std::vector<std::string>> RunRemoveHistory(QWidget* parent,
                                                                  const std::vector<std::string>& titles);
};
