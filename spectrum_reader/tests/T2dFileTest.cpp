/*
 * Exercises the CRC presets and the spectrum file reader, mostly on files made in memory by the
 * fixture. A test fills an fx::File, lets Build lay it out and seal it, may damage the bytes, and
 * writes them to disk so that T2dFile can open them by path. Reading then follows one order: Open,
 * ReadRecordHeader, SampleBytes for the buffer size, ReadSamples into that buffer. A test that
 * aims at a check lying behind a CRC seals the changed block again. Expected failures are exact
 * result codes, which also pins down the order of the reader's checks.
 */
#include "platform/com/HResult.h"
#include "spectrum_reader/NQCrc.h"
#include "spectrum_reader/T2dFile.h"
#include "spectrum_reader/tests/T2dFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

using namespace t2d;
namespace fx = t2dfixture;

namespace {

class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    static int counter = 0;
    m_path = (std::filesystem::temp_directory_path() /
              ("t2d-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".t2d"))
                 .string();
    // The stream is a temporary that closes at the end of this statement, so the bytes have left
    // its buffer before anyone can ask for path(). An empty vector leaves an empty file.
    std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  ~TempFile() { std::remove(m_path.c_str()); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Makes 1000 samples of a slow sine between 50 and 150, a range that fits unsigned 16-bit samples
// too. Types 1 and 2 lose the fraction: sample 100 is 100 + 50 * sin(1) = 142.07 and is stored as
// 142. sampleCount stays 0, so Build derives it from the byte size, 2000 / 2 = 1000 for type 1.
fx::Record RecordOfType(uint16_t type, uint16_t compression) {
  fx::Record r;
  r.sampleType = type;
  r.compression = compression;
  std::vector<double> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 100.0 + 50.0 * std::sin(i * 0.01);
  switch (type) {
    case 1: {
      std::vector<uint16_t> v(ramp.begin(), ramp.end());
      r.samples = fx::Bytes(v);
      break;
    }
    case 2: {
      std::vector<int32_t> v(ramp.begin(), ramp.end());
      r.samples = fx::Bytes(v);
      break;
    }
    case 3: {
      std::vector<float> v(ramp.begin(), ramp.end());
      r.samples = fx::Bytes(v);
      break;
    }
    default:
      r.samples = fx::Bytes(ramp);
      break;
  }
  return r;
}

// The disk file is declared before the reader, so it is removed only after the reader has been
// destroyed.
HRESULT OpenBytes(const std::vector<uint8_t>& bytes) {
  TempFile f(bytes);
  T2dFile file;
  return file.Open(f.path());
}

}  // namespace

TEST(NQCrc, PresetsGiveTheirCheckValues) {
  const char* digits = "123456789";
  const struct {
    int preset;
    uint32_t check;
  } cases[] = {{0, 0xFEE8}, {1, 0x29B1}, {2, 0xCBF43926}, {3, 0x340BC6D9}, {4, 0x0C73}, {5, 0x31C3}, {6, 0xCBF43926}};
  for (auto c : cases) {
    const NQCrc crc = NQCrc::Preset(c.preset);
    EXPECT_EQ(crc.Compute(digits, 9), c.check) << "preset " << c.preset;
    // Feeding in pieces gives the same value as feeding at once.
    uint32_t running = crc.UpdateString(crc.Start(), "1234");
    // The value returned by one call goes straight into the next, and the last is compared as it
    // stands: a caller needs no finishing step, even for a preset with a final XOR.
    running = crc.UpdateByte(running, '5');
    EXPECT_EQ(crc.Update(running, "6789", 4), c.check) << "preset " << c.preset;
  }
}

// The sliced table form against the definition, one bit at a time, for every preset, on random data of every
// length around the eight-byte blocks and from every alignment.
TEST(NQCrc, SlicedFormMatchesTheBitwiseForm) {
  const struct {
    uint32_t poly, init, xorOut;
    bool reflect;
    int width;
  } params[] = {{0x8005, 0, 0, false, 16},
                {0x1021, 0xFFFF, 0, false, 16},
                {0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, true, 32},
                {0x04C11DB7, 0xFFFFFFFF, 0, true, 32},
                {0x8408, 0, 0, true, 16},
                {0x1021, 0, 0, false, 16}};
  // Works on a register whose top bit leaves first. Reflected presets share the loop by mirroring
  // each input byte and the final register, which is why their polynomials are listed unmirrored.
  auto bitwise = [](const auto& c, const uint8_t* p, size_t n) {
    // Shifting a 32-bit one by 32 is undefined, so the full-width mask is written out.
    const uint32_t mask = c.width == 32 ? 0xFFFFFFFFu : (1u << c.width) - 1u;
    const uint32_t top = 1u << (c.width - 1);
    auto reflect = [](uint32_t v, int bits) {
      uint32_t out = 0;
      for (int i = 0; i < bits; ++i)
        if (v & (1u << i)) out |= 1u << (bits - 1 - i);
      return out;
    };
    // The reflected rows start from all zeros or all ones, so the start value needs no mirroring.
    uint32_t reg = c.init;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t byte = c.reflect ? reflect(p[i], 8) : p[i];
      reg ^= byte << (c.width - 8);
      // The top bit is tested before the shift drops it; the mask removes what a 16-bit register
      // pushes into bit 16.
      for (int b = 0; b < 8; ++b) reg = ((reg << 1) ^ ((reg & top) ? c.poly : 0u)) & mask;
    }
    return ((c.reflect ? reflect(reg, c.width) : reg) ^ c.xorOut) & mask;
  };
  // The fixed seed gives the same bytes on each run. The furthest read ends at 7 + 250 = 257,
  // inside the 300.
  std::mt19937 rng(11);
  std::vector<uint8_t> data(300);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (int preset = 0; preset < 6; ++preset) {
    const NQCrc crc = NQCrc::Preset(preset);
    for (size_t offset = 0; offset < 8; ++offset)
      for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 250})
        ASSERT_EQ(crc.Compute(data.data() + offset, n), bitwise(params[preset], data.data() + offset, n))
            << "preset " << preset << " offset " << offset << " length " << n;
  }
}

// Covers four sample types, each raw and compressed, as records 0 to 7 in the order (1,1), (1,2),
// (2,1) and so on. Whatever the compression, the decoded bytes given to the fixture must come
// back.
TEST(T2dFile, EveryRecordKindReadsBackItsSamples) {
  fx::File f;
  for (uint16_t type : {1, 2, 3, 4})
    for (uint16_t compression : {1, 2}) f.records.push_back(RecordOfType(type, compression));
  TempFile tmp(fx::Build(f));
  T2dFile file;
  ASSERT_EQ(file.Open(tmp.path()), S_OK);
  EXPECT_EQ(file.Header().provider, "Kestrel acquisition");
  EXPECT_EQ(file.Header().fileId, 0x1122334455667788ull);
  ASSERT_EQ(file.RecordCount(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    RecordHeader h;
    ASSERT_EQ(file.ReadRecordHeader(i, &h), S_OK);
    EXPECT_EQ(h.spectrumId, 77u);
    EXPECT_EQ(h.sampleCount, 1000u);
    EXPECT_EQ(h.startTime, 1000.0);
    // The default table holds 1.1e-6 at this place, so mixing up the two tables would show here.
    EXPECT_EQ(h.currentCoefficients[1], 1.2e-6);
    EXPECT_EQ(CheckCalibrationFields(h), S_OK);
    uint64_t bytes = 0;
    ASSERT_EQ(file.SampleBytes(i, h, &bytes), S_OK);
    // ReadSamples gets a bare pointer and no length, so the buffer must have the size that
    // SampleBytes reported.
    std::vector<uint8_t> samples(bytes);
    ASSERT_EQ(file.ReadSamples(i, h, samples.data()), S_OK) << "record " << i;
    EXPECT_EQ(samples, f.records[i].samples) << "record " << i;
  }
  RecordHeader h;
  EXPECT_EQ(file.ReadRecordHeader(8, &h), static_cast<HRESULT>(0x80070057u));
  EXPECT_EQ(file.Close(), S_OK);
  // A closed reader answers kNotOpen, even to a second Close and to an index that was valid
  // before.
  EXPECT_EQ(file.Close(), kNotOpen);
  EXPECT_EQ(file.ReadRecordHeader(0, &h), kNotOpen);
}

TEST(T2dFile, DamagedFilesGiveTheirCodes) {
  fx::File good;
  good.records.push_back(RecordOfType(3, 1));
  const std::vector<uint8_t> base = fx::Build(good);
  const size_t trailerAt = base.size() - 20;

  // Build seals the header after writing the version, so the version is the only thing wrong in
  // the refused files.
  auto withVersion = [&](uint16_t major, uint16_t minor) {
    fx::File f = good;
    f.major = major;
    f.minor = minor;
    return fx::Build(f);
  };
  EXPECT_EQ(OpenBytes(withVersion(0, 1)), S_OK);
  EXPECT_EQ(OpenBytes(withVersion(0, 2)), kVersion);
  EXPECT_EQ(OpenBytes(withVersion(1, 0)), kVersion);
  fx::File bigTrailer = good;
  bigTrailer.trailerSize = 21;
  EXPECT_EQ(OpenBytes(fx::Build(bigTrailer)), kBlockSize);

  std::vector<uint8_t> bytes = base;
  bytes[30] ^= 0xFF;  // provider text: the header CRC no longer matches
  EXPECT_EQ(OpenBytes(bytes), kHeaderCrc);
  bytes = base;
  // Breaks the magic and with it the header CRC; the expected code shows that the magic is checked
  // first.
  bytes[4] ^= 1;
  EXPECT_EQ(OpenBytes(bytes), kWrongMagicOrSize);
  bytes = base;
  bytes[trailerAt + 9] ^= 1;  // record count
  EXPECT_EQ(OpenBytes(bytes), kTrailerCrc);
  bytes = base;
  bytes[trailerAt - 1] ^= 1;  // last index byte
  EXPECT_EQ(OpenBytes(bytes), kIndexCrc);
  EXPECT_EQ(OpenBytes({}), kWrongMagicOrSize);
  // The header is whole, but the last 20 bytes are now header bytes 144 to 163, which hold no
  // trailer magic.
  EXPECT_EQ(OpenBytes(std::vector<uint8_t>(base.begin(), base.begin() + 164)), kWrongMagicOrSize);

  T2dFile missing;
  EXPECT_EQ(missing.Open("/nonexistent/file.t2d"), kCannotOpen);
  EXPECT_FALSE(missing.IsOpen());
}

// A file shorter than its header is read as far as it goes and meets the header's checks with the rest zeroed.
TEST(T2dFile, AShortFileMeetsTheHeaderChecks) {
  fx::File good;
  good.records.push_back(RecordOfType(3, 1));
  const std::vector<uint8_t> base = fx::Build(good);
  // Magic and size are there; the CRC over the zero-filled rest is not.
  EXPECT_EQ(OpenBytes(std::vector<uint8_t>(base.begin(), base.begin() + 100)), kHeaderCrc);
  EXPECT_EQ(OpenBytes(std::vector<uint8_t>(base.begin(), base.begin() + 3)), kWrongMagicOrSize);

  // 40 bytes whose last 20 are both the start of the provider text and an empty file's trailer: a valid file.
  std::vector<uint8_t> tiny(164, 0);
  fx::Put(tiny, 2, 164, 2);
  fx::Put(tiny, 4, kFileMagic, 4);
  fx::Put(tiny, 14, 1, 2);
  fx::Put(tiny, 16, 320, 2);
  fx::Put(tiny, 18, 20, 2);
  // Record count and index CRC stay zero, which is right for an empty index because the CRC starts
  // from 0.
  std::vector<uint8_t> trailer(20, 0);
  fx::Put(trailer, 2, kTrailerMagic, 4);
  fx::Put(trailer, 12, 20, 8);  // the (empty) index starts at the trailer
  fx::Seal(trailer);
  std::copy(trailer.begin(), trailer.end(), tiny.begin() + 20);
  fx::Seal(tiny);  // the CRC over bytes 2..163, zeros included
  // Cut only after sealing: the stored CRC covers the 124 zeros that the reader has to supply for
  // the missing bytes.
  tiny.resize(40);
  TempFile f(tiny);
  T2dFile file;
  ASSERT_EQ(file.Open(f.path()), S_OK);
  EXPECT_EQ(file.RecordCount(), 0u);
  EXPECT_TRUE(file.IdentityRead());
}

TEST(T2dFile, OpensBackslashPathsAndRefusesWhatIsNoRegularFile) {
  fx::File good;
  good.records.push_back(RecordOfType(4, 1));
  const auto dir = std::filesystem::temp_directory_path() / ("t2d-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "run");
  const std::string file = (dir / "run" / "a.t2d").string();
  const std::vector<uint8_t> bytes = fx::Build(good);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  T2dFile backslashed;
  EXPECT_EQ(backslashed.Open(dir.string() + "\\run\\a.t2d"), S_OK);
  EXPECT_EQ(backslashed.RecordCount(), 1u);

  T2dFile folder;
  EXPECT_EQ(folder.Open((dir / "run").string()), kCannotOpen);
  EXPECT_FALSE(folder.IsOpen());

  // A FIFO with no writer: a blocking open would wait for one forever.
  const std::string fifo = (dir / "pipe.t2d").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  T2dFile piped;
  // Open runs on another thread so that a hang becomes a test failure after ten seconds instead of
  // stopping the whole run.
  auto opening = std::async(std::launch::async, [&] { return piped.Open(fifo); });
  if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Non-blocking, because a plain write open would itself wait if no reader were there. Without
    // the release, get() below would wait forever.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // releases the blocked open
    ADD_FAILURE() << "Open blocked on a FIFO";
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(opening.get(), kCannotOpen);
  EXPECT_FALSE(piped.IsOpen());
  std::filesystem::remove_all(dir);
}

TEST(T2dFile, IndexMayReachExactlyTheEndOfTheFile) {
  fx::File f;
  f.records.push_back(RecordOfType(4, 1));
  std::vector<uint8_t> bytes = fx::Build(f);
  const size_t trailerAt = bytes.size() - 20;
  // Rewrites the offset at trailer byte 12 and seals the trailer again, so that the offset is
  // judged and not the trailer CRC.
  auto setIndexOffset = [&](uint64_t offset) {
    std::vector<uint8_t> b = bytes;
    fx::Put(b, trailerAt + 12, offset, 8);
    std::vector<uint8_t> trailer(b.begin() + trailerAt, b.end());
    fx::Seal(trailer);
    std::copy(trailer.begin(), trailer.end(), b.begin() + trailerAt);
    return b;
  };
  // One record means 8 index bytes before the 20-byte trailer, so this is the offset Build already
  // wrote. One more would let the index run a byte into the trailer.
  const uint64_t exact = bytes.size() - 20 - 8;
  EXPECT_EQ(OpenBytes(setIndexOffset(exact)), S_OK);
  EXPECT_EQ(OpenBytes(setIndexOffset(exact + 1)), kWrongMagicOrSize);
  // 2^64 - 4 plus 8 index bytes wraps to 4, which a comparison of the plain sum would let through.
  EXPECT_EQ(OpenBytes(setIndexOffset(~0ull - 3)), kWrongMagicOrSize);  // no wrap-around
}

TEST(T2dFile, DamagedRecordsGiveTheirCodes) {
  // Returns the first failure on the way from header to samples. The calibration result is
  // reported apart and does not stop the reading, so mode 5 below gives S_OK beside
  // kCalibrationFields.
  auto readFirst = [](const fx::Record& r, HRESULT* headerResult, HRESULT* calResult) {
    fx::File f;
    f.records.push_back(r);
    TempFile tmp(fx::Build(f));
    T2dFile file;
    EXPECT_EQ(file.Open(tmp.path()), S_OK);
    RecordHeader h;
    *headerResult = file.ReadRecordHeader(0, &h);
    *calResult = SUCCEEDED(*headerResult) ? CheckCalibrationFields(h) : *headerResult;
    if (FAILED(*headerResult)) return *headerResult;
    uint64_t bytes = 0;
    HRESULT hr = file.SampleBytes(0, h, &bytes);
    if (FAILED(hr)) return hr;
    std::vector<uint8_t> samples(bytes);
    return file.ReadSamples(0, h, samples.data());
  };
  HRESULT header, cal;
  fx::Record mode5 = RecordOfType(1, 1);
  mode5.mode = 5;
  EXPECT_EQ(readFirst(mode5, &header, &cal), S_OK);
  EXPECT_EQ(cal, kCalibrationFields);
  fx::Record codes = RecordOfType(1, 1);
  codes.eqCurrent = 2;
  readFirst(codes, &header, &cal);
  EXPECT_EQ(cal, kCalibrationFields);
  fx::Record tooMany = RecordOfType(1, 1);
  tooMany.nDefault = tooMany.nCurrent = 11;
  readFirst(tooMany, &header, &cal);
  EXPECT_EQ(cal, kCalibrationFields);

  fx::Record empty = RecordOfType(2, 1);
  empty.samples.clear();
  EXPECT_EQ(readFirst(empty, &header, &cal), kNoSamples);
  fx::Record badType = RecordOfType(2, 1);
  // Type 9 counts as 4 bytes in the fixture, so 1000 samples still agree with the 4000 stored
  // bytes and only the type is wrong.
  badType.sampleType = 9;
  badType.sampleCount = 1000;
  EXPECT_EQ(readFirst(badType, &header, &cal), kWrongMagicOrSize);
  // A compressed record claiming four billion samples is refused before anything is allocated for it.
  fx::Record huge = RecordOfType(4, 2);
  // At 8 bytes each this claims 34,359,738,360 bytes.
  huge.sampleCount = 0xFFFFFFFFu;
  EXPECT_EQ(readFirst(huge, &header, &cal), kWrongMagicOrSize);
  // A raw record whose stored size is not count x size.
  fx::Record shortRaw = RecordOfType(3, 1);
  shortRaw.sampleCount = 999;
  EXPECT_EQ(readFirst(shortRaw, &header, &cal), kWrongMagicOrSize);
}

TEST(T2dFile, CorruptedDataAndHeaderBytes) {
  fx::File f;
  f.records.push_back(RecordOfType(3, 2));
  const std::vector<uint8_t> base = fx::Build(f);
  std::vector<uint8_t> bytes = base;
  bytes[164 + 50] ^= 0x10;  // record header byte: CRC mismatch
  {
    TempFile tmp(bytes);
    T2dFile file;
    // Open succeeds although a record header is damaged; the mismatch comes out when that header
    // is read.
    ASSERT_EQ(file.Open(tmp.path()), S_OK);
    RecordHeader h;
    EXPECT_EQ(file.ReadRecordHeader(0, &h), kRecordCrc);
  }
  bytes = base;
  bytes[164 + 320 + 10] ^= 0x55;  // inside the zlib stream
  {
    TempFile tmp(bytes);
    T2dFile file;
    ASSERT_EQ(file.Open(tmp.path()), S_OK);
    RecordHeader h;
    ASSERT_EQ(file.ReadRecordHeader(0, &h), S_OK);
    uint64_t n = 0;
    ASSERT_EQ(file.SampleBytes(0, h, &n), S_OK);
    std::vector<uint8_t> samples(n);
    EXPECT_EQ(file.ReadSamples(0, h, samples.data()), kDataCrc);
  }
}

TEST(T2dFile, TruncatedAndMutatedFilesNeverCrash) {
  fx::File f;
  f.records.push_back(RecordOfType(3, 2));
  f.records.push_back(RecordOfType(1, 1));
  const std::vector<uint8_t> base = fx::Build(f);
  // Walks the records and skips those that fail. No particular code is expected, only that the
  // calls return. ASSERT_LE leaves just this lambda, which must therefore return void.
  auto exercise = [](const std::vector<uint8_t>& bytes) {
    TempFile tmp(bytes);
    T2dFile file;
    if (FAILED(file.Open(tmp.path()))) return;
    for (uint32_t i = 0; i < file.RecordCount(); ++i) {
      RecordHeader h;
      if (FAILED(file.ReadRecordHeader(i, &h))) continue;
      uint64_t n = 0;
      if (FAILED(file.SampleBytes(i, h, &n))) continue;
      // Checked before the allocation: a mutated count must not turn a file of a few kilobytes
      // into a buffer above 64 MiB.
      ASSERT_LE(n, 64u * 1024 * 1024);
      std::vector<uint8_t> samples(n);
      (void)file.ReadSamples(i, h, samples.data());
    }
  };
  for (size_t len = 0; len < base.size(); len += 7) exercise(std::vector<uint8_t>(base.begin(), base.begin() + len));
  std::mt19937 rng(42);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = base;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    // Re-seal the blocks now and then so the mutation reaches past the checksums.
    if (round % 2) {
      std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 164);
      fx::Seal(header);
      std::copy(header.begin(), header.end(), bytes.begin());
      // The first record header directly follows the 164-byte file header. Seal works on a whole
      // vector from its byte 0, hence the copy out and back.
      std::vector<uint8_t> rec(bytes.begin() + 164, bytes.begin() + 164 + 320);
      fx::Seal(rec);
      std::copy(rec.begin(), rec.end(), bytes.begin() + 164);
    }
    exercise(bytes);
  }
}
