#include "deconvolution/KPXDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kpx {

void KPXDiagnostics::report(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  const std::size_t len = std::strlen(line);
  // One write per line keeps lines from concurrent calls apart.
  std::fprintf(stderr, "KPX_TOOLS: %s%s", line, (len && line[len - 1] == '\n') ? "" : "\n");
}

}  // namespace kpx
