// Helpers for comparing two opens of one analysis: the values every reading call gave, one line per call, and
// the bytes of a file on disk.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

class ReadingLog {
 public:
  ReadingLog() { out_.precision(17); }

  template <class... T>
  void Line(const char* what, const T&... values) {
    out_ << what;
    ((out_ << ' ' << values), ...);
    out_ << '\n';
  }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
