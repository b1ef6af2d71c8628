#include "app/automation/AutoObject.h"

#include "platform/com/Bstr.h"
#include "platform/com/WideText.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/Messages.h"

namespace korvane::automation {

namespace {
AutomationHost* g_host = nullptr;
}  // namespace

AutomationHost* Host() { return g_host; }
void SetHost(AutomationHost* host) { g_host = host; }

void AutomationHost::PumpMessages() { ui::drain(); }

void ThrowUnexpected(const std::string& member) {
  throw com::DispatchException(kUnexpectedFailure, "Unexpected Failure in " + member + " method", kSource);
}

void ThrowOutOfMemory() { throw com::DispatchException(kOutOfMemory, "Out of Memory", kSource); }

CAutomationCallScope::CAutomationCallScope() : modeWas_(ui::AutomationMode()) {
  if (AutomationHost* host = Host()) {
    hostWas_ = host->InAutomationCall();
    host->SetInAutomationCall(true);
  }
  ui::SetAutomationMode(true);
}

CAutomationCallScope::~CAutomationCallScope() {
  if (AutomationHost* host = Host()) host->SetInAutomationCall(hostWas_);
  ui::SetAutomationMode(modeWas_);
}

std::string Narrow(BSTR text) {
  return text ? com::WideToAnsi(std::u16string_view(text, SysStringLen(text))) : std::string();
}

BSTR NewBstr(const std::string& text) { return com::Bstr(text).Detach(); }

}  // namespace korvane::automation
