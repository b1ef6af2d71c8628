#include "data/analysis/tests/CompoundFixture.h"
#include "data/analysis/tests/ConvertedFixture.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/LcMethod.h"
#include "data/records/VXMsMethod.h"
#include "platform/core/Crt.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace compoundfixture;

TEST_F(CompoundAnalysis, ResultSpectraAreSavedListedReplacedAndDeleted) {
  const std::string file = Record();
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  const double x[3] = {100.123456789, 200.5, 300.25};
  const double y[3] = {5000.0, 7.5, 12.0};
  const double constants[2] = {3.0e-4, 0.5};
  const std::string title(200, 't');
  ASSERT_TRUE(a.SaveSpecDataFile("sum 1-4", x, y, 3, title.c_str(), 100.0, 300.0, constants, 0, FALSE));
  // Replacing under the same name lists it once; a refused replace keeps the result that was there.
  ASSERT_TRUE(a.SaveSpecDataFile("sum 1-4", x, y, 3, "second", 100.0, 300.0, constants, 0, TRUE));
  EXPECT_FALSE(a.SaveSpecDataFile("sum 1-4", x, y, 0, "broken", 0.0, 0.0, constants, 0, TRUE));
  ASSERT_TRUE(a.SaveSpecDataFile("other", x, y, 3, "x", 0.0, 0.0, static_cast<VXAnalysisCalEngine*>(nullptr), 0));
  for (const char* bad : {"a/b", "a\\b", "a:b", "a!b", "name-of-thirty-two-characters-xx"})
    EXPECT_FALSE(a.SaveSpecDataFile(bad, x, y, 3, "x", 0.0, 0.0, constants, 0, 0)) << bad;
  unsigned long count = 0;
  EXPECT_TRUE(a.GetNumResultSpcs(&count));
  EXPECT_EQ(count, 2u);

  double rx[3], ry[3];
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;
  std::string readTitle;
  ASSERT_TRUE(a.ReadResultSpectrum(rx, ry, &n, "sum 1-4", engine, readTitle));
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(readTitle, "second");
  EXPECT_EQ(rx[0], static_cast<double>(static_cast<float>(x[0])));
  EXPECT_EQ(ry[0], 5000.0);  // centroided: the first intensity stays
  EXPECT_EQ(ry[1], 7.5);
  ASSERT_NE(engine, nullptr);
  double stored[2] = {};
  engine->GetCalConsts(stored);
  EXPECT_EQ(stored[0], 3.0e-4);
  EXPECT_EQ(stored[1], 0.5);
  delete engine;
  EXPECT_TRUE(a.IsResultSpectrumCentroid());
  double bx = 0, by = 0;
  a.GetResultSpectrumBasePeak(&bx, &by);
  EXPECT_EQ(by, 5000.0);
  // The acquired range saved with the result comes back with it.
  double low = 0, high = 0;
  EXPECT_EQ(a.ReadResultSpectrumXRange(&low, &high), 1);
  EXPECT_EQ(low, 100.0);
  EXPECT_EQ(high, 300.0);
  // The current spectrum is untouched by reading a result.
  EXPECT_EQ(a.GetSpectrumIndex(), 0);

  ASSERT_TRUE(a.DeleteResultSpec("other"));
  EXPECT_TRUE(a.GetNumResultSpcs(&count));
  EXPECT_EQ(count, 1u);
  a.CloseAnalysis();

  // The long title was cut to 129 characters; reopened, the result is still there.
  VXAnalysisStorage b;
  ASSERT_EQ(b.OpenAnalysis(file.c_str(), 0), 1);
  ASSERT_TRUE(b.SaveSpecDataFile("long", x, y, 3, title.c_str(), 0.0, 0.0, constants, 0, FALSE));
  ASSERT_TRUE(b.ReadResultSpectrum(rx, ry, &n, "long", engine, readTitle));
  delete engine;
  EXPECT_EQ(readTitle, title.substr(0, 129));
  EXPECT_EQ(ry[0], 0.0);  // profile: the first intensity reads as 0
  ASSERT_TRUE(b.ReadResultSpectrum(rx, ry, &n, "sum 1-4", engine, readTitle));
  delete engine;
}

TEST_F(CompoundAnalysis, ResultChromatogramsKeepTheirPointsAndName) {
  const std::string file = Record();
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  const double t[3] = {0.5, 1.0, 1.5};
  const double v[3] = {3.0, -1.0, 9.0};
  const std::string longName(40, 'c');
  ASSERT_TRUE(a.SaveChroDataFile("xic 500", t, v, 3, longName.c_str()));
  ASSERT_TRUE(a.SaveChroDataFile("xic 500", t, v, 2, "again"));
  unsigned long count = 0, size = 0;
  EXPECT_TRUE(a.GetNumResultChros(&count));
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(a.GetResultChroSize("xic 500", size, 0));
  EXPECT_EQ(size, 2u);
  double rt[2], idx[2], rv[2];
  unsigned long ev[2];
  std::string title;
  ASSERT_EQ(a.ReadResultChromatogram(rt, idx, rv, ev, "xic 500", title), 2u);
  EXPECT_EQ(title, "again");
  EXPECT_DOUBLE_EQ(rt[1], 1.0);
  EXPECT_EQ(rv[1], -1.0);
  double lo = 0, hi = 0;
  a.GetResultChroMin(lo);
  a.GetResultChroMax(hi);
  EXPECT_EQ(lo, -1.0);
  EXPECT_EQ(hi, 3.0);
  std::string name;
  a.GetResultChroName(name);
  EXPECT_EQ(name, "xic 500");
  EXPECT_EQ(a.ReadResultChromatogram(rt, idx, rv, ev, "missing", title), 0u);
  ASSERT_TRUE(a.DeleteResultChro("xic 500"));
  EXPECT_TRUE(a.GetNumResultChros(&count));
  EXPECT_EQ(count, 0u);
}

// Fails the n-th write of a result's bytes (counted from 1 after `Arm`).
class FailingWrites : public VXAnalysisStorage {
 public:
  void Arm(int n) { writes_ = 0, failAt_ = n; }

 protected:
  bool WriteResultBytes(VXStream* stream, const std::vector<uint8_t>& bytes) override {
    return ++writes_ != failAt_ && VXAnalysisStorage::WriteResultBytes(stream, bytes);
  }

 private:
  int writes_ = 0, failAt_ = 0;
};

// A save that fails part-way (at each of the five streams of a result spectrum, at the chromatogram's one)
// leaves the old result whole and listed once, in this session and after reopening.
TEST_F(CompoundAnalysis, ResultSavesFailingPartWayKeepTheOldResult) {
  const std::string file = Record();
  const double x[3] = {100, 200, 300}, oldY[3] = {1, 2, 3}, newY[3] = {7, 8, 9};
  const double constants[2] = {3.0e-4, 0.5};
  auto check = [&](VXAnalysisStorage& a) {
    EXPECT_EQ(ResultCounts(a), std::make_pair(1L, 1L));
    const ResultSpectrum r = ReadResult(a, "r");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.title, "old");
    EXPECT_EQ(r.y, (std::vector<double>{1, 2, 3}));
    std::string title;
    double t[3], scans[3], v[3];
    unsigned long events[3];
    ASSERT_EQ(a.ReadResultChromatogram(t, scans, v, events, "c", title), 3u);
    EXPECT_EQ(title, "old");
    EXPECT_EQ(v[2], 3.0);
  };
  {
    FailingWrites a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    ASSERT_TRUE(a.SaveSpecDataFile("r", x, oldY, 3, "old", 0.0, 0.0, constants, 0, TRUE));
    ASSERT_TRUE(a.SaveChroDataFile("c", x, oldY, 3, "old"));
    for (int fail = 1; fail <= 5; ++fail) {
      a.Arm(fail);
      EXPECT_FALSE(a.SaveSpecDataFile("r", x, newY, 3, "new", 0.0, 0.0, constants, 0, TRUE)) << fail;
    }
    a.Arm(1);
    EXPECT_FALSE(a.SaveChroDataFile("c", x, newY, 3, "new"));
    a.Arm(3);
    EXPECT_FALSE(a.SaveSpecDataFile("fresh", x, newY, 3, "new", 0.0, 0.0, constants, 0, TRUE));
    check(a);
  }
  VXAnalysisStorage reopened;
  ASSERT_EQ(reopened.OpenAnalysis(file.c_str(), 0), 1);
  check(reopened);
}

// The result elements themselves: made aside with the streams the mask names, in place only when committed,
// opened again with the same set.
TEST_F(CompoundAnalysis, ResultElementsAreMadeAsideAndPutInPlace) {
  const std::string file = Record();
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  ASSERT_TRUE(a.CreateTemp("ResSpectrum", "t", 0x03));
  for (const char* name : {"anheader", "index", "spc", "cgm", "bic", "cal", "log"})
    EXPECT_NE(a.TempStream(name), nullptr) << name;
  EXPECT_EQ(a.TempStream("msm"), nullptr);
  a.CloseTemp();  // discarded
  EXPECT_EQ(ResultCounts(a).first, 0);
  EXPECT_FALSE(a.OpenTemp("ResSpectrum", "t", 0));

  ASSERT_TRUE(a.CreateTemp("ResSpectrum", "t", 0x04));
  EXPECT_NE(a.TempStream("msm"), nullptr);
  ASSERT_TRUE(a.CommitTemp());
  EXPECT_EQ(a.TempStream("spc"), nullptr);
  EXPECT_EQ(ResultCounts(a).first, 1);
  EXPECT_TRUE(a.OpenTemp("ResSpectrum", "t", 0x04));
  EXPECT_NE(a.TempStream("msm"), nullptr);
  EXPECT_FALSE(a.OpenTemp("ResSpectrum", "t", 0x01));  // it has no "cgm"
  EXPECT_FALSE(a.CommitTemp());                        // nothing made
  EXPECT_FALSE(a.CreateTemp("ResSpectrum", "a/b", 0));

  ASSERT_TRUE(a.CreateTemp("ResChro", "s"));
  const char bytes[] = "abc";
  ASSERT_TRUE(a.TempStream("s")->Write(bytes, 3));
  ASSERT_TRUE(a.CommitTemp());
  ASSERT_TRUE(a.OpenTemp("ResChro", "s"));
  EXPECT_EQ(a.TempStream("s")->GetSize(), 3u);
  a.CloseTemp();
  EXPECT_EQ(ResultCounts(a), std::make_pair(1L, 1L));
}

TEST_F(CompoundAnalysis, CalibrationEntriesAreAppendedAndTheAcquisitionEntryStays) {
  const std::string file = Record();
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  VXOspreyCalEngine recal;
  double constants[2] = {2.6e-4, 0.25};
  recal.SetCalConsts(constants);
  a.SetNewCalibConst(&recal);
  ASSERT_TRUE(a.SaveNewCalibConst(static_cast<const char*>(nullptr)));
  unsigned count = 0;
  EXPECT_TRUE(a.GetNumCalibConst(count));
  EXPECT_EQ(count, 2u);
  std::string text;
  ASSERT_TRUE(a.ReadNewCalibConst(nullptr, text, -1, 0));
  EXPECT_EQ(text, StringPrintf("%.20lG %.20lG", 2.6e-4, 0.25));
  // The constants form appends too: the acquisition entry is never replaced.
  const double more[2] = {2.7e-4, 0.5};
  ASSERT_TRUE(a.SaveNewCalibConst(more));
  EXPECT_TRUE(a.GetNumCalibConst(count));
  EXPECT_EQ(count, 3u);
  tagCALIBHDR entries[2];
  tagCALIBHDR* out = entries;
  ASSERT_TRUE(a.GetAllCalibConst(out, 2u));
  EXPECT_EQ(entries[0].constA, 2.5e-4);
  EXPECT_EQ(FieldText(entries[0].name), "Acquisition Calibration");
  EXPECT_EQ(FieldText(entries[1].name), "Analysis");
  a.CloseAnalysis();
  VXAnalysisStorage b;
  ASSERT_EQ(b.OpenAnalysis(file.c_str(), 0), 1);
  EXPECT_TRUE(b.MassRecalibrated());
  double acq[2] = {};
  EXPECT_TRUE(b.GetOrigCalibConst(acq));
  EXPECT_EQ(acq[0], 2.5e-4);
}

TEST_F(CompoundAnalysis, TextsAreReplacedWhole) {
  const std::string file = Record();
  {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    ASSERT_TRUE(a.SaveSettingsData("SpecView\\Smoothing=5\r\nlong line"));
    ASSERT_TRUE(a.SaveSettingsData("short"));
    ASSERT_TRUE(a.SaveSpecPeakLabel("1;2;"));
    ASSERT_TRUE(a.SaveChroPeakLabel("3;"));
    std::string text;
    ASSERT_TRUE(a.GetSettingsData(text));
    EXPECT_EQ(text, "short");
    ASSERT_TRUE(a.GetSpecPeakLabel(text));
    EXPECT_EQ(text, "1;2;");
  }
  // A shorter text leaves a stream of exactly its length.
  EXPECT_EQ(StreamBytes(file, "settings"), "short");
  EXPECT_EQ(StreamBytes(file, "specpeaklabel"), "1;2;");
  EXPECT_EQ(StreamBytes(file, "chropeaklabel"), "3;");
  VXAnalysisStorage b;
  ASSERT_EQ(b.OpenAnalysis(file.c_str(), 0), 1);
  std::string text;
  ASSERT_TRUE(b.GetChroPeakLabel(text));
  EXPECT_EQ(text, "3;");
  b.CloseAnalysis();
  VXAnalysisStorage closed;
  EXPECT_FALSE(closed.SaveSettingsData("x"));
}

std::unique_ptr<VXMsMethod> OneSegmentMethod() {
  auto m = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  auto segment = std::make_unique<VXMsSegment>(0.0f, 5.0f, 1);
  segment->AddEvent(std::make_unique<VXMsEvent>(1));
  m->AddSegment(std::move(segment));
  return m;
}

TEST_F(CompoundAnalysis, ConfigurationsGoToTheirSegmentOrTheOpenStream) {
  const std::string file = Record();
  const std::unique_ptr<VXMsMethod> method = OneSegmentMethod();
  {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    LcMethod empty;
    EXPECT_FALSE(a.SaveConfiguration(std::string("Seg-B"), &empty));  // nothing to store
    LcMethod lc;
    lc.Update(ASMethodSection("G1329A"));
    lc.Update(std::string("gradient"));
    ASSERT_TRUE(a.SaveConfiguration(std::string("Seg-B"), &lc));
    ASSERT_TRUE(a.SaveConfiguration(std::string("Seg-B"), method.get()));
    // Saved again, each replaces the one before.
    ASSERT_TRUE(a.SaveConfiguration(std::string("Seg-B"), &lc));
    ASSERT_TRUE(a.SaveConfiguration(std::string("Seg-B"), method.get()));
    EXPECT_FALSE(a.SaveConfiguration(std::string(), method.get()));
    // An opened analysis holds no configuration stream open: the stream forms refuse.
    CInstrumentConfig config;
    EXPECT_FALSE(a.SaveConfiguration(&config));
    EXPECT_FALSE(a.SaveConfiguration(method.get()));
  }
  const std::vector<uint8_t> image = method->FileImage();
  EXPECT_EQ(StreamBytes(file, "RawData/Seg-B/msm"), std::string(image.begin(), image.end()));
  VXAnalysisStorage b;
  ASSERT_EQ(b.OpenAnalysis(file.c_str(), 0), 1);
  EXPECT_EQ(b.GetLcMethodConfig(0), nullptr);  // Seg-A has none
  LcMethod* lc = b.GetLcMethodConfig(2);
  ASSERT_NE(lc, nullptr);
  EXPECT_NE(lc->Autosampler(), nullptr);
  std::string comment;
  lc->GetComments(comment);
  EXPECT_EQ(comment, "gradient");
  VXMsMethod* read = b.GetMsMethodConfig(3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->FileImage(), image);

  // A file being built holds its configuration stream open; the writer reports TRUE on success.
  struct Case {
    unsigned mask;
    const char* stream;
  };
  for (const Case c : {Case{0xF3, "bic"}, Case{0xF5, "msm"}}) {
    const std::string made = dir / (std::string("made-") + c.stream + ".dat");
    CInstrumentConfig config;
    std::vector<uint8_t> expected;
    {
      VXAnalysisStorage w;
      ASSERT_TRUE(w.CreateMain(made, "RawData"));
      ASSERT_TRUE(w.CreateSub(c.mask));
      if (c.mask == 0xF3) {
        ASSERT_TRUE(w.SaveConfiguration(&config));
        expected = config.FileImage();
      } else {
        ASSERT_TRUE(w.SaveConfiguration(method.get()));
        expected = image;
      }
    }
    EXPECT_EQ(StreamBytes(made, std::string("RawData/") + c.stream), std::string(expected.begin(), expected.end()))
        << c.stream;
  }
}

TEST_F(CompoundAnalysis, ConversionWritersBuildAnAnalysisThatReadsBack) {
  const std::string file = dir / "converted.dat";
  struct Spec {
    const char* segment;
    bool centroid, corrected;
    unsigned byte29;
  };
  const Spec specs[] = {{"A", false, true, 0}, {"A", true, false, 0}, {"B", false, false, 7}};
  const std::string comment(200, 'c');
  {
    VXAnalysisStorage w;
    const double x0[2] = {1, 2};
    EXPECT_FALSE(w.SaveSpecData(x0, x0, 2, 0, 0, 0, 0, nullptr, 0));  // nothing open
    ASSERT_TRUE(w.OpenSpecFile(file.c_str(), 0, "4.2", 1));
    for (int k = 0; k < 3; ++k) {
      const double x[2] = {100.0 + k, 200.0}, y[2] = {5.0, 6.5};
      std::string id = specs[k].segment;
      // Each write reports its real result.
      ASSERT_TRUE(w.SaveSpecData(x, y, 2, k, specs[k].centroid, specs[k].byte29, 3, &id, specs[k].corrected)) << k;
    }
    ASSERT_TRUE(w.SaveSpecAnalysisHeader(3, 100.0, 200.0, comment.c_str()));
    ASSERT_TRUE(w.SaveLogData(2.5e-4, 0.125));
    ASSERT_TRUE(w.SaveSpecSectionHeader());
    Bytes cal;
    cal.Put<uint32_t>(1);
    cal.Put(2.5e-4);
    cal.Put(0.125);
    cal.Field("Acquisition Calibration", 512);
    ASSERT_TRUE(w.SaveRawCalibData(cal.data.data(), static_cast<unsigned>(cal.size())));
    // An analysis opens with a chromatogram header, here one without points.
    Bytes chro;
    chro.Zeros(520);
    ASSERT_TRUE(w.SaveRawChroData(chro.data.data(), static_cast<unsigned>(chro.size())));
  }
  const std::string an = StreamBytes(file, "RawData/anheader");
  const std::string lines = "CalAcqConstA=0.00025\r\nCalAcqConstB=0.125\r\n";
  ASSERT_EQ(an.size(), 520u + 64 + lines.size() + 1);
  EXPECT_EQ(std::string(an.c_str() + 96), comment.substr(0, 129));
  EXPECT_EQ(At<uint32_t>(an, 32), 3u);
  EXPECT_EQ(At<uint32_t>(an, 256), 520u);
  EXPECT_EQ(At<uint32_t>(an, 520), 65u + lines.size());
  EXPECT_EQ(At<uint32_t>(an, 524), 4096u);
  EXPECT_EQ(At<uint32_t>(an, 528), 64u);
  EXPECT_EQ(an.substr(520 + 64), lines + '\0');
  const std::string index = StreamBytes(file, "RawData/index");
  ASSERT_EQ(index.size(), 3u * 36);
  const uint8_t flags[3] = {0x10, 0x80, 0x00};
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(At<uint32_t>(index, k * 36), k * 16);
    EXPECT_EQ(static_cast<uint8_t>(index[k * 36 + 5]), 0x80);
    EXPECT_EQ(At<uint16_t>(index, k * 36 + 6), k);
    EXPECT_EQ(static_cast<uint8_t>(index[k * 36 + 28]), flags[k]) << k;
  }
  EXPECT_EQ(index[2 * 36 + 29], 7);
  EXPECT_EQ(index[2 * 36 + 30], 3);

  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  ASSERT_EQ(a.GetNumSpectra(), 3u);
  ASSERT_EQ(a.GetNumSegments(), 2u);  // one announced, two used
  unsigned first = 0, last = 0;
  EXPECT_TRUE(a.GetSpectrumRange("A", first, last));
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 2u);
  EXPECT_TRUE(a.GetSpectrumRange("B", first, last));
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(last, 3u);
  double x[2], y[2];
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;
  a.SetTDCSaturationCorrectionOn(FALSE);
  a.SetCurSpectrum(1);
  ASSERT_TRUE(a.ReadSpectrum(x, y, &n, engine));
  delete engine;
  EXPECT_EQ(x[0], 101.0);
  EXPECT_EQ(y[0], 5.0);
  EXPECT_EQ(y[1], 6.5);
  double constants[2] = {};
  EXPECT_TRUE(a.GetOrigCalibConst(constants));
  EXPECT_EQ(constants[1], 0.125);
}

// A file just written has an empty calibration stream: the first entry stored is entry 0, the calibration the file
// opens with. A count that cannot be read is never taken for none: the stream is left as it is.
TEST_F(CompoundAnalysis, TheFirstCalibrationEntryOfANewFileIsTheOneItOpensWith) {
  const double constants[2] = {2.6e-4, 0.25};
  struct Case {
    const char* name;
    std::string calBefore;
    bool stored;
  };
  const Case cases[] = {{"empty", "", true}, {"damaged", std::string("\x01\x00", 2), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / (std::string(c.name) + ".dat");
    {
      VXAnalysisStorage w;
      ASSERT_TRUE(w.OpenSpecFile(file.c_str(), 0, "4.2", 1));
      const double x[2] = {100.0, 200.0}, y[2] = {5.0, 6.5};
      ASSERT_TRUE(w.SaveSpecData(x, y, 2, 0, 1, 0, 0, nullptr, 0));
      ASSERT_TRUE(w.SaveSpecAnalysisHeader(1, 100.0, 200.0, "result"));
      ASSERT_TRUE(w.SaveLogData(constants[0], constants[1]));
      ASSERT_TRUE(w.SaveSpecSectionHeader());
      std::string cal = c.calBefore;
      if (!cal.empty()) {
        ASSERT_TRUE(w.SaveRawCalibData(reinterpret_cast<unsigned char*>(cal.data()), 2));
      }
      EXPECT_EQ(w.SaveNewCalibConst(constants) != 0, c.stored);
      Bytes chro;
      chro.Zeros(520);
      ASSERT_TRUE(w.SaveRawChroData(chro.data.data(), static_cast<unsigned>(chro.size())));
    }
    const std::string cal = StreamBytes(file, "RawData/cal");
    if (!c.stored) {
      EXPECT_EQ(cal, c.calBefore);
      continue;
    }
    ASSERT_EQ(cal.size(), 4u + 528u);
    EXPECT_EQ(At<uint32_t>(cal, 0), 1u);
    messages.clear();
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
    double acquisition[2] = {};
    EXPECT_TRUE(a.GetOrigCalibConst(acquisition));
    EXPECT_EQ(acquisition[0], constants[0]);
    EXPECT_EQ(acquisition[1], constants[1]);
    EXPECT_FALSE(a.MassRecalibrated());
  }
}

// The store keeps a calibration only where it is read back: the first constants of a new file are entry 0, the
// one it opens with; a recalibration goes behind entry 0. A file without entry 0 (written before its copies took
// the source's constants, or from a source without any) has nothing to recalibrate from and is left as it is.
TEST_F(CompoundAnalysis, ACalibrationIsStoredOnlyWhereTheFileReadsItBack) {
  const double* constants = convertedfixture::kConstants;
  // A converted file at `name`, with or without its first constants.
  auto converted = [&](const std::string& name, bool storeConstants) {
    const std::string file = dir / (name + ".dat");
    convertedfixture::WriteConverted(file, storeConstants);
    return file;
  };
  double recalibration[2] = {2.61e-4, 0.3};
  struct Case {
    const char* name;
    std::function<std::string()> file;
    bool apply;         // Apply Calibration on the reopened file
    bool stored;        // what the apply reports
    uint32_t entries;   // in the stream afterwards
    bool recalibrated;  // on reopening
  };
  const Case cases[] = {
      {"new file with constants", [&] { return converted("new", true); }, false, true, 1, false},
      {"empty stream", [&] { return converted("empty", false); }, true, false, 0, false},
      {"stream with the acquisition entry", [&] { return Record("entries"); }, true, true, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.file();
    const std::string before = StreamBytes(file, "RawData/cal");
    if (c.apply) {
      VXAnalysisStorage a;
      ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
      VXOspreyCalEngine recal;
      recal.SetCalConsts(recalibration);
      a.SetNewCalibConst(&recal);
      EXPECT_EQ(a.SaveNewCalibConst(static_cast<const char*>(nullptr)) != 0, c.stored);
    }
    const std::string after = StreamBytes(file, "RawData/cal");
    if (!c.stored) {
      EXPECT_EQ(after, before);
    }
    VXAnalysisStorage b;
    ASSERT_EQ(b.OpenAnalysis(file.c_str(), 0), 1);
    unsigned count = 0;
    EXPECT_TRUE(b.GetNumCalibConst(count));
    EXPECT_EQ(count, c.entries);
    EXPECT_EQ(b.MassRecalibrated() != 0, c.recalibrated);
    double newest[2] = {};
    if (c.recalibrated) {
      ASSERT_TRUE(b.ReadNewCalibConst(nullptr, newest, -1, 0));
      EXPECT_EQ(newest[0], recalibration[0]);
      EXPECT_EQ(newest[1], recalibration[1]);
    } else if (c.entries > 0) {
      EXPECT_TRUE(b.GetOrigCalibConst(newest));
      EXPECT_EQ(newest[0], constants[0]);
      EXPECT_EQ(newest[1], constants[1]);
    }
  }
}

TEST_F(CompoundAnalysis, RawStreamsAreWrittenBackAsBytes) {
  const std::string file = Record();
  unsigned char bytes[5] = {'b', 'y', 't', 'e', 's'};
  {
    VXAnalysisStorage closed;
    EXPECT_FALSE(closed.SaveRawLogData(bytes, 5));
    EXPECT_FALSE(closed.SaveRawConfiguration("Seg-A", bytes, 5));
    EXPECT_FALSE(closed.SaveRawSegmentData(bytes, 5));
  }
  {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    ASSERT_TRUE(a.SaveRawConfiguration("Seg-A", bytes, 5));
    ASSERT_TRUE(a.SaveRawLogData(bytes, 2));
    EXPECT_TRUE(a.SaveRawLogData(nullptr, 0));   // nothing to write needs no bytes
    EXPECT_FALSE(a.SaveRawLogData(nullptr, 3));  // but a count of bytes does
    SEGMENTRECORD_V40 record;
    SetFieldText(record.name, "Only");
    record.firstSpectrum = 1;
    record.lastSpectrum = 4;
    const SEGMENTRECORD_V40* records = &record;
    ASSERT_TRUE(a.SaveRawSegmentData(records, 1u));
  }
  EXPECT_EQ(StreamBytes(file, "RawData/Seg-A/bic"), "bytes");
  EXPECT_EQ(StreamBytes(file, "RawData/log"), "by");  // the log held one byte: written over, not shortened
  // The section keeps its stream size: one record written over the first of two.
  const std::string section = StreamBytes(file, "RawData/spcsection");
  ASSERT_EQ(section.size(), 132u + 2 * 416);
  EXPECT_EQ(At<uint32_t>(section, 0), 1u);
  VXAnalysisStorage b;
  ASSERT_EQ(b.OpenAnalysis(file.c_str(), 0), 1);
  ASSERT_EQ(b.GetNumSegments(), 1u);
  unsigned first = 0, last = 0;
  EXPECT_TRUE(b.GetSpectrumRange("Only", first, last));
  EXPECT_EQ(last, 4u);
}

}  // namespace
