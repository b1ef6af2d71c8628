// Small data files of every kind the facade opens, a probe that shows which back-end serves a facade, and
// scripted answers to the facade's questions.
#pragma once

#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/tests/CompoundFixture.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/analysis/tests/VantorFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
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
  return "ControlPanel\\OperationMode=" + std::to_string(mode) +
         "\r\nControlPanel\\AcqMassMin=" + std::to_string(acqMin) +
         "\r\nControlPanel\\AcqMassMax=" + std::to_string(acqMax) + "\r\nControlPanel\\DigitizerLinearBinSize=2\r\n";
}

// Questions take the next scripted answer; a question without one fails the test, and answers left unused
// fail it at the end.
class WrapperTest : public compoundfixture::CompoundAnalysis {
 protected:
  void SetUp() override {
    CompoundAnalysis::SetUp();
    VXRDataMessages::SetQuestionHandler([this](int, const std::string& text) {
      questions.push_back(text);
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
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
    for (const std::string& folder : lockedFolders) ::chmod(folder.c_str(), 0755);
    CompoundAnalysis::TearDown();
  }

  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, bytes);
    return path;
  }
  // Takes the owner's write permission from a folder (given back at the end of the test).
  void LockFolder(const std::string& folder) {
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
  std::string WriteMaldiFlat(const std::string& name = "m.ms1") {
    flatfixture::Bytes file = flatfixture::MaldiFile({1000.0f, 2000.0f, 3000.0f}, {{5, 6, 7}, {8, 9, 10}}, 16, 1);
    file.PokeAt<uint32_t>(248, static_cast<uint32_t>(file.size()));
    file.Append(flatfixture::LogBlock(vantortest::MaldiContext()));
    return Put(name, file.Str());
  }
  // A flat MALDI file converted into a type-5 compound file in the generic layout.
  std::string WriteConvertedMaldi(const std::string& base = "conv") {
    const std::string flat = WriteMaldiFlat(base + ".ms1");
    VXAnalysisData converter;
    EXPECT_TRUE(converter.Convert(flat, 0, 0));
    return dir / (base + ".dat");
  }
  // A MALDI compound file of `count` spectra of 50 points, spectrum i over 1000 + 100 i to 2000 + 100 i.
  std::string WriteMaldiCompound(const std::string& base = "maldi", int count = 3,
                                 const std::string& settings = MaldiSettings()) {
    VXVantorAnalysis a;
    std::string name;
    EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", dir.Path(), base, 0, &name, "app", "title", "", "notes"),
              1);
    for (int i = 0; i < count; ++i) {
      vantortest::Spec s = vantortest::SpectrumOver(1000.0 + 100 * i, 2000.0 + 100 * i, 50, vantortest::MaldiContext());
      s.bic = settings;
      _RawSpectrumHeaderStruct h;
      h.SetDouble(h.kStartTime, s.startNs / 1000.0);
      h.SetDouble(h.kBinSize, s.binNs);
      h.SetUInt(h.kType, 0);
      EXPECT_GT(a.WriteRawSpectrum(s.y.data(), s.y.size(), &h, s.bic, s.sp, s.cal, s.log, ""), 0u);
    }
    a.TerminateAnalysis();
    return name;
  }

  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::vector<std::string> lockedFolders;
};

}  // namespace wrapperfixture
