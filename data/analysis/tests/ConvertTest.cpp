// Conversion of flat analyses into compound ".dat" files: the golden flat acquisition stream by stream, the side
// files, what stays behind, what is refused, MALDI files with their shared axis, and damaged inputs.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/tests/CompoundFixture.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/VXRDataMessages.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "platform/core/File.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <random>
#include <set>

namespace {

using namespace flatfixture;
using compoundfixture::At;
using compoundfixture::StreamBytes;
namespace fs = std::filesystem;

// A calibration context the MALDI engine reads (settings, then a type-5 equation).
const char* const kMaldiContext =
    "SerialNumber=SN-0042\nInstrumentType=3\nInstrumentMode=Linear\nNegativeIons=OFF\nTimeDelta=0\n"
    "MaxDataChannels=0\nFlightLength=1200\nAcceleratingVoltage=20000\nCal_A2=0\nInitialVelocity=300\n"
    "ExtractDistance=3\nStageTwoDistance=9\nGridVoltage=94\nDEPercent=0.5\nPulseDelay=150\nPulseSwitchDelay=50\n"
    "FieldFreeDistance=1200\nGuideWireVoltage=0\nGuideWireCorrection=0\nMirrorLength=0\nMirrorVoltageRatio=1\n"
    "MultiplierAccelDistance=0\nMultiplierAccelVoltage=0\nDEDecayConstants=0\nGridRatioCorrection=0\n"
    "GridAbsoluteCorrection=0\nExtractCorrection=0\nPulseEnable=ON\n"
    "CalAcqType=5\nReadCalAnal=TRUE\nCalAnalA0=25.5\nCalAnalA1=0.125\nCalAnalA2=0.001\nCalAnalA3=1e-05\n"
    "CalAnalA4=2.5\n";

// Reads a fixed-width text field: takes n bytes and cuts them at the first NUL. Where the field
// has no NUL, find gives npos and all n bytes come back. An offset past the end of the string
// makes substr throw, so the tests assert a stream's size before they read from it.
std::string Text(const std::string& bytes, size_t offset, size_t n) {
  std::string s = bytes.substr(offset, n);
  return s.substr(0, s.find('\0'));
}

// GoogleTest builds a new fixture for each test, so the directory and the message list are not
// carried from one test to the next. Inside a test they are shared by all its table cases, which
// is why the loops rewrite their inputs and clear the messages themselves.
class Convert : public ::testing::Test {
 protected:
  // The handler captures this fixture and is installed process-wide, so TearDown has to take it
  // out again; a message arriving later would otherwise be written into a destroyed object.
  void SetUp() override {
    VXRDataMessages::SetMessageHandler([this](int, const std::string& text) { messages.push_back(text); });
  }
  void TearDown() override { VXRDataMessages::SetMessageHandler(nullptr); }

  // The golden flat acquisition with its side files; the ".spc" path.
  std::string WriteAcquisition(const std::string& name = "run") {
    WriteBytes(dir / (name + ".spc"), AcquisitionSpc().Str());
    WriteBytes(dir / (name + ".cgm"), AcquisitionCgm().Str());
    WriteBytes(dir / (name + ".sec"), AcquisitionSec().Str());
    return dir / (name + ".spc");
  }

  // A MALDI flat file (a shared three-point axis, two spectra, the type-5 context in its log) with a ".cal" and
  // a ".lbs" beside it, converted; the ".dat" path.
  std::string ConvertMaldi(const std::vector<float>& axis) {
    Bytes file = MaldiFile(axis, {{5, 6, 7}, {8, 9, 10}}, 16, 1);
    // The word at 248 receives the file's size before the log block is appended, which is the
    // offset where that block will begin. Swapping this line with the Append would make it point
    // past the log.
    file.PokeAt<uint32_t>(248, static_cast<uint32_t>(file.size()));
    file.Append(LogBlock(kMaldiContext));
    WriteBytes(dir / "m.ms1", file.Str());
    WriteBytes(dir / "m.cal", "1 2\r\n");
    WriteBytes(dir / "m.lbs", "L\r\n");
    VXAnalysisData flat;
    // The second argument 1 removes the converted original, so callers find "m.dat" but no
    // "m.ms1". An EXPECT is used because an ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(flat.Convert(dir / "m.ms1", 1, 0));
    return dir / "m.dat";
  }

  // Walks an open analysis from the first spectrum to the last: selects each one, sizes the
  // buffers from GetSpectrumSize, then reads the points. Returning plain vectors lets two analyses
  // be compared with one equality, and the checks inside also make it a readability test for
  // converted files.
  static std::vector<std::pair<std::vector<double>, std::vector<double>>> AllSpectra(VXAnalysisBase& a) {
    std::vector<std::pair<std::vector<double>, std::vector<double>>> out;
    for (unsigned long i = 0; i < a.GetNumSpectra(); ++i) {
      EXPECT_EQ(a.SetCurSpectrum(static_cast<long>(i)), static_cast<long>(i));
      std::vector<double> x(a.GetSpectrumSize()), y(a.GetSpectrumSize());
      unsigned long n = 0;
      VXAnalysisCalEngine* engine = nullptr;
      EXPECT_TRUE(a.GetSpectrumData(x.data(), y.data(), &n, engine));
      // The engine handed back through the reference belongs to the caller. It is freed for every
      // spectrum, and deleting the null it was set to is harmless when none is given.
      delete engine;
      out.emplace_back(x, y);
    }
    return out;
  }

  TempDir dir;
  // Filled by the handler from SetUp. Cases that count messages must clear it before the call
  // under test.
  std::vector<std::string> messages;
};

TEST_F(Convert, GoldenAcquisitionArrivesStreamByStream) {
  const std::string spc = WriteAcquisition();
  // The upper-case name differs from the ".spc" in case only, yet its line has to turn up in the
  // settings stream checked below, so the side file must be found whatever its case.
  WriteBytes(dir / "RUN.SET", "[SpecView]\r\nSmoothing\t5\r\n");
  WriteBytes(dir / "run.lbs", "1;2\r\nsecond\r\n");
  WriteBytes(dir / "run.lbc", "c\r\n");
  WriteBytes(dir / "run.cal", "0.0002 0.5\r\n");
  WriteBytes(dir / "run.msm", "method bytes");
  VXAnalysisData flat;
  flat.SetAuthor("Ann");
  flat.SetStorageTitle("Title");
  // With 0 as second argument the originals stay on disk, which the end of this test relies on
  // when it opens the flat file again for comparison.
  ASSERT_TRUE(flat.Convert(spc, 0, 0));
  const std::string dat = dir / "run.dat";

  const std::string header = StreamBytes(dat, "header");
  // Sizes are asserted, not just expected, because the fixed-offset reads that follow need the
  // bytes to be there. The 20 bytes in use and the 116 zeros after them make up the 136.
  ASSERT_EQ(header.size(), 136u);
  EXPECT_EQ(At<uint32_t>(header, 0), 4u);
  EXPECT_EQ(At<uint32_t>(header, 4), 1u);
  EXPECT_EQ(Text(header, 8, 12), "4.1");
  EXPECT_EQ(header.substr(20), std::string(116, '\0'));

  // Index records and points: stored words bit for bit, offsets into "spc".
  const std::string index = StreamBytes(dat, "RawSpectrum/index");
  const std::string points = StreamBytes(dat, "RawSpectrum/spc");
  // Each spectrum takes 36 bytes in the index and 32 in the points: four 4-byte x words followed
  // by four 4-byte y words. The offsets stored in the index are therefore 0, 32 and 64.
  ASSERT_EQ(index.size(), 3u * 36);
  ASSERT_EQ(points.size(), 3u * 32);
  for (int i = 0; i < 3; ++i) {
    const AcqSpectrum& s = kAcquisition[i];
    const size_t r = size_t(i) * 36;
    EXPECT_EQ(At<uint32_t>(index, r), uint32_t(i) * 32);
    EXPECT_EQ(At<uint8_t>(index, r + 5), 0x20);
    EXPECT_EQ(At<uint16_t>(index, r + 6), i);
    // Milliseconds become seconds. The product is formed in double and narrowed once to float, so
    // an exact comparison holds.
    EXPECT_EQ(At<float>(index, r + 8), static_cast<float>(s.timeMs * 0.001));
    EXPECT_EQ(At<uint32_t>(index, r + 20), 4u);
    EXPECT_EQ(At<uint8_t>(index, r + 28), s.centroid ? 0x80 : 0);
    EXPECT_EQ(At<uint8_t>(index, r + 29), s.seg);
    EXPECT_EQ(At<uint8_t>(index, r + 30), s.evt);
    // The x block comes first and the y block 16 bytes later. Comparing memory instead of numbers
    // catches a conversion that rescales or re-encodes the words.
    EXPECT_EQ(std::memcmp(points.data() + i * 32, s.x, 16), 0);
    EXPECT_EQ(std::memcmp(points.data() + i * 32 + 16, s.y, 16), 0);
  }

  const std::string an = StreamBytes(dat, "RawSpectrum/anheader");
  ASSERT_EQ(an.size(), 520u);
  EXPECT_EQ(At<uint32_t>(an, 0), 36u);
  EXPECT_EQ(At<uint8_t>(an, 4), 0xD4);
  EXPECT_EQ(At<uint32_t>(an, 32), 3u);
  EXPECT_EQ(Text(an, 96, 130), "Osprey Mass Spectrum");
  EXPECT_EQ(At<uint32_t>(an, 256), 520u);

  // Calibration: the acquisition entry, then the ".cal" line.
  const std::string cal = StreamBytes(dat, "RawSpectrum/cal");
  // A count word is followed by entries of 528 bytes: two doubles (16) and a 512-byte name. Entry
  // 0 starts at 4 with its name at 20, and entry 1 starts at 4 + 528 = 532 with its name at 548.
  // The order matters, as the acquisition entry must come first.
  ASSERT_EQ(cal.size(), 4u + 2 * 528);
  EXPECT_EQ(At<uint32_t>(cal, 0), 2u);
  EXPECT_EQ(At<double>(cal, 4), 0.0001);
  EXPECT_EQ(At<double>(cal, 12), 0.0);
  EXPECT_EQ(Text(cal, 20, 512), "Acquisition Calibration");
  EXPECT_EQ(At<double>(cal, 532), 0.0002);
  EXPECT_EQ(At<double>(cal, 540), 0.5);
  EXPECT_EQ(Text(cal, 548, 512), "Analysis");

  // The log keeps the flat block's header and its text.
  const std::string log = StreamBytes(dat, "RawSpectrum/log");
  const std::string logText = kAcqLog;
  // The stream may be longer than header and text, so only a lower bound is asserted. The first
  // word counts the 64-byte header, the text and one terminating NUL, and the word at 8 tells
  // where the text starts.
  ASSERT_GE(log.size(), 64u + logText.size());
  EXPECT_EQ(At<uint32_t>(log, 0), 64u + logText.size() + 1);
  EXPECT_EQ(At<uint32_t>(log, 8), 64u);
  EXPECT_EQ(log.substr(64, logText.size()), logText);

  // Chromatogram: 64 in the leading word, fexp 0, events, times, nine named traces.
  const std::string cgm = StreamBytes(dat, "RawSpectrum/cgm");
  // After the 520-byte header come three 4-byte events (at 520) and three 4-byte times (at 532),
  // so traces begin at 544. Each trace takes 64 bytes of header plus three floats, 76 bytes, and
  // the nine together bring the stream to 1228 bytes.
  ASSERT_EQ(cgm.size(), 520u + 3 * 8 + 9 * (64 + 12));
  EXPECT_EQ(At<uint32_t>(cgm, 0), 64u);
  EXPECT_EQ(At<uint8_t>(cgm, 7), 0);
  EXPECT_EQ(At<uint32_t>(cgm, 8), 3u);
  EXPECT_EQ(At<uint32_t>(cgm, 32), 9u);
  EXPECT_EQ(At<uint32_t>(cgm, 256), 520u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(At<uint32_t>(cgm, 520 + 4 * i), kAcquisition[i].event);
    EXPECT_EQ(At<float>(cgm, 532 + 4 * i), static_cast<float>(kAcquisition[i].timeMs * 0.001));
  }
  for (int c = 0; c < 9; ++c) {
    // Trace c starts at 544 + 76c, for example 620 for c = 1. Its header holds the channel number,
    // a 32-byte name and 28 zero bytes, and its values start 64 bytes in.
    const size_t at = 544 + size_t(c) * 76;
    EXPECT_EQ(At<uint32_t>(cgm, at), uint32_t(c));
    EXPECT_EQ(Text(cgm, at + 4, 32), kChannels[c]);
    EXPECT_EQ(cgm.substr(at + 36, 28), std::string(28, '\0'));
  }
  EXPECT_EQ(At<float>(cgm, 544 + 64), 40.0f);  // TIC of the first spectrum

  EXPECT_EQ(StreamBytes(dat, "RawSpectrum/msm"), "method bytes");
  EXPECT_EQ(StreamBytes(dat, "RawSpectrum/spcsection"), AcquisitionSec().Str());
  // The NUL is added as a separate character because one written inside the literal would end the
  // string early. Settings take the section as prefix and "=" for the tab, while label files have
  // their line ends turned into ";".
  EXPECT_EQ(StreamBytes(dat, "settings"), std::string("SpecView\\Smoothing=5\r\n") + '\0');
  EXPECT_EQ(StreamBytes(dat, "specpeaklabel"), std::string("1;2;second;") + '\0');
  EXPECT_EQ(StreamBytes(dat, "chropeaklabel"), std::string("c;") + '\0');

  // The author given to SetAuthor must also appear as the last one to save, and the page count
  // carries the number of spectra.
  VXStorage storage;
  ASSERT_TRUE(storage.Open(dat, 1));
  EXPECT_EQ(storage.GetAuthor(), "Ann");
  EXPECT_EQ(storage.GetLastSavedBy(), "Ann");
  EXPECT_EQ(storage.GetTitle(), "Title");
  EXPECT_EQ(storage.GetNumberOfPages(), 3u);
  storage.Close();
  // A second reading of the document properties by an independent library. It runs only where
  // Python and olefile are installed; elsewhere the import fails, the command returns non-zero and
  // the block is skipped without failing the test.
  if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") == 0) {
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys, olefile; m = olefile.OleFileIO(sys.argv[1]).get_metadata(); "
        "print(m.creating_application, m.num_pages)\" " +
        dat;
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      EXPECT_EQ(::pclose(p), 0);
    }
    // The application name prints with a b'' prefix because olefile returns it as bytes.
    EXPECT_EQ(out, "b'Korvane' 3\n");
  }

  // Nothing was deleted, and the compound file reads as the flat one did.
  EXPECT_TRUE(fs::exists(spc));
  // The round trip: the compound file and the flat original are opened side by side and must give
  // equal x and y values for every spectrum. The ".cal" line, stored as the second calibration
  // entry, must make the reopened analysis report a recalibration.
  VXAnalysisStorage back;
  ASSERT_EQ(back.OpenAnalysis(dat.c_str(), 0), 1);
  EXPECT_EQ(back.GetStorageType(), 4u);
  EXPECT_EQ(back.GetNumSegments(), 2u);
  EXPECT_EQ(back.GetNumChroCh(), 9);
  EXPECT_EQ(back.GetChroChSize(0), 3u);
  EXPECT_EQ(back.GetChroEventAt(0), kAcquisition[0].event);
  EXPECT_TRUE(back.MassRecalibrated());
  VXAnalysisData again;
  ASSERT_EQ(again.OpenAnalysis(spc.c_str(), 0), 1);
  EXPECT_EQ(AllSpectra(back), AllSpectra(again));
}

TEST_F(Convert, DeletingOriginalsKeepsSectionAndLabels) {
  const std::string spc = WriteAcquisition();
  // One meaningless line is enough here, since the test looks at which files survive. Only the
  // ".bic" content is checked, and it must be copied unchanged before its file is deleted.
  for (const char* side : {"run.set", "run.lbs", "run.lbc", "run.cal", "run.bic"}) WriteBytes(dir / side, "x\r\n");
  VXAnalysisData flat;
  // Deletion is switched on. The section and label files have to survive it, although a conversion
  // carries their content into the ".dat" as well.
  ASSERT_TRUE(flat.Convert(spc, 1, 0));
  for (const char* gone : {"run.spc", "run.cgm", "run.set", "run.cal", "run.bic"})
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  for (const char* kept : {"run.sec", "run.lbs", "run.lbc", "run.dat"}) EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  EXPECT_EQ(StreamBytes(dir / "run.dat", "RawSpectrum/bic"), "x\r\n");
}

// Each case starts from an intact acquisition, damages one thing and converts with deletion
// switched on. That is the harder setting: a refusal must come before anything is deleted, and it
// must leave no ".dat" behind.
TEST_F(Convert, RefusalsKeepEveryFile) {
  struct Case {
    const char* what;
    std::function<void(const std::string& spc)> damage;
    bool datExistsAfter;
  };
  const std::vector<Case> cases = {
      {"no chromatogram", [&](const std::string&) { fs::remove(dir / "run.cgm"); }, false},
      // An older-form chromatogram without its sub-header cannot be carried.
      {"old chromatogram without sub-header",
       [&](const std::string&) { WriteBytes(dir / "run.cgm", OldFormCgm({}, {}).Str().substr(0, 512)); }, false},
      {"unknown chromatogram form",
       [&](const std::string&) {
         Bytes b = AcquisitionCgm();
         b.PokeAt<uint8_t>(3, 0x10);
         WriteBytes(dir / "run.cgm", b.Str());
       },
       false},
      {"chromatogram with lying counts",
       [&](const std::string&) {
         // The count claims 0x40000000 points. At four bytes each that is 2^32 bytes, which wraps
         // to 0 in 32-bit arithmetic, so a size check done in that width would let it through.
         Bytes b = AcquisitionCgm();
         b.PokeAt<uint32_t>(4, 0x40000000);
         WriteBytes(dir / "run.cgm", b.Str());
       },
       false},
      {"truncated spectrum file",
       [&](const std::string& spc) { WriteBytes(spc, AcquisitionSpc().Str().substr(0, 600)); }, false},
  };
  for (const Case& c : cases) {
    // Rewrites all three files, which undoes the damage of the case before, including a removed
    // chromatogram.
    const std::string spc = WriteAcquisition();
    WriteBytes(dir / "run.set", "[SpecView]\r\nA\t1\r\n");
    c.damage(spc);
    // Taken after the damage, so the comparison below asks whether Convert itself touched the
    // file.
    const std::string before = ReadBytes(spc);
    messages.clear();
    VXAnalysisData flat;
    EXPECT_FALSE(flat.Convert(spc, 1, 0)) << c.what;
    EXPECT_EQ(fs::exists(dir / "run.dat"), c.datExistsAfter) << c.what;
    EXPECT_EQ(ReadBytes(spc), before) << c.what;
    EXPECT_TRUE(fs::exists(dir / "run.set")) << c.what;
    fs::remove_all(dir / "run.dat");
    fs::remove_all(dir / "run.cal");
  }
  VXAnalysisData flat;
  // An empty path and a path to a file that does not exist are refused through the return value as
  // well.
  EXPECT_FALSE(flat.Convert("", 0, 0));
  EXPECT_FALSE(flat.Convert(dir / "absent.spc", 0, 0));
}

// An existing ".dat" gives way to a complete conversion only: one that fails midway, or one whose ".dat" is
// open, leaves it byte for byte, and no conversion leaves a temporary file beside it.
TEST_F(Convert, ExistingAnalysisGivesWayToACompleteConversionOnly) {
  const std::string spc = WriteAcquisition();
  WriteBytes(dir / "run.set", "[SpecView]\r\nA\t1\r\n");
  ASSERT_TRUE(VXAnalysisData().Convert(spc, 0, 0));
  const std::string old = ReadBytes(dir / "run.dat");
  // Collects the names of everything in the directory. Comparing whole sets finds a leftover
  // temporary file without knowing what it would be called.
  auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path())) out.insert(e.path().filename().string());
    return out;
  };
  struct Case {
    const char* what;
    std::function<void()> before;
    bool converts;
  };
  // Lives outside the loop because a case opens it in its "before" step and the analysis has to
  // stay open while Convert runs. It is closed after each case, including those that never opened
  // it.
  VXAnalysisStorage holder;
  const std::vector<Case> cases = {
      {"complete", [] {}, true},
      // Read only when the spectra, calibration, log and chromatogram are in the new file.
      {"settings too large to carry", [&] { fs::resize_file(dir / "run.set", (64u << 20) + 1); }, false},
      {"the analysis open", [&] { ASSERT_EQ(holder.OpenAnalysis((dir / "run.dat").c_str(), 0), 1); }, false},
  };
  for (const Case& c : cases) {
    WriteAcquisition();
    WriteBytes(dir / "run.dat", old);
    // The value 2 differs from the 1 in the old ".dat", so the settings stream shows which
    // conversion the file on disk came from.
    WriteBytes(dir / "run.set", "[SpecView]\r\nA\t2\r\n");
    c.before();
    // Both snapshots are taken after the case's own preparation, so only changes made by Convert
    // count.
    const std::set<std::string> present = names();
    const std::string before = ReadBytes(dir / "run.dat");
    VXAnalysisData flat;
    EXPECT_EQ(flat.Convert(spc, 0, 0), c.converts ? TRUE : FALSE) << c.what;
    // Read while the holder may still have the file open, and before it is closed, so closing
    // cannot influence the bytes that are compared.
    const std::string after = ReadBytes(dir / "run.dat");
    holder.CloseAnalysis();
    EXPECT_EQ(names(), present) << c.what;
    if (c.converts)
      EXPECT_EQ(StreamBytes(dir / "run.dat", "settings"), std::string("SpecView\\A=2\r\n") + '\0');
    else
      EXPECT_TRUE(after == before) << c.what;
  }
}

// A spectrum without points is carried as its index record alone.
TEST_F(Convert, EmptySpectrumKeepsItsRecord) {
  // Only the ".spc" is replaced below. The chromatogram written here stays, because a flat
  // acquisition without one is refused.
  const std::string spc = WriteAcquisition();
  Bytes file;
  Header h;
  h.fexp = 0x20;
  h.fnsub = 2;
  file = SpcHeader(h);
  Sub empty;
  empty.subexp = 0x20;
  file.Append(SubHeader(empty));
  // The second spectrum copies the empty one and adds a single point: one float x and one 32-bit y
  // word, 8 bytes. The points stream must be exactly that long, so the empty spectrum contributes
  // nothing to it.
  Sub full = empty;
  full.subindx = 1;
  full.subnpts = 1;
  file.Append(SubHeader(full));
  file.Put(500.0f);
  file.Put(uint32_t{9});
  WriteBytes(spc, file.Str());
  ASSERT_TRUE(VXAnalysisData().Convert(spc, 0, 0));
  const std::string index = StreamBytes(dir / "run.dat", "RawSpectrum/index");
  // Two records of 36 bytes. The word at 20 is the first record's point count, and the word at 36
  // is the second record's offset into the points.
  ASSERT_EQ(index.size(), 72u);
  EXPECT_EQ(At<uint32_t>(index, 20), 0u);
  EXPECT_EQ(At<uint32_t>(index, 36), 0u);  // the next spectrum's points start the stream
  EXPECT_EQ(StreamBytes(dir / "run.dat", "RawSpectrum/spc").size(), 8u);
}

// The analysis chromatogram replaced by one trace of the caller's, the title cut to its fields.
TEST_F(Convert, ChromatogramWriterStoresOneTrace) {
  ASSERT_TRUE(VXAnalysisData().Convert(WriteAcquisition(), 0, 0));
  const std::string dat = dir / "run.dat";
  const std::string title(200, 'T');
  {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(dat.c_str(), 0), 1);
    const double x[2] = {0.5, 1.0}, y[2] = {7.0, 8.0};
    ASSERT_TRUE(a.SaveChroData(x, y, 2, title.c_str()));
    // Closed before the stream is read back from disk below.
    a.CloseAnalysis();
    // An analysis that was never opened has nowhere to store the trace and must say so by
    // returning false.
    VXAnalysisStorage closed;
    EXPECT_FALSE(closed.SaveChroData(x, y, 2, "t"));
  }
  const std::string cgm = StreamBytes(dat, "RawSpectrum/cgm");
  // Two points and one trace need 520 + 16 + 64 + 8 = 608 bytes. Only a lower bound is asserted,
  // so a stream that stays longer than its new content is accepted; the counts in the header say
  // how much of it is valid.
  ASSERT_GE(cgm.size(), 520u + 2 * 8 + 64 + 8);
  // The 130-byte field keeps 129 characters and a NUL, and the 32-byte trace name further down
  // keeps 31. The 200-character title overruns both, so a copy without a limit would spill into
  // the fields behind them.
  EXPECT_EQ(Text(cgm, 96, 130), title.substr(0, 129));
  EXPECT_EQ(At<uint32_t>(cgm, 8), 2u);
  EXPECT_EQ(At<uint32_t>(cgm, 32), 1u);
  EXPECT_EQ(At<uint8_t>(cgm, 7), 0);
  EXPECT_EQ(At<uint32_t>(cgm, 520), 0u);
  // The caller's x values are minutes and the stream holds seconds: 0.5 becomes 30 and 1.0 becomes
  // 60. The events before them are zeros, as the caller supplies none.
  EXPECT_EQ(At<float>(cgm, 528), 30.0f);
  EXPECT_EQ(At<float>(cgm, 532), 60.0f);
  EXPECT_EQ(Text(cgm, 540, 32), title.substr(0, 31));
  EXPECT_EQ(At<float>(cgm, 600), 7.0f);
  EXPECT_EQ(At<float>(cgm, 604), 8.0f);
}

// The chromatogram copy on its own: forms it refuses, and counts the file cannot hold.
TEST_F(Convert, ChromatogramCopyRefusesWhatItCannotCarry) {
  VXStorage scratch;
  ASSERT_TRUE(scratch.Create(dir / "scratch.dat"));
  VXStream* stream = scratch.CreateStream("cgm");
  ASSERT_NE(stream, nullptr);
  // One change to the golden chromatogram: the value goes in at byte offset "at", as a single byte
  // for offsets 0 and 3 and as a 32-bit word otherwise.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool ok;
  };
  // The refusals cover both huge counts and a near miss. Eleven channels is more than the nine
  // traces plus the trailing event sub-file can supply, so the check has to compare with the real
  // file length and not merely reject absurd numbers.
  const Case cases[] = {
      {"golden", 0, 0xD4, true},  // rewrites ftflgs with its own value
      {"unknown form", 3, 0x10, false},
      {"points beyond the file", 4, 0x40000000, false},
      {"channels beyond the file", 24, 0x10000000, false},
      {"two channels more than stored", 24, 11, false},
  };
  for (const Case& c : cases) {
    std::string bytes = AcquisitionCgm().Str();
    if (c.at == 3)
      bytes[3] = static_cast<char>(c.value);
    else
      std::memcpy(bytes.data() + c.at, &c.value, c.at == 0 ? 1 : 4);
    WriteBytes(dir / "c.cgm", bytes);
    messages.clear();
    VXAnalysisData flat;
    EXPECT_EQ(flat.MigrateChroData(stream, dir / "c.cgm"), c.ok ? TRUE : FALSE) << c.what;
    // Only the unknown form is reported to the user, with exactly one message. Counts that do not
    // fit the file are refused silently, through the return value alone.
    EXPECT_EQ(messages.size(), c.at == 3 ? 1u : 0u) << c.what;
    if (c.at == 3 && !messages.empty()) {
      EXPECT_EQ(messages[0], "Unrecognized/Supported chromatogram file format");
    }
  }
  VXAnalysisData flat;
  // A missing source file and a null target stream are both answered with FALSE.
  EXPECT_FALSE(flat.MigrateChroData(stream, dir / "absent.cgm"));
  EXPECT_FALSE(flat.MigrateChroData(nullptr, dir / "c.cgm"));
}

// The version in the section header decides what is carried: 4.0 is copied whole, 4.5 keeps its
// header alone, and an older one is rewritten as 4.0. A section that cannot be used is left out,
// but it never stops the conversion.
TEST_F(Convert, SegmentSectionsByVersion) {
  // An old record is 52 bytes: a 12-byte name, the first and last spectrum numbers, then 32 bytes
  // of padding. The two segments cover spectra 1 to 2 and 3 to 3.
  Bytes old = SectionHeader(2, 3.0f);
  for (int i = 0; i < 2; ++i) {
    old.Field(i == 0 ? "Old-A" : "Old-B", 12);
    old.Put(uint32_t(i == 0 ? 1 : 3));
    old.Put(uint32_t(i == 0 ? 2 : 3));
    old.Zeros(32);
  }
  Bytes newer = SectionHeader(2, 4.5f);
  newer.Append(SegmentRecord(AcqSegment(0)));
  struct Case {
    const char* what;
    std::string sec;
    std::string expected;  // "" when the file carries no section stream
  };
  // The truncated case keeps 400 bytes, fewer than the 132-byte header and one 416-byte record
  // (548), so not even the first record is complete.
  const std::vector<Case> cases = {
      {"version 4.0 whole", AcquisitionSec().Str(), AcquisitionSec().Str()},
      {"version 4.5 header only", newer.Str(), newer.Str().substr(0, 132)},
      {"empty file", "", ""},
      {"truncated records", AcquisitionSec().Str().substr(0, 400), ""},
      {"older version", old.Str(), "older"},
  };
  for (const Case& c : cases) {
    const std::string spc = WriteAcquisition();
    WriteBytes(dir / "run.sec", c.sec);
    VXAnalysisData flat;
    ASSERT_TRUE(flat.Convert(spc, 0, 0)) << c.what;
    // The flag tells a missing stream from an empty one, which the returned string alone cannot
    // do.
    bool found = false;
    const std::string section = StreamBytes(dir / "run.dat", "RawSpectrum/spcsection", &found);
    EXPECT_EQ(found, !c.expected.empty()) << c.what;
    if (c.expected == "older") {
      // Widened to current records carrying the first and last spectrum numbers.
      ASSERT_EQ(section.size(), 132u + 2 * 416) << c.what;
      EXPECT_EQ(At<uint32_t>(section, 0), 2u);
      EXPECT_EQ(At<float>(section, 4), 4.0f);
      EXPECT_EQ(Text(section, 132, 12), "Old-A");
      EXPECT_EQ(At<uint32_t>(section, 132 + 12), 1u);
      EXPECT_EQ(At<uint32_t>(section, 132 + 16), 2u);
      EXPECT_EQ(At<uint32_t>(section, 548 + 12), 3u);
      EXPECT_EQ(At<uint32_t>(section, 548 + 16), 3u);
    } else {
      EXPECT_EQ(section, c.expected) << c.what;
    }
    // Whatever the section, the file opens.
    VXAnalysisStorage back;
    EXPECT_EQ(back.OpenAnalysis((dir / "run.dat").c_str(), 0), 1) << c.what;
    EXPECT_EQ(back.GetNumSpectra(), 3u) << c.what;
    back.CloseAnalysis();
    fs::remove(dir / "run.dat");
  }
}

TEST_F(Convert, SettingsLinesBecomeEntries) {
  struct Case {
    const char* set;
    const char* entries;
  };
  // The cases fix the parsing rules: blanks before a value are trimmed, text after "]" is ignored,
  // a key ahead of any section gets an empty section name, and lines with no tab or no key are
  // dropped. A section missing its "]" and a last line without a line end still count.
  const Case cases[] = {
      {"[SpecView]\r\nSmoothing\t5\r\n", "SpecView\\Smoothing=5\r\n"},
      {"[ChroView]\nA\t  x y\n[Peaks]tail\nB\t2\n", "ChroView\\A=x y\r\nPeaks\\B=2\r\n"},
      {"NoSection\t1\n\tnokey\nplain line\n", "\\NoSection=1\r\n"},
      {"[Open\nK\tv", "Open\\K=v\r\n"},
  };
  for (const Case& c : cases) {
    const std::string spc = WriteAcquisition();
    WriteBytes(dir / "run.set", c.set);
    VXAnalysisData flat;
    ASSERT_TRUE(flat.Convert(spc, 0, 0)) << c.set;
    EXPECT_EQ(StreamBytes(dir / "run.dat", "settings"), std::string(c.entries) + '\0') << c.set;
    // The entries kept in memory must equal the stream without its closing NUL.
    std::string joined;
    for (const std::string& e : flat.ConversionEntries()) joined += e;
    EXPECT_EQ(joined, c.entries);
    fs::remove(dir / "run.dat");
  }
  // AddEntry works without a conversion and supplies the "=" and the line end itself.
  VXAnalysisData entries;
  entries.AddEntry("S\\k", "v");
  EXPECT_EQ(entries.ConversionEntries().back(), "S\\k=v\r\n");
}

TEST_F(Convert, OlderChromatogramAndAnOpenAnalysis) {
  const std::string spc = WriteAcquisition();
  WriteBytes(dir / "run.cgm", OldFormCgm({1.0f, 2.0f, 3.0f}, {7, 8, 9}).Str());
  VXAnalysisData flat;
  // The analysis is opened and moved to spectrum 2 before Convert runs on the same object.
  // Conversion has to visit every spectrum, so the selection must be put back afterwards.
  ASSERT_EQ(flat.OpenAnalysis(spc.c_str(), 0), 1);
  ASSERT_EQ(flat.SetCurSpectrum(2), 2);
  ASSERT_TRUE(flat.Convert(spc, 0, 1));
  EXPECT_EQ(flat.GetSpectrumIndex(), 2);  // the current spectrum is selected again

  const std::string cgm = StreamBytes(dir / "run.dat", "RawSpectrum/cgm");
  // One trace of three points: 520 + 24 + 64 + 12 = 620 bytes. Events are zeros because the older
  // form has none, and the times 1, 2 and 3 are carried as they are, without scaling.
  ASSERT_EQ(cgm.size(), 520u + 3 * 8 + 64 + 12);
  EXPECT_EQ(At<uint32_t>(cgm, 8), 3u);
  EXPECT_EQ(At<uint32_t>(cgm, 32), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(At<uint32_t>(cgm, 520 + 4 * i), 0u);
    EXPECT_EQ(At<float>(cgm, 532 + 4 * i), float(i + 1));
    EXPECT_EQ(At<float>(cgm, 544 + 64 + 4 * i), float(7 + i));
  }
  EXPECT_EQ(Text(cgm, 548, 32), "TIC");

  // Events of the current form come from the trailing sub-file; without it they are zeros.
  for (bool withEvents : {true, false}) {
    std::string bytes = AcquisitionCgm().Str();
    // Cuts off the last sub-file, a 32-byte sub-header and three 4-byte events, leaving the traces
    // before it whole.
    if (!withEvents) bytes.resize(bytes.size() - 32 - 12);
    WriteBytes(dir / "events.cgm", bytes);
    HANDLE h = CreateFileA((dir / "events.cgm").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // ReadEventTrace allocates the array and hands it over, so it is released here with delete[].
    unsigned long* events = nullptr;
    ASSERT_TRUE(flat.ReadEventTrace(h, events));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(events[i], withEvents ? kAcquisition[i].event : 0u);
    delete[] events;
    CloseHandle(h);
  }
}

TEST_F(Convert, MaldiFileBecomesTypeFiveWithItsAxisAndContext) {
  const std::vector<float> axis = {1000.0f, 2000.0f, 3000.0f};
  const std::string dat = ConvertMaldi(axis);
  EXPECT_FALSE(fs::exists(dir / "m.ms1"));
  EXPECT_TRUE(fs::exists(dir / "m.cal"));  // not carried, so kept
  EXPECT_EQ(At<uint32_t>(StreamBytes(dat, "header"), 0), 5u);

  // The shared axis comes first; each index record points at its y words.
  const std::string points = StreamBytes(dat, "RawSpectrum/spc");
  // Three blocks of three 4-byte values, the axis and two spectra, give 36 bytes. The y words
  // start at 12 and 24, and the index offsets point there, past the shared axis.
  ASSERT_EQ(points.size(), 3u * 4 * 3);
  EXPECT_EQ(std::memcmp(points.data(), axis.data(), 12), 0);
  EXPECT_EQ(At<uint32_t>(points, 12), 5u);
  EXPECT_EQ(At<uint32_t>(points, 24), 8u);
  const std::string index = StreamBytes(dat, "RawSpectrum/index");
  ASSERT_EQ(index.size(), 72u);
  EXPECT_EQ(At<uint32_t>(index, 0), 12u);
  EXPECT_EQ(At<uint32_t>(index, 36), 24u);
  EXPECT_EQ(At<uint32_t>(index, 36 + 20), 3u);
  EXPECT_EQ(At<uint32_t>(StreamBytes(dat, "RawSpectrum/anheader"), 8), 3u);
  // Starts as true so that the check passes only if StreamBytes really reports the chromatogram
  // stream as missing.
  bool found = true;
  StreamBytes(dat, "RawSpectrum/cgm", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(StreamBytes(dat, "specpeaklabel"), std::string("L;") + '\0');

  // The acquisition context is entry 0, length-prefixed.
  const std::string cal = StreamBytes(dat, "RawSpectrum/cal");
  // Here an entry is a length word followed by that many bytes of context text, not the fixed
  // 528-byte form of the flat acquisition. The exact size check shows that nothing follows the
  // single entry.
  ASSERT_GE(cal.size(), 8u);
  EXPECT_EQ(At<uint32_t>(cal, 0), 1u);
  const uint32_t length = At<uint32_t>(cal, 4);
  ASSERT_EQ(cal.size(), 8u + length);
  EXPECT_NE(cal.find("CalAcqType=5"), std::string::npos);

  VXAnalysisStorage back;
  ASSERT_EQ(back.OpenAnalysis(dat.c_str(), 0), 1);
  EXPECT_EQ(back.GetStorageType(), 5u);
  EXPECT_TRUE(back.DoesOrigCalExist());
  ASSERT_EQ(back.SetCurSpectrum(1), 1);
  std::vector<double> t(3), y(3);
  unsigned long n = 0;
  ASSERT_TRUE(back.ReadTimeSpectrum(t.data(), y.data(), &n));
  ASSERT_EQ(n, 3u);
  // GetOrigCalib gives the caller an engine to own. It turns the stored mass axis back into times,
  // which must match what ReadTimeSpectrum delivered for the same points.
  std::unique_ptr<VXAnalysisCalEngine> original(back.GetOrigCalib());
  ASSERT_NE(original, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(t[i], original->MassToTime(axis[i]));
}

// Converted MALDI data takes results and recalibrations: a result is stored and listed but gives no points
// back, the recalibration context goes in behind the acquisition entry and is in force after reopening, and
// the constants form writes nothing.
TEST_F(Convert, TypeFiveAnalysisTakesResultsAndRecalibrations) {
  const std::string dat = ConvertMaldi({1000.0f, 2000.0f, 3000.0f});
  const double x[3] = {1000, 2000, 3000}, y[3] = {4, 5, 6}, constants[2] = {1.5, 0.25};
  std::string context, title;
  double k[5] = {};
  {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(dat.c_str(), 0), 1);
    ASSERT_EQ(a.GetStorageType(), 5u);
    ASSERT_EQ(a.SetCurSpectrum(1), 1);
    ASSERT_TRUE(a.SaveSpecDataFile("sum", x, y, 3, "summed", 1000.0, 3000.0, constants, 0, FALSE));
    EXPECT_EQ(compoundfixture::ResultCounts(a).first, 1);
    const compoundfixture::ResultSpectrum r = compoundfixture::ReadResult(a, "sum");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.n, 0u);
    EXPECT_EQ(r.engine, nullptr);
    // Storing a result and trying to read it back must not move the current spectrum.
    EXPECT_EQ(a.GetSpectrumIndex(), 1);
    ASSERT_TRUE(a.SaveChroDataFile("trace", x, y, 3, "t"));
    double t[3], scans[3], v[3];
    unsigned long events[3];
    EXPECT_EQ(a.ReadResultChromatogram(t, scans, v, events, "trace", title), 0u);

    std::unique_ptr<VXAnalysisCalEngine> recal(a.GetOrigCalib());
    ASSERT_NE(recal, nullptr);
    recal->GetCalConsts(k);
    k[0] += 0.5;
    recal->SetCalConsts(k);
    // The context is written after the shifted constants are set, so the text holds the
    // recalibration and not the acquisition values.
    recal->WriteCalContext(context);
    // Passes a bare pointer while the unique_ptr keeps ownership and frees the engine at the end
    // of the scope.
    a.SetNewCalibConst(recal.get());
    ASSERT_TRUE(a.MassRecalibrated());
    ASSERT_TRUE(a.SaveNewCalibConst(""));
    unsigned entries = 0;
    EXPECT_TRUE(a.GetNumCalibConst(entries));
    EXPECT_EQ(entries, 2u);
    std::string newest;
    EXPECT_TRUE(a.ReadNewCalibConst(nullptr, newest, -1, 0));
    EXPECT_EQ(newest, context);
    EXPECT_FALSE(a.ReadNewCalibConst(nullptr, newest, -1, 1));
    EXPECT_FALSE(a.SaveNewCalibConst(constants));
  }
  // Entry 0 stays the acquisition context; entry 1 is the recalibration, and nothing follows it.
  const std::string cal = StreamBytes(dat, "RawSpectrum/cal");
  EXPECT_EQ(At<uint32_t>(cal, 0), 2u);
  // Entry 0 has variable length, so entry 1 is found through it: its length word is at 8 + first
  // and its text at 12 + first. Taking the rest of the stream as that text also proves that no
  // bytes follow.
  const uint32_t first = At<uint32_t>(cal, 4);
  EXPECT_NE(cal.substr(8, first).find("CalAnalA0=25.5"), std::string::npos);
  EXPECT_EQ(At<uint32_t>(cal, 8 + first), context.size());
  EXPECT_EQ(cal.substr(12 + first), context);
  // The result's header marks it valid, of type 5, on no common axis.
  const std::string header = StreamBytes(dat, "ResSpectrum/sum/anheader");
  EXPECT_EQ(At<uint8_t>(header, 325), 1);
  EXPECT_EQ(At<uint8_t>(header, 326), 5);
  EXPECT_EQ(At<uint8_t>(header, 328), 0);

  VXAnalysisStorage b;
  ASSERT_EQ(b.OpenAnalysis(dat.c_str(), 0), 1);
  EXPECT_TRUE(b.MassRecalibrated());
  std::unique_ptr<VXAnalysisCalEngine> inForce(b.GetCurrentCalEngine());
  ASSERT_NE(inForce, nullptr);
  double reopened[5] = {};
  inForce->GetCalConsts(reopened);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(reopened[i], k[i], 1e-12) << i;  // imported, so to rounding
  EXPECT_EQ(compoundfixture::ResultCounts(b), std::make_pair(1L, 1L));
}

// Mutated inputs of a conversion: either refused with the originals intact, or a ".dat" whose every record
// kind reads without fault.
TEST_F(Convert, MutatedInputsConvertOrFailCleanly) {
  const std::string spc0 = AcquisitionSpc().Str(), cgm0 = AcquisitionCgm().Str(), sec0 = AcquisitionSec().Str();
  // The fixed seed gives the same sequence of mutations in every run, so a failing case can be
  // repeated.
  std::mt19937 rng(20261213);
  for (int runs = 0; runs < 100; ++runs) {
    std::string files[3] = {spc0, cgm0, sec0};
    std::string& target = files[rng() % 3];
    const int edits = 1 + static_cast<int>(rng() % 4);
    // A cut at position 0 empties the file. The loop then has to stop, because the next rng() %
    // size would divide by zero.
    for (int e = 0; e < edits && !target.empty(); ++e) {
      const size_t at = rng() % target.size();
      switch (rng() % 3) {
        case 0:
          target[at] = static_cast<char>(rng());
          break;
        case 1:
          target.resize(at);
          break;
        default:
          if (at + 4 <= target.size()) {
            // Values from 0xFFFFFFB1 to 0xFFFFFFF0 lie just below the 32-bit limit, where adding a
            // small header size or multiplying by a record size wraps around. A position in the
            // last three bytes leaves no room for the word and is skipped.
            const uint32_t big = 0xFFFFFFF0u - (rng() % 64);
            std::memcpy(target.data() + at, &big, 4);
          }
      }
    }
    const std::string spc = dir / "fuzz.spc";
    WriteBytes(spc, files[0]);
    WriteBytes(dir / "fuzz.cgm", files[1]);
    WriteBytes(dir / "fuzz.sec", files[2]);
    VXAnalysisData flat;
    if (flat.Convert(spc, 0, 0)) {
      VXAnalysisStorage back;
      // A damaged file may convert and still be refused on opening, which is accepted. Once it
      // opens, every spectrum must read, and the settings, calibration count and chromatogram
      // channels are visited to provoke faults.
      if (back.OpenAnalysis((dir / "fuzz.dat").c_str(), 0) == 1) {
        AllSpectra(back);
        std::string text;
        back.GetSettingsData(text);
        unsigned count = 0;
        back.GetNumCalibConst(count);
        for (int c = 0; c < back.GetNumChroCh(); ++c) back.GetChroChMax(c);
      }
    } else {
      EXPECT_FALSE(fs::exists(dir / "fuzz.dat"));
      EXPECT_EQ(ReadBytes(spc), files[0]);
    }
    // Removed after every run so that the check for a missing ".dat" in a later refusal is not
    // fooled by an earlier success.
    fs::remove(dir / "fuzz.dat");
  }
}

}  // namespace
