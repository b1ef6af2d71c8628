/*
 * Pending outputs live in files_ as AtomicFile objects: Stage adds one and hands out its path, and
 * CommitAll commits them in turn.
 */
#include "app/document/DocStagedFiles.h"

#include <filesystem>
#include <system_error>

std::string StagedFiles::Stage(const std::string& target) {
  auto file = std::make_unique<AtomicFile>();
  if (!file->Create(target).Ok()) return std::string();
  files_.push_back(std::move(file));
  return files_.back()->TempPath();
}

bool StagedFiles::CommitAll() {
  for (std::unique_ptr<AtomicFile>& file : files_)
    if (!file->Commit().Ok()) {
      files_.clear();
      return false;
    }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // A missing path sets ec rather than throwing, so the answer is false.
  return std::filesystem::equivalent(a, b, ec) && !ec;
}
