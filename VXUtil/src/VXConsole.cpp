/*
 * Sends console text to a replaceable stream, with stdout standing in while none is set.
 */
#include "VXUtil/src/VXConsole.h"

#include <atomic>
#include <cstdarg>

namespace {
// Null stands for stdout; it is atomic because threads may write while another one switches the
// stream.
std::atomic<FILE*> g_stream{nullptr};
}

FILE* VXConsole::Stream() {
  FILE* s = g_stream.load(std::memory_order_acquire);
  return s ? s : stdout;
}

void VXConsole::SetStream(FILE* stream) { g_stream.store(stream, std::memory_order_release); }

void VXConsole::Write(const std::string& text) {
  FILE* s = Stream();
  std::fwrite(text.data(), 1, text.size(), s);
}

void VXConsole::WriteLine(const std::string& text) {
  // Read once, so lock, write and unlock use the same stream even if SetStream runs meanwhile.
  FILE* s = Stream();
  flockfile(s);  // one line at a time, whole, whatever other threads print
  std::fwrite(text.data(), 1, text.size(), s);
  std::fputc('\n', s);
  std::fflush(s);
  funlockfile(s);
}

void VXConsole::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(Stream(), format, args);
  va_end(args);
  std::fflush(Stream());
}
