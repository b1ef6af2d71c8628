// The macro project's events, for the object that owns the project: a connected sink is told when the project
// turns changed and when the editor asks for it to be saved.
//   DWORD cookie = runtime.Advise(sink);   // 0 for a null sink
//   runtime.RequestSave();                 // the sinks' first failure, with its error information on the thread
//   runtime.Unadvise(cookie);
#pragma once

#include "platform/com/OleAuto.h"

namespace korvane::vba {

inline constexpr IID IID_IVbaProjectEvents{
    0x8F0D99CF, 0x14DB, 0x48B0, {0x86, 0x74, 0x12, 0x99, 0x66, 0x27, 0x49, 0x6E}};

struct IVbaProjectEvents : IUnknown {
  static constexpr IID iid = IID_IVbaProjectEvents;
  // The editor's Save: the owner writes the project.
  virtual HRESULT SaveRequested() = 0;
  // The project was unchanged and now has changes.
  virtual HRESULT Changed() = 0;
};

}  // namespace korvane::vba
