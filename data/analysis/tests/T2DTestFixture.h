// The parameter-set, calibration and reader servers in a private registry, and small ".t2d" files written into
// the test's own folder.
#pragma once

#include "calibration_mgmt/INQCalibration.h"
#include "calibration_mgmt/tests/ServerFixture.h"
#include "data/records/tests/RecordTestSupport.h"
#include "spectrum_reader/INQSpectrumFileReader.h"
#include "spectrum_reader/tests/T2dFixture.h"

#include <fstream>

namespace t2dtest {

// A record of `points` unsigned 16-bit samples 100 + i % 37, with the current coefficients given.
inline t2dfixture::Record Record(size_t points = 40, double start = 1000.0, double increment = 0.5) {
  t2dfixture::Record r;
  std::vector<uint16_t> samples(points);
  for (size_t i = 0; i < points; ++i) samples[i] = static_cast<uint16_t>(100 + i % 37);
  r.samples = t2dfixture::Bytes(samples);
  r.sampleType = 1;
  r.startTime = start;
  r.increment = increment;
  return r;
}

class T2DServerTest : public ServerFixture {
 protected:
  std::string Path(const std::string& name) const { return (registryDir_ / name).string(); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  std::string WriteRecords(const std::string& name, size_t records, size_t points = 40) const {
    t2dfixture::File file;
    for (size_t i = 0; i < records; ++i) file.records.push_back(Record(points, 1000.0 + 10.0 * i));
    return Write(name, t2dfixture::Build(file));
  }
  // The reader's own calibration of spectrum `index`, for reference masses.
  static korvane::com::ComPtr<INQCalibration> ReaderCalibration(const std::string& path, long index) {
    auto reader = Create<INQSpectrumFileReader>("NQSpectrumReader.NQSpectrumFileReader.1");
    korvane::com::Bstr p(path);
    EXPECT_EQ(reader->Open(&p), S_OK);
    korvane::com::ComPtr<INQCalibration> cal;
    EXPECT_EQ(reader->GetSpectrumCal(index, &cal), S_OK);
    reader->Close();
    return cal;
  }
  static double Mass(INQCalibration* cal, double time) {
    double m = 0;
    EXPECT_EQ(cal->TimeToMass(time, &m), S_OK);
    return m;
  }
};

}  // namespace t2dtest
