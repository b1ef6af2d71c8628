/*
 * Pins the text that the LC method sections and a whole LcMethod produce, down to tabs, padding
 * and line ends. A section is filled with values, BuildDisplayString writes its lines into a
 * string, and that string is compared whole or searched for single lines. For a section the second
 * argument picks the plain form (0) or the printed form (1), whose lines start with a tab. For
 * LcMethod the same argument is a bit mask of sections, and BuildParmsIntoString makes the full
 * printout, which also depends on an installed clock and user name.
 */
#include "data/records/LcMethod.h"
#include "data/records/VXPrintSurface.h"

#include <gtest/gtest.h>

namespace {

// Matches the exact characters, so a tab count or a missing line end in the expected text makes it
// fail. A leading tab has to be part of the text searched for, or the plain form would match too.
bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

TEST(LcText, VwdDisplayTextWithARow) {
  VWDMethodSection vwd("G1314A");
  VWDTimeTable row;
  // Times are stored in seconds and shown in minutes, so 90 becomes 1.50 in the row below.
  row.time = 90;
  row.wavelength = 254;
  row.balance = 1;
  row.scanType = 1;
  row.scanFrom = 200;
  row.scanTo = 400;
  row.scanStep = 2;
  vwd.TimeTableAdd(row);
  std::string out;
  vwd.BuildDisplayString(out, 0);
  EXPECT_EQ(out,
            "VW Detector Wavelength(nm)\t190\n"
            "VW Detector Polarity\t\tPOSITIVE\n"
            "VW Detector UV Lamp\t\tOFF\n"
            "VW Detector Balance (Prerun)\tOFF\n"
            "VW Detector Balance (Postrun)\tOFF\n"
            "Peak Width\t\t\t\t> 0.20  min (4  s)\n"
            "Attenuation(mAU)\t\t\t2000.00\n"
            "Analog Zero Offset(%)\t\t5\n"
            "Time    Wavelength  Balance  Scan Type  From   To    Step\t\n"
            "1.50    254         ON       BLANK      200    400   2   \t\n");
  std::string printed;
  vwd.BuildDisplayString(printed, 1);
  EXPECT_TRUE(Has(printed, "\tVW Detector Wavelength(nm)\t190\n"));
  vwd.attenuation = 11;  // no such code: an empty value
  out.clear();
  vwd.BuildDisplayString(out, 0);
  EXPECT_TRUE(Has(out, "Attenuation(mAU)\t\t\t\n"));
}

TEST(LcText, AutosamplerLinesFollowItsKind) {
  ASMethodSection as("G1329A");
  std::string out;
  as.BuildDisplayString(out, 0);
  EXPECT_EQ(out,
            "Autosampler Type\t\t\tAUTOSAMPLER WITH HEATER (G1329)\n"
            "Wash Vial #\t\t\t\t1\n"
            "Default Injection Volume(\xB5L)\t5.00\n"
            "Eject Speed(\xB5L)\t\t\t200\n"
            "Draw Position(mm)\t\t\t0.00\n"
            "Draw Speed(\xB5L)\t\t\t200\n"
            "Thermo Temp.\t\t\tOFF\n");
  as.samplerKind = 2;
  // Switching the thermostat on replaces the OFF seen above with the stored temperature, here the
  // default 4.
  as.thermostatOn = 1;
  std::string display, print;
  as.BuildDisplayString(display, 0);
  as.BuildDisplayString(print, 1);
  EXPECT_TRUE(Has(display, "Wash Vail Row #\t\t\t1\n"));
  EXPECT_TRUE(Has(print, "\tWash Vial Row #\t\t\t1\n"));
  EXPECT_FALSE(Has(display, "Wash Vial #"));
  EXPECT_TRUE(Has(display, "Thermo Temp.\t\t\t4\n"));
  // Kind 9 has no name. The line is still written, with nothing after the tabs.
  as.samplerKind = 9;
  display.clear();
  as.BuildDisplayString(display, 0);
  EXPECT_TRUE(Has(display, "Autosampler Type\t\t\t\n"));
}

TEST(LcText, PumpLinesByKind) {
  PumpMethodSection pump("G1376A");
  // The kind decides which flow line appears: kind 7 shows flowRate as a column flow in µl/min,
  // while kind 3 below shows the same 12.5 as a pump flow in mL/min.
  pump.pumpKind = 7;
  pump.pumpMode = 1;
  pump.primaryFlowRange = 2;
  pump.flowRate = 12.5f;
  std::string out;
  pump.BuildDisplayString(out, 0);
  EXPECT_TRUE(Has(out, "Pump Type\t\t\t\tCAPILLARY WITH SSV\n"));
  EXPECT_TRUE(Has(out, "Pump Mode\t\t\t\tMicro\n"));
  EXPECT_TRUE(Has(out, "Primary Flow Rate\t\t\t0.2 .. 0.5 ml/min\n"));
  EXPECT_TRUE(Has(out, "Column Flow Rate(\xB5l/min)\t12.50\n"));
  EXPECT_FALSE(Has(out, "Pump Flow Rate(mL/min)"));
  EXPECT_TRUE(Has(out, "Solvent Channel A\t\t\t1\nSolvent Channel B\t\t\t1\n"));

  pump.pumpKind = 3;
  // Solvent channels are stored from 0 and shown from 1, so 0 and 1 print as 1 and 2.
  pump.solventA = 0;
  pump.solventB = 1;
  PumpTimeTable row;
  row.values[0] = 30;  // seconds
  // Component A is not stored in the row. It is what the others leave of 100: 100 - 30 = 70.0
  // here, and 100 - 30 - 10 - 5 = 55.0 once kind 2 adds C and D.
  row.values[1] = 30;  // B
  row.values[4] = 1;   // flow
  pump.TimeTableAdd(row);
  out.clear();
  pump.BuildDisplayString(out, 0);
  EXPECT_TRUE(Has(out, "Pump Flow Rate(mL/min)\t\t12.50\n"));
  EXPECT_TRUE(Has(out, "Solvent Channel A\t\t\t1\nSolvent Channel B\t\t\t2\n"));
  EXPECT_TRUE(Has(out, "Time  Comp-A Comp-B Flow Rate   EC1     EC2     EC3     EC4\t\n"));
  EXPECT_TRUE(Has(out, "0.50  70.0   30.0   1.00       Ignore  "));

  pump.pumpKind = 2;
  row.values[2] = 10;
  row.values[3] = 5;
  pump.TimeTableClear();
  pump.TimeTableAdd(row);
  out.clear();
  pump.BuildDisplayString(out, 0);
  EXPECT_TRUE(Has(out, "0.50  55.0   30.0   10.0   5.0    1.00       "));
  // This line comes from the section's own D value, still 0. The 5 set above belongs to the time
  // table row.
  EXPECT_TRUE(Has(out, "Solvent Comp. D(%)\t\t0\n"));

  ExContactTable contacts(4);
  // State 7 has no text and adds nothing, not even padding, so four states give three cells of
  // eight characters.
  contacts.states = {0, 1, 2, 7};
  std::string line;
  contacts.BuildDisplayString(line);
  EXPECT_EQ(line, "Open    Close   Ignore  ");
}

TEST(LcText, DetectorsAndColumnShowTheirTables) {
  DADMethodSection dad("G1315A");
  // With its reference off, signal B shows OFF in both reference columns, while A keeps 360 and
  // 100. The time table row does the same through its own flags.
  dad.referenceOn[1] = 0;
  DADTimeTable row;
  row.time = 60;
  row.word2 = 1;
  row.referenceOn[0] = 1;
  dad.TimeTableAdd(row);
  std::string out;
  dad.BuildDisplayString(out, 1);
  EXPECT_TRUE(Has(out, "\t----> Signals <----           WL   BW   RWL  RBW\t\n"));
  EXPECT_TRUE(Has(out, "\tA\t\t\t\t\t250  100  360  100 \n"));
  EXPECT_TRUE(Has(out, "\tB\t\t\t\t\t254  16   OFF  OFF \n"));
  EXPECT_TRUE(Has(out, "\tSlit Width\t\t\t\t4 nm\n"));
  EXPECT_TRUE(Has(out,
                  "\tTime    Balance\t\t\t\n\t1.00    ON      \n\t  WL    BW    RWL   RBW\n"
                  "\tA 250   100   360   100  \n\tB 254   16    OFF   OFF  \n"));

  ColCompMethodSection col("G1316A");
  ThermostatTimeTable t;
  t.time = 0;
  // The value -274 stands for a switched-off column and prints as OFF, where an ordinary value
  // such as 35 prints with two decimals.
  t.left = -274.0f;
  t.right = 35;
  col.TimeTableAdd(t);
  out.clear();
  col.BuildDisplayString(out, 0);
  EXPECT_EQ(out,
            "Left Column Temp.\t\t\tOFF\n"
            "Right Column Temp.\t\tSAME AS LEFT\n"
            "Column Ready at\t\t\tANY TEMPERATURE\n"
            "Time    Left Temp.  Right Temp.\t\n"
            "0.00    OFF         35.00      \t\n");
}

TEST(LcText, MethodTextsSelectAndOrderTheSections) {
  LcMethod empty;
  std::string out;
  EXPECT_FALSE(empty.BuildDisplayString(out, 0xFFFF));
  EXPECT_TRUE(out.empty());

  LcMethod m;
  m.Update(PumpMethodSection("G1312A"));
  VWDMethodSection vwd("G1314A");
  vwd.enabled = 1;
  m.Update(vwd);
  m.Update(ColCompMethodSection("G1316A"));  // not enabled: not printed
  m.Update(std::string("night run"));
  EXPECT_TRUE(m.BuildDisplayString(out, 0x0008));
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // beginning of the text and not just its presence.
  EXPECT_EQ(out.rfind("VW Detector Wavelength(nm)", 0), 0u);  // no header without pump lines
  out.clear();
  // The mask alone selects here: the column section appears although it is not enabled, whereas
  // the printout below leaves it out.
  EXPECT_TRUE(m.BuildDisplayString(out, 0x2000 | 0x0004));
  EXPECT_EQ(out.rfind("--> LC Settings <--\nPump Type", 0), 0u);
  EXPECT_TRUE(Has(out, "Left Column Temp."));

  LcMethod::SetClock([] {
    SYSTEMTIME t{};
    // Day of week 6 is Saturday, as SYSTEMTIME counts from Sunday as 0, and hour 0 must print as
    // 12 AM.
    t.wYear = 2026, t.wMonth = 3, t.wDay = 14, t.wDayOfWeek = 6, t.wHour = 0, t.wMinute = 15;
    return t;
  });
  SetPrintUserName([] { return std::string("analyst"); });
  std::string print;
  EXPECT_TRUE(m.BuildParmsIntoString(print));
  // Both hooks outlive this test's objects, so they are taken out again before later tests can see
  // the fixed time and name.
  LcMethod::SetClock(nullptr);
  SetPrintUserName(nullptr);
  EXPECT_EQ(print.rfind("Printed on: Sat Mar 14 12:15:00 AM by analyst\nMethod Comment: night run\n"
                        "----> Pump <-----\n\tPump Type\t\t\t\t\n",
                        0),
            0u);
  EXPECT_TRUE(Has(print, "----> VW Detector <-----\n\tVW Detector Wavelength(nm)\t190\n"));
  EXPECT_FALSE(Has(print, "----> Column <-----"));
}

}  // namespace
