/*
 * Pins down how the settings of the ion and the protein fragment calculators are stored and read
 * back. Settings are saved as a list of key=value lines, joined into one text, compared with a
 * literal copy and restored into a second object. The literals fix key names, order, number format
 * and line ends, so a change to any of these shows up as a failure. Other tests feed damaged or
 * partial text and expect defaults.
 */
#include <string>

#include <gtest/gtest.h>

#include "data/calculators/IonFragmCalcDlgSettings.h"

namespace {

// The lines are joined without a separator because each one brings its own CR LF.
std::string Saved(const CIonFragmCalcDlgSettings& s) {
  VXStringList list;
  s.SaveSettings(list);
  std::string text;
  for (const std::string& line : list) text += line;
  return text;
}

TEST(IonSettings, DefaultsAndOptionsWord) {
  CIonFragmCalcDlgSettings s;
  CIonFragmCalcDlgSettings reset;
  // Each option is first moved off its usual state, so the comparison shows that SetDefaults
  // really resets the options and does not just agree with a new object.
  reset.SetOptsDlgData(1, 1, 3, 0.5, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  reset.SetDefaults();
  EXPECT_TRUE(s == reset);
  EXPECT_EQ(s.GetMassIdx(), eMassMonoisotopic);
  EXPECT_EQ(s.GetNtermIdx(), eNTermH);
  EXPECT_EQ(s.GetTolerance(), 1.0);
  EXPECT_EQ(s.GetToleranceStr(), "1.000000");
  EXPECT_EQ(s.GetMaxMultiCharge(), 6);
  EXPECT_EQ(s.GetSequence(), "");
  EXPECT_EQ(s.GetIonCalcOptsFlag(), 0x1B);

  s.SetOptsDlgData(0, 0, 6, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.GetIonCalcOptsFlag(), 0);
  // The 18 switches at the end include none for the ladders. With all of them on, the word
  // therefore has every one of its 20 bits but the two of 0x600. The 7 must count as a plain on
  // and not spill into other bits.
  s.SetOptsDlgData(1, 1, 3, 0.5, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(s.GetIonCalcOptsFlag(), 0xFFFFF & ~0x600L);  // any nonzero switch sets its bit; never a ladder
  EXPECT_EQ(s.GetLadderC(), 0);
  EXPECT_EQ(s.GetLadderN(), 0);
}

TEST(IonSettings, SavedLinesAndRoundTrip) {
  CIonFragmCalcDlgSettings s;
  s.SetIonFragmDlgData("PEP TIDE", eMassAverage, eCbd, eNTermPyroGlu, eCTermAmide);
  // The switches alternate between 1 and 0, so two neighbours stored under each other's key would
  // change the text.
  s.SetOptsDlgData(1, 1, 4, 0.25, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0);
  // Enumerations are stored as their numbers, for example eMassAverage as 0 and eCbd as 3, so
  // renumbering one would change the meaning of stored settings. The tolerance has six decimals,
  // as %f prints it.
  const std::string golden =
      "SpecView\\IonFragmDlgSettings\\PSDCalcDlgSequence=PEP TIDE\r\n"
      "SpecView\\IonFragmDlgSettings\\Mass=0\r\n"
      "SpecView\\IonFragmDlgSettings\\Cysteines=3\r\n"
      "SpecView\\IonFragmDlgSettings\\NtermIdx=2\r\n"
      "SpecView\\IonFragmDlgSettings\\CtermIdx=1\r\n"
      "SpecView\\IonFragmDlgSettings\\NtermA=1\r\n"
      "SpecView\\IonFragmDlgSettings\\NtermB=0\r\n"
      "SpecView\\IonFragmDlgSettings\\NtermC=1\r\n"
      "SpecView\\IonFragmDlgSettings\\CtermX=0\r\n"
      "SpecView\\IonFragmDlgSettings\\CtermY=1\r\n"
      "SpecView\\IonFragmDlgSettings\\CtermYcap=0\r\n"
      "SpecView\\IonFragmDlgSettings\\CtermZ=1\r\n"
      "SpecView\\IonFragmDlgSettings\\AAcompI=0\r\n"
      "SpecView\\IonFragmDlgSettings\\AAcompM=1\r\n"
      "SpecView\\IonFragmDlgSettings\\IntrlFragm=0\r\n"
      "SpecView\\IonFragmDlgSettings\\LadderC=0\r\n"
      "SpecView\\IonFragmDlgSettings\\LadderN=0\r\n"
      "SpecView\\IonFragmDlgSettings\\NeutH2O=1\r\n"
      "SpecView\\IonFragmDlgSettings\\NeutH3PO4=0\r\n"
      "SpecView\\IonFragmDlgSettings\\NeutNH3=1\r\n"
      "SpecView\\IonFragmDlgSettings\\NeutSOCH4=0\r\n"
      "SpecView\\IonFragmDlgSettings\\PeelBH2O=1\r\n"
      "SpecView\\IonFragmDlgSettings\\SatseqD=0\r\n"
      "SpecView\\IonFragmDlgSettings\\SatseqV=1\r\n"
      "SpecView\\IonFragmDlgSettings\\SatseqW=0\r\n"
      "SpecView\\IonFragmDlgSettings\\PeakLblTolerance=0.250000\r\n"
      "SpecView\\IonFragmDlgSettings\\AppToOldPkList=1\r\n"
      "SpecView\\IonFragmDlgSettings\\CalcMultiCharge=1\r\n"
      "SpecView\\IonFragmDlgSettings\\IsMaxChargeSet=1\r\n"
      "SpecView\\IonFragmDlgSettings\\MaxChargeVal=4\r\n";
  EXPECT_EQ(Saved(s), golden);
  CIonFragmCalcDlgSettings back;
  back.RestoreSettings(golden.c_str());
  EXPECT_TRUE(back == s);
  EXPECT_EQ(back.GetTolerance(), 0.25);

  // Ladders stored as 1 come back off.
  std::string ladders = golden;
  // The new text has the same nine characters' length as the old one, so the rest of the stored
  // lines stays as it was.
  ladders.replace(ladders.find("LadderC=0"), 9, "LadderC=1");
  back.RestoreSettings(ladders.c_str());
  EXPECT_EQ(back.GetLadderC(), 0);
}

TEST(IonSettings, RestoreFallsBackToDefaults) {
  struct Case {
    const char* text;
    EMass mass;
    ECystines cys;
    ENTerm nTerm;
    ECTerm cTerm;
    double tolerance;
  } cases[] = {
      {"", eMassMonoisotopic, eCys, eNTermH, eCTermFreeAcid, 1.0},
      {"SpecView\\IonFragmDlgSettings\\Mass=2\r\nSpecView\\IonFragmDlgSettings\\Cysteines=-1\n"
       "SpecView\\IonFragmDlgSettings\\NtermIdx=5\nSpecView\\IonFragmDlgSettings\\CtermIdx=2\n",
       eMassMonoisotopic, eCys, eNTermH, eCTermFreeAcid, 1.0},
      {"SpecView\\IonFragmDlgSettings\\Mass=0\nSpecView\\IonFragmDlgSettings\\Cysteines=4\n"
       "SpecView\\IonFragmDlgSettings\\NtermIdx=4\nSpecView\\IonFragmDlgSettings\\CtermIdx=1\n"
       "SpecView\\IonFragmDlgSettings\\PeakLblTolerance=abc\n",
       eMassAverage, eCpe, eNTermPTC, eCTermAmide, 0.0},
      {"SpecView\\IonFragmDlgSettings\\Mass=x\nSpecView\\IonFragmDlgSettings\\PeakLblTolerance=2.5\n", eMassAverage,
       eCys, eNTermH, eCTermFreeAcid, 2.5},
  };
  for (const Case& c : cases) {
    CIonFragmCalcDlgSettings s;
    // Other values are set first, so that a key missing from the text must bring back its default
    // and not keep what the object held.
    s.SetIonFragmDlgData("OLD", eMassAverage, eCbx, eNTermAcetyl, eCTermAmide);
    s.RestoreSettings(c.text);
    EXPECT_EQ(s.GetMassIdx(), c.mass) << c.text;
    EXPECT_EQ(s.GetCystinesIdx(), c.cys) << c.text;
    EXPECT_EQ(s.GetNtermIdx(), c.nTerm) << c.text;
    EXPECT_EQ(s.GetCtermIdx(), c.cTerm) << c.text;
    EXPECT_EQ(s.GetTolerance(), c.tolerance) << c.text;
    EXPECT_EQ(s.GetSequence(), "");
    EXPECT_EQ(s.GetNtermA(), 1);
    EXPECT_EQ(s.GetMaxMultiCharge(), 6);
  }
}

TEST(IonSettings, SequenceLineCannotInjectKeys) {
  CIonFragmCalcDlgSettings s;
  // The sequence contains a line break followed by a complete key line. Stored as it is, that
  // would be read back as a setting of its own and switch the mass type to average. Control
  // characters are gone after the round trip while the backslashes stay, so everything remains on
  // the sequence line.
  s.SetIonFragmDlgData("PEP\r\nSpecView\\IonFragmDlgSettings\\Mass=0\tTIDE\x01", eMassMonoisotopic, eCys, eNTermH,
                       eCTermFreeAcid);
  const std::string text = Saved(s);
  CIonFragmCalcDlgSettings back;
  back.RestoreSettings(text.c_str());
  EXPECT_EQ(back.GetSequence(), "PEPSpecView\\IonFragmDlgSettings\\Mass=0TIDE");
  EXPECT_EQ(back.GetMassIdx(), eMassMonoisotopic);
}

}  // namespace

#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ProteinFragmCalcDlgSettings.h"

namespace {

// An overload of the function above for the protein settings; both unnamed namespace blocks are
// one namespace here, so the argument type alone tells the two apart.
std::string Saved(const CProteinFragmCalcDlgSettings& s) {
  VXStringList list;
  s.SaveSettings(list);
  std::string text;
  for (const std::string& line : list) text += line;
  return text;
}

TEST(ProteinSettings, DefaultsAndCopies) {
  CProteinFragmCalcDlgSettings s;
  EXPECT_EQ(s.GetMassIdx(), eMassMonoisotopic);
  EXPECT_EQ(s.GetMHType(), eMHPlus);
  EXPECT_EQ(s.GetTolerType(), eTolerPpm);
  EXPECT_EQ(s.GetTolerance(), 1.0);
  EXPECT_EQ(s.GetToleranceStr(), "1.000000");
  EXPECT_EQ(s.GetEnzymesIdx(), 0);
  EXPECT_EQ(s.GetCleaveOptsIdx(), 0);
  EXPECT_EQ(s.GetIterpModeIdx(), eEnzymeSpecific);
  EXPECT_EQ(s.GetNtermIdx(), eNTermH);
  EXPECT_EQ(s.GetCtermIdx(), eCTermFreeAcid);
  EXPECT_EQ(s.GetCystinesIdx(), eCys);
  EXPECT_EQ(s.GetSequence(), "");
  EXPECT_EQ(s.GetLblOptsSettings(), (CPFragmLblOptsSettings{0, 0, 0, 1, 0}));
  EXPECT_EQ(s.GetMaxMultiCharge(), 6);
  // The tolerance can be read as a number and as text, and setting the number must renew the text.
  s.SetTolerance(2.5);
  EXPECT_EQ(s.GetToleranceStr(), "2.500000");

  // Fields without a control are copied all the same.
  s.SetOptsDlgData(1, 1, 9, 2.5, 1, 1, 1, 1, 0, 1);
  CProteinFragmCalcDlgSettings copy;
  copy = s;
  EXPECT_EQ(copy.IsMultiChargeCalculated(), 1);
  EXPECT_EQ(copy.IsMaxMultiChargeSet(), 1);
  EXPECT_EQ(copy.GetMaxMultiCharge(), 9);
  EXPECT_TRUE(copy == s);
}

TEST(ProteinSettings, SavedLinesAndRestore) {
  CProteinFragmCalcDlgSettings s;
  // The enzyme position 2 is stored along with the enzyme's name, set separately below. The
  // sequence again carries a key line, this time with the real PFMass key, which must not be
  // mistaken for the setting that follows it.
  s.SetProteinFragmDlgData("PEP\r\nSpecView\\ProteinFragmDlgSettings\\PFMass=0\tTIDE", eMassAverage, 2, eCbx,
                           eNTermAcetyl, eCTermAmide, eMHMinus, eTolerDa, 3, eFullInterpretation);
  s.SetOptsDlgData(1, 0, 4, 0.5, 1, 0, 1, 0, 1, 1);
  s.SetEnzymeName("Arg-C");
  const std::string golden =
      "SpecView\\ProteinFragmDlgSettings\\PFCalcDlgSequence=PEPSpecView\\ProteinFragmDlgSettings\\PFMass=0TIDE\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFMass=0\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFCysteinesIdx=2\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFNtermIdx=1\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFCtermIdx=1\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFMHTypeIdx=2\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFTolerUnitsIdx=0\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFEnzymesIdx=2\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFNumMissedClvgsIdx=3\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFInterpretModeIdx=3\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFPeakLblTolerance=0.500000\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFAppToOldPkList=1\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFCalcMultiCharge=1\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFIsMaxChargeSet=0\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFMaxChargeVal=4\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFAppLblToPkMass=0\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFErrorLblSet=1\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFFromToIdcsLblSet=0\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFSeqLblSet=1\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFTheoMassLblSet=1\r\n"
      "SpecView\\ProteinFragmDlgSettings\\PFEnzymeName=Arg-C\r\n";
  EXPECT_EQ(Saved(s), golden);
  CProteinFragmCalcDlgSettings back;
  back.RestoreSettings(golden.c_str());
  // Saving the restored object must give the identical text, which covers every stored field
  // without a getter call for each.
  EXPECT_EQ(Saved(back), golden);
  EXPECT_EQ(back.GetMassIdx(), eMassAverage);
  EXPECT_EQ(back.GetTolerance(), 0.5);

  // "PFMass=0" alone: average masses, every other field its default.
  CProteinFragmCalcDlgSettings only;
  // Only one key is present, so this shows that restoring fills in the rest and does not need a
  // complete text.
  only.RestoreSettings("SpecView\\ProteinFragmDlgSettings\\PFMass=0\r\n");
  CProteinFragmCalcDlgSettings expected;
  expected.SetProteinFragmDlgData("", eMassAverage, 0, eCys, eNTermH, eCTermFreeAcid, eMHPlus, eTolerPpm, 0,
                                  eEnzymeSpecific);
  EXPECT_TRUE(only == expected);

  // Enumerations out of range take their defaults; the counts stay as stored.
  only.RestoreSettings(
      "SpecView\\ProteinFragmDlgSettings\\PFMHTypeIdx=3\nSpecView\\ProteinFragmDlgSettings\\PFTolerUnitsIdx=-1\n"
      "SpecView\\ProteinFragmDlgSettings\\PFInterpretModeIdx=4\nSpecView\\ProteinFragmDlgSettings\\PFCysteinesIdx=9\n"
      "SpecView\\ProteinFragmDlgSettings\\PFNumMissedClvgsIdx=1000000\n");
  EXPECT_EQ(only.GetMHType(), eMHPlus);
  EXPECT_EQ(only.GetTolerType(), eTolerPpm);
  EXPECT_EQ(only.GetIterpModeIdx(), eEnzymeSpecific);
  EXPECT_EQ(only.GetCystinesIdx(), eCys);
  // The count has no fixed list of legal values to check against, so even 1000000 comes back
  // unchanged and the code that uses it has to cope with its size.
  EXPECT_EQ(only.GetCleaveOptsIdx(), 1000000);
}

TEST(ProteinSettings, EnzymeNameOutlivesAReorderedList) {
  CEnzymeInfoList list;
  list.AddBuiltInEnzymes();
  CProteinFragmCalcDlgSettings s;
  s.SetProteinFragmDlgData("", eMassMonoisotopic, 2, eCys, eNTermH, eCTermFreeAcid, eMHPlus, eTolerPpm, 0,
                           eEnzymeSpecific);
  s.SetEnzymeName("Arg-C");
  CProteinFragmCalcDlgSettings back;
  back.RestoreSettings(Saved(s).c_str());
  // The name is looked up first and the stored position is the fallback. At the start both lead to
  // 2.
  EXPECT_EQ(back.ResolveEnzymeIdx(list), 2);
  // Removing the first enzyme shifts Arg-C from 2 to 1. The stored position would now point at
  // another enzyme, but the name still finds the right one.
  list.DeleteEnzyme(0);
  EXPECT_EQ(back.ResolveEnzymeIdx(list), 1);
  list.DeleteEnzyme(1);  // Arg-C gone: the stored position
  EXPECT_EQ(back.ResolveEnzymeIdx(list), 2);
  // An empty name, as in settings that have no PFEnzymeName line, leaves only the stored position
  // to go by.
  back.SetEnzymeName("");
  EXPECT_EQ(back.ResolveEnzymeIdx(list), 2);
}

}  // namespace
