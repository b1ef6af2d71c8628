#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/VXRDataMessages.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace {

using namespace flatfixture;

class FlatBadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    VXRDataMessages::SetMessageHandler([this](int id, const std::string& text) { messages.push_back(text); });
  }
  void TearDown() override { VXRDataMessages::SetMessageHandler(nullptr); }

  // Opens a file and reads everything it offers; the result of the open.
  static long OpenAndReadAll(const std::string& path) {
    VXAnalysisData a;
    const long opened = a.OpenAnalysis(path.c_str(), 0);
    for (unsigned long s = 0; s < a.GetNumSpectra(); ++s) {
      if (a.SetCurSpectrum(static_cast<long>(s)) < 0) continue;
      const unsigned long n = a.GetSpectrumSize();
      std::vector<double> x(n), y(n);
      unsigned long count = 0;
      VXAnalysisCalEngine* engine = nullptr;
      a.GetSpectrumData(x.data(), y.data(), &count, engine);
      delete engine;
      a.ReadTimeSpectrum(x.data(), y.data(), &count);
    }
    for (int c = 0; c < a.GetNumChroCh(); ++c) {
      const unsigned long n = a.GetChroChSize(c);
      std::vector<double> t(n), s(n), v(n);
      std::vector<unsigned long> e(n);
      a.GetChroChData(c, t.data(), s.data(), v.data(), e.data());
    }
    std::vector<SEGMENTRECORD_V40> segments(a.Segments().size());
    a.GetRawSegments(segments.data());
    for (unsigned long s = 0; s < a.GetNumSpectra(); ++s) a.GetSampleID(static_cast<long>(s));
    std::string text;
    a.GetSettingsData(text);
    a.GetSpecPeakLabel(text);
    a.GetChroPeakLabel(text);
    a.GetConfigString(0, text);
    a.GetLog(text);
    a.GetFileDateTime(text, nullptr);
    return opened;
  }

  std::string Put(const std::string& name, const Bytes& b) {
    WriteBytes(dir / name, b.Str());
    return dir / name;
  }

  TempDir dir;
  std::vector<std::string> messages;
};

TEST_F(FlatBadInput, DamagedSpectrumFilesFailTheOpen) {
  const Bytes good = AcquisitionSpc();
  Bytes shortHeader;
  shortHeader.data.assign(good.data.begin(), good.data.begin() + 511);
  EXPECT_EQ(OpenAndReadAll(Put("short.spc", shortHeader)), 0);

  Bytes lyingCount = good;
  lyingCount.PokeAt<uint32_t>(24, 4);  // one sub-file more than the file holds
  EXPECT_EQ(OpenAndReadAll(Put("lying.spc", lyingCount)), 0);

  Bytes tooMany = good;
  tooMany.PokeAt<uint32_t>(24, 100001);
  EXPECT_EQ(OpenAndReadAll(Put("many.spc", tooMany)), 0);

  Bytes hugePoints = good;
  hugePoints.PokeAt<uint32_t>(512 + 16, 0x40000000);  // the first sub-file claims more points than the file
  EXPECT_EQ(OpenAndReadAll(Put("points.spc", hugePoints)), 0);
}

TEST_F(FlatBadInput, DamagedTailsStillOpenWithoutThem) {
  const Bytes good = AcquisitionSpc();
  // The last spectrum's data runs past the end: the file opens, that spectrum does not read.
  Bytes cut;
  cut.data.assign(good.data.begin(), good.data.begin() + 512 + 2 * 64 + 40);
  const std::string cutPath = Put("cut.spc", cut);
  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis(cutPath.c_str(), 0), 0);  // no ".cgm" beside it
  ASSERT_EQ(a.GetNumSpectra(), 3u);
  ASSERT_EQ(a.SetCurSpectrum(2), 2);
  std::vector<double> x(4), y(4);
  unsigned long n = 9;
  VXAnalysisCalEngine* engine = nullptr;
  EXPECT_FALSE(a.GetSpectrumData(x.data(), y.data(), &n, engine));
  EXPECT_EQ(n, 0u);

  // A log block outside the file, or one whose size runs past the end, reads as far as the file goes.
  Bytes logOutside = good;
  logOutside.PokeAt<uint32_t>(248, 0x7FFFFFF0);
  VXAnalysisData b;
  WriteBytes(dir / "out.cgm", AcquisitionCgm().Str());
  ASSERT_EQ(b.OpenAnalysis(Put("out.spc", logOutside).c_str(), 0), 1);
  std::string log;
  b.GetLog(log);
  EXPECT_EQ(log, "");
  EXPECT_FALSE(b.DoesOrigCalExist());

  Bytes longLog = good;
  const uint32_t logAt = 512 + 3 * 64;
  longLog.PokeAt<uint32_t>(logAt, 0xFFFFFFF0);
  longLog.data.back() = 'X';  // no terminating zero in the file
  VXAnalysisData c;
  WriteBytes(dir / "long.cgm", AcquisitionCgm().Str());
  ASSERT_EQ(c.OpenAnalysis(Put("long.spc", longLog).c_str(), 0), 1);
  c.GetLog(log);
  EXPECT_EQ(log.substr(log.size() - 3), "\r\nX");
  EXPECT_TRUE(c.DoesOrigCalExist());
}

TEST_F(FlatBadInput, ChromatogramFiles) {
  WriteBytes(dir / "a.spc", AcquisitionSpc().Str());
  const Bytes good = AcquisitionCgm();

  Bytes zero = good;
  zero.PokeAt<uint32_t>(4, 0);
  WriteBytes(dir / "a.cgm", zero.Str());
  EXPECT_EQ(OpenAndReadAll(dir / "a.spc"), 0);

  Bytes wrongForm = good;
  wrongForm.PokeAt<int8_t>(3, 0x10);
  WriteBytes(dir / "a.cgm", wrongForm.Str());
  EXPECT_EQ(OpenAndReadAll(dir / "a.spc"), 0);

  // More than 16 channels: capped, and the file is short of them, so the open fails after 16 at most.
  Bytes many = good;
  many.PokeAt<uint32_t>(24, 40);
  WriteBytes(dir / "a.cgm", many.Str());
  VXAnalysisData m;
  EXPECT_EQ(m.OpenAnalysis((dir / "a.spc").c_str(), 0), 0);
  EXPECT_LE(m.GetNumChroCh(), 16);

  // Without the trailing event sub-file every event word is 0; a first time not below the second becomes 0.
  Bytes noEvents;
  noEvents.data.assign(good.data.begin(), good.data.end() - 32 - 12);
  noEvents.PokeAt<float>(512, 5.0f);
  WriteBytes(dir / "a.cgm", noEvents.Str());
  VXAnalysisData e;
  ASSERT_EQ(e.OpenAnalysis((dir / "a.spc").c_str(), 0), 1);
  EXPECT_EQ(e.GetChroEventAt(0), 0u);
  EXPECT_EQ(e.GetChroEventAt(2), 0u);
  EXPECT_EQ(e.GetSpecTimeAtIndex(0), 0.0);

  // The older form: one TIC channel of integers; a point count beyond the file fails.
  WriteBytes(dir / "a.cgm", OldFormCgm({60.0f, 120.0f, 180.0f}, {7, 9, 8}).Str());
  VXAnalysisData o;
  ASSERT_EQ(o.OpenAnalysis((dir / "a.spc").c_str(), 0), 1);
  EXPECT_EQ(o.GetChroChSize(0), 3u);
  EXPECT_EQ(o.GetChroChMax(0), 9.0);
  EXPECT_DOUBLE_EQ(o.GetSpecTimeAtIndex(2), 3.0);
  Bytes oldHuge = OldFormCgm({60.0f}, {7});
  oldHuge.PokeAt<uint32_t>(512 + 16, 0x20000000);
  WriteBytes(dir / "a.cgm", oldHuge.Str());
  EXPECT_EQ(OpenAndReadAll(dir / "a.spc"), 0);
}

TEST_F(FlatBadInput, SegmentAndConfigurationSideFiles) {
  WriteBytes(dir / "s.spc", AcquisitionSpc().Str());
  WriteBytes(dir / "s.cgm", AcquisitionCgm().Str());

  // A count beyond the file: reported, no segments.
  Bytes lying = SectionHeader(50, 4.0f);
  lying.Append(SegmentRecord(AcqSegment(0)));
  WriteBytes(dir / "s.sec", lying.Str());
  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis((dir / "s.spc").c_str(), 0), 1);
  EXPECT_TRUE(a.Segments().empty());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Unable to Open " + dir / "s.sec" + " File.");

  // Version 4.5: the count without records; version 3: 52-byte records that carry the sample defaults.
  WriteBytes(dir / "s.sec", SectionHeader(2, 4.5f).Str());
  VXAnalysisData b;
  ASSERT_EQ(b.OpenAnalysis((dir / "s.spc").c_str(), 0), 1);
  EXPECT_EQ(b.GetNumSegments(), 2u);
  EXPECT_TRUE(b.Segments().empty());

  Bytes old = SectionHeader(1, 3.0f);
  old.Field("Seg-1", 12);
  old.Put(uint32_t{1});
  old.Put(uint32_t{3});
  old.Zeros(32);
  WriteBytes(dir / "s.sec", old.Str());
  VXAnalysisData c;
  ASSERT_EQ(c.OpenAnalysis((dir / "s.spc").c_str(), 0), 1);
  ASSERT_EQ(c.Segments().size(), 1u);
  unsigned first = 0, last = 0;
  EXPECT_TRUE(c.GetSpectrumRange(0u, first, last));
  EXPECT_TRUE(c.GetSpectrumRange("Seg-1", first, last));
  EXPECT_EQ(last, 3u);

  // Every old record takes its vial from the sample texts (none here), not from the record before it.
  Bytes two = SectionHeader(2, 3.0f);
  for (const auto& [name, from, to] : {std::tuple{"Seg-1", 1u, 1u}, std::tuple{"Seg-2", 2u, 3u}}) {
    two.Field(name, 12);
    two.Put(uint32_t{from});
    two.Put(uint32_t{to});
    two.Zeros(32);
  }
  WriteBytes(dir / "s.sec", two.Str());
  VXAnalysisData vials;
  ASSERT_EQ(vials.OpenAnalysis((dir / "s.spc").c_str(), 0), 1);
  ASSERT_EQ(vials.Segments().size(), 2u);
  for (const SEGMENTRECORD_V40& record : vials.Segments()) EXPECT_EQ(FieldText(record.vialPos), "");

  // ".bic" files: wrong words and an image that does not unpack are reported; the open goes on.
  Bytes words;
  words.Put(uint32_t{2});
  words.Put(uint32_t{256});
  WriteBytes(dir / "s.bic", words.Str());
  messages.clear();
  VXAnalysisData d;
  ASSERT_EQ(d.OpenAnalysis((dir / "s.spc").c_str(), 0), 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "BIC file version not found or incompatible, unable to load instrument settings.");
  Bytes image;
  image.Put(uint32_t{1});
  image.Put(uint32_t{256});
  image.Put(uint32_t{999999});
  WriteBytes(dir / "s.bic", image.Str());
  messages.clear();
  VXAnalysisData e;
  ASSERT_EQ(e.OpenAnalysis((dir / "s.spc").c_str(), 0), 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "Error unpacking Instrument Setting file");
  EXPECT_EQ(e.GetInstrConfigType(), 0u);
}

// Mutated copies of the golden files, opened and read whole: no crash, no hang, no over-read.
TEST_F(FlatBadInput, MutationLoop) {
  struct Target {
    std::string name;
    Bytes bytes;
    std::string open;
  };
  const std::vector<Target> targets = {
      {"f.spc", AcquisitionSpc(), "f.spc"},
      {"f.cgm", AcquisitionCgm(), "f.spc"},
      {"f.sec", AcquisitionSec(), "f.spc"},
      {"f.ms1", MaldiFile({1.0f, 2.0f, 3.0f}, {{65536, 131072, -65536}, {1, 2, 3}}, 16, 0), "f.ms1"},
      {"f.rs1", ResultSpectrum({1.0f, 2.0f}, {3.0f, 4.0f}, false, false, 0, "r", 1.0, 2.0, "CalAcqConstA=1\r\n"),
       "f.rs1"},
  };
  std::mt19937 rng(20261213);
  // A fixed count of seeded rounds: the same mutations on every machine, however busy.
  for (int round = 0; round < 15; ++round) {
    for (const Target& t : targets) {
      for (const Target& other : targets) WriteBytes(dir / other.name, other.bytes.Str());
      Bytes m = t.bytes;
      const int edits = 1 + static_cast<int>(rng() % 8);
      for (int e = 0; e < edits; ++e) {
        const size_t at = rng() % m.size();
        switch (rng() % 4) {
          case 0:
            m.data[at] = static_cast<uint8_t>(rng());
            break;
          case 1:
            m.data[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
          case 2:
            if (at + 4 <= m.size()) m.PokeAt<uint32_t>(at, rng());
            break;
          default:
            m.data.resize(at + 1);
            break;
        }
      }
      WriteBytes(dir / t.name, m.Str());
      OpenAndReadAll(dir / t.open);
    }
  }
}

}  // namespace
