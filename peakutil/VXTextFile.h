// Whole-file text reads and writes in the runtime's text mode (CR LF on disk). A write goes to a temporary file
// next to the target, which then replaces it, so a failed save never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <string>

class VXTextFile {
 public:
  enum class Result { Ok, OpenFailed, WriteFailed, ReadFailed, TooLarge };

  static Result WriteTextFile(const std::string& path, const std::string& text);
  // Reads at most maxBytes bytes of the file (TooLarge beyond), with CR LF turned into LF.
  static Result ReadTextFile(const std::string& path, std::string& text, size_t maxBytes = 64u << 20);
};
