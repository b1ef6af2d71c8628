// Small data files of every kind the facade opens, a probe that shows which back-end serves a facade, and
// scripted answers to the facade's questions.
#pragma once

#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/tests/CompoundFixture.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/analysis/tests/VantorFixture.h"
#include "data/records/CAcquParameter.h"
#include "data/records/CEsiExprParam.h"
#include "data/records/OspreyDefs.h"
#include "data/records/VXMsMethod.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <deque>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace wrapperfixture {

// The facade with its routing helpers in reach.
class WrapperProbe : public VXAnalysisWrapper {
 public:
  using VXAnalysisWrapper::AttachGeneric;
  using VXAnalysisWrapper::Generic;
  using VXAnalysisWrapper::Maldi;
  using VXAnalysisWrapper::RouteType;
  using VXAnalysisWrapper::T2D;
};

// The settings text of a MALDI spectrum as the acquisition stores it.
inline std::string MaldiSettings(int mode = 0, double acqMin = 900.0, double acqMax = 2100.0) {
  // Sections and keys are joined by a backslash and each line ends in CR LF. std::to_string writes
  // the limits with six decimals, 900.0 as 900.000000.
  return "ControlPanel\\OperationMode=" + std::to_string(mode) +
         "\r\nControlPanel\\AcqMassMin=" + std::to_string(acqMin) +
         "\r\nControlPanel\\AcqMassMax=" + std::to_string(acqMax) + "\r\nControlPanel\\DigitizerLinearBinSize=2\r\n";
}

// A MALDI compound file of `count` spectra of 50 points in `folder`, spectrum i over 1000 + 100 i to
// 2000 + 100 i with a peak in the middle, each with the settings text given; the path made.
inline std::string WriteMaldiCompound(const std::string& folder, const std::string& base, int count,
                                      const std::string& settings = MaldiSettings()) {
  VXVantorAnalysis a;
  std::string name;
  EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", folder, base, 0, &name, "app", "title", "", "notes"), 1);
  for (int i = 0; i < count; ++i) {
    // The calibration context is the same for each spectrum, whatever mode the settings text
    // names; a test that needs a PSD context has to write its own file.
    vantortest::Spec s = vantortest::SpectrumOver(1000.0 + 100 * i, 2000.0 + 100 * i, 50, vantortest::MaldiContext());
    s.bic = settings;
    _RawSpectrumHeaderStruct h;
    // Nanoseconds become microseconds here, while the bin size below stays in nanoseconds.
    h.SetDouble(h.kStartTime, s.startNs / 1000.0);
    h.SetDouble(h.kBinSize, s.binNs);
    h.SetUInt(h.kType, 0);
    EXPECT_GT(a.WriteRawSpectrum(s.y.data(), s.y.size(), &h, s.bic, s.sp, s.cal, s.log, ""), 0u);
  }
  // Ends the writing before the path goes out, as the callers open the file again through the
  // facade.
  a.TerminateAnalysis();
  return name;
}

// The meaning of the 64 bits in raw depends on type: the calls below pass the bit pattern of a
// double with type 17 and a plain integer with type 2. A wrong pairing would still compile but
// stand for a different number.
inline void AddParameter(CInstrumentConfig& config, uint32_t id, uint32_t type, uint64_t raw) {
  auto p = std::make_unique<CEsiExprParam>(id, type);
  p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
  p->SetRawValue(OSPREY_PARAM_CLASS_GET, raw);
  config.AddParameter(std::move(p));
}

// An electrospray acquisition whose one method event carries the serial number, the capillary voltage and the
// ion polarity.
inline std::string WriteEsiWithMethod(std::string folder) {
  // Built from the inside out: the event is filled while its pointer still holds it, then moved
  // into the segment, and the segment into the method. After each move the pointer is null.
  auto method = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  auto segment = std::make_unique<VXMsSegment>(0.0f, 5.0f, 1);
  auto event = std::make_unique<VXMsEvent>(1);
  event->EnableInstrSettings(TRUE);
  event->SetConfigFile("e1.bic");
  // bit_cast keeps the 64 bits of the double; a plain conversion to uint64_t would drop the .5 of
  // 4500.5 and store an integer.
  AddParameter(*event, 8037, 17u, std::bit_cast<uint64_t>(40213.0));
  AddParameter(*event, 6002, 17u, std::bit_cast<uint64_t>(4500.5));
  AddParameter(*event, 5002, 2u, 2);
  segment->AddEvent(std::move(event));
  method->AddSegment(std::move(segment));

  CAcquParameter acq;
  std::string version = "4.1", name = "esi", fileName;
  // Declared after method and acq, so it is destroyed before them and the raw pointers it is given
  // stay valid to the end.
  VXAnalysisData w;
  EXPECT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, method.get()));
  // Each entry must hold four points: the count is fixed at 4 and the last x is read from index 3.
  for (const auto& s : flatfixture::kAcquisition) {
    SPECHEADER h;
    h.numPoints = 4;
    h.totalIonCount = s.tic;
    h.basePeakIntensity = s.bpi;
    h.basePeakMass = s.bpm;
    h.flags = s.centroid ? SPECHEADER_CENTROID : 0;
    h.firstX = s.x[0];
    h.lastX = s.x[3];
    h.acqTimeMs = s.timeMs;
    h.calConsts = {1e-4, 0.0};
    h.eventWord = s.event;
    h.subBytes = {1, 1};
    DATAPOINT p{s.x, s.y};
    EXPECT_TRUE(w.WriteSpec(&h, &p));
  }
  EXPECT_TRUE(w.TerminateAnalysis(0));
  return folder + "/esi001.spc";
}

// A generic back-end that answers every call the facade forwards with a value of its own and records the
// virtual calls, so a test sees whether (and which) operation reached it. Its data: 7 spectra of 3 centroided
// points, the current one index 3 at 2.5 min with 11 points, two chromatogram channels "TIC" and "BPI" of 5 points,
// a linear acquisition calibration.
class RecordingAnalysis : public VXAnalysisBase {
 public:
  // Fills the base class's fields directly, without opening a file; the storage type is free, so
  // one recorder can answer for different kinds of file.
  explicit RecordingAnalysis(unsigned storageType) {
    m_mainHeader.dataType = storageType;
    // Must agree with the size of m_index and the number of times filled in below, 7 each.
    m_specHeader.fnsub = 7;
    // The range in the header, 150 to 800, differs from the stored 100 to 900, so a result shows
    // which of the two was read.
    m_specHeader.ffirst = 150.0;
    m_specHeader.flast = 800.0;
    m_firstStoredX = 100.0;
    m_lastStoredX = 900.0;
    m_index.resize(7);
    for (size_t i = 0; i < m_index.size(); ++i) {
      m_index[i].sub.subnpts = 3;
      m_index[i].sub.subflag = SUB_CENTROID;
      // Times run from 0.5 to 6.5, all exact in float, so the float copy and the double in m_times
      // compare equal.
      m_index[i].sub.subtime = 0.5f + static_cast<float>(i);
      m_times.push_back(0.5 + static_cast<double>(i));
    }
    m_curPosition = 3;
    // Index 3 in the list has time 3.5 and 3 points, the current header 2.5 and 11, so a test can
    // tell which one answered.
    m_curSpec.sub.subtime = 2.5f;
    m_curSpec.sub.subnpts = 11;
    m_curSpec.sub.subflag = SUB_CENTROID;
    m_basePeakX = 123.0;
    m_basePeakY = 456.0;
    m_channelCount = 2;
    m_channelPoints = {5, 5};
    m_channelMax = {9.0, 8.0};
    m_channelMin = {1.0, 2.0};
    m_channelNames[0] = "TIC";
    m_channelNames[1] = "BPI";
    m_scanCount = 5;
    m_events = {10, 11, 12, 13, 14};
    m_channels[0] = {1.0, 2.0, 3.0, 4.0, 9.0};
    // These values lie outside the limits 2.0 and 8.0 set for the channel above, so limits that
    // were computed from the data would show.
    m_channels[1] = {100.0, 101.0, 102.0, 103.0, 104.0};
    m_instrConfigType = 3;
    m_segmentHeader.count = 2;
    m_fileInfo.m_path = "recorded";
    auto engine = std::make_unique<MALDITofCalEngine>();
    vantortest::SetLinearInstrument(*engine);
    engine->ComputeDefaultCal();
    m_acqEngine = std::move(engine);
  }

  std::vector<std::string> calls;

  // Logs first, then hands back the result, so an override can do both in one return. Many
  // operations have a number of their own: 42 points to GetXAC even without the log.
  int Rec(const char* name, int result) {
    calls.push_back(name);
    return result;
  }

  // Overrides that return a bare 0 or 0.0f without Rec leave no trace in calls, so a test cannot
  // see from it that they ran.
  float GetPercentCentroid() override { return 0.0f; }
  float GetStartTime() override { return 0.0f; }
  int OpenSpecFile(const char*, int, const std::string&, unsigned long) override { return 0; }
  int SaveSpecAnalysisHeader(int, double, double, const char*) override { return 0; }
  int SaveSpecData(const double*, const double*, int, int, int, unsigned, unsigned, std::string*, int) override {
    return 0;
  }
  int SaveLogData(double, double) override { return 0; }
  int ReadTimeSpectrum(double*, double*, unsigned long*) override { return Rec("ReadTimeSpectrum", 0); }
  void SetNewCalibConst(VXAnalysisCalEngine*) override { Rec("SetNewCalibConst", 0); }
  int CreateCalEngine(const char*) override { return 0; }
  int OpenChroData(const char*, int) override { return 0; }
  int OpenSpecData(const char*, int) override { return 0; }
  int ReadSubHdr(void*, tagSUBHDR&) override { return 0; }
  // Writes three points, (100, 5), (200, 6) and (300, 7), whatever count holds on entry, so a
  // buffer that is passed needs room for three; null buffers are skipped. The engine comes back
  // null, so the caller gets nothing to delete.
  int ReadSpectrum(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine) override {
    engine = nullptr;
    for (int i = 0; i < 3; ++i) {
      if (x) x[i] = 100.0 * (i + 1);
      if (y) y[i] = 5.0 + i;
    }
    if (count) *count = 3;
    return Rec("ReadSpectrum", 3);
  }

  int Convert(const std::string&, const int&, int) override { return Rec("Convert", 61); }
  // The setters return nothing and ignore the text, so the log is the only sign that one was
  // reached.
  void SetStorageTitle(const std::string&) override { Rec("SetStorageTitle", 0); }
  void SetSampleName(const std::string&) override { Rec("SetSampleName", 0); }
  void SetAuthor(const std::string&) override { Rec("SetAuthor", 0); }
  void SetSampleType(const std::string&) override { Rec("SetSampleType", 0); }
  void SetComments(const std::string&) override { Rec("SetComments", 0); }
  void SetLastSavedBy(const std::string&) override { Rec("SetLastSavedBy", 0); }
  void SetCreateAppName(const std::string&) override { Rec("SetCreateAppName", 0); }
  void SetCompanyName(const std::string&) override { Rec("SetCompanyName", 0); }
  void SetManagerName(const std::string&) override { Rec("SetManagerName", 0); }

  unsigned long GetChroChData(int, double*, double*, double*, unsigned long*) override {
    return Rec("GetChroChData", 41);
  }
  long GetXAC(const double*, const double*, int, double* const*, double*, int) override { return Rec("GetXAC", 42); }

  int ReadResultSpectrumXRange(double* low, double* high) override {
    if (low) *low = 1.5;
    if (high) *high = 2.5;
    return Rec("ReadResultSpectrumXRange", 43);
  }
  // Reports two points but leaves x, y and the engine as they were passed, so only the count, the
  // title and the return value can be checked.
  int ReadResultSpectrum(double*, double*, unsigned long* n, const std::string&, VXAnalysisCalEngine*&,
                         std::string& title) override {
    if (n) *n = 2;
    title = "recorded result";
    return Rec("ReadResultSpectrum", 44);
  }
  unsigned ReadResultChromatogram(double*, double*, double*, unsigned long*, const std::string&,
                                  std::string&) override {
    return static_cast<unsigned>(Rec("ReadResultChromatogram", 45));
  }
  int GetNumResultSpcs(unsigned long* count) override {
    if (count) *count = 4;
    return Rec("GetNumResultSpcs", 46);
  }
  // The list pointer is left as it was, although GetNumResultSpcs reports 4 names: callers may
  // look at the return value only.
  int GetResultSpcList(std::string*&, unsigned) override { return Rec("GetResultSpcList", 47); }
  int GetNumResultChros(unsigned long* count) override {
    if (count) *count = 5;
    return Rec("GetNumResultChros", 48);
  }
  int GetResultChroList(std::string*&, unsigned) override { return Rec("GetResultChroList", 49); }
  int GetResultChroSize(const std::string&, unsigned long& size, int) override {
    size = 6;
    return Rec("GetResultChroSize", 50);
  }
  void GetResultSpectrumBasePeak(double* x, double* y) override {
    Rec("GetResultSpectrumBasePeak", 0);
    if (x) *x = 51.0;
    if (y) *y = 52.0;
  }
  int IsResultSpectrumCentroid() override { return Rec("IsResultSpectrumCentroid", 53); }
  int GetResultChroName(std::string& name) override {
    name = "chro";
    return Rec("GetResultChroName", 54);
  }
  // The value 55.5 and the return 55 differ, so a mix-up of value and status shows.
  int GetResultChroMax(double& value) override {
    value = 55.5;
    return Rec("GetResultChroMax", 55);
  }
  int GetResultChroMin(double& value) override {
    value = 56.5;
    return Rec("GetResultChroMin", 56);
  }
  int DeleteResultSpec(const std::string&) override { return Rec("DeleteResultSpec", 57); }
  int DeleteResultChro(const std::string&) override { return Rec("DeleteResultChro", 58); }
  // The suffix in the logged name tells the two overloads apart: one takes an engine, the other an
  // array of constants.
  int SaveSpecDataFile(const char*, const double*, const double*, int, const char*, double, double,
                       VXAnalysisCalEngine*, int) override {
    return Rec("SaveSpecDataFile(engine)", 59);
  }
  int SaveSpecDataFile(const char*, const double*, const double*, int, const char*, double, double, const double*, int,
                       int) override {
    return Rec("SaveSpecDataFile(constants)", 60);
  }
  int SaveChroDataFile(const char*, const double*, const double*, int, const char*) override {
    return Rec("SaveChroDataFile", 62);
  }

  // The DAD answers share out the numbers 21 to 40 over return values and output values, so a call
  // forwarded to the wrong operation gives a wrong number. GetDADChroChName differs: it returns 1
  // and is told by the name it writes.
  int HasDADSpectrum(unsigned long) override { return Rec("HasDADSpectrum", 40); }
  unsigned long GetDADChroChSize(int) override { return Rec("GetDADChroChSize", 34); }
  unsigned long GetDADChroChData(int, double*, double*, double*, unsigned long*) override {
    return Rec("GetDADChroChData", 35);
  }
  double GetDADChroChMax(int) override { return Rec("GetDADChroChMax", 36); }
  double GetDADChroChMin(int) override { return Rec("GetDADChroChMin", 37); }
  int GetDADNumChroCh() override { return Rec("GetDADNumChroCh", 33); }
  int GetDADChroChName(int, std::string& name) override {
    name = "DAD";
    return Rec("GetDADChroChName", 1);
  }
  unsigned long GetDADNumSpectra() override { return Rec("GetDADNumSpectra", 21); }
  long GetDADSpectrumIndex() override { return Rec("GetDADSpectrumIndex", 22); }
  long SetDADCurSpectrum(long) override { return Rec("SetDADCurSpectrum", 23); }
  unsigned long GetDADSpectrumSize() override { return Rec("GetDADSpectrumSize", 27); }
  double GetDADSpectrumTime() override { return Rec("GetDADSpectrumTime", 24); }
  void GetDADSpectrumAcqRange(double& low, double& high) override {
    Rec("GetDADSpectrumAcqRange", 0);
    low = 31.0;
    high = 32.0;
  }
  unsigned long GetDADSpectrumStartWaveLength() override { return Rec("GetDADSpectrumStartWaveLength", 38); }
  unsigned long GetDADSpectrumWaveLengthStep() override { return Rec("GetDADSpectrumWaveLengthStep", 39); }
  int GetDADSpectrumData(double*, double*, unsigned long* count) override {
    if (count) *count = 2;
    return Rec("GetDADSpectrumData", 28);
  }
  void GetDADSpectrumBasePeak(double* x, double* y) override {
    Rec("GetDADSpectrumBasePeak", 0);
    if (x) *x = 29.0;
    if (y) *y = 30.0;
  }
  long GetDADSpecIndexAtTime(double) override { return Rec("GetDADSpecIndexAtTime", 26); }
  double GetDADSpecTimeAtIndex(long) override { return Rec("GetDADSpecTimeAtIndex", 25); }
};

// Questions take the next scripted answer; a question without one fails the test, and answers left unused
// fail it at the end.
class WrapperTest : public compoundfixture::CompoundAnalysis {
 protected:
  void SetUp() override {
    CompoundAnalysis::SetUp();
    // The handler is set on the class, not on an object, and captures this, so TearDown has to
    // remove it before the fixture is gone.
    VXRDataMessages::SetQuestionHandler([this](int, const std::string& text) {
      questions.push_back(text);
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        // ADD_FAILURE marks the test as failed but does not stop it, so the question still needs
        // an answer: no.
        return false;
      }
      const bool yes = answers.front();
      answers.pop_front();
      return yes;
    });
  }
  void TearDown() override {
    VXRDataMessages::SetQuestionHandler(nullptr);
    EXPECT_TRUE(answers.empty()) << "scripted answers left unused";
    // Write permission comes back before the base class's TearDown, since entries cannot be
    // deleted from a folder that is not writable.
    for (const std::string& folder : lockedFolders) ::chmod(folder.c_str(), 0755);
    CompoundAnalysis::TearDown();
  }

  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    // name may contain subfolders, which are made here as needed.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }
  // Takes the owner's write permission from a folder (given back at the end of the test).
  void LockFolder(const std::string& folder) {
    // 0555 leaves reading and entering allowed for all. The folder is noted only after chmod
    // worked, so TearDown changes no others; the superuser is not held back by these bits.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    lockedFolders.push_back(folder);
  }

  // The electrospray acquisition as ".spc" with its ".cgm" (type 3).
  std::string WriteSpc(const std::string& base = "run") {
    Put(base + ".cgm", flatfixture::AcquisitionCgm().Str());
    return Put(base + ".spc", flatfixture::AcquisitionSpc().Str());
  }
  // A flat result spectrum of three points (type 2 for ".rs*" names).
  std::string WriteResultSpectrum(const std::string& name = "res.rs1") {
    return Put(name, flatfixture::ResultSpectrum({100.0f, 200.0f, 300.0f}, {1.0f, 5.0f, 2.0f}, false, false,
                                                 flatfixture::kAcqDate, "result", 100.0, 300.0, flatfixture::kAcqLog)
                         .Str());
  }
  // A flat result chromatogram of three points (type 1).
  std::string WriteResultChro(const std::string& name = "trace.rc1") {
    const std::string path = dir / name;
    const double times[] = {1.0, 2.0, 3.0};
    const double values[] = {4.0, 5.0, 6.0};
    VXAnalysisData writer;
    EXPECT_TRUE(writer.SaveChroDataFile(path.c_str(), times, values, 3, "trace"));
    return path;
  }
  // A flat MALDI file (type 6) of two spectra on a shared axis, its calibration context in the log.
  std::string WriteMaldiFlat(const std::string& name = "m.ms1",
                             const std::string& context = vantortest::MaldiContext()) {
    flatfixture::Bytes file = flatfixture::MaldiFile({1000.0f, 2000.0f, 3000.0f}, {{5, 6, 7}, {8, 9, 10}}, 16, 1);
    // The log block goes at the end, so its offset is the file size before the append; poked in
    // afterwards, the offset would point past the block.
    file.PokeAt<uint32_t>(248, static_cast<uint32_t>(file.size()));
    file.Append(flatfixture::LogBlock(context));
    return Put(name, file.Str());
  }
  // A flat MALDI file converted into a type-5 compound file in the generic layout.
  std::string WriteConvertedMaldi(const std::string& base = "conv") {
    const std::string flat = WriteMaldiFlat(base + ".ms1");
    VXAnalysisData converter;
    EXPECT_TRUE(converter.Convert(flat, 0, 0));
    return dir / (base + ".dat");
  }
  std::string WriteMaldiCompound(const std::string& base = "maldi", int count = 3,
                                 const std::string& settings = MaldiSettings()) {
    // The qualifier is needed: inside the class the plain name finds this method and not the free
    // function.
    return wrapperfixture::WriteMaldiCompound(dir.Path(), base, count, settings);
  }

  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::vector<std::string> lockedFolders;
};

}  // namespace wrapperfixture
