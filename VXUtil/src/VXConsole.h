// The stream the library writes its console lines to ("Will Wait on DATA", log switching, service messages).
// Standard output unless a host or a test points it elsewhere.
#pragma once

#include <cstdio>
#include <string>

class VXConsole {
 public:
  static FILE* Stream();
  // nullptr restores standard output.
  static void SetStream(FILE* stream);
  // Writes the text as it stands.
  static void Write(const std::string& text);
  // Writes the text, a new line, and flushes.
  static void WriteLine(const std::string& text);
  // printf-style; no line end added.
  static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
