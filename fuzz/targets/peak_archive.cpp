// Peak table lists in the object archive: loaded, stored, and loaded again to the same bytes.
#include "peakutil/VXPeakTableList.h"
#include "platform/serial/Archive.h"

#include <cstdlib>
#include <vector>

namespace {
std::vector<uint8_t> Stored(VXPeakTableList& list) {
  std::vector<uint8_t> bytes;
  serial::Archive store(bytes);
  list.Serialize(store);
  if (!store.ok()) std::abort();  // what loaded can be stored
  return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VXPeakTableList list;
  serial::Archive load(data, size);
  list.Serialize(load);
  if (!load.ok()) return 0;
  const std::vector<uint8_t> stored = Stored(list);
  VXPeakTableList again;
  serial::Archive reload(stored.data(), stored.size());
  again.Serialize(reload);
  if (!reload.ok() || reload.remaining() != 0 || Stored(again) != stored) std::abort();  // what is stored reads back
  return 0;
}
