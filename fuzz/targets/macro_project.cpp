// The macro project file "Korvane.vb6": read as a project, then loaded by the runtime, which checks each module.
#include "fuzz/FuzzSupport.h"
#include "platform/vba/MacroRuntime.h"
#include "platform/vba/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  const std::string path = PutFile("Korvane.vb6", AsText(data, size));
  korvane::vba::ProjectContents contents;
  if (FAILED(korvane::vba::ReadProjectFile(path, contents))) return 0;
  korvane::vba::MacroRuntime runtime;
  if (FAILED(runtime.Load(path))) return 0;
  for (size_t i = 0; i < runtime.ModuleCount() && i < 64; ++i) runtime.Check(i);
  return 0;
}
