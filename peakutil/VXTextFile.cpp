/*
 * Wraps the whole-file helpers, converting line ends in memory and reducing their status codes to
 * the Result values callers see.
 */
#include "peakutil/VXTextFile.h"

#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"

VXTextFile::Result VXTextFile::WriteTextFile(const std::string& path, const std::string& text) {
  switch (WriteFileAtomically(path, TextModeWrite(text)).status) {
    case FileStatus::Ok:
      return Result::Ok;
    case FileStatus::OpenFailed:
      return Result::OpenFailed;
    default:
      return Result::WriteFailed;
  }
}

VXTextFile::Result VXTextFile::ReadTextFile(const std::string& path, std::string& text, size_t maxBytes) {
  std::string bytes;
  switch (ReadRegularFile(path, maxBytes, bytes).status) {
    case FileStatus::Ok:
      // The caller's text is assigned only on success; after any other result it still holds its
      // former content.
      text = TextModeRead(bytes);
      return Result::Ok;
    case FileStatus::OpenFailed:
      return Result::OpenFailed;
    case FileStatus::TooLarge:
      return Result::TooLarge;
    default:
      return Result::ReadFailed;
  }
}
