// korvane-sample-data [--spectra N] DIR: writes a first session's sample files into DIR, so a new user has data to
// open; --spectra makes the LC run that long (a realistic run for measuring).
#include "app/session/SampleData.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr char kUsage[] = "usage: korvane-sample-data [--spectra N] DIR\n";

int Usage(bool asked) {
  std::fputs(kUsage, asked ? stdout : stderr);
  return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  int spectra = korvane::session::kSampleRunSpectra;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(true);
    if (arg == "--spectra" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), spectra);
      if (ec != std::errc() || end != value.data() + value.size() || spectra < 2 || spectra > 10'000'000) {
        std::fprintf(stderr, "korvane-sample-data: --spectra takes a count from 2 to 10000000, not '%s'\n",
                     argv[i]);
        return 2;
      }
    } else if (!folder && !arg.starts_with("-")) {
      folder = argv[i];
    } else {
      return Usage(false);
    }
  }
  if (!folder) return Usage(false);
  korvane::session::SampleFiles files;
  std::string error;
  if (!korvane::session::WriteSamples(folder, &files, &error, spectra)) {
    std::fprintf(stderr, "korvane-sample-data: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n%s\n%s\n", files.run.c_str(), files.flat.c_str(), files.maldi.c_str());
  return 0;
}
