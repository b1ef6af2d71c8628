// Compound files: opened read-only from disk, every storage and stream walked and read whole, then the summary
// information read as the data library reads it.
#include "data/records/VXSummaryInfo.h"
#include "fuzz/FuzzSupport.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/storage/tests/StorageTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = korvane::fuzz::PutFile("input.cfb", korvane::fuzz::AsText(data, size));
  std::unique_ptr<Storage> root;
  if (FAILED(StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, root))) return 0;
  storagetest::walkAll(*root);
  VXSummaryInfo summary;
  summary.Load(root.get());
  return 0;
}
