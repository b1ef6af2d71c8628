/*
 * Checks the settings for extracted mass ranges, manual and automatic recalibration and the peak
 * model. Each holder is written to lines, compared with exact expected text and read back; the
 * manual recalibration settings also go through a profile in a temporary registry. Numbers lose
 * digits on the way, so the values expected back are the rounded ones, except for 32-bit floats,
 * which ten digits restore exactly. The reference masses are tab-separated records with a limit of
 * ten, tested with wrong counts, gaps, and short, long or unreadable fields.
 */
#include "app/processing/settings/CAutoRecalSettings.h"
#include "app/processing/settings/CExMassSettings.h"
#include "app/processing/settings/CManualRecalSettings.h"
#include "app/processing/settings/CPeakModelParams.h"
#include "app/processing/settings/tests/HolderTestUtil.h"
#include "platform/core/Profile.h"
#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

using holdertest::Indexed;
using holdertest::Joined;
using holdertest::kNoEntries;

namespace {

// Rows count from 0 in the arrays but from 1 in the keys, so from[4] is stored as ExMassFrom5.
TEST(ExMassSettingsTest, GoldenLinesRoundTripAndTheWavelengthDefault) {
  CExMassSettings s;
  s.from[0] = 0.1f;
  s.to[0] = 0.5f;
  // The nearest 32-bit float is about 1234.567749, and the text shows that value, not the literal.
  s.from[4] = 1234.5678f;
  s.to[4] = -0.5f;
  s.type = 2;
  s.extractionType = 1;
  VXStringList lines;
  s.Write(nullptr, "ChroView\\ION", 0, &lines);
  // Rows 2 to 4 were not touched and show the constructor's range, 0 to 0.1f.
  EXPECT_EQ(Joined(lines),
            "ChroView\\ION\\ExMassFrom1=0.1000000015\r\nChroView\\ION\\ExMassTo1=0.5\r\n"
            "ChroView\\ION\\ExMassFrom2=0.\r\nChroView\\ION\\ExMassTo2=0.1000000015\r\n"
            "ChroView\\ION\\ExMassFrom3=0.\r\nChroView\\ION\\ExMassTo3=0.1000000015\r\n"
            "ChroView\\ION\\ExMassFrom4=0.\r\nChroView\\ION\\ExMassTo4=0.1000000015\r\n"
            "ChroView\\ION\\ExMassFrom5=1234.567749\r\nChroView\\ION\\ExMassTo5=-0.5\r\n"
            "ChroView\\ION\\ExMassType=2\r\nChroView\\ION\\ExMassExtractionType=1\r\n");
  CExMassSettings back;
  back.Read(nullptr, "ChroView\\ION", PERSIST_FROM_TEXT, Indexed(lines));
  // Nine significant digits identify any 32-bit float, so the ten written here allow an exact
  // comparison.
  for (int row = 0; row < CExMassSettings::kRows; ++row) {
    EXPECT_EQ(back.from[row], s.from[row]) << row;  // the same 32-bit values
    EXPECT_EQ(back.to[row], s.to[row]) << row;
  }
  EXPECT_EQ(back.type, 2);
  EXPECT_EQ(back.extractionType, 1);

  // The default upper bound is 1.0 when the section ends in "UV" and 0.1 otherwise. The match is
  // case-sensitive and only at the end, so "uv" and "UVX" miss, and "V" covers a section shorter
  // than the suffix.
  const struct {
    const char* section;
    float to;
  } sections[] = {{"ChroView\\UV", 1.0f}, {"ChroView\\ION", 0.1f}, {"UV", 1.0f}, {"V", 0.1f},
                  {"ChroView\\uv", 0.1f}, {"ChroView\\UVX", 0.1f}};
  for (const auto& c : sections) {
    for (unsigned flags : {0u, unsigned{PERSIST_FROM_TEXT}}) {
      CExMassSettings d;
      // A leftover value that Read must reset to 0, with or without the text flag.
      d.from[2] = 7;
      d.Read(nullptr, c.section, flags, kNoEntries);
      EXPECT_EQ(d.from[2], 0.0f) << c.section;
      for (float to : d.to) EXPECT_EQ(to, c.to) << c.section;
    }
  }
}

// The same settings go to lines for the exact text and to a profile for the values.
TEST(ManualRecalSettingsTest, GoldenLinesAndRoundTripThroughTheProfile) {
  CManualRecalSettings s;
  s.refFile = "/data/ref\r\nSpecView\\ManualRecalWeightType=2.ref";  // a line end would forge another key
  s.weightType = 1;
  s.massWindowType = 1;
  s.intenThresType = 1;
  s.intenThreshold = 12.5;
  s.massWindow = 0.0005;
  VXStringList lines;
  s.Write(nullptr, "SpecView", 0, &lines);
  EXPECT_EQ(Joined(lines),
            "SpecView\\ManualRecalRefFile=/data/ref  SpecView\\ManualRecalWeightType=2.ref\r\n"
            "SpecView\\ManualRecalWeightType=1\r\nSpecView\\ManualRecalMassWindowType=1\r\n"
            "SpecView\\ManualRecalIntenThresType=1\r\nSpecView\\ManualRecalIntenThreshold=12.5\r\n"
            "SpecView\\ManualRecalMassWindow=0.0005\r\n");

  korvane::ui::testing::TempRegistry registry;
  // Declared after the temporary registry, so it is destroyed before it.
  AppProfile profile("Lab", "Korvane");
  // Flag 1 sends the values to the profile; the list may then be null.
  s.Write(&profile, "SpecView", 1, nullptr);
  CManualRecalSettings back;
  back.Read(&profile, "SpecView", PERSIST_FROM_PROFILE, kNoEntries);
  // The line end was turned into two spaces on the way to the profile too, and the weight type
  // stays 1, not the 2 inside the file name.
  EXPECT_EQ(back.refFile, "/data/ref  SpecView\\ManualRecalWeightType=2.ref");
  EXPECT_EQ(back.weightType, 1);
  EXPECT_EQ(back.massWindowType, 1);
  EXPECT_EQ(back.intenThresType, 1);
  EXPECT_EQ(back.intenThreshold, 12.5);
  EXPECT_EQ(back.massWindow, 0.0005);

  // The profile still holds the values and `back` still carries them, so defaults here show that
  // Read without a source flag uses neither.
  back.Read(&profile, "SpecView", 0, kNoEntries);  // neither flag: every default
  EXPECT_EQ(back.refFile, "");
  EXPECT_EQ(back.weightType, 0);
  EXPECT_EQ(back.intenThreshold, 5.0);
  EXPECT_EQ(back.massWindow, 0.2);
}

// Fills one reference mass. `type` is a character here but is stored as its number: 'r' as 114,
// 'a' as 97.
CRefMassInfo Ref(double mass, int charge, char type, const char* name, const char* composition) {
  CRefMassInfo r;
  r.mass = mass;
  r.charge = charge;
  r.type = type;
  r.name = name;
  r.composition = composition;
  return r;
}

// Each mass is one line of five tab-separated fields: name, mass, composition, charge and type.
TEST(AutoRecalSettingsTest, GoldenLinesAndThreeReferenceMassesReadBackToSixDecimals) {
  CAutoRecalSettings s;
  s.refFile = "lib.ref";
  s.weightType = 2;
  s.minNumPeaks = 3;
  s.rejectError = 0.25;
  // Tabs separate the fields, so the one in this name must become a space or every later field
  // would shift by one. The mass has seven decimals and six are stored.
  ASSERT_TRUE(s.AddRefMass(Ref(1046.5418371, 1, 'r', "Angiotensin\tII", "C50H71N13O12")));
  // The trailing line feed becomes one space, which stays at the end of the stored composition.
  ASSERT_TRUE(s.AddRefMass(Ref(556.2771, 2, 'a', "Leu-Enk", "C28H37N5O7\n")));
  // Empty strings still write their tabs, so the mass, charge and type stay in their positions.
  // The charge is negative to check that its sign survives.
  ASSERT_TRUE(s.AddRefMass(Ref(0.5, -1, 'r', "", "")));
  VXStringList lines;
  s.Write(nullptr, "SpecView", 0, &lines);
  // Strings, reals and integers share the text, and the minimum number of peaks is written like a
  // real, "3.", yet reads back as 3.
  EXPECT_EQ(Joined(lines),
            "SpecView\\AutoRecalRefFile=lib.ref\r\nSpecView\\AutoRecalWeightType=2\r\n"
            "SpecView\\AutoRecalMassWindowType=0\r\nSpecView\\AutoRecalIntenThresType=0\r\n"
            "SpecView\\AutoRecalIntenThreshold=5.\r\nSpecView\\AutoMinNumPeaks=3.\r\n"
            "SpecView\\AutoRecalMassWindow=0.2\r\nSpecView\\AutoRecalRejectError=0.25\r\n"
            "SpecView\\AutoRecalRefMasses\\NumberOfMasses=3\r\n"
            "SpecView\\AutoRecalRefMasses\\RefMass-0=Angiotensin II\t1046.541837\tC50H71N13O12\t1\t114\r\n"
            "SpecView\\AutoRecalRefMasses\\RefMass-1=Leu-Enk\t556.277100\tC28H37N5O7 \t2\t97\r\n"
            "SpecView\\AutoRecalRefMasses\\RefMass-2=\t0.500000\t\t-1\t114\r\n");
  CAutoRecalSettings back;
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines));
  EXPECT_EQ(back.refFile, "lib.ref");
  EXPECT_EQ(back.weightType, 2);
  EXPECT_EQ(back.minNumPeaks, 3);
  EXPECT_EQ(back.rejectError, 0.25);
  // ASSERT, because the lines below index the three records.
  ASSERT_EQ(back.refMasses.size(), 3u);
  EXPECT_EQ(back.refMasses[0].name, "Angiotensin II");
  EXPECT_EQ(back.refMasses[0].mass, 1046.541837);
  EXPECT_EQ(back.refMasses[0].composition, "C50H71N13O12");
  EXPECT_EQ(back.refMasses[0].charge, 1);
  EXPECT_EQ(back.refMasses[0].type, 'r');
  EXPECT_EQ(back.refMasses[1].type, 'a');
  EXPECT_EQ(back.refMasses[1].charge, 2);
  EXPECT_EQ(back.refMasses[2].name, "");
  EXPECT_EQ(back.refMasses[2].charge, -1);

  // Ten at most are held and written.
  for (int i = 3; i < 10; ++i) EXPECT_TRUE(s.AddRefMass(Ref(100 + i, 1, 'r', "n", "c")));
  // Three masses from above and seven from the loop fill the list, so the eleventh is refused and
  // the size stays ten.
  EXPECT_FALSE(s.AddRefMass(Ref(111, 1, 'r', "eleventh", "c")));
  EXPECT_EQ(s.refMasses.size(), 10u);
  // Pushing straight into the vector gets round AddRefMass and its limit, so Write has to stop at
  // ten by itself.
  s.refMasses.push_back(Ref(112, 1, 'r', "pushed", "c"));
  lines.clear();
  s.Write(nullptr, "SpecView", 0, &lines);
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines));
  EXPECT_EQ(back.refMasses.size(), 10u);
  EXPECT_EQ(Joined(lines).find("pushed"), std::string::npos);
}

// The count is given apart from the lines so that the two can disagree. An empty string writes no
// line for its index, which leaves a gap in the numbering.
std::string Masses(int count, const std::vector<std::string>& lines) {
  std::string text = "SpecView\\AutoRecalRefMasses\\NumberOfMasses=" + std::to_string(count) + "\r\n";
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty())
      text += "SpecView\\AutoRecalRefMasses\\RefMass-" + std::to_string(i) + "=" + lines[i] + "\r\n";
  return text;
}

TEST(AutoRecalSettingsTest, CountsEmptyLinesAndShortOrLongRecords) {
  const auto read = [](const std::string& text) {
    CAutoRecalSettings s;
    // A leftover mass that Read must drop, also when the source has no masses at all.
    s.AddRefMass(Ref(1, 1, 'r', "stale", ""));
    s.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(text));
    return s;
  };
  // Two records more than the limit, numbered m0 to m11 with masses 100 to 111.
  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i)
    twelve.push_back("m" + std::to_string(i) + "\t" + std::to_string(100 + i) + "\tC\t1\t114");
  // The count is capped at ten, so 11, 12 and two billion each read ten of the twelve records. A
  // smaller count limits the read to 3, and zero or a negative count reads none.
  const struct {
    int count;
    size_t records;
  } counts[] = {{12, 10}, {11, 10}, {3, 3}, {0, 0}, {-1, 0}, {2000000000, 10}};
  for (const auto& c : counts) EXPECT_EQ(read(Masses(c.count, twelve)).refMasses.size(), c.records) << c.count;

  // Line 1 of 3 empty: lines 0 and 2 are read.
  CAutoRecalSettings s = read(Masses(3, {"a\t1\tC\t1\t114", "", "c\t3\tO\t1\t97"}));
  // The count covers indexes, not records found: the gap at 1 is passed over and index 2 is still
  // read.
  ASSERT_EQ(s.refMasses.size(), 2u);
  EXPECT_EQ(s.refMasses[0].name, "a");
  EXPECT_EQ(s.refMasses[1].name, "c");
  EXPECT_EQ(s.refMasses[1].type, 'a');

  // A field that is absent or not a number reads as empty or 0, and fields after the fifth are
  // ignored. An overflowing mass gives 0 while an overflowing charge is clamped to 2147483647.
  // Even a line of nothing but tabs counts as a record.
  const struct {
    const char* line;
    const char* name;
    double mass;
    const char* composition;
    int charge;
    int type;
  } records[] = {
      {"Name", "Name", 0, "", 0, 0},
      {"Name\t12.5", "Name", 12.5, "", 0, 0},
      {"Name\t12.5\tC2", "Name", 12.5, "C2", 0, 0},
      {"Name\t12.5\tC2\t3", "Name", 12.5, "C2", 3, 0},
      {"Name\t12.5\tC2\t3\t114", "Name", 12.5, "C2", 3, 114},
      {"Name\t12.5\tC2\t3\t114\textra", "Name", 12.5, "C2", 3, 114},
      {"Name\t12.5\tC2\t3\t114\textra\tmore", "Name", 12.5, "C2", 3, 114},
      {"\t\t\t\t", "", 0, "", 0, 0},
      {"N\tabc\tC\tx\ty", "N", 0, "C", 0, 0},
      {"N\t1e400\tC\t4294967296\t1", "N", 0, "C", 2147483647, 1},
  };
  for (const auto& r : records) {
    s = read(Masses(1, {r.line}));
    ASSERT_EQ(s.refMasses.size(), 1u) << r.line;
    EXPECT_EQ(s.refMasses[0].name, r.name) << r.line;
    EXPECT_EQ(s.refMasses[0].mass, r.mass) << r.line;
    EXPECT_EQ(s.refMasses[0].composition, r.composition) << r.line;
    EXPECT_EQ(s.refMasses[0].charge, r.charge) << r.line;
    // The table holds the type as a number, since a record without that field gives 0 and not a
    // letter; the cast makes both sides a char.
    EXPECT_EQ(s.refMasses[0].type, static_cast<char>(r.type)) << r.line;
  }

  // Without any key the leftover mass is gone and the scalars have their defaults.
  s = read("");
  EXPECT_TRUE(s.refMasses.empty());
  EXPECT_EQ(s.minNumPeaks, 1);
  EXPECT_EQ(s.intenThreshold, 5.0);
  EXPECT_EQ(s.massWindow, 0.2);
  EXPECT_EQ(s.rejectError, 0.5);
}

// A model is valid when its two widths, two shapes, center and height are all above zero. There is
// no lower threshold, so 1e-30 passes, while 0 or -1 in one of them fails.
TEST(PeakModelParamsTest, ValidityDefaultsAndRoundTrip) {
  const struct {
    float lw, ls, rw, rs, c, h;
    bool valid;
  } models[] = {
      {1, 1, 1, 1, 1, 1, true},   {1, 1, 1, 1, 1, 0, false},     {0, 1, 1, 1, 1, 1, false},
      {1, 1, 1, -1, 1, 1, false}, {1e-30f, 1, 1, 1, 1, 1, true},
  };
  for (const auto& m : models) {
    CPeakModelParams p;
    p.leftWidth = m.lw;
    p.leftShape = m.ls;
    p.rightWidth = m.rw;
    p.rightShape = m.rs;
    p.center = m.c;
    p.height = m.h;
    // Zero here must not make a model invalid, so the degree takes no part in the check.
    p.degree = 0;  // not tested
    EXPECT_EQ(p.IsValid(), m.valid) << m.lw << " " << m.rs << " " << m.h;
  }

  CPeakModelParams p;
  p.leftWidth = 7;
  // An empty source resets the six model values to 0, which is itself an invalid model; only the
  // degree has a default other than zero, 0.2.
  p.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, kNoEntries);
  EXPECT_FALSE(p.IsValid());
  EXPECT_EQ(p.leftWidth, 0.0f);
  EXPECT_EQ(p.degree, 0.2f);

  // Most of these have no exact binary form, so the text shows their float digits: 0.7f becomes
  // 0.6999999881 and still reads back as the same float.
  p.leftWidth = 0.1f;
  p.leftShape = 0.3f;
  p.rightWidth = 0.7f;
  p.rightShape = 1.1f;
  p.center = 1234.5678f;
  p.height = 1e6f;
  p.degree = 0.25f;
  VXStringList lines;
  p.Write(nullptr, "SpecView", 0, &lines);
  // Keys run from height and center through the right side to the left, with the degree last; the
  // comparison fixes that order.
  EXPECT_EQ(Joined(lines),
            "SpecView\\PkDCVModelHeight=1000000.\r\nSpecView\\PkDCVModelCenter=1234.567749\r\n"
            "SpecView\\PkDCVModelRShape=1.100000024\r\nSpecView\\PkDCVModelRWidth=0.6999999881\r\n"
            "SpecView\\PkDCVModelLShape=0.3000000119\r\nSpecView\\PkDCVModelLWidth=0.1000000015\r\n"
            "SpecView\\PkDCVDegree=0.25\r\n");
  CPeakModelParams back;
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines));
  EXPECT_EQ(back.leftWidth, p.leftWidth);
  EXPECT_EQ(back.leftShape, p.leftShape);
  EXPECT_EQ(back.rightWidth, p.rightWidth);
  EXPECT_EQ(back.rightShape, p.rightShape);
  EXPECT_EQ(back.center, p.center);
  EXPECT_EQ(back.height, p.height);
  EXPECT_EQ(back.degree, p.degree);
  EXPECT_TRUE(back.IsValid());

  // 1e39 fits a double but is above the largest float, about 3.4e38. The height was 1e6 before, so
  // the 0 is the default and not a leftover.
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed("SpecView\\PkDCVModelHeight=1e39\r\n"));
  EXPECT_EQ(back.height, 0.0f);  // beyond a 32-bit float: the default
}

}  // namespace
