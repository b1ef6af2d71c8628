// korvane-sample-data DIR: writes a first session's sample files into DIR, so a new user has data to open.
#include "app/session/SampleData.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: korvane-sample-data DIR\n");
    return argc == 2 ? 0 : 2;
  }
  korvane::session::SampleFiles files;
  std::string error;
  if (!korvane::session::WriteSamples(argv[1], &files, &error)) {
    std::fprintf(stderr, "korvane-sample-data: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n%s\n%s\n", files.run.c_str(), files.flat.c_str(), files.maldi.c_str());
  return 0;
}
