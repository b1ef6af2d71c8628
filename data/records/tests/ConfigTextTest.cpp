/*
 * Checks the plain-text view of an instrument configuration, from single display lines up to
 * printed pages. Several tests fill a CInstrumentConfig through Add, turn it into text through
 * Text and compare with literal strings, which fixes tabs, section order and rounding. Tests of
 * single parameters skip the configuration and call CEsiExprParam, the static helpers or the name
 * lookups directly. The two printing tests draw on a RecordingPrinter, whose log takes the place
 * of paper and fixes the order of font, document, page and text calls.
 */
#include "data/records/CInstrumentConfig.h"
#include "data/records/VXPrintSurface.h"
#include "platform/core/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <bit>
#include <locale.h>
#include <memory>

namespace {

// The complete text of a configuration without parameters. A header is written even when its
// section has no lines, so this is also the order of the sections.
const std::string kHeaders =
    "--> Osprey System State <--\n"
    "--> Source Settings <--\n"
    "--> API Interface Settings <--\n"
    "--> Analyzer Settings <--\n"
    "--> Spectrum Acquisition Settings <--\n"
    "--> Centroid Spectra Settings <--\n"
    "--> System Settings <--\n";

// Of the four valid flags this sets the one for the get value. Set, query and read values stay
// invalid, which the report test relies on for its blank fields.
constexpr uint32_t kGettable = CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid;

// Hands the parameter to the configuration and returns a plain pointer for later changes. The
// pointer has to be taken before the move, since p is empty afterwards, and it owns nothing.
CEsiExprParam* Add(CInstrumentConfig& c, uint32_t id, uint32_t type, const std::string& name, double get,
                   uint32_t flags = kGettable) {
  auto p = std::make_unique<CEsiExprParam>(id, type);
  p->GetName() = name;
  p->SetFlags(flags);
  // Types 16 and 17 hold floating point, the others used here integers. The integer path goes
  // through int64_t because converting a negative double straight to an unsigned type is
  // undefined; this way -1 becomes 0xFFFFFFFFFFFFFFFF.
  if (type == 16 || type == 17)
    p->StoreFloat(OSPREY_PARAM_CLASS_GET, get);
  else
    p->StoreInt(OSPREY_PARAM_CLASS_GET, static_cast<uint64_t>(static_cast<int64_t>(get)));
  CEsiExprParam* raw = p.get();
  c.AddParameter(std::move(p));
  return raw;
}

// Starts from a string with content, so that a builder that appended would fail the comparisons,
// and checks that the returned count is the length of the text.
std::string Text(const CInstrumentConfig& c, unsigned indent = 0) {
  std::string t = "left over";
  int32_t n = c.BuildConfigParmsIntoString(t, indent);
  EXPECT_EQ(n, static_cast<int32_t>(t.size()));
  return t;
}

// For parameters that are expected to give a line; refusals are tested by calling
// BuildParamConfigDispString directly.
std::string Line(const CEsiExprParam& p, int precision) {
  std::string line;
  EXPECT_TRUE(p.BuildParamConfigDispString(line, precision));
  return line;
}

TEST(ConfigTextTest, EmptyConfigurationHasTheSevenHeaders) {
  CInstrumentConfig c;
  EXPECT_EQ(Text(c), kHeaders);  // the text is replaced, not appended to
  // An indent of 7 is over the limit of 6 and adds nothing, so the length equals that of the
  // unindented text.
  std::string other;
  EXPECT_EQ(c.BuildConfigParmsIntoString(other, 7), static_cast<int32_t>(kHeaders.size()));
}

TEST(ConfigTextTest, IndentPrefixesEveryLine) {
  CInstrumentConfig c;
  Add(c, OSPREY_PARM_SPRAY_TIP_POTENTIAL, 17, "Spray Tip", 3000);
  // Both ends of the range and one step beyond: 3 and 6 give that many tabs, 0 and 7 give no
  // prefix.
  for (unsigned indent : {0u, 3u, 6u, 7u}) {
    const std::string prefix = indent <= 6 ? std::string(indent, '\t') : "";
    const std::string t = Text(c, indent);
    size_t start = 0, lines = 0;
    while (start < t.size()) {
      EXPECT_EQ(t.compare(start, prefix.size(), prefix), 0) << indent;
      // A tab right after the prefix would mean an indent that is too deep. Without a prefix there
      // is nothing to tell apart.
      if (!prefix.empty()) {
        EXPECT_NE(t[start + prefix.size()], '\t');
      }
      // Moves past the newline to the next line. This relies on the text ending with a newline:
      // the last step then lands on t.size() and ends the loop.
      start = t.find('\n', start) + 1;
      ++lines;
    }
    // Seven headers and the spray tip line.
    EXPECT_EQ(lines, 8u);
  }
  EXPECT_NE(Text(c).find("--> Source Settings <--\nSpray Tip\t\t\t\t3000.00\n"), std::string::npos);
}

TEST(ConfigTextTest, DisplayLines) {
  struct Case {
    uint32_t id;
    uint32_t type;
    const char* name;
    double get;
    // With 2 a plain number gets two decimals; with 8 it gets eight significant digits, so
    // 0.000123456789 becomes 0.00012345679.
    int precision;
    const char* line;
  };
  // Tabs pad the label until the value starts at column 30, with stops six columns apart: Mode has
  // 4 characters and needs five tabs (6, 12, 18, 24, 30), while Modes! already fills a stop and
  // needs four. A delay loses its fraction and is split up: 3725.9 is 1 h, 2 min and 5 s, and
  // 400000 s, over 111 h, is shown as 99:99:99. The filter width is cut from 7.9 to 7, but 12.6 at
  // precision 0 is rounded to 13. A vacuum state of 4 or a type of 10 still gives a line, with an
  // empty value.
  const std::vector<Case> cases = {
      {OSPREY_PARM_HV_ENABLE, 2, "Mode", 2, 2, "Mode\t\t\t\t\tOFF\n"},
      {OSPREY_PARM_HV_ENABLE, 2, "Modes!", 1, 2, "Modes!\t\t\t\tON\n"},
      {OSPREY_PARM_ION_POLARITY, 2, "Polarity", 2, 2, "Polarity\t\t\t\tNEG\n"},
      {OSPREY_PARM_GAS_FLOW_CONTROL_MODE, 2, "Gas Flow Control", 1, 2, "Gas Flow Control\t\t\tAutomatic\n"},
      {OSPREY_PARM_INSTRUMENT_STATE, 3, "Instrument State Now", 2, 2, "Instrument State Now\t\tStandby\n"},
      {OSPREY_PARM_VACUUM_STATUS, 3, "Vacuum", 2, 2, "Vacuum\t\t\t\t3 State Fault??\n"},
      {OSPREY_PARM_VACUUM_STATUS, 3, "Vacuum", 4, 2, "Vacuum\t\t\t\t\n"},
      {OSPREY_PARM_STANDBY_DELAY, 17, "Standby Delay", 3725.9, 2, "Standby Delay\t\t\t01:02:05\n"},
      {OSPREY_PARM_STANDBY_DELAY, 17, "Standby Delay", 400000.0, 2, "Standby Delay\t\t\t99:99:99\n"},
      {OSPREY_PARM_CALIBRATION_A, 17, "Calibration Constant A", 0.000123456789, 8,
       "Calibration Constant A\t\t0.00012345679\n"},
      {OSPREY_PARM_CALIBRATION_B, 17, "A Rather Long Label of 30 ch", 1.5e-5, 8,
       "A Rather Long Label of 30 ch\t1.5E-05\n"},
      {OSPREY_PARM_PEAK_FILTER_WIDTH, 17, "Width", 7.9, 2, "Width\t\t\t\t\t7\n"},
      {OSPREY_PARM_INTEGRATION_METHOD, 17, "Integration", 1, 2, "Integration\t\t\t\tValley to Valley\n"},
      {OSPREY_PARM_INTEGRATION_METHOD, 17, "Integration", 0.5, 2, "Integration\t\t\t\tValley to Baseline\n"},
      {8026, 17, "Centroid", 0.0, 2, "Centroid\t\t\t\tOFF\n"},
      {8026, 17, "Centroid", 1.0, 2, "Centroid\t\t\t\tON\n"},
      {8038, 17, "Whole", 12.6, 0, "Whole\t\t\t\t\t13\n"},
      {OSPREY_PARM_FIRST_MASS, 10, "First", 100, 2, "First\t\t\t\t\t\n"},
  };
  for (const auto& c : cases) {
    CEsiExprParam p(c.id, c.type);
    p.GetName() = c.name;
    p.SetFlags(kGettable);
    // The table uses types 2, 3, 10 and 17, so this one test picks the matching store call.
    if (c.type >= 16)
      p.StoreFloat(OSPREY_PARAM_CLASS_GET, c.get);
    else
      p.StoreInt(OSPREY_PARAM_CLASS_GET, static_cast<uint64_t>(c.get));
    EXPECT_EQ(Line(p, c.precision), c.line);
  }
  // Without a name, or with the name Unknown, no line is made: the call answers false and leaves
  // the caller's string alone. Missing flags are not the reason, since the parameter below has
  // none either and does give its line.
  CEsiExprParam unnamed(OSPREY_PARM_HV_ENABLE, 2);
  std::string line = "kept";
  EXPECT_FALSE(unnamed.BuildParamConfigDispString(line, 2));
  unnamed.GetName() = "Unknown";
  EXPECT_FALSE(unnamed.BuildParamConfigDispString(line, 2));
  EXPECT_EQ(line, "kept");
  // An invalid get value of 8026 reads as NaN, which shows "ON".
  CEsiExprParam invalid(8026, 17);
  invalid.GetName() = "Centroid";
  EXPECT_EQ(Line(invalid, 2), "Centroid\t\t\t\tON\n");
}

TEST(ConfigTextTest, CentroidDetailsFollow8026) {
  CInstrumentConfig c;
  // These two are added before 8026, yet their lines come after it in the text, so the order of
  // adding does not decide the order of the lines.
  Add(c, OSPREY_PARM_CENTROID_PERCENT, 17, "Centroid %", 50);
  Add(c, OSPREY_PARM_NOISE_THRESHOLD, 17, "Noise", 2);
  EXPECT_EQ(Text(c), kHeaders);  // without 8026 the section has its header only
  CEsiExprParam* flag = Add(c, 8026, 17, "Centroid", 0.0);
  const std::string section = "--> Centroid Spectra Settings <--\n";
  // Ending the search string with the next header proves that no detail line stands in between.
  EXPECT_NE(Text(c).find(section + "Centroid\t\t\t\tOFF\n--> System"), std::string::npos);
  // The configuration owns this same object, so the change shows in the next text.
  flag->StoreFloat(OSPREY_PARAM_CLASS_GET, 1.0);
  EXPECT_NE(Text(c).find(section + "Centroid\t\t\t\tON\nCentroid %\t\t\t\t50.00\nNoise\t\t\t\t\t2.00\n--> System"),
            std::string::npos);
}

TEST(ConfigTextTest, SystemSectionConditions) {
  const std::string section = "--> System Settings <--\n";
  struct Case {
    int shutter;
    int syringe;
    const char* expected;
  };
  // In mode 3 the shutter line is dropped, while the syringe line stays as Disabled and the rate
  // and diameter disappear. Modes 1 and 2 show all four lines.
  const std::vector<Case> cases = {
      {3, 3, "Syringe\t\t\t\tDisabled\n"},
      {2, 2, "Shutter\t\t\t\tManual\nSyringe\t\t\t\tManual\nRate\t\t\t\t\t1.50\nDiameter\t\t\t\t2.00\n"},
      {1, 1, "Shutter\t\t\t\tAutomatic\nSyringe\t\t\t\tAutomatic\nRate\t\t\t\t\t1.50\nDiameter\t\t\t\t2.00\n"},
  };
  for (const auto& k : cases) {
    CInstrumentConfig c;
    Add(c, OSPREY_PARM_SHUTTER_CONTROL_MODE, 3, "Shutter", k.shutter);
    Add(c, OSPREY_PARM_SYRINGE_PUMP_CONTROL_MODE, 3, "Syringe", k.syringe);
    Add(c, OSPREY_PARM_SYRINGE_PUMP_RATE, 17, "Rate", 1.5);
    Add(c, OSPREY_PARM_SYRINGE_DIAMETER, 17, "Diameter", 2);
    const std::string t = Text(c);
    // This section is the last one, so the rest of the text is the whole section and an extra line
    // would fail too.
    EXPECT_EQ(t.substr(t.find(section) + section.size()), k.expected) << k.shutter;
  }
}

TEST(ConfigTextTest, Parameter4015NeedsAValidRead4028OfOne) {
  // Variant 0 has no 4028, 1 has a read value of 1 that is not marked valid, 2 has a valid 1 and 3
  // has a valid 2. Only variant 2 may show 4015.
  for (int variant = 0; variant < 4; ++variant) {
    CInstrumentConfig c;
    Add(c, 4015, 17, "Extra", 5);
    if (variant > 0) {
      // The flags leave the get value of 0 invalid; the read value stored next is the one under
      // test.
      CEsiExprParam* gate = Add(c, 4028, 10, "Gate", 0, CEsiExprParam::kHasValue | CEsiExprParam::kCanBeRead);
      gate->StoreInt(OSPREY_PARAM_CLASS_READ, variant == 3 ? 2 : 1);
      if (variant >= 2) gate->SetFlag(CEsiExprParam::kReadValid, true);
    }
    const bool shown = Text(c).find("Extra\t") != std::string::npos;
    EXPECT_EQ(shown, variant == 2) << variant;
  }
}

TEST(ConfigTextTest, NumbersIgnoreTheUserLocale) {
  CInstrumentConfig c;
  Add(c, OSPREY_PARM_SPRAY_TIP_POTENTIAL, 17, "Spray Tip", 3000.25);
  Add(c, OSPREY_PARM_CALIBRATION_A, 17, "Cal A", 0.000123456789);
  // Made before the locale changes, as the reference for the text made under it.
  const std::string expected = Text(c);
  locale_t comma = korvane::testing::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
  // uselocale acts on the calling thread alone and returns the locale to put back.
  locale_t previous = uselocale(comma);
  const std::string under = Text(c);
  CEsiExprParam* p;
  c.AccessParameter(OSPREY_PARM_SPRAY_TIP_POTENTIAL, p);
  std::string value;
  p->GetValue(&value);
  // The old locale goes back before the other is freed, because freeing a locale still in use is
  // undefined. The checks come afterwards, so their messages are formatted under the old locale.
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(under, expected);
  EXPECT_NE(expected.find("3000.25"), std::string::npos);
  EXPECT_EQ(value, "3000.25");
}

TEST(ConfigTextTest, ReportValuesAndBlocks) {
  CEsiExprParam hv(OSPREY_PARM_HIGH_VOLTAGE_STATUS, 5);
  hv.SetFlags(kGettable);
  hv.StoreInt(OSPREY_PARAM_CLASS_GET, 2);
  EXPECT_EQ(CInstrumentConfig::ParameterValue(&hv, OSPREY_PARAM_CLASS_GET), "OSPREY_HIGH_VOLTAGE_STATUS_STANDBY");
  EXPECT_EQ(CInstrumentConfig::ParameterValue(&hv, OSPREY_PARAM_CLASS_SET), "");  // invalid
  // A 64-bit integer is reported as upper-case hex, without a prefix or leading zeros.
  CEsiExprParam wide(OSPREY_PARM_INSTRUMENT_TIME, OSPREY_DATA_TYPE_INT64);
  wide.SetFlags(kGettable);
  wide.StoreInt(OSPREY_PARAM_CLASS_GET, 0xABCull);
  EXPECT_EQ(CInstrumentConfig::ParameterValue(&wide, OSPREY_PARAM_CLASS_GET), "ABC");

  CEsiExprParam tip(OSPREY_PARM_SPRAY_TIP_POTENTIAL, 17);
  tip.GetName() = "Spray Tip";
  tip.GetUnits() = "V";
  tip.SetFlags(kGettable);
  // The report prints limits although no flag speaks for them: the maximum shows 5000 and the
  // minimum, which is not stored here, 0. Set, query and read values need their valid flag and
  // stay blank without it.
  tip.StoreFloat(OSPREY_PARAM_CLASS_MAX, 5000);
  tip.StoreFloat(OSPREY_PARAM_CLASS_GET, 2.5);
  const auto block = CInstrumentConfig::ReportBlock(tip);
  ASSERT_EQ(block.size(), 9u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"OSPREY_PARM_SPRAY_TIP_POTENTIAL", ""},
      {"Server's name:  Spray Tip", "Server's units:  V"},
      {"Server's data type:  OSPREY_DATA_TYPE_FLOAT_64", ""},
      {"Logical data type:   OSPREY_LOGICAL_TYPE_DOUBLE", ""},
      {"HasValue   1     CanBeRead  0     CanBeSet   1     HasBeenSet 0", ""},
      {"SetValid   0     QueryValid 0     GetValid   1     ReadValid  0", ""},
      {"MIN   value:  0", "MAX   value:  5000"},
      {"SET   value:  ", "GET   value:  2.5"},
      {"QUERY value:  ", "READ  value:  "},
  };
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(block[i].left, expected[i].first);
    EXPECT_EQ(block[i].right, expected[i].second);
  }
  // 4026 has no entry in the parameter name table, and without that name there is no block.
  EXPECT_TRUE(CInstrumentConfig::ReportBlock(CEsiExprParam(4026, 17)).empty());
}

TEST(ConfigTextTest, NameLookups) {
  // The name depends on the parameter as well as the number: 1 is AUTOMATIC for the shutter
  // control but ON for accumulate.
  EXPECT_STREQ(OspreyStateName(OSPREY_PARM_SHUTTER_CONTROL_MODE, 1), "OSPREY_SHUTTER_CONTROL_AUTOMATIC");
  EXPECT_STREQ(OspreyStateName(OSPREY_PARM_SHUTTER_STATUS, 3), "OSPREY_SHUTTER_STATUS_OFF");
  EXPECT_STREQ(OspreyStateName(OSPREY_PARM_GAS_FLOW_CONTROL_MODE, 2), "OSPREY_CONTROL_MODE_MANUAL");
  EXPECT_STREQ(OspreyStateName(OSPREY_PARM_ACCUMULATE, 1), "OSPREY_2STATE_ON");
  // A number without a state name gives an empty string, not null. INT32_MIN covers the far
  // negative end.
  for (auto [id, state] : {std::pair<uint32_t, int>{OSPREY_PARM_SYSTEM_STATUS, 2},
                           {OSPREY_PARM_SYRINGE_PUMP_STATUS, 6},
                           {OSPREY_PARM_ACQUISITION_STATUS, 4},
                           {OSPREY_PARM_INSTRUMENT_STATE, INT32_MIN}})
    EXPECT_STREQ(OspreyStateName(id, state), "");
  // Parameter and type lookups answer null for an unknown number, unlike the state lookup, so
  // their result has to be tested before use.
  for (uint32_t id : {4026u, 8026u, 8030u, 8031u, 8032u, 8033u}) EXPECT_EQ(OspreyParmName(id), nullptr) << id;
  EXPECT_STREQ(OspreyParmName(9002), "OSPREY_PARM_ACQUISITION_STATUS");
  EXPECT_STREQ(OspreyDataTypeName(7), "OSPREY_DATA_TYPE_n_STATE");
  EXPECT_EQ(OspreyDataTypeName(18), nullptr);
  EXPECT_STREQ(OspreyLogicalTypeName(3), "OSPREY_LOGICAL_TYPE_QUADWORD");
  EXPECT_EQ(OspreyLogicalTypeName(0), nullptr);
}

// A printer that records what it is asked to draw.
class RecordingPrinter : public VXPrintSurface {
 public:
  RecordingPrinter(int lineHeight, int width, int height) : lineHeight_(lineHeight), width_(width), height_(height) {}
  // Logs the request even when it is refused; the third argument is ignored.
  bool SelectFont(const std::string& face, int points, bool) override {
    log.push_back("font " + face + " " + std::to_string(points));
    return fontOk;
  }
  void RestoreFont() override { log.push_back("restore"); }
  int LineHeight() override { return lineHeight_; }
  int AverageCharWidth() override { return 6; }
  int PageWidth() override { return width_; }
  int PageHeight() override { return height_; }
  bool StartDoc(const std::string& name) override {
    log.push_back("doc " + name);
    return true;
  }
  void EndDoc() override { log.push_back("end doc"); }
  void StartPage() override { log.push_back("page"); }
  void EndPage() override { log.push_back("end page"); }
  void TextOut(int x, int y, const std::string& text) override {
    log.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
  }
  std::vector<std::string> log;
  // Set to false to act as a printer that can't supply the font.
  bool fontOk = true;

 private:
  int lineHeight_, width_, height_;
};

// A tab runs to the next multiple of six: after 3 characters it adds 3 spaces, but after 6 it adds
// a full 6, because it has to advance.
TEST(ConfigTextTest, TabsExpandToSixColumns) {
  EXPECT_EQ(CInstrumentConfig::ExpandTabs("abc\tv"), "abc   v");
  EXPECT_EQ(CInstrumentConfig::ExpandTabs("abcdef\tv"), "abcdef      v");
  EXPECT_EQ(CInstrumentConfig::ExpandTabs("\t\tx"), std::string(12, ' ') + "x");
}

TEST(ConfigTextTest, PrintedSettingsBreakPages) {
  CInstrumentConfig c;
  Add(c, OSPREY_PARM_SPRAY_TIP_POTENTIAL, 17, "Tip", 1);
  // Line height 10 on a page 55 high: lines at 20, 30, 40, then 55 - 50 < 10 ends the page.
  RecordingPrinter printer(10, 1000, 55);
  EXPECT_TRUE(c.PrintConfiguration(printer, "run.dat"));
  // The file name, seven headers and the tip make nine lines, so three pages of three, each
  // starting again at 20. The font is chosen before the document starts and restored after it
  // ends.
  const std::vector<std::string> expected = {
      "font Courier New 10",
      "doc Configuration",
      "page",
      "100,20 File Name: run.dat",
      "100,30 --> Osprey System State <--",
      "100,40 --> Source Settings <--",
      "end page",
      "page",
      "100,20 Tip" + std::string(27, ' ') + "1.00",  // the value at column 30
      "100,30 --> API Interface Settings <--",
      "100,40 --> Analyzer Settings <--",
      "end page",
      "page",
      "100,20 --> Spectrum Acquisition Settings <--",
      "100,30 --> Centroid Spectra Settings <--",
      "100,40 --> System Settings <--",
      "end page",
      "end doc",
      "restore",
  };
  EXPECT_EQ(printer.log, expected);
  RecordingPrinter noFont(10, 1000, 55);
  noFont.fontOk = false;
  EXPECT_FALSE(c.PrintConfiguration(noFont, ""));
}

TEST(ConfigTextTest, DiagnosticReportPrintsNamedParameters) {
  CInstrumentConfig c;
  Add(c, 4026, 17, "Unnamed", 1);
  Add(c, OSPREY_PARM_SPRAY_TIP_POTENTIAL, 17, "Tip", 1);
  RecordingPrinter printer(10, 1000, 1000);
  c.Print(printer);
  ASSERT_GE(printer.log.size(), 4u);
  EXPECT_EQ(printer.log[0], "font Courier New Bold 9");
  // The tip comes first in map order: a blank line, then its block from 30; the unnamed one adds only a line.
  EXPECT_EQ(printer.log[3], "100,30 OSPREY_PARM_SPRAY_TIP_POTENTIAL");
  // This is the right half of the second row, at x 500. Just one entry, the left half, lies
  // between it and the heading, so the heading's empty right half draws nothing.
  EXPECT_EQ(printer.log[5], "500,40 Server's units:  ");
  EXPECT_EQ(printer.log.back(), "restore");
}

}  // namespace
