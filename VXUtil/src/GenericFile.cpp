/*
 * Creates the folders of a path from the top down, one level per call, each call working on a
 * shortened copy of the same full path.
 */
#include "VXUtil/src/GenericFile.h"

#include <string>

#include "platform/core/File.h"

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

GenericFile::ReturnCodes GenericFile::CreateDirBranch(const char* path, int level) {
  if (!path || !*path) return DIR_BRANCH_BAD_PATH;
  // This test precedes the length check, so an existing folder is accepted even when its path is
  // too long to walk.
  if (IsFolder(path)) return DIR_BRANCH_EXISTS;
  std::string work = path;
  if (work.size() > MAX_BRANCH_PATH) return DIR_BRANCH_BAD_PATH;

  size_t pos = 0;
  // For "\\srv\share\dir" the server name is skipped and pos ends at 6, making "\\srv\share" the
  // first level handled.
  if (work.size() >= 2 && IsSeparator(work[0]) && IsSeparator(work[1])) {
    size_t next = 2;
    while (next < work.size() && !IsSeparator(work[next])) ++next;
    if (next >= work.size()) return DIR_BRANCH_CREATE_FAILED;
    pos = next;
  } else if (work.size() >= 2 && work[1] == ':') {
    pos = 2;
  } else if (work[0] == '.') {
    pos = 1;
    if (work.size() > 1 && work[1] == '.') pos = 2;
  }
  if (pos < work.size() && IsSeparator(work[pos])) ++pos;
  if (pos >= work.size()) return DIR_BRANCH_BAD_PATH;

  // For "C:\a\b\c" pos starts at 3; level 0 handles "C:\a", level 1 "C:\a\b" and level 2 the whole
  // path.
  for (int i = 0; i < level; ++i) {
    while (pos < work.size() && !IsSeparator(work[pos])) ++pos;
    if (pos >= work.size()) return DIR_BRANCH_BAD_PATH;
    ++pos;
  }
  while (pos < work.size() && !IsSeparator(work[pos])) ++pos;
  bool more = false;
  if (pos < work.size()) {
    more = pos + 1 < work.size();  // a trailing separator adds no level
    work.resize(pos);
  }

  // A file of the folder's name is tried as well; its creation fails.
  if (!IsFolder(work) && !CreateDirectoryA(work.c_str(), nullptr)) return DIR_BRANCH_CREATE_FAILED;
  if (more) {
    const ReturnCodes deeper = CreateDirBranch(path, level + 1);
    // A failed creation further down is passed up unchanged through all levels.
    if (deeper != DIR_BRANCH_EXISTS && deeper != DIR_BRANCH_BAD_PATH) return deeper;
  }
  return DIR_BRANCH_EXISTS;
}
