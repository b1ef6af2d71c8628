// One trace as text: the ASCII trace import from a file and the clipboard's text, as a spectrum or a
// chromatogram (the input's first byte picks which).
#include "app/document/CTraceTextExchange.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  if (size < 1) return 0;
  const int kind = data[0] & 1;
  const std::string text(AsText(data + 1, size - 1));
  CTraceTextExchange file;
  file.ReadFile(PutFile("input.txt", text), kind);
  CTraceTextExchange clipboard;
  clipboard.ReadClipboard(&text, kind);
  return 0;
}
