// Static helpers that take file paths apart and test or create files and folders.
// Backslash and slash both separate folders; paths handed to the file system use the native slash.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

class CFileDirectory {
 public:
  CFileDirectory() = default;
  CFileDirectory& operator=(const CFileDirectory&) { return *this; }

  // Splits as the C runtime's _splitpath: drive letter and colon, folder up to the last separator,
  // file name up to the last dot, extension from the last dot. Any output may be null.
  static void SplitPath(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                        std::string* ext);
  static std::string GetFileNameFromPath(const std::string& path);
  static std::string GetDirFromPath(const std::string& path);
  static std::string GetFileExtFromPath(const std::string& path);
  static std::string GetFilenameWithoutExt(const std::string& path);
  // TRUE when a directory search for the path finds a file or folder; * and ? in the last part are wildcards.
  static int IsValidFileName(const std::string& path);
  static int CreateDir(const char* path);
  // On return the flag is 0 exactly when the file is read-only or missing; a writable file turns 0 into 2.
  static void SetFileReadOnlyFlag(const char* path, ULONG& flag);
  static void SetCurrentDirectoryA(const char* path);
};
