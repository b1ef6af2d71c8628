// The macro compiler through the runtime's module check: the input is one module's source text.
#include "fuzz/FuzzSupport.h"
#include "platform/vba/MacroRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane::vba::MacroRuntime runtime;
  if (FAILED(runtime.AddModule("Module1", std::string(korvane::fuzz::AsText(data, size))))) return 0;
  runtime.Check(0);
  return 0;
}
