// Updates of an electrospray ".dat" killed with SIGKILL at points spread over the bytes they write: the file
// opens and holds the old content or the new, and a later save goes through.
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/tests/CompoundFixture.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/analysis/tests/WrapperFixture.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "platform/core/testing/KillPoints.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace compoundfixture;
using korvane::testing::KillPoints;
using korvane::testing::RunSaveInChild;

// What one look at the file shows of the parts a save may change.
struct Content {
  // Stays false when the file does not open, so such a result can never equal the content of a
  // file that did.
  bool opened = false;
  std::string settings, labels;
  unsigned calibrations = 0;
  unsigned long results = 0;
  std::vector<double> resultY;
  bool operator==(const Content&) const = default;
};

// Uses a fresh storage object for each look, so what is compared comes from a new open of the file
// and not from the state of the object that saved.
Content Look(const std::string& file) {
  Content c;
  VXAnalysisStorage a;
  if (a.OpenAnalysis(file.c_str(), 1) != 1) return c;
  c.opened = true;
  a.GetSettingsData(c.settings);
  a.GetSpecPeakLabel(c.labels);
  a.GetNumCalibConst(c.calibrations);
  a.GetNumResultSpcs(&c.results);
  if (c.results > 0) {
    ResultSpectrum r = ReadResult(a, "sum", 4096);
    // Keeps only the first r.n values, the points actually read.
    if (r.ok) c.resultY.assign(r.y.begin(), r.y.begin() + static_cast<long>(r.n));
  }
  return c;
}

class KilledDatSave : public CompoundAnalysis {
 protected:
  void SetUp() override {
    CompoundAnalysis::SetUp();
    file = Record();
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    // Seeds settings and labels, so the old content is not empty and a save that loses it shows up
    // as a difference.
    ASSERT_TRUE(a.SaveSettingsData("SpecView\\Smoothing=5\r\n" + std::string(3000, 's')));
    ASSERT_TRUE(a.SaveSpecPeakLabel("1;2;"));
  }

  // Runs `update` (on the file opened for writing) killed at 200 points spread over its bytes.
  void KillThroughout(const std::function<bool(VXAnalysisStorage&)>& update) {
    // The whole file is kept so that each kill starts from identical bytes, whatever the previous
    // one left behind.
    const std::string before = ReadBytes(file);
    const Content old = Look(file);
    ASSERT_TRUE(old.opened);
    // Closing is part of the save, so anything written at that stage also runs in the child and
    // can be hit by a kill.
    const auto save = [&] {
      VXAnalysisStorage a;
      if (a.OpenAnalysis(file.c_str(), 0) != 1 || !update(a)) return false;
      a.CloseAnalysis();
      return true;
    };
    // The run without a kill serves two ends: its byte count sets the range of the kill points,
    // and the file it leaves defines the new content.
    const auto full = RunSaveInChild(save);
    ASSERT_TRUE(full.finished);
    const Content fresh = Look(file);
    // If the update changed nothing that Look sees, the check for old or new below would pass
    // without proving anything.
    ASSERT_NE(fresh, old);
    int killed = 0;
    for (uint64_t point : KillPoints(full.written, 200)) {
      WriteBytes(file, before);
      killed += RunSaveInChild(save, point).killed;
      const Content now = Look(file);
      ASSERT_TRUE(now == old || now == fresh)
          << "killed at byte " << point << " of " << full.written << ": opened " << now.opened << ", settings "
          << now.settings.size() << ", labels " << now.labels.size() << ", calibrations " << now.calibrations
          << ", results " << now.results << " of " << now.resultY.size() << " points";
    }
    // Leaves room for one of the 200 runs to finish before its kill takes effect; more than that
    // would mean the points were not really tested.
    EXPECT_GE(killed, 199);
    // A kill in the last place leaves a file the next update takes.
    ASSERT_TRUE(save());
    EXPECT_TRUE(Look(file).opened);
  }

  std::string file;
};

TEST_F(KilledDatSave, Settings) {
  KillThroughout([](VXAnalysisStorage& a) { return a.SaveSettingsData("ChroView\\Smooth=1\r\n" + std::string(9000, 'n')) != 0; });
}

TEST_F(KilledDatSave, PeakLabels) {
  KillThroughout([](VXAnalysisStorage& a) { return a.SaveSpecPeakLabel(std::string(5000, ';')) != 0; });
}

TEST_F(KilledDatSave, CalibrationEntry) {
  KillThroughout([](VXAnalysisStorage& a) {
    // Look compares the number of calibration entries, not their values, so the added entry is
    // what tells new from old here.
    const double constants[2] = {2.7e-4, 0.5};
    return a.SaveNewCalibConst(constants) != 0;
  });
}

TEST_F(KilledDatSave, ResultSpectrum) {
  KillThroughout([](VXAnalysisStorage& a) {
    std::vector<double> x(2000), y(2000);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = 100.0 + static_cast<double>(i);
      // The repeating pattern 0 to 16 is compared point by point through resultY, so a result
      // listed with wrong or missing points matches neither state.
      y[i] = static_cast<double>(i % 17);
    }
    const double constants[2] = {3.0e-4, 0.5};
    return a.SaveSpecDataFile("sum", x.data(), y.data(), 2000, "sum", 100.0, 2100.0, constants, 0, TRUE) != 0;
  });
}

}  // namespace

namespace {

// The flat files keep settings and labels in side files beside the data file, saved whole.
TEST_F(CompoundAnalysis, KilledSideFileSavesOfAFlatFileKeepTheOldOrTheNewText) {
  const std::string data = dir / "res.rs1";
  WriteBytes(data, flatfixture::ResultSpectrum({100.0f, 200.0f, 300.0f}, {1.0f, 5.0f, 2.0f}, false, false,
                                               flatfixture::kAcqDate, "result", 100.0, 300.0, flatfixture::kAcqLog)
                       .Str());
  // Pairs a save with the matching read, so that settings and labels go through the same loop on
  // the same data file.
  struct Case {
    const char* name;
    std::function<int(VXAnalysisData&, const std::string&)> save;
    std::function<int(VXAnalysisData&, std::string&)> read;
  } cases[] = {
      {"settings", [](VXAnalysisData& a, const std::string& t) { return a.SaveSettingsData(t); },
       [](VXAnalysisData& a, std::string& t) { return a.GetSettingsData(t); }},
      {"labels", [](VXAnalysisData& a, const std::string& t) { return a.SaveSpecPeakLabel(t); },
       [](VXAnalysisData& a, std::string& t) { return a.GetSpecPeakLabel(t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string older = "SpecView\\Smoothing=5\r\n", newer = std::string(20000, 'x') + "\r\n";
    auto saveText = [&](const std::string& text) {
      VXAnalysisData a;
      return a.OpenAnalysis(data.c_str(), 0) == 1 && c.save(a, text) != 0;
    };
    // Returns empty text when the file does not open.
    auto readText = [&] {
      VXAnalysisData a;
      std::string text;
      if (a.OpenAnalysis(data.c_str(), 1) == 1) c.read(a, text);
      return text;
    };
    ASSERT_TRUE(saveText(older));
    // The comma expression saves the newer text between the two reads. Both references are texts
    // as read back, so the comparison does not depend on the text returning exactly as it was
    // passed in.
    const std::string old = readText(), fresh = (saveText(newer), readText());
    ASSERT_NE(old, fresh);
    const auto save = [&] { return saveText(newer); };
    const auto full = RunSaveInChild(save);
    ASSERT_TRUE(full.finished);
    int killed = 0;
    for (uint64_t point : KillPoints(full.written, 200)) {
      // The old state is set up again by a save, not by restoring bytes, because the text lives
      // beside the data file and not in it.
      ASSERT_TRUE(saveText(older));
      killed += RunSaveInChild(save, point).killed;
      const std::string now = readText();
      ASSERT_TRUE(now == old || now == fresh) << "killed at byte " << point << " of " << full.written;
    }
    EXPECT_GE(killed, 199);
    ASSERT_TRUE(saveText(newer));
    EXPECT_EQ(readText(), fresh);
  }
}

}  // namespace

namespace {

class KilledMaldiSave : public wrapperfixture::WrapperTest {};

// A MALDI compound file keeps the facade's settings text and result spectra in storages of its own.
TEST_F(KilledMaldiSave, SettingsAndResultsKeepTheOldOrTheNewContent) {
  const std::string file = WriteMaldiCompound("maldi", 2);
  // Sums up the file as one string, such as "settings N, results 0", so that states can be
  // compared, collected in a set and printed. "unopened" is kept apart as the one state that is
  // never acceptable.
  const auto look = [&] {
    std::string seen = "unopened";
    VXAnalysisWrapper w;
    if (!w.OpenAnalysis(file.c_str(), 0)) return seen;
    VXStringMap map;
    seen = w.RestoreSettingsData(&map, "", 0) ? "settings " + std::to_string(map.size()) : "no settings";
    unsigned long results = 0;
    w.GetNumResultSpcs(&results);
    return seen + ", results " + std::to_string(results);
  };
  const auto save = [&] {
    VXAnalysisWrapper w;
    if (!w.OpenAnalysis(file.c_str(), 0)) return false;
    VXStringList lines;
    for (int i = 0; i < 200; ++i) lines.push_back("SpecView\\Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n");
    const double x[] = {1, 2, 3}, y[] = {4, 5, 6};
    // The result is saved only after the settings save returned 1. This order is what limits the
    // state in between to new settings without the result.
    return w.SaveSettingsData(lines, "") == 1 &&
           w.SaveSpecDataFile("R", x, y, 3, "d", 1, 3, nullptr, 0, VXStringList{"a\\b=1\r\n"}, "l") == 1;
  };
  // The bytes are read before look() opens the file, so the restored copy is the one from before
  // that open.
  const std::string before = ReadBytes(file), old = look();
  const auto full = RunSaveInChild(save);
  ASSERT_TRUE(full.finished);
  const std::string fresh = look();
  ASSERT_NE(fresh, old);
  std::set<std::string> between;
  int killed = 0;
  for (uint64_t point : KillPoints(full.written, 200)) {
    WriteBytes(file, before);
    killed += RunSaveInChild(save, point).killed;
    const std::string now = look();
    ASSERT_NE(now, "unopened") << "killed at byte " << point << " of " << full.written;
    // States that are neither old nor new are collected here and judged after the loop, each
    // distinct one once.
    if (now != old && now != fresh) between.insert(now);
  }
  EXPECT_GE(killed, 199);
  // Two saves: the settings may be the new ones before the result is in (the scratch result is not listed).
  const std::string newSettings = fresh.substr(0, fresh.find(", results"));
  // Cuts the settings part out of the new state, so no key count is hard-coded. The only state
  // allowed in between is that part with 0 results; old settings with 1 result would fail.
  EXPECT_EQ(fresh, newSettings + ", results 1");
  for (const std::string& state : between) EXPECT_EQ(state, newSettings + ", results 0") << state;
}

}  // namespace
