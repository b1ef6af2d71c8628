// Recursive creation of every missing folder of a path, reporting why it failed.
#pragma once

#include <cstddef>

#include "platform/core/CObject.h"

class GenericFile : public fw::CObject {
 public:
  static constexpr int CLASS_INDEX = 3;
  // Longest path the folder walk handles.
  static constexpr size_t MAX_BRANCH_PATH = 255;

  enum ReturnCodes {
    DIR_BRANCH_EXISTS = 1,
    DIR_BRANCH_BAD_PATH = 2,
    DIR_BRANCH_CREATE_FAILED = 4,
  };

  // level is 0 for outside callers; the function calls itself with level + 1 for each deeper folder.
  // A path longer than MAX_BRANCH_PATH gives DIR_BRANCH_BAD_PATH.
  static ReturnCodes CreateDirBranch(const char* path, int level = 0);
};
