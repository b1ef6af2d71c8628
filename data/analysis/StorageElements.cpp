/*
 * Swaps a newly written element into the place of an old one by two renames in the same storage,
 * with a commit at the end, and lists element names with the scratch name left out.
 */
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
  // Frees the aside name from an earlier swap that was cut short. The result is ignored because
  // usually nothing is there.
  storage->DestroyElement(aside);
  // A failed rename is read as "no old element", so a first save goes straight on.
  const bool hadOld = SUCCEEDED(storage->RenameElement(target, aside));
  if (FAILED(storage->RenameElement(Cp1252ToUtf16(scratch), target))) {
    if (hadOld) storage->RenameElement(aside, target);
    return false;
  }
  if (hadOld) storage->DestroyElement(aside);
  return SUCCEEDED(storage->Commit(STGC_DEFAULT));
}

bool ElementNamesBut(VXStorageBase& storage, bool streams, const std::string& parent, const std::string& scratch,
                     std::vector<std::string>& out) {
  out.clear();
  DWORD n = 0;
  if (!(streams ? storage.GetNumStream(&n, parent) : storage.GetNumSubStorage(&n, parent))) return false;
  // An empty parent is a success, and the list call never gets a null buffer.
  if (n == 0) return true;
  std::vector<std::string> all(n);
  std::string* names = all.data();
  if (!(streams ? storage.GetStreamList(names, n, parent) : storage.GetSubStorageList(names, n, parent))) return false;
  for (std::string& name : all)
    if (name != scratch) out.push_back(std::move(name));
  return true;
}
