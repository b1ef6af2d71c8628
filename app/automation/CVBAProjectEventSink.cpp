/*
 * Passes the editor's save request to a callback set by the document and turns a thrown ComError
 * into a COM failure. The constructor locks the current automation host and the destructor unlocks
 * it only if that same host is still current.
 */
#include "app/automation/CVBAProjectEventSink.h"

#include "app/automation/AutomationHost.h"
#include "platform/com/ComError.h"

namespace korvane::automation {

CVBAProjectEventSink::CVBAProjectEventSink() : lockedHost_(Host()) {
  if (lockedHost_) lockedHost_->LockApp();
}

CVBAProjectEventSink::~CVBAProjectEventSink() {
  // A host that went away took its locks with it.
  if (lockedHost_ && Host() == lockedHost_) lockedHost_->UnlockApp();
}

com::ComPtr<CVBAProjectEventSink> CVBAProjectEventSink::Create() {
  vba::IVbaProjectEvents* events = nullptr;
  com::ComPtr<CVBAProjectEventSink> sink;
  // Attach takes over the reference from CreateInstance without adding another, so the returned
  // pointer holds the only one.
  if (SUCCEEDED(CreateInstance(&events))) sink.Attach(static_cast<CVBAProjectEventSink*>(events));
  return sink;
}

HRESULT CVBAProjectEventSink::SaveRequested() {
  // With the callback cleared, a late request succeeds without saving.
  if (!save_) return S_OK;
  try {
    save_();
    return S_OK;
  } catch (const com::ComError& e) {
    return com::ReportError(e.Error(), vba::IID_IVbaProjectEvents, "Korvane", e.ErrorMessage());
  }
}

HRESULT CVBAProjectEventSink::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == vba::IID_IVbaProjectEvents ? S_OK : S_FALSE;
}

}  // namespace korvane::automation
