#include "data/analysis/StorageElements.h"

#include "data/records/VXStorageBase.h"
#include "platform/core/Text.h"
#include "platform/storage/Storage.h"

namespace {

// Where the old element waits. Element names the back-ends make never hold control characters.
const char* const kAside = "\x1Freplaced";

}  // namespace

bool PutElementInPlace(VXStorageBase& parent, const std::string& scratch, const std::string& name) {
  Storage* storage = parent.GetStorage();
  if (!storage) return false;
  const std::u16string target = Cp1252ToUtf16(name), aside = Cp1252ToUtf16(kAside);
  storage->DestroyElement(aside);
  const bool hadOld = SUCCEEDED(storage->RenameElement(target, aside));
  if (FAILED(storage->RenameElement(Cp1252ToUtf16(scratch), target))) {
    if (hadOld) storage->RenameElement(aside, target);
    return false;
  }
  if (hadOld) storage->DestroyElement(aside);
  return SUCCEEDED(storage->Commit(STGC_DEFAULT));
}
