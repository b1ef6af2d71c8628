// The project-event connection of the macro project document: connected to the runtime's project events, it
// saves the project when the editor asks and answers every other event with S_OK. It holds a lock on the program
// while it exists.
#pragma once

#include <functional>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/vba/ProjectEvents.h"

namespace korvane::automation {

class AutomationHost;

// The second interface the connection answers; its one method fails.
inline constexpr IID IID_IVbaProjectEventsAux{
    0xDB117191, 0xE5FA, 0x11D1, {0x9A, 0x70, 0x00, 0xA0, 0x24, 0x94, 0x1E, 0xF0}};
struct IVbaProjectEventsAux : IUnknown {
  static constexpr IID iid = IID_IVbaProjectEventsAux;
  virtual HRESULT Answer() = 0;
};

class CVBAProjectEventSink
    : public com::ComObject<CVBAProjectEventSink, vba::IVbaProjectEvents, IVbaProjectEventsAux, ISupportErrorInfo> {
 public:
  CVBAProjectEventSink();
  ~CVBAProjectEventSink() override;
  // A new sink with one reference; null when it cannot be made.
  static com::ComPtr<CVBAProjectEventSink> Create();

  // What a save request does; a ComError it throws becomes the event's failure with its error information.
  // Cleared when the document goes, so a sink someone still holds does nothing.
  void SetSave(std::function<void()> save) { save_ = std::move(save); }

  HRESULT SaveRequested() override;
  HRESULT Changed() override { return S_OK; }
  HRESULT Answer() override { return E_FAIL; }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

 private:
  std::function<void()> save_;
  AutomationHost* lockedHost_ = nullptr;
};

}  // namespace korvane::automation
