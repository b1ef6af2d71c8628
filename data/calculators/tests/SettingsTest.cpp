#include <string>

#include <gtest/gtest.h>

#include "data/calculators/IonFragmCalcDlgSettings.h"

namespace {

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
  s.SetOptsDlgData(1, 1, 3, 0.5, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(s.GetIonCalcOptsFlag(), 0xFFFFF & ~0x600L);  // any nonzero switch sets its bit; never a ladder
  EXPECT_EQ(s.GetLadderC(), 0);
  EXPECT_EQ(s.GetLadderN(), 0);
}

TEST(IonSettings, SavedLinesAndRoundTrip) {
  CIonFragmCalcDlgSettings s;
  s.SetIonFragmDlgData("PEP TIDE", eMassAverage, eCbd, eNTermPyroGlu, eCTermAmide);
  s.SetOptsDlgData(1, 1, 4, 0.25, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0);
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
  s.SetIonFragmDlgData("PEP\r\nSpecView\\IonFragmDlgSettings\\Mass=0\tTIDE\x01", eMassMonoisotopic, eCys, eNTermH,
                       eCTermFreeAcid);
  const std::string text = Saved(s);
  CIonFragmCalcDlgSettings back;
  back.RestoreSettings(text.c_str());
  EXPECT_EQ(back.GetSequence(), "PEPSpecView\\IonFragmDlgSettings\\Mass=0TIDE");
  EXPECT_EQ(back.GetMassIdx(), eMassMonoisotopic);
}

}  // namespace
