/*
 * Runs the T2D back-end on small data files that the tests build in their own folder, with the
 * reader and calibration servers in a private registry. A typical test opens a file, selects a
 * spectrum, which loads it and caches its size, and then reads points and engine to compare them
 * with values worked out from the record or asked of the reader directly. The order matters:
 * before a spectrum is selected the size is 0 and a read is refused. Other tests store
 * recalibrations and side files next to the data file, or hand in damaged input and expect plain
 * failure values.
 */
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/tests/T2DTestFixture.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

using korvane::com::ComPtr;
using korvane::com::Variant;
using recordtest::MessageRecorder;
namespace fs = std::filesystem;

namespace {

class T2DAnalysisTest : public t2dtest::T2DServerTest {
 protected:
  // A failed open is recorded but does not end the test, so the caller still gets a non-null
  // back-end and its own checks run on.
  std::unique_ptr<VXT2DAnalysis> Open(const std::string& path) {
    auto data = std::make_unique<VXT2DAnalysis>();
    EXPECT_EQ(data->OpenAnalysis(path.c_str()), 1) << path;
    return data;
  }
  // Owns the engine that came with the points, so a Spectrum can be moved but not copied.
  struct Spectrum {
    int result = 0;
    std::vector<double> x, y;
    std::unique_ptr<VXAnalysisCalEngine> engine;
  };
  static Spectrum Read(VXT2DAnalysis& data) {
    Spectrum s;
    unsigned long n = data.GetSpectrumSize();
    // The extra element keeps data() from being null when the size is 0, because a null array is
    // itself a reason for the read to be refused.
    s.x.resize(n + 1);
    s.y.resize(n + 1);
    VXAnalysisCalEngine* engine = nullptr;
    // n goes in as the size the arrays were made for and comes back as the number of points, to
    // which both arrays are then cut.
    s.result = data.GetSpectrumData(s.x.data(), s.y.data(), &n, engine);
    // The engine arrives as a raw pointer that the caller must delete, so it is taken over at
    // once.
    s.engine.reset(engine);
    s.x.resize(n);
    s.y.resize(n);
    return s;
  }
  // The current spectrum's engine with its first constant moved; null when that fails.
  static std::unique_ptr<VXAnalysisCalEngine> ShiftedEngine(VXT2DAnalysis& data) {
    std::unique_ptr<VXAnalysisCalEngine> engine(data.GetCurrentCalEngine());
    if (!engine) return nullptr;
    std::vector<double> c(engine->GetNumCalConsts());
    if (c.empty() || engine->GetCalConsts(c.data()) != 1) return nullptr;
    // For a record with time offset 46 this gives 96. At time 1012.5 the mass then drops from
    // about 1.12 to about 1.01, a change no rounding could hide.
    c[0] += 50.0;
    if (engine->SetCalConsts(c.data()) != 1) return nullptr;
    return engine;
  }
};

TEST_F(T2DAnalysisTest, SpectraComeOnTheReadersMassAxisWithTheLastPointsMassAsTheRangeEnd) {
  const std::string path = WriteRecords("run.t2d", 3);
  auto data = Open(path);
  EXPECT_EQ(data->GetNumSpectra(), 3u);
  ASSERT_EQ(data->SetCurSpectrum(1), 1);
  EXPECT_EQ(data->GetSpectrumSize(), 40u);
  const Spectrum s = Read(*data);
  ASSERT_EQ(s.result, 1);
  ASSERT_EQ(s.x.size(), 40u);
  // The reference masses come from the reader's own calibration, so this checks that the back-end
  // passes the reader's axis on unchanged.
  ComPtr<INQCalibration> cal = ReaderCalibration(path, 1);
  for (size_t i : {size_t{0}, size_t{17}, size_t{39}}) {
    // Record 1 starts at 1000 + 10 * 1 = 1010 and steps by 0.5, so point 17 lies at time 1018.5
    // and point 39 at 1029.5.
    EXPECT_DOUBLE_EQ(s.x[i], Mass(cal.Get(), 1010.0 + 0.5 * i)) << i;
    // The samples repeat after 37 points: point 17 holds 117, and point 39 holds 100 + 2 = 102.
    EXPECT_EQ(s.y[i], 100.0 + i % 37) << i;
  }
  ASSERT_NE(s.engine, nullptr);
  EXPECT_DOUBLE_EQ(s.engine->TimeToMass(1010.0), s.x[0]);
  double first = 0, last = 0;
  EXPECT_EQ(data->GetSpectrumAcqRange(first, last), 1);
  EXPECT_DOUBLE_EQ(first, s.x.front());
  // The range ends on the last point itself, time 1029.5, and not one step further at 1030.
  EXPECT_DOUBLE_EQ(last, s.x.back());
}

// A spectrum whose first times lie before the calibration's time offset c0 (46) loads and reads whole: those
// times take the mass of the negative root.
TEST_F(T2DAnalysisTest, ASpectrumStartingBeforeTheTimeOffsetLoadsWhole) {
  t2dfixture::File file;
  // The times run from 30 to 49.5, so points 0 to 31 lie before the offset, point 32 falls exactly
  // on it and the rest lie after it.
  file.records.push_back(t2dtest::Record(40, 30.0, 0.5));
  const std::string path = Write("early.t2d", t2dfixture::Build(file));
  auto data = Open(path);
  ASSERT_EQ(data->SetCurSpectrum(0), 0);
  ASSERT_EQ(data->GetSpectrumSize(), 40u);
  const Spectrum s = Read(*data);
  ASSERT_EQ(s.result, 1);
  ASSERT_EQ(s.x.size(), 40u);
  // The reference solves r1 * (t - c0) = y - c2 * y * y for the root y near zero and squares it.
  // For t = 30 that is about -0.0175, which gives a mass of about 3.07e-4.
  const double c0 = 46.0, r1 = std::sqrt(1.2e-6), c2 = 2e-5;
  for (size_t i : {size_t{0}, size_t{31}, size_t{32}, size_t{39}}) {
    const double t = 30.0 + 0.5 * static_cast<double>(i);
    const double y = (1 - std::sqrt(1 - 4 * c2 * r1 * (t - c0))) / (2 * c2);
    // The tolerance is relative because 1 - sqrt(...) loses digits close to c0. At point 32 it
    // shrinks to 0, so both sides must be exactly 0 there.
    EXPECT_NEAR(s.x[i], y * y, 1e-7 * y * y) << i;
  }
  EXPECT_EQ(s.x[32], 0.0);  // t = c0
  double first = 0, last = 0;
  EXPECT_EQ(data->GetSpectrumAcqRange(first, last), 1);
  // The range follows the order of the points and not the size of the masses: here the first mass,
  // about 3.07e-4, is larger than the last, about 1.47e-5.
  EXPECT_DOUBLE_EQ(first, s.x.front());
  EXPECT_DOUBLE_EQ(last, s.x.back());
}

TEST_F(T2DAnalysisTest, AdvancingRunsPastTheEndAndThenStartsAgain) {
  auto data = Open(WriteRecords("run.t2d", 3));
  EXPECT_EQ(data->GetSpectrumIndex(), 0);
  // An open file stands at index 0 with nothing loaded, so the first advance goes to 1 and passes
  // over spectrum 0. After the -1 at the end the next advance starts again at 0.
  const long expected[] = {1, 2, -1, 0, 1};
  for (long e : expected) EXPECT_EQ(data->SetCurSpectrum(-1), e);
  // An index out of range keeps the current spectrum and reloads it.
  EXPECT_EQ(data->SetCurSpectrum(3), 1);
  // -7 is treated like any index out of range and does not advance as -1 does.
  EXPECT_EQ(data->SetCurSpectrum(-7), 1);
  EXPECT_EQ(Read(*data).result, 1);
}

TEST_F(T2DAnalysisTest, ASpectrumWhoseSizeIsNotTheCachedOneIsNotRead) {
  auto data = Open(WriteRecords("run.t2d", 2));
  // Nothing cached yet: the caller's arrays were sized for 0 points.
  EXPECT_EQ(data->GetSpectrumSize(), 0u);
  std::vector<double> x(40), y(40);
  unsigned long n = 40;
  VXAnalysisCalEngine* engine = nullptr;
  // The record does hold 40 points, but the count is compared with the cached size, which is still
  // 0 before a spectrum is selected.
  EXPECT_EQ(data->GetSpectrumData(x.data(), y.data(), &n, engine), 0);
  EXPECT_EQ(engine, nullptr);
  ASSERT_EQ(data->SetCurSpectrum(0), 0);
  EXPECT_EQ(data->GetSpectrumData(nullptr, y.data(), &n, engine), 0);
  // n is reused without a reset, so this success also needs the refused calls to have left it at
  // 40.
  EXPECT_EQ(data->GetSpectrumData(x.data(), y.data(), &n, engine), 1);
  delete engine;
}

TEST_F(T2DAnalysisTest, RecalibrationFilesAreStoredAndAppliedPerSpectrum) {
  MessageRecorder messages;
  const std::string path = WriteRecords("run.t2d", 12);
  auto data = Open(path);
  // File names count from 1 and are not padded: index 0 belongs to run-1.CAL and index 11 to
  // run-12.CAL.
  for (long index : {0L, 11L}) {
    ASSERT_EQ(data->SetCurSpectrum(index), index);
    const Spectrum before = Read(*data);
    EXPECT_EQ(data->MassRecalibrated(), 0);
    std::unique_ptr<VXAnalysisCalEngine> engine = ShiftedEngine(*data);
    ASSERT_NE(engine, nullptr);
    // The engine is only lent here; the test keeps it and uses it below as the reference for the
    // new masses.
    data->SetNewCalibConst(engine.get());
    const std::string calFile = Path(index == 0 ? "run-1.CAL" : "run-12.CAL");
    ASSERT_TRUE(fs::exists(calFile)) << calFile;

    EXPECT_EQ(data->MassRecalibrated(), 1);
    ASSERT_EQ(data->SetCurSpectrum(index), index);
    const Spectrum after = Read(*data);
    ASSERT_EQ(after.result, 1);
    // Point 5 lies 5 * 0.5 = 2.5 after the start of the record, so for index 11 this is time
    // 1112.5.
    EXPECT_DOUBLE_EQ(after.x[5], engine->TimeToMass(1000.0 + 10.0 * index + 2.5));
    EXPECT_NE(after.x[5], before.x[5]);
    double first = 0, last = 0;
    data->GetSpectrumAcqRange(first, last);
    EXPECT_DOUBLE_EQ(first, after.x.front());
    EXPECT_TRUE(static_cast<VXT2DCalEngine*>(after.engine.get())->Recalibrated());
    // The engines handed out as the reader delivers the calibration carry no recalibration.
    std::unique_ptr<VXAnalysisCalEngine> current(data->GetCurrentCalEngine());
    EXPECT_DOUBLE_EQ(current->TimeToMass(1000.0 + 10.0 * index + 2.5), before.x[5]);
    std::unique_ptr<VXAnalysisCalEngine> original(data->GetOrigCalib());
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(static_cast<VXT2DCalEngine*>(original.get())->Recalibrated(), 0);
  }
  EXPECT_TRUE(messages.messages.empty());
  // Storing writes a file for the current spectrum alone, so a spectrum that was not recalibrated
  // has none.
  EXPECT_FALSE(fs::exists(Path("run-2.CAL")));

  // An unreadable recalibration fails the load, and the range then reads 0.
  std::ofstream(Path("run-1.CAL")) << "IRCInstrumentSerialNumber=1\r\n";
  EXPECT_EQ(data->SetCurSpectrum(0), -1);
  // Both start at 1 so that the zeros below must have been written by the call.
  double first = 1, last = 1;
  data->GetSpectrumAcqRange(first, last);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(last, 0.0);
}

TEST_F(T2DAnalysisTest, RepeatedReadsAndReadsAfterARecalibrationGiveTheSpectrumAsItNowStands) {
  MessageRecorder messages;
  auto data = Open(WriteRecords("run.t2d", 2));
  ASSERT_EQ(data->SetCurSpectrum(1), 1);
  const Spectrum first = Read(*data);
  const Spectrum second = Read(*data);
  ASSERT_EQ(first.result, 1);
  ASSERT_EQ(second.result, 1);
  EXPECT_EQ(second.x, first.x);
  EXPECT_EQ(second.y, first.y);
  ASSERT_NE(second.engine, nullptr);
  // Each read hands out an engine of its own. Both are still alive here, so equal addresses could
  // only mean a shared object, which would be deleted twice.
  EXPECT_NE(second.engine, first.engine);

  // Stored after the load and before any read: the read follows the new file without a reload.
  ASSERT_EQ(data->SetCurSpectrum(1), 1);
  std::unique_ptr<VXAnalysisCalEngine> engine = ShiftedEngine(*data);
  ASSERT_NE(engine, nullptr);
  data->SetNewCalibConst(engine.get());
  // The second pass shows that the new axis stays in place and is not just the effect of the first
  // read after storing.
  for (int read = 0; read < 2; ++read) {
    const Spectrum after = Read(*data);
    ASSERT_EQ(after.result, 1);
    EXPECT_DOUBLE_EQ(after.x[5], engine->TimeToMass(1012.5)) << read;
    EXPECT_NE(after.x[5], first.x[5]) << read;
    EXPECT_TRUE(static_cast<VXT2DCalEngine*>(after.engine.get())->Recalibrated()) << read;
  }
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(T2DAnalysisTest, WithoutAnExtensionInTheFileNameNoRecalibrationCanBeStoredOrLoaded) {
  MessageRecorder messages;
  fs::create_directories(Path("folder.d"));
  // The only dot in this relative path belongs to the folder. Cutting at the last dot of the whole
  // path would turn "folder.d/run" into "folder" and write folder-1.CAL outside the folder, which
  // is checked below.
  const std::string path = WriteRecords("folder.d/run", 2);
  auto data = Open(path);
  // The file opens, but a spectrum is refused when no name for its recalibration file can be
  // formed.
  EXPECT_EQ(data->SetCurSpectrum(0), -1);
  auto good = Open(WriteRecords("run.t2d", 1));
  // The current engine is available right after opening, before any spectrum has been selected.
  std::unique_ptr<VXAnalysisCalEngine> engine(good->GetCurrentCalEngine());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(data->SetCurSpectrum(-1), -1);
  data->SetNewCalibConst(engine.get());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].second, "Failed to create new calibration file");
  EXPECT_FALSE(fs::exists(Path("folder-1.CAL")));
  // A null engine is ignored without a message, so the count stays at 1.
  data->SetNewCalibConst(nullptr);
  EXPECT_EQ(messages.messages.size(), 1u);
  // An engine whose context cannot be written stores nothing either.
  VXT2DCalEngine unloaded;
  // This adds a second message, and no empty run-1.CAL may be left behind, since a later load
  // would try to apply it.
  good->SetNewCalibConst(&unloaded);
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_FALSE(fs::exists(Path("run-1.CAL")));
}

TEST_F(T2DAnalysisTest, IntensitiesOfEveryIntegerAndFloatTypeAreWidenedAndBytesAreRefused) {
  const struct {
    VARTYPE vt;
    HRESULT hr;
  } cases[] = {{VT_I2, S_OK},           {VT_I4, S_OK},
               {VT_R4, S_OK},           {VT_R8, S_OK},
               {VT_UI2, S_OK},          {VT_UI4, S_OK},
               {VT_UI1, E_INVALIDARG},  {VT_I1, E_INVALIDARG},
               {VT_BSTR, E_INVALIDARG}, {VT_VARIANT, E_INVALIDARG}};
  for (const auto& c : cases) {
    SAFEARRAY* sa = SafeArrayCreateVector(c.vt, 0, 3);
    ASSERT_NE(sa, nullptr);
    Variant data = Variant::FromArray(sa);
    if (c.hr == S_OK) {
      void* p = nullptr;
      SafeArrayAccessData(sa, &p);
      // 65535 is the largest unsigned 16-bit value and would come out as -1 if read as signed.
      // VT_I2 cannot hold it and gets -2 instead, which would come out as 65534 if read as
      // unsigned.
      const double values[] = {7, 65535, 3};
      for (int i = 0; i < 3; ++i) {
        switch (c.vt) {
          case VT_I2:
            static_cast<int16_t*>(p)[i] = static_cast<int16_t>(i == 1 ? -2 : values[i]);
            break;
          case VT_I4:
            static_cast<int32_t*>(p)[i] = static_cast<int32_t>(values[i]);
            break;
          case VT_R4:
            static_cast<float*>(p)[i] = static_cast<float>(values[i]);
            break;
          case VT_R8:
            static_cast<double*>(p)[i] = values[i];
            break;
          case VT_UI2:
            static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(values[i]);
            break;
          default:
            static_cast<uint32_t*>(p)[i] = static_cast<uint32_t>(values[i]);
            break;
        }
      }
      SafeArrayUnaccessData(sa);
    }
    // No intensity in the table is -1, so an element that was not written shows up in the checks
    // below.
    double y[3] = {-1, -1, -1};
    EXPECT_EQ(VXT2DAnalysis::ReadIntensities(data, y, 3), c.hr) << c.vt;
    if (c.hr == S_OK) {
      EXPECT_EQ(y[0], 7.0) << c.vt;
      EXPECT_EQ(y[1], c.vt == VT_I2 ? -2.0 : 65535.0) << c.vt;
    }
  }
  // By reference, and an array shorter than asked for.
  Variant data = Variant::FromArray(SafeArrayCreateVector(VT_R8, 0, 2));
  SAFEARRAY* sa = data.parray;
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
  // byRef points at the local sa, which must outlive the calls. A plain VARIANT has no destructor,
  // so the array stays with data and is not destroyed twice.
  byRef.pparray = &sa;
  double y[3];
  EXPECT_EQ(VXT2DAnalysis::ReadIntensities(byRef, y, 2), S_OK);
  EXPECT_EQ(VXT2DAnalysis::ReadIntensities(byRef, y, 3), E_INVALIDARG);
}

TEST_F(T2DAnalysisTest, InstrumentValuesComeFromTheCurrentSpectrum) {
  t2dfixture::File file;
  file.records = {t2dtest::Record(40, 1000.0, 0.5), t2dtest::Record(40, 2500.0, 0.25)};
  file.records[1].mode = 3;  // tandem TOF
  // The precursor mass is the fourth coefficient, so this record needs an equation with more than
  // three of them; it carries five.
  file.records[1].eqDefault = file.records[1].eqCurrent = 4;
  file.records[1].nDefault = file.records[1].nCurrent = 5;
  file.records[1].defaults[3] = file.records[1].current[3] = 1570.7;
  auto data = Open(Write("run.t2d", t2dfixture::Build(file)));
  ASSERT_EQ(data->SetCurSpectrum(1), 1);
  const struct {
    // The start time of 2500 is reported divided by 1000, as 2.5, while the bin size of 0.25 is
    // reported as stored. A parameter the back-end does not supply returns 0 and leaves the
    // caller's -9 alone.
    InstParamEnum param;
    int result;
    double value;
  } cases[] = {{INSTPARAM_DIGITIZER_START_TIME, 1, 2.5},
               {INSTPARAM_BIN_SIZE, 1, 0.25},
               {INSTPARAM_PRECURSOR_MASS, 1, 1570.7},
               {INSTPARAM_SHOTS, 0, -9},
               {INSTPARAM_LASER_RATE, 0, -9}};
  for (const auto& c : cases) {
    double value = -9;
    EXPECT_EQ(data->GetParamValueFromInstConfig(c.param, 77, value), c.result) << c.param;
    EXPECT_DOUBLE_EQ(value, c.value) << c.param;
  }
  long state = 5;
  EXPECT_EQ(data->GetParamStateFromInstConfig(INSTPARAM_BIN_SIZE, 0, state), 0);
  std::string text;
  EXPECT_EQ(data->GetParamStringFromInstConfig(STRPARAM_SERIAL_NUMBER, 0, &text), 1);
  EXPECT_EQ(text, "4021");
  EXPECT_EQ(data->GetParamStringFromInstConfig(STRPARAM_LAB_NAME, 0, &text), 0);
  EXPECT_EQ(data->GetInstrumentMode(), VXT2DCalEngine::MODE_TOFTOF);
  // The mode follows the selected spectrum, so going back to record 0 must change it without
  // reopening the file.
  ASSERT_EQ(data->SetCurSpectrum(0), 0);
  EXPECT_EQ(data->GetInstrumentMode(), VXT2DCalEngine::MODE_REFLECTOR);
}

TEST_F(T2DAnalysisTest, SideFilesSitBesideTheDataFile) {
  auto data = Open(WriteRecords("run.t2d", 1));
  std::string text;
  // No settings have been saved yet, and a missing side file counts as a failure rather than as
  // empty settings.
  EXPECT_EQ(data->GetSettingsData(text), 0);
  EXPECT_EQ(data->SaveSettingsData("[View]\nColor=5\n"), 1);
  EXPECT_EQ(data->GetSettingsData(text), 1);
  // The text does not come back as it was saved: each line end reads as "\n\r" here, and the
  // labels below get a ';' after each line end.
  EXPECT_EQ(text, "[View]\n\rColor=5\n\r");
  EXPECT_EQ(data->SaveSpecPeakLabel("A\nB\n"), 1);
  EXPECT_EQ(data->SaveChroPeakLabel("C\n"), 1);
  // Cleared so that the comparison sees just what this call delivers, whether it replaces the text
  // or appends to it.
  text.clear();
  EXPECT_EQ(data->GetSpecPeakLabel(text), 1);
  EXPECT_EQ(text, "A\n;B\n;");
  text.clear();
  EXPECT_EQ(data->GetChroPeakLabel(text), 1);
  EXPECT_EQ(text, "C\n;");
  // An empty text leaves an empty file: the labels the user deleted stay deleted.
  EXPECT_EQ(data->SaveSpecPeakLabel(""), 1);
  EXPECT_EQ(fs::file_size(Path("run.lbs")), 0u);
  EXPECT_EQ(data->SaveSettingsData(""), 1);
  EXPECT_EQ(fs::file_size(Path("run.set")), 0u);

  VXT2DAnalysis unopened;
  // Side files take their name from the opened data file, so without one there is nowhere to save.
  EXPECT_EQ(unopened.SaveSettingsData("x=1"), 0);
  EXPECT_EQ(unopened.GetSettingsData(text), 0);
}

TEST_F(T2DAnalysisTest, BadFilesFailToOpenWithoutAnException) {
  fs::create_directories(Path("folder.t2d"));
  std::mt19937 random(7);
  std::vector<uint8_t> noise(4096);
  // The fixed seed gives the same noise on every run. The cut file differs from it in starting
  // with the valid first 100 bytes of a real one.
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> good = t2dfixture::Build([] {
    t2dfixture::File f;
    f.records = {t2dtest::Record()};
    return f;
  }());
  const std::string paths[] = {Write("noise.t2d", noise), Write("empty.t2d", {}), Path("folder.t2d"),
                               Path("missing.t2d"), Write("cut.t2d", {good.begin(), good.begin() + 100})};
  for (const std::string& path : paths) {
    VXT2DAnalysis data;
    EXPECT_EQ(data.OpenAnalysis(path.c_str()), 0) << path;
    EXPECT_EQ(data.GetNumSpectra(), 0u);
    EXPECT_EQ(data.SetCurSpectrum(-1), -1);
    // The size is 0 here, so Read passes arrays of one element and the refusal does not come from
    // a null pointer.
    EXPECT_EQ(Read(data).result, 0);
    EXPECT_EQ(data.GetCurrentCalEngine(), nullptr);
  }
  // A second open of an open back-end is refused and keeps the first file.
  auto data = Open(WriteRecords("run.t2d", 2));
  EXPECT_EQ(data->OpenAnalysis(Path("run.t2d").c_str()), 0);
  EXPECT_EQ(data->SetCurSpectrum(1), 1);
}

// Mutated files through the back-end, and mutated contexts into the engine: no crash, no leak, no exception.
TEST_F(T2DAnalysisTest, MutatedFilesAndContextsAreHandledQuietly) {
  t2dfixture::File file;
  file.records = {t2dtest::Record(30), t2dtest::Record(30, 2000.0)};
  file.records[1].compression = 2;
  const std::vector<uint8_t> good = t2dfixture::Build(file);
  auto engine = std::make_unique<VXT2DCalEngine>();
  std::string context;
  {
    // The back-end is needed just for the context text, and the scope closes it before the rounds
    // begin.
    auto data = Open(Write("good.t2d", good));
    data->SetCurSpectrum(0);
    std::unique_ptr<VXAnalysisCalEngine> e(data->GetCurrentCalEngine());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->WriteCalContext(context), 1);
  }
  std::mt19937 random(20261213);
  // A fixed count of seeded rounds: the same mutations on every machine, however busy.
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < edits; ++k) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    // About one file in eight is also cut, to a length from 0 up to one byte less than the whole.
    if (random() % 8 == 0) bytes.resize(random() % bytes.size());
    // Created anew in each round, so the last round's back-end is gone before mutated.t2d is
    // written again.
    VXT2DAnalysis data;
    if (data.OpenAnalysis(Write("mutated.t2d", bytes).c_str())) {
      // Advancing returns -1 at the end or on a failed load. The limit of 4 keeps a round short
      // when an edit has raised the number of spectra.
      for (long i = data.SetCurSpectrum(0); i >= 0 && i < 4; i = data.SetCurSpectrum(-1)) Read(data);
    }
    std::string text = context;
    for (int k = 0; k < edits; ++k) text[random() % text.size()] = static_cast<char>(random());
    // The results are not checked, because an edit may well leave a valid context. One engine
    // takes the texts of all rounds, so whatever an accepted text changed is carried into the
    // next.
    engine->ReadCalContext(text);
    engine->ImportExternalCalib(text);
  }
}

// Without the reader server every operation fails quietly.
class T2DAnalysisWithoutServer : public PrivateRegistryTest {};

// With no reader to create, the open fails and each later call gives its own failure value: -1 for
// an index, null for an engine and 0 for the rest.
TEST_F(T2DAnalysisWithoutServer, NothingOpens) {
  VXT2DAnalysis data;
  EXPECT_EQ(data.OpenAnalysis("/tmp/run.t2d"), 0);
  EXPECT_EQ(data.SetCurSpectrum(0), -1);
  EXPECT_EQ(data.GetOrigCalib(), nullptr);
  EXPECT_EQ(data.MassRecalibrated(), 0);
  EXPECT_EQ(data.GetInstrumentMode(), 0);
  double v = 0;
  EXPECT_EQ(data.GetParamValueFromInstConfig(INSTPARAM_BIN_SIZE, 0, v), 0);
}

}  // namespace
