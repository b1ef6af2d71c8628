// The chromatogram and spectrum settings blocks: every key's text form, restore default and round trip, walked over
// the same rows the document saves and restores; the keys restore fixes, reads only from text or derives; the
// toolkit detector's resolution points; the profile.
#include "app/document/DocSettingsBlocks.h"
#include "app/document/tests/DocFixture.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"

#include <cstring>
#include <functional>
#include <span>

namespace {

using doctesting::DocTest;
using korvane::document::SettingForm;
using korvane::document::SettingRow;

// Nothing is put between the lines because each saved line already ends in CR LF.
std::string Join(const VXStringList& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// The text goes through the real settings parser, so a round trip covers parsing as well as saving
// and restoring.
VXStringMap MapOf(const VXStringList& lines) {
  VXStringMap map;
  VXAnalysisWrapper::ParseSettingsText(Join(lines), map);
  return map;
}

// The value of `fullKey` in the lines, or "<absent>".
std::string ValueIn(const VXStringList& lines, const std::string& fullKey) {
  // The search from position 0 is a prefix test, and the "=" keeps a key from matching a longer
  // one that starts alike. The 3 removes the "=" and the closing CR LF: for "ChroView\XAxisUnit=1"
  // plus CR LF, 22 characters less 18 for the key less 3 leaves 1.
  for (const std::string& line : lines)
    if (line.rfind(fullKey + "=", 0) == 0) return line.substr(fullKey.size() + 1, line.size() - fullKey.size() - 3);
  return "<absent>";
}

// A field's value in a form that compares exactly.
template <class Block>
std::string FieldValue(const SettingRow<Block>& row, Block& b) {
  // The row hands out an untyped pointer, so the form alone decides the cast; a row whose form
  // does not fit its field would read the wrong bytes.
  void* p = row.field(b);
  switch (row.form) {
    case SettingForm::Int:
    case SettingForm::Flag:
      return std::to_string(*static_cast<int32_t*>(p));
    case SettingForm::U16:
      return std::to_string(*static_cast<uint16_t*>(p));
    // 17 significant digits identify a double exactly and 9 a float, so equal strings mean equal
    // values.
    case SettingForm::Real:
    case SettingForm::Real6:
      return StringPrintf("%.17g", *static_cast<double*>(p));
    case SettingForm::RealFloat:
      return StringPrintf("%.9g", static_cast<double>(*static_cast<float*>(p)));
    case SettingForm::Text:
      return *static_cast<std::string*>(p);
    // Records hold several keys and have no single value to compare; the walk skips them, and the
    // tests further down cover them.
    case SettingForm::Record:
      break;
  }
  return {};
}

// Sets a value that differs from the row's default and returns the text the block must write for it.
template <class Block>
std::string SetOther(const SettingRow<Block>& row, Block& b, const char* defaultText) {
  void* p = row.field(b);
  switch (row.form) {
    // The offset is added to the parsed default, so the value differs from whatever the default
    // is. A value equal to the default would also pass if the key were never restored.
    case SettingForm::Int:
      *static_cast<int32_t*>(p) = CrtAtoi(defaultText) + 3;
      return std::to_string(CrtAtoi(defaultText) + 3);
    // Flags flip instead of moving by 3, which keeps them at 0 or 1 as long as the default is one
    // of these.
    case SettingForm::Flag:
      *static_cast<int32_t*>(p) = 1 - CrtAtoi(defaultText);
      return std::to_string(1 - CrtAtoi(defaultText));
    // The expected text is not narrowed to 16 bits, so this works for defaults up to 65532.
    case SettingForm::U16:
      *static_cast<uint16_t*>(p) = static_cast<uint16_t>(CrtAtoi(defaultText) + 3);
      return std::to_string(CrtAtoi(defaultText) + 3);
    case SettingForm::Real: {
      const double v = CrtAtof(defaultText) + 1.25;
      *static_cast<double*>(p) = v;
      return GcvtString(v, 10);
    }
    // 0.7 has no exact float form, so the widened value shows the float's error in ten digits. A
    // field handled as a double would give a different text.
    case SettingForm::RealFloat: {
      const float v = static_cast<float>(CrtAtof(defaultText)) + 0.7f;
      *static_cast<float*>(p) = v;
      return GcvtString(static_cast<double>(v), 10);
    }
    case SettingForm::Real6: {
      const double v = CrtAtof(defaultText) + 0.5;
      *static_cast<double*>(p) = v;
      return StringPrintf("%f", v);
    }
    // The suffix adds a byte above 127 and a space, which must survive saving and parsing
    // unchanged.
    case SettingForm::Text:
      *static_cast<std::string*>(p) = std::string(defaultText) + "caf\xE9 x";
      return std::string(defaultText) + "caf\xE9 x";
    case SettingForm::Record:
      break;
  }
  return {};
}

// A test often needs a second document, so that restored values cannot be leftovers of the one
// that was saved.
class DocSettingsBlocks : public DocTest {
 protected:
  // Each call destroys the document of the call before, so a reference from an earlier call must
  // not be used afterwards.
  CKorvaneDoc& Fresh() {
    fresh = std::make_unique<CKorvaneDoc>(host, dialogs);
    return *fresh;
  }
  std::unique_ptr<CKorvaneDoc> fresh;
};

// Walks one block's rows: each plain key is written in its form for a set value, restores that value from the
// text, and restores its default from an empty map.
template <class Block>
void WalkRows(std::span<const SettingRow<Block>> rows, const char* section, Block& written, Block& restored,
              const std::function<void(VXStringList&)>& save, const std::function<void(const VXStringMap&)>& restore,
              const std::function<const char*(const SettingRow<Block>&)>& defaultOf) {
  // All rows are set before the single save, so two rows that share a field or a key overwrite
  // each other and show up as a mismatch. Records add an empty entry to keep this list in step
  // with the rows.
  std::vector<std::string> expected;
  for (const SettingRow<Block>& row : rows)
    expected.push_back(row.form == SettingForm::Record ? "" : SetOther(row, written, defaultOf(row)));
  VXStringList lines;
  save(lines);
  // One restore handles the whole text, and the written block is left alone so that it can serve
  // as the reference below.
  restore(MapOf(lines));
  size_t i = 0;
  for (const SettingRow<Block>& row : rows) {
    // The index must advance before records are skipped; otherwise the later rows would be
    // compared with the wrong text.
    const std::string want = expected[i++];
    if (row.form == SettingForm::Record) continue;
    SCOPED_TRACE(row.key);
    const std::string fullKey = std::string(section) + "\\" + row.key;
    EXPECT_EQ(ValueIn(lines, fullKey), want);
    // A row with restoreAs comes back as that fixed value even though the text holds another one.
    // The comparison goes through an integer, so it suits only rows of whole-number forms.
    if (row.restoreAs) {
      EXPECT_EQ(FieldValue(row, restored), std::to_string(CrtAtoi(row.restoreAs)));
    } else {
      EXPECT_EQ(FieldValue(row, restored), FieldValue(row, written));
    }
  }
  // An empty map: every key takes its default (the fixed ones their fixed value).
  restore(VXStringMap());
  // The restored block still holds the changed values from the first pass, so a key that an empty
  // map leaves untouched fails here.
  for (const SettingRow<Block>& row : rows) {
    if (row.form == SettingForm::Record) continue;
    SCOPED_TRACE(row.key);
    // The default text stored through the field's own form.
    Block expectedBlock;
    // The fixed value takes precedence over the default, just as it does when the key is present.
    const char* text = row.restoreAs ? row.restoreAs : defaultOf(row);
    void* p = row.field(expectedBlock);
    // The default is stored through the field's own type, so rounding matches: a float default is
    // narrowed here exactly as in the restored block.
    switch (row.form) {
      case SettingForm::Int:
      case SettingForm::Flag:
        *static_cast<int32_t*>(p) = CrtAtoi(text);
        break;
      case SettingForm::U16:
        *static_cast<uint16_t*>(p) = static_cast<uint16_t>(CrtAtoi(text));
        break;
      case SettingForm::Real:
      case SettingForm::Real6:
        *static_cast<double*>(p) = CrtAtof(text);
        break;
      case SettingForm::RealFloat:
        *static_cast<float*>(p) = static_cast<float>(CrtAtof(text));
        break;
      case SettingForm::Text:
        *static_cast<std::string*>(p) = text;
        break;
      case SettingForm::Record:
        break;
    }
    EXPECT_EQ(FieldValue(row, restored), FieldValue(row, expectedBlock));
  }
}

// Saving takes a switch for the profile, one for the graphic group and one for the processing
// group, then the list of lines. Each walk turns on just the group whose rows it covers.
TEST_F(DocSettingsBlocks, EveryKeyIsWrittenInItsFormRestoredAndDefaulted) {
  CKorvaneDoc& doc = NewDoc();
  CKorvaneDoc& other = Fresh();
  const auto graphic = korvane::document::GraphicSettingRows();
  // The count is pinned because the walk only sees rows that exist: a row lost from the table
  // would otherwise go unnoticed.
  ASSERT_EQ(graphic.size(), 74u);

  WalkRows<NQPlotSetupFields>(
      graphic, "ChroView", doc.m_ChroSettings.PlotSetup, other.m_ChroSettings.PlotSetup,
      [&](VXStringList& l) { doc.SaveChroSettings(FALSE, TRUE, FALSE, &l); },
      [&](const VXStringMap& m) { other.RestoreChroSettings(PERSIST_FROM_TEXT, TRUE, FALSE, m); },
      [](const SettingRow<NQPlotSetupFields>& r) { return r.defaultText; });
  // The spectrum view shares the graphic rows with the chromatogram, but some defaults differ, so
  // they are looked up through SpecGraphicDefault instead of being read from the row.
  WalkRows<NQPlotSetupFields>(
      graphic, "SpecView", doc.m_SpecSettings.PlotSetup, other.m_SpecSettings.PlotSetup,
      [&](VXStringList& l) { doc.SaveSpecSettings(FALSE, TRUE, FALSE, &l); },
      [&](const VXStringMap& m) { other.RestoreSpecSettings(PERSIST_FROM_TEXT, TRUE, FALSE, m); },
      [](const SettingRow<NQPlotSetupFields>& r) { return korvane::document::SpecGraphicDefault(r); });
  // The processing rows belong to the settings block itself and not to its plot setup, hence the
  // different block type.
  WalkRows<ChroViewSettings>(
      korvane::document::ChroProcessingRows(), "ChroView", doc.m_ChroSettings, other.m_ChroSettings,
      [&](VXStringList& l) { doc.SaveChroSettings(FALSE, FALSE, TRUE, &l); },
      [&](const VXStringMap& m) { other.RestoreChroSettings(PERSIST_FROM_TEXT, FALSE, TRUE, m); },
      [](const SettingRow<ChroViewSettings>& r) { return r.defaultText; });
  WalkRows<SpecViewSettings>(
      korvane::document::SpecProcessingRows(), "SpecView", doc.m_SpecSettings, other.m_SpecSettings,
      [&](VXStringList& l) { doc.SaveSpecSettings(FALSE, FALSE, TRUE, &l); },
      [&](const VXStringMap& m) { other.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, m); },
      [](const SettingRow<SpecViewSettings>& r) { return r.defaultText; });
}

// Three number forms meet here: ten significant digits, where a whole number keeps its bare point
// as in "2.", six fixed decimals as in "0.250000", and plain integers.
TEST_F(DocSettingsBlocks, NumbersAreWrittenInTheirTextForms) {
  CKorvaneDoc& doc = NewDoc();
  doc.m_ChroSettings.KPXCoeffFactor = 0.7f;
  doc.m_ChroSettings.UVTraceOffset = 2.0;
  doc.m_ChroSettings.GlobalPkDetectBPIntensity = 0.25;
  doc.m_ChroSettings.CombineMergeWindow = 0.1;
  doc.m_ChroSettings.SmoothFilterWidth = 7;
  doc.m_ChroSettings.PlotSetup.MinYUpperBound = 5000.0;
  VXStringList lines;
  doc.SaveChroSettings(FALSE, TRUE, TRUE, &lines);
  // 0.7 as a float is about 0.69999998808, which ten digits show as 0.6999999881.
  EXPECT_EQ(ValueIn(lines, "ChroView\\KPXCoeffFactor"), "0.6999999881");
  EXPECT_EQ(ValueIn(lines, "ChroView\\UVTraceOffset"), "2.");
  EXPECT_EQ(ValueIn(lines, "ChroView\\GlobalPkDetectBPIntensity"), "0.250000");
  EXPECT_EQ(ValueIn(lines, "ChroView\\CombineMergeWindow"), "0.1");
  EXPECT_EQ(ValueIn(lines, "ChroView\\SmoothFilterWidth"), "7");
  // The key name differs from the field: MinAbsYMax holds MinYUpperBound.
  EXPECT_EQ(ValueIn(lines, "ChroView\\MinAbsYMax"), "5000.");
  EXPECT_EQ(ValueIn(lines, "ChroView\\ION\\ExMassFrom1"), ValueIn(lines, "ChroView\\UV\\ExMassFrom1"));
  // Without this check, two missing keys would compare equal above, since both give "<absent>".
  EXPECT_NE(ValueIn(lines, "ChroView\\ION\\ExMassFrom1"), "<absent>");

  // Only the groups asked for are written.
  VXStringList processingOnly;
  doc.SaveChroSettings(FALSE, FALSE, TRUE, &processingOnly);
  EXPECT_EQ(ValueIn(processingOnly, "ChroView\\BackgroundColor"), "<absent>");
  EXPECT_EQ(ValueIn(processingOnly, "ChroView\\MinAbsYMax"), "<absent>");
  // ValueIn relies on this ending when it cuts the last characters off a line.
  for (const std::string& line : processingOnly) EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

// The order is spelled out by hand and not taken from the rows, so reordering the table fails here
// although every round trip would still pass.
TEST_F(DocSettingsBlocks, TheChromatogramProcessingGroupIsWrittenInItsOrder) {
  CKorvaneDoc& doc = NewDoc();
  VXStringList lines;
  doc.SaveChroSettings(FALSE, FALSE, TRUE, &lines);
  std::string keys;
  for (const std::string& line : lines) keys += line.substr(0, line.find('=')) + " ";
  // The list must end with a space: the loop below takes a key only when it finds the space after
  // it, so the last key would otherwise be dropped.
  std::string want =
      "XAxisUnit TraceReplaceMode BasePeak PeakEnable PeakLblArea PeakIntensity PeakTime PeakDecimalPrec PeakSpecNum "
      "PeakVialNum LinkPeakSettings PeakLblUser UVTraceOffset GlobalPkDetectBPIntensity GlobalPkDetectBPArea "
      "PeakLabelUserFile CombineSumMode CombineMergeWindow SmoothFilterType SmoothFilterWidth NoiseReductionType "
      "NoiseReductionStdev KPXCoeffFactor ";
  std::string expected;
  for (size_t p = 0, q; (q = want.find(' ', p)) != std::string::npos; p = q + 1)
    expected += "ChroView\\" + want.substr(p, q - p) + " ";
  // Each group writes its five From and To keys in alternating pairs and then its two type keys,
  // and the whole ION group comes before UV.
  for (const char* sub : {"ION", "UV"}) {
    for (int i = 1; i <= 5; ++i)
      expected += StringPrintf("ChroView\\%s\\ExMassFrom%d ChroView\\%s\\ExMassTo%d ", sub, i, sub, i);
    expected += StringPrintf("ChroView\\%s\\ExMassType ChroView\\%s\\ExMassExtractionType ", sub, sub);
  }
  for (const char* k : {"BkSubRangeOnly", "BaselineMethod", "BkSubLBaselineX", "BkSubLBaselineY", "BkSubRBaselineX",
                        "BkSubRBaselineY", "PkDetectDlgX1", "PkDetectDlgY1", "PkDetectDlgYCursorMode",
                        "PeakDetectShowCursor", "KPXBaselineDegree", "KPXBaselineFlex", "KPXBaselinePeakWidth"})
    expected += std::string("ChroView\\") + k + " ";
  EXPECT_EQ(keys, expected);
}

// The map asks for the opposite of both fixed values, so rounding must come back as 0 and
// compression as 1 whatever the text says. The single background key fills both the graph and the
// plot colour.
TEST_F(DocSettingsBlocks, RestoreFixesZoomRoundingAndCompressionAndSetsBothBackgrounds) {
  CKorvaneDoc& doc = NewDoc();
  const VXStringMap map = {{"ChroView\\RoundZoomFlag", "1"},
                           {"ChroView\\CompressionMode", "0"},
                           {"ChroView\\BackgroundColor", "7"},
                           {"SpecView\\GlobalSettingsFlag", "0"}};
  doc.RestoreChroSettings(PERSIST_FROM_TEXT, TRUE, TRUE, map);
  doc.RestoreSpecSettings(PERSIST_FROM_TEXT, TRUE, TRUE, map);
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.RoundXAxis, 0);
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.CompressionMode, 1);
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.GraphBckgrnd, 7);
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.PlotBckgrnd, 7);
  EXPECT_EQ(doc.m_SpecSettings.GlobalSettingsFlag, FALSE);

  // Restoring without the graphic group leaves the plot setup alone.
  doc.m_ChroSettings.PlotSetup.AxisColor = 3;
  // The map is empty, so a restore that touched the graphic group would reset the axis colour to
  // its default.
  doc.RestoreChroSettings(PERSIST_FROM_TEXT, FALSE, TRUE, VXStringMap());
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.AxisColor, 3);
}

// The records are first moved off their defaults; otherwise a restore that did nothing would pass
// on the values set at construction.
TEST_F(DocSettingsBlocks, AnEmptyMapGivesTheRecordsTheirDefaults) {
  CKorvaneDoc& doc = NewDoc();
  doc.m_SpecSettings.IsotopeCalcResUnit = 0;
  doc.m_SpecSettings.DeisoRepeatFormula = "C6";
  doc.m_SpecSettings.PSDCalib.PSDCalibIntensityUnits = 0;
  doc.m_SpecSettings.IonFragmCalc.SetOptsDlgData(0, 1, 3, 0.5, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  doc.RestoreSpecSettings(PERSIST_FROM_TEXT, TRUE, TRUE, VXStringMap());
  EXPECT_EQ(doc.m_SpecSettings.IsotopeCalcResUnit, 2);
  EXPECT_EQ(doc.m_SpecSettings.DualSpecOpToleranceType, 1);
  EXPECT_EQ(doc.m_SpecSettings.DeisoRepeatFormula, "C4938H7758N1358O147S42");
  EXPECT_EQ(doc.m_SpecSettings.IonFragmCalc.GetMaxMultiCharge(), 6);
  EXPECT_EQ(doc.m_SpecSettings.ProteinFragmCalc.IsSeqLblSet(), 1);
  EXPECT_EQ(doc.m_SpecSettings.PSDCalib.PSDCalibIntensityUnits, 1);
  // This spectrum default shares its field with the chromatogram block but is looked up separately
  // for this view.
  EXPECT_EQ(doc.m_SpecSettings.PlotSetup.MinYUpperBound, 50.0);
  EXPECT_EQ(doc.m_SpecSettings.PlotSetup.PeakLabelOn, 1);
}

// One save writes the profile and the lines together, and each is then read back into its own
// document, so neither path can hide a loss in the other.
TEST_F(DocSettingsBlocks, TheCalculatorRecordsRoundTripThroughTextAndProfile) {
  AppProfile profile("Korvane Test", "Korvane");
  SetCurrentAppProfile(&profile);
  // The guard clears the global pointer even when a check leaves the test early. It is declared
  // after the profile and so runs before the profile is destroyed.
  struct Reset {
    ~Reset() { SetCurrentAppProfile(nullptr); }
  } reset;
  CKorvaneDoc& doc = NewDoc();
  doc.m_SpecSettings.IonFragmCalc.SetIonFragmDlgData("PEPTIDE", eMassAverage, eCys, eNTermH, eCTermFreeAcid);
  doc.m_SpecSettings.IonFragmCalc.SetOptsDlgData(1, 1, 4, 0.5, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  VXStringList lines;
  doc.SaveSpecSettings(TRUE, FALSE, TRUE, &lines);
  EXPECT_EQ(ValueIn(lines, "SpecView\\IonFragmDlgSettings\\PSDCalcDlgSequence"), "PEPTIDE");
  EXPECT_EQ(ValueIn(lines, "SpecView\\IonFragmDlgSettings\\PeakLblTolerance"), "0.500000");
  // This record was not changed, so its key shows that default values are written too.
  EXPECT_EQ(ValueIn(lines, "SpecView\\ProteinFragmDlgSettings\\PFSeqLblSet"), "1");

  CKorvaneDoc& viaText = Fresh();
  viaText.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, MapOf(lines));
  EXPECT_TRUE(viaText.m_SpecSettings.IonFragmCalc == doc.m_SpecSettings.IonFragmCalc);
  // A local document is used because another call to Fresh() would destroy the one viaText refers
  // to.
  CKorvaneDoc viaProfile(host, dialogs);
  // The empty map leaves the profile as the only source of the values.
  viaProfile.RestoreSpecSettings(PERSIST_FROM_PROFILE, FALSE, TRUE, VXStringMap());
  EXPECT_TRUE(viaProfile.m_SpecSettings.IonFragmCalc == doc.m_SpecSettings.IonFragmCalc);
}

// Both calculator records, saved and restored whole through the text and the profile into documents whose records
// hold other values: all values changed, a single one changed, none changed.
TEST_F(DocSettingsBlocks, TheCalculatorRecordsComeBackExactlyAsSaved) {
  // One profile serves all the cases, so each save must overwrite what the case before it stored.
  // The defaults come last: a save that left out default values would bring back old ones.
  AppProfile profile("Korvane Test", "Korvane");
  SetCurrentAppProfile(&profile);
  struct Reset {
    ~Reset() { SetCurrentAppProfile(nullptr); }
  } reset;
  CIonFragmCalcDlgSettings otherIon;
  otherIon.SetIonFragmDlgData("GG", eMassAverage, eCam, eNTermAcetyl, eCTermAmide);
  otherIon.SetOptsDlgData(1, 1, 2, 0.25, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  CProteinFragmCalcDlgSettings otherProtein;
  otherProtein.SetProteinFragmDlgData("KK", eMassAverage, 2, eCbx, eNTermPyroGlu, eCTermAmide, eM, eTolerDa, 1,
                                      eSemiSpecific);
  otherProtein.SetOptsDlgData(1, 1, 3, 0.75, 1, 1, 1, 1, 0, 1);
  otherProtein.SetEnzymeName("Lys-C");

  CIonFragmCalcDlgSettings oneIon;
  oneIon.SetOptsDlgData(0, 0, 9, 1.0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  CProteinFragmCalcDlgSettings oneProtein;
  oneProtein.SetEnzymeName("Trypsin");
  const struct {
    const char* name;
    CIonFragmCalcDlgSettings ion;
    CProteinFragmCalcDlgSettings protein;
  } cases[] = {{"all changed", otherIon, otherProtein},
               {"one changed", oneIon, oneProtein},
               {"defaults", CIonFragmCalcDlgSettings(), CProteinFragmCalcDlgSettings()}};
  // The loop variable must stay a reference, because the address comparison below picks out the
  // first case; a copy would never match it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKorvaneDoc& doc = NewDoc();
    doc.m_SpecSettings.IonFragmCalc = c.ion;
    doc.m_SpecSettings.ProteinFragmCalc = c.protein;
    VXStringList lines;
    doc.SaveSpecSettings(TRUE, FALSE, TRUE, &lines);
    // Both sources are read after the same save. The map is filled only for the text pass, so the
    // profile pass cannot draw on it.
    for (const unsigned flags : {PERSIST_FROM_TEXT, PERSIST_FROM_PROFILE}) {
      CKorvaneDoc& back = Fresh();
      // Records that differ from the saved ones in every value, so nothing is kept by chance.
      back.m_SpecSettings.IonFragmCalc = &c == &cases[0] ? oneIon : otherIon;
      // The first case saves the "other" records, so its target starts from the "one" records, and
      // the remaining cases do the reverse.
      back.m_SpecSettings.ProteinFragmCalc = &c == &cases[0] ? oneProtein : otherProtein;
      back.RestoreSpecSettings(flags, FALSE, TRUE, flags == PERSIST_FROM_TEXT ? MapOf(lines) : VXStringMap());
      EXPECT_TRUE(back.m_SpecSettings.IonFragmCalc == c.ion) << flags;
      EXPECT_TRUE(back.m_SpecSettings.ProteinFragmCalc == c.protein) << flags;
      // The enzyme name is also compared by itself, so the check does not depend on what the
      // record's equality covers.
      EXPECT_EQ(back.m_SpecSettings.ProteinFragmCalc.GetEnzymeName(), c.protein.GetEnzymeName()) << flags;
    }
  }
}

TEST_F(DocSettingsBlocks, AutomaticRecalibrationIsOnlyEverReadFromText) {
  AppProfile profile("Korvane Test", "Korvane");
  SetCurrentAppProfile(&profile);
  struct Reset {
    ~Reset() { SetCurrentAppProfile(nullptr); }
  } reset;
  CKorvaneDoc& doc = NewDoc();
  doc.m_SpecSettings.AutoRecalOn = TRUE;
  doc.m_SpecSettings.NoiseReductionStdev = 3.5f;
  doc.m_ChroSettings.SmoothFilterWidth = 9;
  doc.SaveSpecSettings(TRUE, TRUE, TRUE, nullptr);
  doc.SaveChroSettings(TRUE, TRUE, TRUE, nullptr);
  // The flag does reach the profile, so the FALSE further down comes from the restore and not from
  // a missing key.
  EXPECT_EQ(profile.GetProfileInt("SpecView", "AutoRecalOn", -1), 1u);

  CKorvaneDoc& other = Fresh();
  // Starting from TRUE shows that the profile restore actively clears the flag. The noise and
  // smoothing values prove that the same restores do read other keys.
  other.m_SpecSettings.AutoRecalOn = TRUE;
  other.RestoreSpecSettings(PERSIST_FROM_PROFILE, TRUE, TRUE, VXStringMap());
  other.RestoreChroSettings(PERSIST_FROM_PROFILE, TRUE, TRUE, VXStringMap());
  EXPECT_EQ(other.m_SpecSettings.AutoRecalOn, FALSE);
  EXPECT_EQ(other.m_SpecSettings.NoiseReductionStdev, 3.5f);
  EXPECT_EQ(other.m_ChroSettings.SmoothFilterWidth, 9);

  // The same key given as text is honoured, so the exception applies to the source and not to the
  // setting.
  other.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, {{"SpecView\\AutoRecalOn", "1"}});
  EXPECT_EQ(other.m_SpecSettings.AutoRecalOn, TRUE);
}

TEST_F(DocSettingsBlocks, TheResolvingPowerFollowsThePeakDetectorChoice) {
  CKorvaneDoc& doc = NewDoc();
  VXPeakTableList settings;
  // The first spectrum trace's peak table settings supply the resolution expected in the second
  // half.
  doc.SpecTrace(0).GetPeakTableList(settings);
  const VXStringMap map = {{"SpecView\\ElemCompResolution", "12345"}};

  // With type 1 the target resolving power copies the element composition resolution.
  host.peakDetectType = 1;
  doc.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, map);
  EXPECT_EQ(doc.m_SpecSettings.TargetResolvingPower, doc.m_SpecSettings.ElemComp.resolution);

  host.peakDetectType = 0;
  // With type 0 the detector's own resolution goes into both fields. The 3.0 is a marker that must
  // be overwritten, and the 12345 in the map has no say.
  doc.m_SpecSettings.ElemComp.resolution = 3.0;
  doc.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, map);
  EXPECT_EQ(doc.m_SpecSettings.ElemComp.resolution, settings.GetResolution());
  EXPECT_EQ(doc.m_SpecSettings.TargetResolvingPower, settings.GetResolution());
}

TEST_F(DocSettingsBlocks, ToolkitResolutionPointsReplaceThoseOfEarlierRestores) {
  CKorvaneDoc& doc = NewDoc();
  // The reference stays bound to the document's list, so each check below sees the state after the
  // latest restore.
  const CMassResolutionList& list = doc.m_SpecSettings.ToolkitPeaks.resolutions;
  // The ranges are given with the higher mass first, while the list keeps them in ascending mass:
  // 1000 ends up first, and the 8000 resolution moves with its mass to index 1.
  const VXStringMap two = {{"SpecView\\ZTNumOfRanges", "2"},
                           {"SpecView\\ZTPeakRangeMass0", "2000"},
                           {"SpecView\\ZTPeakRangeResolution0", "8000"},
                           {"SpecView\\ZTPeakRangeMass1", "1000"},
                           {"SpecView\\ZTPeakRangeResolution1", "5000"}};
  // The second pass would find four points, or stale ones, if a restore added to the list without
  // emptying it.
  for (int pass = 0; pass < 2; ++pass) {
    doc.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, two);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Points()[0].mass, 1000.0);
    EXPECT_EQ(list.Points()[1].resolution, 8000.0);
  }
  VXStringList lines;
  doc.SaveSpecSettings(FALSE, FALSE, TRUE, &lines);
  EXPECT_EQ(ValueIn(lines, "SpecView\\ZTNumOfRanges"), "2");
  // Saving numbers the ranges by their place in the sorted list, so 2000 is written under index 1
  // although it was read from index 0.
  EXPECT_EQ(ValueIn(lines, "SpecView\\ZTPeakRangeMass1"), "2000.");

  struct Case {
    const char* count;
    int points;
  };
  // The count comes without range keys. Two such ranges both have mass 0 and end as one point,
  // while a negative or non-numeric count gives none. A count beyond the int range must still
  // finish, here with one point.
  for (const Case& c : {Case{"2", 1}, Case{"-1", 0}, Case{"2147483648", 1}, Case{"abc", 0}}) {
    SCOPED_TRACE(c.count);
    doc.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, {{"SpecView\\ZTNumOfRanges", c.count}});
    ASSERT_EQ(list.GetCount(), c.points);
    if (c.points == 1) {
      EXPECT_EQ(list.Points()[0].mass, 0.0);
    }
  }

  // The masses are all different, from 100 up, so points of equal mass cannot explain the smaller
  // count: it is the limit on ranges that stops the list.
  VXStringMap many = {{"SpecView\\ZTNumOfRanges", "10000"}};
  for (int i = 0; i < 10000; ++i) many[StringPrintf("SpecView\\ZTPeakRangeMass%d", i)] = std::to_string(100 + i);
  doc.RestoreSpecSettings(PERSIST_FROM_TEXT, FALSE, TRUE, many);
  EXPECT_EQ(list.GetCount(), korvane::document::kMaxToolkitRanges);
}

// Text that is no number parses as 0 and is stored, which is not the same as a missing key, whose
// default applies. The misspelt "chroview" key counts as missing, so the axis unit stays at 1.
TEST_F(DocSettingsBlocks, BadValuesGiveZeroOrTheDefaultAndOddTextStaysWhole) {
  CKorvaneDoc& doc = NewDoc();
  // Ten megabytes would expose a fixed-size buffer or a length limit on the way to the field.
  const std::string big(10 * 1024 * 1024, 'x');
  const VXStringMap map = {{"ChroView\\SmoothFilterWidth", "seven"}, {"ChroView\\CombineMergeWindow", "1e400"},
                           {"ChroView\\UVTraceOffset", "abc"},       {"chroview\\XAxisUnit", "0"},
                           {"ChroView\\PeakLabelUserFile", big},     {"ChroView\\AxisTitleFont", "Caf\xE9"},
                           {"ChroView\\AxisColor", "65541"}};
  doc.RestoreChroSettings(PERSIST_FROM_TEXT, TRUE, TRUE, map);
  EXPECT_EQ(doc.m_ChroSettings.SmoothFilterWidth, 0);
  EXPECT_EQ(doc.m_ChroSettings.CombineMergeWindow, 0.1);  // not finite: the default
  EXPECT_EQ(doc.m_ChroSettings.UVTraceOffset, 0.0);
  EXPECT_EQ(doc.m_ChroSettings.XAxisUnit, 1);  // keys are matched in their case
  EXPECT_EQ(doc.m_ChroSettings.PeakLabelUserFile.size(), big.size());
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.AxisLabelFont, "Caf\xE9");
  // 65541 is 65536 + 5, so narrowing to 16 bits leaves 5.
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.AxisColor, 5);  // the low 16 bits

  // A line break in a text value would start a new key.
  doc.m_ChroSettings.PeakLabelUserFile = "a\r\nChroView\\XAxisUnit=0";
  VXStringList lines;
  doc.SaveChroSettings(FALSE, FALSE, TRUE, &lines);
  EXPECT_EQ(ValueIn(lines, "ChroView\\XAxisUnit"), "1");
}

}  // namespace
