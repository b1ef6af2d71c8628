// The tandem-TOF ".t2d" reader: opened from disk, every record's header read and its samples decoded.
#include "fuzz/FuzzSupport.h"
#include "spectrum_reader/T2dFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = korvane::fuzz::PutFile("input.t2d", korvane::fuzz::AsText(data, size));
  t2d::T2dFile file;
  if (FAILED(file.Open(path))) return 0;
  for (uint32_t i = 0; i < file.RecordCount() && i < 256; ++i) {
    t2d::RecordHeader header;
    if (FAILED(file.ReadRecordHeader(i, &header))) continue;
    uint64_t bytes = 0;
    if (FAILED(file.SampleBytes(i, header, &bytes)) || bytes > (64u << 20)) continue;
    std::vector<uint8_t> samples(bytes);
    file.ReadSamples(i, header, samples.data());
  }
  return 0;
}
