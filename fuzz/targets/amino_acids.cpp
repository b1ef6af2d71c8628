// The amino-acid table file ("Elements2.ini" in the program folder): read with its formulas weighed through
// the toolkit server, as the calculators read it, then written back.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "fuzz/FuzzSupport.h"
#include "platform/com/HResult.h"
#include "platform/core/Registry.h"

namespace {

// The toolkit server registered in the private registry store (slow: every value rewrites the hive), its
// element file in the program folder; done before the inputs run, so it never counts as a slow input.
void Prepare() {
  using namespace korvane::fuzz;
  RegistryResetCache();
  void* server = dlopen(KORVANE_TOOLKIT_SERVER, RTLD_NOW);
  auto reg = server ? reinterpret_cast<HRESULT (*)()>(dlsym(server, "DllRegisterServer")) : nullptr;
  if (!reg || reg() != S_OK) std::abort();
  CUserDefAAsServices::SetAppPath(Home() + "/");
  std::filesystem::copy_file(KORVANE_ELEMENTS_INI, Home() + "/ZTElements.ini",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  PutFile(CAATableInfoList::kTableFile, AsText(data, size));
  CAATableInfoList table;
  table.ReadAAListFromIniFile("");
  std::string lines;
  for (int i = 0; i < table.GetListSize(); ++i) lines += CAATableInfoList::FormatIniLine(*table.GetItem(i)) + "\r\n";
  return 0;
}
