// Seeded mutations of a file of every kind the generic and MALDI back-ends read, opened through the facade and
// walked spectrum by spectrum and channel by channel, a fixed count of them: every call must fail cleanly or succeed.
#include "data/analysis/tests/WrapperFixture.h"
#include "data/analysis/tests/WrapperWalk.h"

#include <sys/resource.h>

#include <random>

namespace {

namespace fs = std::filesystem;

class WrapperMutation : public wrapperfixture::WrapperTest {};

TEST_F(WrapperMutation, MutatedFilesOfEveryKindAreWalkedQuietly) {
  struct Golden {
    std::string path;
    std::vector<std::string> sides;  // side files copied along
  };
  fs::create_directories(dir / "golden");
  std::vector<Golden> goldens = {
      {WriteSpc("golden/acq"), {".cgm"}},        {WriteResultSpectrum("golden/res.rs1"), {}},
      {WriteResultChro("golden/trace.rc1"), {}}, {WriteMaldiFlat("golden/flat.ms1"), {}},
      {WriteConvertedMaldi("golden/conv"), {}},  {Record("esi"), {}},
      {WriteMaldiCompound("maldi", 3), {}},
  };
  {  // a MALDI result to walk too
    VXAnalysisWrapper w;
    ASSERT_EQ(w.OpenAnalysis(goldens.back().path.c_str(), 0), 1);
    const double x[] = {1, 2, 3}, y[] = {4, 5, 6};
    ASSERT_EQ(w.SaveSpecDataFile("R", x, y, 3, "d", 1, 3, nullptr, 0, VXStringList{"a\\b=1\r\n"}, "l"), 1);
  }
  std::mt19937 rng(20261214);
  for (int round = 0; round < 60; ++round) {
    const Golden& g = goldens[rng() % goldens.size()];
    const std::string ext = fs::path(g.path).extension().string();
    const std::string work = dir / ("work" + ext);
    fs::copy_file(g.path, work, fs::copy_options::overwrite_existing);
    for (const std::string& side : g.sides)
      fs::copy_file(ReplaceExtension(g.path, side), ReplaceExtension(work, side), fs::copy_options::overwrite_existing);
    // Compound analyses also get their calibration entries mutated, which byte edits of the file seldom reach.
    if (ext == ".dat" && rng() % 3 == 0 && wrapperwalk::MutateCalStream(work, rng)) {
    } else {
      wrapperwalk::MutateFile(work, rng);
    }
    if (!g.sides.empty() && rng() % 2)
      wrapperwalk::MutateFile(ReplaceExtension(work, g.sides[rng() % g.sides.size()]), rng);
    messages.clear();
    VXAnalysisWrapper w;
    if (w.OpenAnalysis(work.c_str(), 0)) {
      wrapperwalk::WalkEverything(w);
    } else {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back(), "Failed to open " + work);
    }
  }
}

TEST_F(WrapperMutation, ACalibrationEntryLongerThanItsStreamSizesNothing) {
  const std::string file = WriteConvertedMaldi("huge");
  VXStorage storage;
  ASSERT_TRUE(storage.Open(file, 0));
  VXStorageBase* raw = storage.OpenSubStorage("RawData", 0);
  if (!raw) raw = storage.OpenSubStorage("RawSpectrum", 0);
  ASSERT_NE(raw, nullptr);
  VXStream* cal = raw->OpenStream("cal", 0);
  ASSERT_NE(cal, nullptr);
  ASSERT_GE(cal->GetSize(), 8u);
  const uint8_t length[4] = {0, 0, 0, 0xC0};  // the first entry claims 3 GB
  ASSERT_EQ(cal->SetFilePointer(4, 0), 4u);
  ASSERT_TRUE(cal->Write(length, 4));
  storage.Close();

  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  VXAnalysisWrapper w;
  if (w.OpenAnalysis(file.c_str(), 0)) {
    std::string text;
    for (int index : {0, -1}) EXPECT_FALSE(w.ReadNewCalibConst(nullptr, text, index, 0)) << index;
  }
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);  // kilobytes
}

}  // namespace
