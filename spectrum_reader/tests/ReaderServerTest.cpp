/*
 * Exercises the spectrum reader through its COM interface, created by program id as a client
 * would. Each test builds a file image with the T2dFixture helpers, often damages some bytes,
 * writes it to disk and compares what the reader returns with the image or with an expected error
 * code. Together they cover all sample types raw and compressed, calibration, damaged headers,
 * indexes and records, memory use, closing on release and random corruption.
 */
#include "calibration_mgmt/INQCalibration.h"
#include "calibration_mgmt/tests/ServerFixture.h"
#include "spectrum_reader/INQSpectrumFileReader.h"
#include "spectrum_reader/tests/T2dFixture.h"

#include <cmath>
#include <sys/resource.h>
#include <fstream>
#include <random>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
namespace fx = t2dfixture;

namespace {

// These repeat values from T2dFile.h. They are part of what clients see, so changing a code there
// makes the tests here fail.
constexpr HRESULT kHeaderCrc = static_cast<HRESULT>(0xE0041001u);
constexpr HRESULT kNotOpen = static_cast<HRESULT>(0xE004100Du);
constexpr HRESULT kAlreadyOpen = static_cast<HRESULT>(0xE004100Eu);
constexpr HRESULT kCalibrationFields = static_cast<HRESULT>(0xE004100Fu);
constexpr HRESULT kCannotOpen = static_cast<HRESULT>(0xE0041011u);

class ReaderServer : public ServerFixture {
 protected:
  // The counter gives each file in the run its own name, so one test cannot overwrite a file
  // another reader still has open. The stream is a temporary that ends with its statement, so the
  // bytes are flushed before the path is returned.
  std::string Write(const std::vector<uint8_t>& bytes) {
    static int counter = 0;
    const auto path = (registryDir_ / ("spectra-" + std::to_string(counter++) + ".t2d")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  static HRESULT Open(INQSpectrumFileReader* reader, const std::string& path) {
    Bstr p(path);
    return reader->Open(&p);
  }
  // Goes through the registered class and not the C++ type, so a broken class table entry fails
  // here as well.
  static ComPtr<INQSpectrumFileReader> NewReader() {
    return Create<INQSpectrumFileReader>("NQSpectrumReader.NQSpectrumFileReader.1");
  }
};

// Makes 500 points of a sine between 50 and 150, a range each sample type can hold, unsigned
// 16-bit included. The samples are kept uncompressed even for compression 2, so a test can compare
// them directly with what the reader returns.
fx::Record RecordOfType(uint16_t type, uint16_t compression) {
  fx::Record r;
  r.sampleType = type;
  r.compression = compression;
  std::vector<double> wave(500);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = 100.0 + 50.0 * std::sin(i * 0.02);
  switch (type) {
    case 1:
      // The iterator constructor converts each double, dropping the fraction; the truncated values
      // are the expected ones.
      r.samples = fx::Bytes(std::vector<uint16_t>(wave.begin(), wave.end()));
      break;
    case 2:
      r.samples = fx::Bytes(std::vector<int32_t>(wave.begin(), wave.end()));
      break;
    case 3:
      r.samples = fx::Bytes(std::vector<float>(wave.begin(), wave.end()));
      break;
    default:
      r.samples = fx::Bytes(wave);
      break;
  }
  return r;
}

// Expects a one-dimensional array, as only the first bound is used. The bytes are copied out
// before access to the array is ended.
std::vector<uint8_t> ArrayBytes(const VARIANT& v) {
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  const size_t n = v.parray->rgsabound[0].cElements * v.parray->cbElements;
  std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
  SafeArrayUnaccessData(v.parray);
  return out;
}

TEST_F(ReaderServer, EveryRecordKindReadsBackItsSamples) {
  fx::File file;
  // Each row becomes the record at the same index, so kinds[i] gives the expected element type for
  // record i. Every sample type appears once raw and once compressed.
  const struct {
    uint16_t type, compression;
    VARTYPE vt;
  } kinds[] = {{1, 1, VT_UI2}, {1, 2, VT_UI2}, {2, 1, VT_I4}, {2, 2, VT_I4},
               {3, 1, VT_R4},  {3, 2, VT_R4},  {4, 1, VT_R8}, {4, 2, VT_R8}};
  for (const auto& k : kinds) file.records.push_back(RecordOfType(k.type, k.compression));
  // Default and current values are changed together, because CheckCalibrationFields refuses a
  // record whose two equation codes or counts differ.
  file.records[3].eqDefault = file.records[3].eqCurrent = 2;
  file.records[3].nDefault = file.records[3].nCurrent = 4;
  EXPECT_EQ(ClassesValue("NQSpectrumReader.NQSpectrumFileReader\\CurVer"), "NQSpectrumReader.NQSpectrumFileReader.1");
  EXPECT_EQ(ClassesValue("CLSID\\{E0DEED7E-A612-4DFD-ABE7-4D4127F51C51}\\InprocServer32", "ThreadingModel"), "Both");
  auto reader = NewReader();
  // Starts at -1 so that the 0 expected from an unopened reader proves the call wrote it.
  LONG count = -1;
  ASSERT_EQ(reader->get_NumSpectra(&count), S_OK);
  EXPECT_EQ(count, 0);
  const std::string path = Write(fx::Build(file));
  ASSERT_EQ(Open(reader.Get(), path), S_OK);
  // The refused second Open must not disturb the first file; the count of 8 just below confirms
  // it.
  EXPECT_EQ(Open(reader.Get(), path), kAlreadyOpen);
  ASSERT_EQ(reader->get_NumSpectra(&count), S_OK);
  ASSERT_EQ(count, 8);
  for (LONG i = 0; i < count; ++i) {
    Variant samples;
    ComPtr<INQParameterSet> params;
    ASSERT_EQ(reader->GetSpectrum(i, &samples, &params), S_OK) << i;
    EXPECT_EQ(samples.vt, VT_ARRAY | kinds[i].vt);
    EXPECT_EQ(ArrayBytes(samples), file.records[i].samples) << i;
    EXPECT_EQ(Get(params.Get(), "SpecRdrSpecDataPoints").lVal, 500);
    EXPECT_EQ(Get(params.Get(), "SPCStartTime").dblVal, 1000.0);
    EXPECT_EQ(Get(params.Get(), "SPCIncrementTime").dblVal, 0.5);
    EXPECT_EQ(Get(params.Get(), "SPCTotalShots").lVal, 500);
    EXPECT_EQ(Get(params.Get(), "IRCIonAnalysisMode").lVal, 2);
  }
  Variant fileId, spectrumId;
  ASSERT_EQ(reader->get_FileID(&fileId), S_OK);
  EXPECT_EQ(fileId.vt, VT_DECIMAL);
  // The file id is an unsigned 64-bit number, delivered as a DECIMAL with the whole value in its
  // low 64 bits.
  EXPECT_EQ(fileId.decVal.Lo64, 0x1122334455667788ull);
  ASSERT_EQ(reader->get_SpectrumID(0, &spectrumId), S_OK);
  EXPECT_EQ(spectrumId.decVal.Lo64, 77u);
  Bstr provider, filePath;
  ASSERT_EQ(reader->get_DatabaseProvider(provider.Out()), S_OK);
  EXPECT_EQ(provider.ToAnsi(), "Kestrel acquisition");
  ASSERT_EQ(reader->get_filePath(filePath.Out()), S_OK);
  EXPECT_EQ(filePath.ToAnsi(), path);

  // The calibration of a record with equation code 2 is an equation-11 calibration of the stored serial number.
  ComPtr<INQCalibration> cal;
  ASSERT_EQ(reader->GetSpectrumCal(3, &cal), S_OK);
  LONG equation = 0;
  cal->GetEquationId(&equation);
  EXPECT_EQ(equation, 11);
  ComPtr<INQParameterSet> calParams;
  ASSERT_EQ(cal->GetParams(&calParams), S_OK);
  EXPECT_EQ(Bstr::Copy(Get(calParams.Get(), "IRCInstrumentSerialNumber").bstrVal).ToAnsi(), "4021");
  Variant current;
  ASSERT_EQ(cal->GetCurrentCoeffs(&current), S_OK);
  EXPECT_EQ(ToDoubles(current)[0], 46.0);

  Variant samples;
  ComPtr<INQParameterSet> params, info;
  // With eight records, 8 is the first index past the end; -1 checks that a negative value is not
  // turned into a large unsigned one.
  EXPECT_EQ(reader->GetSpectrum(8, &samples, &params), E_INVALIDARG);
  EXPECT_EQ(reader->GetSpectrumInfo(-1, &info), E_INVALIDARG);
  EXPECT_EQ(reader->GetSpectrumCal(8, &cal), E_INVALIDARG);
  EXPECT_EQ(reader->get_SpectrumID(8, &spectrumId), E_INVALIDARG);
  EXPECT_EQ(reader->Close(), S_OK);
  EXPECT_EQ(reader->Close(), kNotOpen);
  // Asking for the path after Close still succeeds but gives an empty string.
  ASSERT_EQ(reader->get_filePath(filePath.Out()), S_OK);
  EXPECT_TRUE(filePath.Empty());
}

// Separates damage that stops Open from damage confined to one record. The same reader is used
// throughout, so each Open also shows that the failure before it left nothing open.
TEST_F(ReaderServer, DamagedFilesAndRecords) {
  auto reader = NewReader();
  EXPECT_EQ(Open(reader.Get(), (registryDir_ / "missing.t2d").string()), kCannotOpen);
  fx::File file;
  file.records.push_back(RecordOfType(3, 2));
  auto bytes = fx::Build(file);
  bytes[40] ^= 0xFF;  // inside the provider text: the header's CRC no longer matches
  EXPECT_EQ(Open(reader.Get(), Write(bytes)), kHeaderCrc);
  // The failed Open left the reader closed.
  file.records[0].mode = 5;
  fx::Record mixed = RecordOfType(4, 1);
  mixed.eqCurrent = 2;
  file.records.push_back(mixed);
  ASSERT_EQ(Open(reader.Get(), Write(fx::Build(file))), S_OK);
  // Record 0 has the unknown mode code 5 and record 1 has unequal equation codes. Both fail the
  // calibration check, yet their ids still read because those do not depend on it.
  for (LONG i : {0, 1}) {
    ComPtr<INQParameterSet> info;
    ComPtr<INQCalibration> cal;
    EXPECT_EQ(reader->GetSpectrumInfo(i, &info), kCalibrationFields);
    // A failed call must not leave a half-filled parameter set with the caller.
    EXPECT_EQ(info.Get(), nullptr);
    EXPECT_EQ(reader->GetSpectrumCal(i, &cal), kCalibrationFields);
    Variant id;
    EXPECT_EQ(reader->get_SpectrumID(i, &id), S_OK);
  }
  Variant fileId;
  EXPECT_EQ(reader->get_FileID(&fileId), S_OK);
}

// A compressed record may claim up to about a thousand times its stored bytes. One whose stream gives far fewer
// is refused with the data CRC code without memory of the claimed size being taken for it first.
TEST_F(ReaderServer, ARecordClaimingMoreThanItsStreamHoldsCostsOnlyWhatTheStreamGives) {
  // A fixed seed keeps the run repeatable. Random bytes hardly compress, so the stream stays near
  // 256 KiB, and 262,144 x 1032 + 1024 is 270,533,632, just above the 268,435,456 bytes claimed.
  // The record therefore passes the ratio check in SampleBytes and is refused during inflation.
  std::mt19937 rng(5);
  fx::Record r = RecordOfType(4, 2);
  r.samples.resize(size_t{256} << 10);
  for (uint8_t& b : r.samples) b = static_cast<uint8_t>(rng());
  r.sampleCount = (256u << 20) / 8;  // 256 MB claimed
  fx::File file;
  file.records.push_back(r);
  file.records.push_back(RecordOfType(4, 2));
  auto reader = NewReader();
  ASSERT_EQ(Open(reader.Get(), Write(fx::Build(file))), S_OK);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  Variant samples;
  ComPtr<INQParameterSet> params;
  EXPECT_EQ(reader->GetSpectrum(0, &samples, &params), static_cast<HRESULT>(0xE004100Bu));
  getrusage(RUSAGE_SELF, &after);
  // Linux reports ru_maxrss in kilobytes, so the limit is 64 MB, a quarter of the claimed size. It
  // is a peak value, so memory already freed by the time of the second reading still counts.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 << 10) << "kB";
  // The honest record beside it reads.
  ASSERT_EQ(reader->GetSpectrum(1, &samples, &params), S_OK);
  EXPECT_EQ(ArrayBytes(samples), RecordOfType(4, 2).samples);
}

// Provider and file id are taken once header and trailer pass: a file failing only the index checks leaves its
// own, a file failing the header check leaves those of the file before.
TEST_F(ReaderServer, ProviderAndFileIdAreSetBeforeTheIndexChecks) {
  auto reader = NewReader();
  // Returns provider and id as one pair, with 0 standing for an id that is not a DECIMAL.
  auto identity = [&] {
    Bstr provider;
    Variant id;
    EXPECT_EQ(reader->get_DatabaseProvider(provider.Out()), S_OK);
    EXPECT_EQ(reader->get_FileID(&id), S_OK);
    return std::make_pair(provider.ToAnsi(), id.vt == VT_DECIMAL ? id.decVal.Lo64 : 0);
  };
  fx::File first;
  first.records.push_back(RecordOfType(3, 1));
  ASSERT_EQ(Open(reader.Get(), Write(fx::Build(first))), S_OK);
  ASSERT_EQ(reader->Close(), S_OK);

  fx::File second = first;
  second.provider = "Second provider";
  second.fileId = 42;
  auto indexDamaged = fx::Build(second);
  // The trailer takes the last 20 bytes, so 21 from the end is the byte just before it. Header and
  // trailer CRCs still match and only the index CRC fails.
  indexDamaged[indexDamaged.size() - 21] ^= 1;  // last index byte
  EXPECT_EQ(Open(reader.Get(), Write(indexDamaged)), static_cast<HRESULT>(0xE0041007u));
  EXPECT_EQ(identity(), std::make_pair(std::string("Second provider"), uint64_t{42}));
  LONG count = -1;
  EXPECT_EQ(reader->get_NumSpectra(&count), S_OK);
  EXPECT_EQ(count, 0);
  Bstr filePath;
  ASSERT_EQ(reader->get_filePath(filePath.Out()), S_OK);
  EXPECT_TRUE(filePath.Empty());
  // The failed Open has already closed the file, so there is nothing left to close.
  EXPECT_EQ(reader->Close(), kNotOpen);

  fx::File third = first;
  third.provider = "Third provider";
  auto headerDamaged = fx::Build(third);
  // Byte 40 lies in the provider text, so the header CRC fails and ParseFileHeader returns before
  // storing anything; the second file's identity remains.
  headerDamaged[40] ^= 0xFF;
  EXPECT_EQ(Open(reader.Get(), Write(headerDamaged)), kHeaderCrc);
  EXPECT_EQ(identity(), std::make_pair(std::string("Second provider"), uint64_t{42}));
}

TEST_F(ReaderServer, TheLastReleaseClosesTheFile) {
  fx::File file;
  file.records.push_back(RecordOfType(1, 1));
  const std::string path = Write(fx::Build(file));
  // Listing the directory opens a descriptor of its own, but it does so in every count and cancels
  // out in the comparisons.
  const auto openFiles = [] {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const size_t before = openFiles();
  {
    // Close is deliberately not called: leaving this block drops the only reference, and that
    // alone must give the descriptor back.
    auto reader = NewReader();
    ASSERT_EQ(Open(reader.Get(), path), S_OK);
    EXPECT_EQ(openFiles(), before + 1);
  }
  EXPECT_EQ(openFiles(), before);
}

// Random damage through the whole COM surface: every call answers with a code, none crashes or allocates
// beyond the file.
TEST_F(ReaderServer, MutatedFilesNeverCrashTheReader) {
  fx::File file;
  for (uint16_t type : {1, 3, 4}) file.records.push_back(RecordOfType(type, type == 3 ? 2 : 1));
  const auto good = fx::Build(file);
  // The fixed seed makes every run produce the same 300 damaged files, so a failure can be
  // repeated.
  std::mt19937 rng(20261213);
  auto reader = NewReader();
  for (int round = 0; round < 300; ++round) {
    auto bytes = good;
    const int flips = 1 + static_cast<int>(rng() % 8);
    // A random byte may equal the one it replaces, and a flip may land where no check looks, so
    // the test does not assume that Open fails.
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    // Every fifth round also cuts the file to a random shorter length, possibly zero, to reach the
    // end-of-file and missing-trailer paths.
    if (round % 5 == 0) bytes.resize(rng() % bytes.size());
    // Keep some damage away from the header, so that records are reached too.
    if (round % 3 == 0) std::copy(good.begin(), good.begin() + 164, bytes.begin());
    const std::string path = Write(bytes);
    // The codes from the calls inside are not compared, since either outcome is valid for a
    // damaged record; what matters is that each call returns.
    if (SUCCEEDED(Open(reader.Get(), path))) {
      LONG count = 0;
      reader->get_NumSpectra(&count);
      for (LONG i = 0; i < count; ++i) {
        Variant samples, id;
        ComPtr<INQParameterSet> params, info;
        ComPtr<INQCalibration> cal;
        reader->GetSpectrum(i, &samples, &params);
        reader->GetSpectrumInfo(i, &info);
        reader->GetSpectrumCal(i, &cal);
        reader->get_SpectrumID(i, &id);
      }
      // However the record calls ended, a file that opened must still close normally, leaving the
      // shared reader free for the next round.
      EXPECT_EQ(reader->Close(), S_OK);
    }
    // Removed in each round so that the 300 files do not pile up.
    std::filesystem::remove(path);
  }
}

}  // namespace
