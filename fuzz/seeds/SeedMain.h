// The seed writer's shared pieces: where the seeds go and how one is written.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fuzz {

// The corpus folder given on the command line; each target's seeds go to a folder of its name.
std::filesystem::path& SeedRoot();

inline void Seed(const std::string& target, const std::string& name, std::string_view bytes) {
  const std::filesystem::path folder = SeedRoot() / target;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Bytes>
std::string AsString(const Bytes& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

}  // namespace korvane::fuzz
