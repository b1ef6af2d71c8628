// The document's plain decisions: result-file kinds, trace kinds from titles, the dead-time choice, spectrum title
// templates and VBA literals.
#include "app/document/DocRules.h"
#include "app/document/DocTypes.h"
#include "data/analysis/CSpecTrace.h"

#include <gtest/gtest.h>

namespace {

// The extension needs its leading dot and must match whole: "rsd" and ".r" set no flag. The forms
// ending in 1 set the plain flag and the "other" flag together, so .rc1 counts as a chromatogram
// result as well as an other-chromatogram one.
TEST(ResultFileKindTest, ExtensionsSetTheirFlagsWithoutRegardToCase) {
  struct Case {
    const char* ext;
    bool otherChro, chro, otherSpec, spec;
  };
  const Case cases[] = {
      {".rsd", false, false, false, true}, {".rs1", false, false, true, true},   {".RSD", false, false, false, true},
      {".Rs1", false, false, true, true},  {".rcd", false, true, false, false},  {".rc1", true, true, false, false},
      {".RCD", false, true, false, false}, {".dat", false, false, false, false}, {"", false, false, false, false},
      {".r", false, false, false, false},  {"rsd", false, false, false, false},
  };
  for (const Case& c : cases) {
    const ResultFileKind k = ResultFileKind::FromExtension(c.ext);
    EXPECT_EQ(k.bOtherResultChro != 0, c.otherChro) << c.ext;
    EXPECT_EQ(k.bResultChro != 0, c.chro) << c.ext;
    EXPECT_EQ(k.bOtherResultSpec != 0, c.otherSpec) << c.ext;
    EXPECT_EQ(k.bResultSpec != 0, c.spec) << c.ext;
    EXPECT_EQ(k.IsResultFile(), c.otherChro || c.chro || c.otherSpec || c.spec) << c.ext;
  }
}

// The mass spectrum name is the fallback, which is why the unlisted type 0 gets it. Titles are
// searched for case-sensitive fragments at any position: "my DAD Spec #3" gives 5, while "DAD
// spec" drops to 9. The flag picks the family first, so "TAC" is 6 with TRUE but 9 with FALSE.
TEST(ResultFileKindTest, NamesAndKindsOfResultTraces) {
  EXPECT_EQ(ResultFileKind::GetResultTypeName(10), "Result Chro");
  EXPECT_EQ(ResultFileKind::GetResultTypeName(14), "Result Chro");
  EXPECT_EQ(ResultFileKind::GetResultTypeName(6), "Result TAC");
  EXPECT_EQ(ResultFileKind::GetResultTypeName(5), "Result Dad Spec");
  EXPECT_EQ(ResultFileKind::GetResultTypeName(9), "Result Mass Spec");
  EXPECT_EQ(ResultFileKind::GetResultTypeName(0), "Result Mass Spec");

  EXPECT_EQ(ResultFileKind::GetTraceTypeFromTitle(FALSE, "my DAD Spec #3"), 5u);
  EXPECT_EQ(ResultFileKind::GetTraceTypeFromTitle(FALSE, "DAD spec"), 9u);
  EXPECT_EQ(ResultFileKind::GetTraceTypeFromTitle(FALSE, "TAC"), 9u);
  for (const char* title : {"TAC", "x DAD ChC", "ChE Absorbance+0.25", "DAD ChA"})
    EXPECT_EQ(ResultFileKind::GetTraceTypeFromTitle(TRUE, title), 6u) << title;
  for (const char* title : {"TIC", "ChF Absorbance", "", "tac"})
    EXPECT_EQ(ResultFileKind::GetTraceTypeFromTitle(TRUE, title), 10u) << title;
}

// Setting 0 takes the file's value or nothing, 1 takes the file's value and falls back to the
// default of 10, and 2 ignores the file. A file value loses its fraction, so 12.7 becomes 12. No
// result at all is distinct from a dead time of zero, hence the optional.
TEST(DeadTimeTest, ChoiceBySettingAndFile) {
  struct Case {
    int setting;
    std::optional<double> file;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {0, std::nullopt, std::nullopt}, {0, 12.7, 12}, {1, std::nullopt, 10}, {1, 12.7, 12},
      {2, std::nullopt, 10},           {2, 12.7, 10}, {3, 8.0, 8},           {-1, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseTDCDeadTime(c.setting, c.file, 10), c.expected) << c.setting << " " << c.file.value_or(-1);
}

// The index counts from zero while titles count from one, so index 11 shows as #12. Fields not set
// here keep the defaults of the struct.
SpectrumTitleFacts Facts(unsigned type, long index) {
  SpectrumTitleFacts f;
  f.storageType = type;
  f.index = index;
  return f;
}

// Each expected text is itself a printf format: the two conversions after "BP =" stay open for the
// base peak values that are filled in later.
TEST(SpectrumTitleTest, TemplatesByStorageTypeModeAndFlags) {
  struct Case {
    SpectrumTitleFacts facts;
    const char* expected;
  };
  std::vector<Case> cases;
  {
    // With all three flags set, the suffixes must come in the fixed order ASC, MC, CT.
    SpectrumTitleFacts f = Facts(4, 11);
    f.saturationCorrection = f.recalibrated = f.centroid = true;
    cases.push_back({f, "Osprey Spec #12 ASC MC CT[BP = %.1f, %.0f]"});
  }
  cases.push_back({Facts(3, 0), "Osprey Spec #1[BP = %.1f, %.0f]"});
  {
    // Diode-array titles also swap the precisions: no decimals on the first value and one on the
    // second, the reverse of the mass spectra.
    SpectrumTitleFacts f = Facts(4, 2);
    f.dataKind = 0;
    f.saturationCorrection = f.recalibrated = f.centroid = true;  // no suffix on diode-array data
    cases.push_back({f, "DAD Spec #3[BP = %.0f, %.1f]"});
  }
  {
    // The precursor is printed without padding zeros, so 1500.5 stays 1500.5 and 900.0 below
    // becomes 900.
    SpectrumTitleFacts f = Facts(5, 4);
    f.tofTof = true;
    f.instrumentMode = 3;
    f.precursor = 1500.5;
    cases.push_back({f, "Kestrel MS/MS Precursor 1500.5 Spec #5[BP = %.1f, %.0f]"});
  }
  {
    SpectrumTitleFacts f = Facts(6, 0);
    f.tofTof = true;
    f.instrumentMode = 2;  // PSD is named only for tandem-TOF spectrum files
    f.precursor = 900.0;
    cases.push_back({f, "Kestrel Linear Spec #1[BP = %.1f, %.0f]"});
    // The facts are reused with one field changed at a time, so the precursor of 900 is still set
    // in the Reflector and Linear cases and must not appear there.
    f.storageType = 8;
    cases.push_back({f, "Kestrel PSD Precursor 900 Spec #1[BP = %.1f, %.0f]"});
    f.instrumentMode = 1;
    cases.push_back({f, "Kestrel Reflector Spec #1[BP = %.1f, %.0f]"});
    f.instrumentMode = 0;
    cases.push_back({f, "Kestrel Linear Spec #1[BP = %.1f, %.0f]"});
  }
  // Type 5 without the tofTof flag gets another instrument name than the same type with it above.
  cases.push_back({Facts(5, 6), "Vantor Spec #7[BP = %.1f, %.0f]"});
  cases.push_back({Facts(7, 0), "Tessel Spec #1[BP = %.1f, %.0f]"});
  cases.push_back({Facts(0, 0), "Unknown Instrument Spec #1[BP = %.1f, %.0f]"});
  cases.push_back({Facts(9, 1), "Unknown Instrument Spec #2[BP = %.1f, %.0f]"});
  {
    // With no header comment, a result file is named from its file comment: "DAD Spec" inside it
    // selects the diode-array name, and other text the mass one.
    SpectrumTitleFacts f = Facts(2, 0);
    f.resultFile = true;
    f.fileComment = "from DAD Spec #2";
    cases.push_back({f, "Result Dad Spec[BP = %.1f, %.0f]"});
    f.fileComment = "anything";
    cases.push_back({f, "Result Mass Spec[BP = %.1f, %.0f]"});
  }
  {
    // A header comment replaces the whole title, including the base peak part. It is cut before
    // "from", which leaves the space in front of it, and each percent sign is doubled because the
    // result is still used as a format.
    SpectrumTitleFacts f = Facts(4, 0);
    f.resultFile = true;
    f.headerComment = "Sample 3 from plate";
    cases.push_back({f, "Sample 3 "});
    f.headerComment = "from plate";  // "from" at the start is kept
    cases.push_back({f, "from plate"});
    f.headerComment = "a from";  // position 2 is cut
    cases.push_back({f, "a "});
    f.headerComment = "50% ACN from x";
    cases.push_back({f, "50%% ACN "});
    f.headerComment = "%s %n %.1f";
    cases.push_back({f, "%%s %%n %%.1f"});
  }
  for (const Case& c : cases) EXPECT_EQ(SpectrumTitleTemplate(c.facts), c.expected);
}

// This runs the template through the trace's own formatting, which turns each "%%" back into "%".
// Without the doubling, "%s" or "%n" in a comment would act as a conversion on arguments of the
// wrong type.
TEST(SpectrumTitleTest, FileTextShowsAsWrittenOnceTheTraceFormatsIt) {
  const double x[] = {100.0, 200.0, 300.0};
  const double y[] = {1.0, 7.0, 2.0};
  for (const char* comment : {"50% ACN from x", "%s and %n and %.1f"}) {
    SpectrumTitleFacts f = Facts(4, 0);
    f.resultFile = true;
    f.headerComment = comment;
    CSpecTrace trace;
    trace.UpdateTraceData(x, y, 3, nullptr, nullptr, 1.0, SpectrumTitleTemplate(f), 9, 0, 0, nullptr);
    std::string expected = comment;
    // This repeats the cut at "from"; neither comment starts with that word, so the exception for
    // position 0 does not arise.
    if (const size_t from = expected.find("from"); from != std::string::npos) expected.erase(from);
    EXPECT_EQ(trace.GetTraceTitle(), expected);
  }
}

// A control character closes the literal, joins Chr(n) and opens a new one, so CR followed by LF
// leaves an empty "" between the two calls. Code 31 is the last one below the space; the byte E9
// and the percent sign pass unchanged.
TEST(VbaLiteralTest, QuotesDoubledAndControlCharactersSpelledOut) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\tb", "\"a\" & Chr(9) & \"b\""},
      {"line\r\nnext", "\"line\" & Chr(13) & \"\" & Chr(10) & \"next\""},
      {std::string("\x1f", 1), "\"\" & Chr(31) & \"\""},
      {"caf\xe9 100%", "\"caf\xe9 100%\""},
  };
  for (const Case& c : cases) EXPECT_EQ(VbaStringLiteral(c.text), c.expected) << c.text;
}

// Only multiples of 5 from 5 to 25 have a letter, one step of 5 for each letter. Other numbers,
// zero and negatives among them, give an empty title.
TEST(AbsorbanceChannelTest, FiveChannelsHaveLetters) {
  EXPECT_EQ(AbsorbanceChannelTitle(5), "ChA Absorbance");
  EXPECT_EQ(AbsorbanceChannelTitle(10), "ChB Absorbance");
  EXPECT_EQ(AbsorbanceChannelTitle(15), "ChC Absorbance");
  EXPECT_EQ(AbsorbanceChannelTitle(20), "ChD Absorbance");
  EXPECT_EQ(AbsorbanceChannelTitle(25), "ChE Absorbance");
  for (int channel : {0, 1, 6, 30, -5}) EXPECT_EQ(AbsorbanceChannelTitle(channel), "") << channel;
}

}  // namespace
