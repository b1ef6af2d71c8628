// Seeded mutations of a ".t2d" file opened through the facade and walked spectrum by spectrum, a fixed count of them,
// with the reader and calibration servers in a private registry.
#include "data/analysis/tests/T2DTestFixture.h"
#include "data/analysis/tests/WrapperWalk.h"

#include <random>

namespace {

class WrapperMutationT2D : public t2dtest::T2DServerTest {};

TEST_F(WrapperMutationT2D, MutatedFilesAreWalkedQuietly) {
  t2dfixture::File file;
  file.records = {t2dtest::Record(30), t2dtest::Record(30, 2000.0), t2dtest::Record(20, 3000.0)};
  file.records[1].compression = 2;
  const std::vector<uint8_t> good = t2dfixture::Build(file);
  {
    VXAnalysisWrapper w;
    ASSERT_EQ(w.OpenAnalysis(Write("good.t2d", good).c_str(), 0), 1);
    EXPECT_EQ(w.GetNumSpectra(WRAPPER_MS_DATA), 3u);
  }
  std::mt19937 rng(20261215);
  int opened = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string path = Write("mutated.t2d", good);
    wrapperwalk::MutateFile(path, rng);
    VXAnalysisWrapper w;
    if (w.OpenAnalysis(path.c_str(), 0)) {
      ++opened;
      wrapperwalk::WalkEverything(w);
      EXPECT_EQ(w.GetStorageType(), 8u);
    } else {
      EXPECT_EQ(w.GetOpenFailure(), WrapperOpenFailure::kOpenFailed);
    }
  }
  RecordProperty("opened", opened);
}

}  // namespace
