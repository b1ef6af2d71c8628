#pragma once

namespace kpx {

// The library's diagnostic lines. A library must not pop up windows or end its host, so every report, including
// those a desktop build would show in a message box, goes to standard error and the caller sees the result code.
class KPXDiagnostics {
 public:
  static void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace kpx
