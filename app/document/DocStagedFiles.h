// Files written under temporary names beside their targets and put in their places together once every write
// has succeeded, so a failed output never leaves a half-written file or replaces what was there before.
#pragma once

#include "platform/core/WholeFile.h"

#include <memory>
#include <string>
#include <vector>

class StagedFiles {
 public:
  StagedFiles() = default;
  // Files not committed are removed.
  ~StagedFiles() = default;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // A fresh temporary path in the folder of `target` for the caller to write (an empty file exists there);
  // empty when none can be made.
  std::string Stage(const std::string& target);
  // Renames every staged file over its target, in the order staged; false when one cannot be put in place (the
  // ones not yet renamed are then removed).
  bool CommitAll();

 private:
  std::vector<std::unique_ptr<AtomicFile>> files_;
};

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);
