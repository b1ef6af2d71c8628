// Seeded, bounded mutation of valid contexts and reference files: every reader must fail cleanly or read
// finite values, and no conversion may give NaN or infinity afterwards.
#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/calibration/tests/CalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using caltest::SetLinearInstrument;
using caltest::SetTandem;

namespace {

// Seeds are taken in turn with round % seeds.size(), so three seeds get 134, 133 and 133 of these
// rounds.
constexpr int kRounds = 400;

// Applies one to four random edits to its own copy of the text. All choices come from the caller's
// generator, so a fixed seed replays the same inputs within a build. Edits accumulate, and a text
// emptied by one step is still a valid start for the next.
std::string Mutate(std::string text, std::mt19937& rng) {
  static const char* const tokens[] = {"=",
                                       "\n",
                                       "\r\n",
                                       "\t",
                                       "TOF-TOF",
                                       "1e999",
                                       "-1e308",
                                       "nan",
                                       "inf",
                                       "0",
                                       "-0",
                                       "CalAcqType=",
                                       "CalAcqType=6\n",
                                       "CalAcqType=8\n",
                                       "=Reflector\n",
                                       "ReadCalAnal=FALSE\n",
                                       "PSDParentIonMass=0\n",
                                       "CalPSD_A=-1\n",
                                       "\xff\xfe"};
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    // The position may equal text.size(). insert, erase and resize accept that, but storing a
    // character through text[at] does not, hence the size checks below.
    const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 7) {
      case 0:
        if (!text.empty() && at < text.size()) text[at] = static_cast<char>(rng() % 256);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + rng() % 40);
        break;
      case 2:
        // One draw in eight inserts a NUL byte. It goes in by count, because a token passed as a C
        // string ends at its first NUL.
        if (rng() % 8 == 0)
          text.insert(at, 1, '\0');
        else
          text.insert(at, tokens[rng() % (sizeof tokens / sizeof *tokens)]);
        break;
      case 3:
        // Repeating up to 200 characters in place can double a key or a whole line.
        if (at < text.size()) text.insert(at, text.substr(at, 1 + rng() % 200));
        break;
      case 4:
        // Next to a number, a run of up to 10000 digits can push the value past the range of a
        // double, which ends near 1.8e308.
        text.insert(at, std::string(1 + rng() % 10000, static_cast<char>('0' + rng() % 10)));
        break;
      case 5:
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') text[at] = static_cast<char>('0' + rng() % 10);
        break;
      default:
        text.resize(at);
        break;
    }
  }
  return text;
}

// The ASSERT macros leave this function but not its caller, so a loop around it must test
// HasFatalFailure. The count is bounded before GetCalConsts gets the five-element buffer.
void ExpectSane(VXAnalysisCalEngine& e, const std::string& input) {
  const int32_t n = e.GetNumCalConsts();
  ASSERT_GE(n, 0);
  ASSERT_LE(n, 5);
  double c[5] = {};
  e.GetCalConsts(c);
  for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(c[i])) << i << " after " << testing::PrintToString(input);
  for (double x : {0.0, 1.0, 500.0, 2000.0, 45000.0, 1e7}) {
    ASSERT_TRUE(std::isfinite(e.TimeToMass(x))) << testing::PrintToString(input);
    ASSERT_TRUE(std::isfinite(e.MassToTime(x))) << testing::PrintToString(input);
  }
  std::string text;
  e.WriteCalContext(text);
}

template <typename Engine>
void MutateContexts(const std::vector<std::string>& seeds, Engine& base, unsigned seed) {
  std::mt19937 rng(seed);
  for (int round = 0; round < kRounds; ++round) {
    const std::string input = Mutate(seeds[round % seeds.size()], rng);
    Engine reader = base;
    // The result is ignored because refusing damaged text is allowed; the state left behind is
    // what gets checked. Reading and importing start from separate fresh copies of base, so
    // neither inherits the other's state or that of an earlier round.
    reader.ReadCalContext(input);
    ExpectSane(reader, input);
    Engine importer = base;
    importer.ImportExternalCalib(input);
    ExpectSane(importer, input);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

TEST(Mutation, OspreyContexts) {
  VXOspreyCalEngine base;
  double c[2] = {2.5e-7, 1.5};
  base.SetCalConsts(c);
  std::string written;
  base.WriteCalContext(written);
  // The second seed holds just the two constants, so mutation also starts from a text without
  // other settings.
  MutateContexts<VXOspreyCalEngine>({written, "CalAcqConstA=2.5e-07\nCalAcqConstB=1.5\n"}, base, 11);
}

TEST(Mutation, MaldiContexts) {
  std::vector<std::string> seeds;
  MALDITofCalEngine type5;
  SetLinearInstrument(type5);
  ASSERT_TRUE(type5.ComputeDefaultCal());
  seeds.emplace_back();
  type5.WriteCalContext(seeds.back());
  for (const char* type : {"8", "9"}) {
    MALDITofCalEngine t = type5;
    SetTandem(t, 2000);
    t.SetParameter("Cal_Type", type);
    ASSERT_TRUE(t.ComputeDefaultCal());
    seeds.emplace_back();
    t.WriteCalContext(seeds.back());
  }
  MutateContexts<MALDITofCalEngine>(seeds, type5, 12);
  // The second pass feeds the same seeds to an engine already set to type 8, so the type in the
  // text and the type of the receiver differ in both directions.
  MALDITofCalEngine tandem = type5;
  SetTandem(tandem, 2000);
  tandem.SetParameter("Cal_Type", "8");
  MutateContexts<MALDITofCalEngine>(seeds, tandem, 13);
}

TEST(Mutation, PsdContexts) {
  CPSDCalEngine base;
  SetLinearInstrument(base);
  base.SetParameter("Cal_Type", "6");
  base.SetParameter("PSDMirrorRatio", "0.8");
  double c[5] = {0.22, 0.01, 1e-9, 2000, 50000};
  base.SetCalConsts(c);
  std::string written;
  ASSERT_TRUE(base.WriteCalContext(written));
  MutateContexts<CPSDCalEngine>({written}, base, 14);
}

TEST(Mutation, ReferenceFiles) {
  const std::string seed =
      "195.087652\t1\tr\tCaffeine\tC8H11N4O2\r\n1046.541800\t1\tr\tAngiotensin II\tC50H71N13O12\r\n"
      "2093.086200\t2\ta\t\tC98H138N24O33\r\n\r\n5734.510000\t1\tu\tInsulin\t\r\n";
  caltest::TempDir dir;
  std::mt19937 rng(15);
  for (int round = 0; round < kRounds; ++round) {
    const std::string input = Mutate(seed, rng);
    CRefMassFile f;
    f.m_fileName = dir.File("m.ref");
    caltest::WriteBytes(f.m_fileName, input);
    // Import must report success even for damaged text. What it keeps must be finite and in
    // ascending order of mass, with equal masses allowed.
    ASSERT_TRUE(f.Import());
    for (size_t i = 0; i < f.m_entries.size(); ++i) {
      ASSERT_TRUE(std::isfinite(f.m_entries[i].mass));
      if (i > 0) {
        ASSERT_LE(f.m_entries[i - 1].mass, f.m_entries[i].mass);
      }
    }
    f.m_fileName = dir.File("out.ref");
    // Whatever survived the import must be writable and readable again; the two lists are not
    // compared.
    ASSERT_TRUE(f.Export());
    CRefMassFile again;
    again.m_fileName = f.m_fileName;
    ASSERT_TRUE(again.Import());
  }
}
