// Many registry changes saved at once.
#pragma once

#include "platform/core/WinTypes.h"

// While a batch is open, changes of the registry store from any thread of the process stay in memory (this process
// reads them at once) and each hive they touch is saved once, as one atomic replacement of its file, when the
// outermost batch ends. From a batch's first change of a hive to its end the hive's lock file is held, so other
// processes' changes of that hive wait rather than fall between. Batches nest.
class RegistryBatch {
 public:
  RegistryBatch();
  // Ends the batch when End was not called.
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;
  // Ends the batch; the outermost one saves. The first save error (ERROR_CANTWRITE), or ERROR_SUCCESS. A hive that
  // cannot be saved keeps its file as it was, and the store reads that file again: the batch's changes to it are
  // gone.
  LONG End();

 private:
  bool open_ = true;
};
