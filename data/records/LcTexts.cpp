// The display and print texts of the LC method: label/value lines per section, the time-table rows' own lines.
// Labels are cp1252 bytes ("\xB5" is the micro sign).
#include "data/records/LcMethod.h"
#include "data/records/VXPrintSurface.h"
#include "platform/core/Crt.h"

namespace {

// Row times are multiplied by this on the way to text, so the figure shown is in minutes: a stored
// 90.0 comes out as 1.50.
constexpr float kSecondsToMinutes = 0.016666668f;

const char* OnOff(uint32_t flag) { return flag ? "ON" : "OFF"; }

// N is deduced from the array, so a longer table widens the accepted range by itself. A code
// outside the table gives an empty string, which leaves the label line in the output with no
// value. The 64-bit parameter takes a signed or unsigned 32-bit code without changing its value.
template <size_t N>
const char* Pick(const char* const (&texts)[N], int64_t code) {
  return code >= 0 && static_cast<uint64_t>(code) < N ? texts[code] : "";
}

// Position is the stored peak width code, so entries must keep their order; both detector sections
// read this one table.
const char* const kPeakWidths[] = {"< 0.01  min (<0.1 s)", "> 0.01  min (0.2 s)", "> 0.03  min (0.5 s)",
                                   "> 0.05  min (1  s)",   "> 0.10  min (2  s)",  "> 0.20  min (4  s)",
                                   "> 0.40  min (8  s)",   "> 0.85  min (16 s)"};
// Indexed by the detector's attenuation code: code 3 prints as 7.81 and code 7 as 125.00, because
// Fixed2 adds the decimals.
const double kAttenuations[] = {0.98, 1.95, 3.91, 7.81, 15.63, 31.25, 62.5, 125, 500, 1000, 2000};
const char* const kSlitWidths[] = {"1 nm", "2 nm", "4 nm", "8 nm", "16 nm"};
// The autosampler section also tests these positions as plain numbers (0, 1 and 2) to choose its
// wash lines, so reordering the names means changing those tests too.
const char* const kSamplerKinds[] = {"AUTOSAMPLER WITHOUT HEATER (G1313)", "AUTOSAMPLER WITH HEATER (G1329)",
                                     "WELL PLATE (G1367)", "MICRO PLATE "};
// Positions are the pumpKind values. The pump section's switch, its capillary test (6 and 7) and
// the row text (0 and 2) use the same numbers, so a new or moved kind has to be changed in all of
// them together.
const char* const kPumpKinds[] = {"ISOCRATIC",
                                  "BINARY WITHOUT SSV",
                                  "QUATERNARY",
                                  "BINARY WITH SSV",
                                  "HIGH FLOW WITH SSV",
                                  "HIGH FLOW WITHOUT SSV",
                                  "CAPILLARY WITHOUT SSV",
                                  "CAPILLARY WITH SSV"};
const char* const kPrimaryFlows[] = {"0.8 .. 1.3 ml/min", "0.5 .. 0.8 ml/min", "0.2 .. 0.5 ml/min"};
const char* const kSignalNames[] = {"A", "B", "C", "D", "E"};

// The cast makes the argument fit %lld whatever type the platform uses for int64_t.
std::string Int(int64_t v) { return StringPrintf("%lld", static_cast<long long>(v)); }
std::string Fixed2(double v) { return StringPrintf("%.2f", v); }

// The reference columns of a signal: its wavelength and bandwidth, or "OFF" for both.
std::pair<std::string, std::string> Reference(uint32_t on, int32_t wavelength, int32_t bandwidth) {
  if (!on) return {"OFF", "OFF"};
  return {Int(wavelength), Int(bandwidth)};
}

}  // namespace

// The sections and RowLines both write their lines through here; headings and table rows pass
// their whole text as the label and leave the value empty.
void LcMethodSection::BuildDispString(unsigned indent, std::string& out, const std::string& label,
                                      const std::string& value) {
  AppendDisplayLine(indent, out, label, value);
}

// ---------------------------------------------------------------------------------------------------------
// Rows

void ExContactTable::BuildDisplayString(std::string& out) const {
  // Only the states are shown, in list order, without the contact numbers. Each word is padded to
  // eight characters, the spacing of the EC1 to EC4 headings. A state above 2 adds nothing.
  for (uint32_t state : states) out += state == 0 ? "Open    " : state == 1 ? "Close   " : state == 2 ? "Ignore  " : "";
}

// The kind decides the columns: 0 shows flow alone, 2 shows four compositions, and any other kind
// shows A and B. The caller's heading has to be chosen by the same kind.
void PumpTimeTable::BuildDisplayString(std::string& out, int /*print*/, int kind) const {
  const float minutes = values[0] * kSecondsToMinutes;
  // A has no stored value; it is what the others leave of 100. With B 20, C 10 and D 5, a kind 2
  // row shows A as 65.0, while the two-solvent form subtracts B alone. The sixth value is not
  // displayed.
  const float b = values[1], c = values[2], d = values[3], flow = values[4];
  if (kind == 0)
    out += StringPrintf("%-5.2f %-6.2f", minutes, flow);
  else if (kind == 2)
    out += StringPrintf("%-5.2f %-6.1f %-6.1f %-6.1f %-6.1f %-6.2f", minutes, 100.0f - b - c - d, b, c, d, flow);
  else
    out += StringPrintf("%-5.2f %-6.1f %-6.1f %-6.2f", minutes, 100.0f - b, b, flow);
  out += "     ";
  // Contacts may be null, and the row then ends after the flow column.
  if (contacts) contacts->BuildDisplayString(out);
}

void ThermostatTimeTable::BuildDisplayString(std::string& out) const {
  out += StringPrintf("%-7.2f ", time * kSecondsToMinutes);
  // -274.0 has an exact float representation, so the direct comparison is reliable for a stored
  // marker. Each side is judged separately, so one can read OFF while the other shows a
  // temperature.
  out += left == -274.0f ? StringPrintf("%-11s ", "OFF") : StringPrintf("%-11.2f ", left);
  out += right == -274.0f ? StringPrintf("%-11s", "OFF") : StringPrintf("%-11.2f", right);
}

// Any nonzero balance reads ON, and any scan type other than 1 reads SAMPLE.
void VWDTimeTable::BuildDisplayString(std::string& out) const {
  out += StringPrintf("%-7.2f %-11d %-8s %-10s %-6d %-5d %-4d", time * kSecondsToMinutes, wavelength,
                      OnOff(static_cast<uint32_t>(balance)), scanType == 1 ? "BLANK" : "SAMPLE", scanFrom, scanTo,
                      scanStep);
}

// One row becomes seven lines in a single string: time with balance, a column heading, then one
// line per signal. The print flag only adds a leading tab to the heading and signal lines. word1
// and last do not appear in the text.
void DADTimeTable::BuildDisplayString(std::string& out, int print) const {
  out += StringPrintf("%-7.2f %-8s\n", time * kSecondsToMinutes, OnOff(static_cast<uint32_t>(word2)));
  out += print ? "\t  WL    BW    RWL   RBW\n" : "  WL    BW    RWL   RBW\n";
  for (int i = 0; i < 5; ++i) {
    // The reference columns are text rather than numbers because either may read OFF; the named
    // strings also keep the c_str() pointers valid through the formatting call.
    const auto [rwl, rbw] = Reference(static_cast<uint32_t>(referenceOn[i]), refWavelength[i], refBandwidth[i]);
    out += StringPrintf(print ? "\t%-1s %-5d %-5d %-5s %-5s\n" : "%-1s %-5d %-5d %-5s %-5s\n", kSignalNames[i],
                        wavelength[i], bandwidth[i], rwl.c_str(), rbw.c_str());
  }
}

// ---------------------------------------------------------------------------------------------------------
// Sections

template <class Section, class Emit>
void RowLines(const Section& s, unsigned indent, std::string& out, const char* header, Emit emit) {
  // An empty table writes no heading either.
  if (s.timeTable.rows.empty()) return;
  LcMethodSection::BuildDispString(indent, out, header, "");
  for (const auto& row : s.timeTable.rows) {
    // The row writers append, so each row needs a fresh string. Row pointers are dereferenced
    // directly and must not be null.
    std::string text;
    emit(*row, text);
    LcMethodSection::BuildDispString(indent, out, text, "");
  }
}

// The kind selects the wash lines: 0 and 1 show a vial number, 2 shows tray, row, column and
// cycle, and other kinds show none. The remaining lines appear for every kind.
void ASMethodSection::BuildDisplayString(std::string& out, int print) const {
  const unsigned in = print ? 1 : 0;
  BuildDispString(in, out, "Autosampler Type", Pick(kSamplerKinds, samplerKind));
  if (samplerKind == 0 || samplerKind == 1) BuildDispString(in, out, "Wash Vial #", Int(washVial));
  if (samplerKind == 2) {
    BuildDispString(in, out, "Wash Tray #", Int(washTray));
    BuildDispString(in, out, print ? "Wash Vial Row #" : "Wash Vail Row #", Int(washVialRow));
    BuildDispString(in, out, "Wash Vial Col #", Int(washVialColumn));
    BuildDispString(in, out, "Wash Cycle", Int(washCycle));
  }
  BuildDispString(in, out, "Default Injection Volume(\xB5L)", Fixed2(injectionVolume));
  BuildDispString(in, out, "Eject Speed(\xB5L)", Int(ejectSpeed));
  BuildDispString(in, out, "Draw Position(mm)", Fixed2(drawPosition));
  BuildDispString(in, out, "Draw Speed(\xB5L)", Int(drawSpeed));
  BuildDispString(in, out, "Thermo Temp.", thermostatOn ? Int(thermostatTemperature) : "OFF");
}

void VWDMethodSection::BuildDisplayString(std::string& out, int print) const {
  const unsigned in = print ? 1 : 0;
  BuildDispString(in, out, "VW Detector Wavelength(nm)", Int(wavelength));
  BuildDispString(in, out, "VW Detector Polarity", polarity == 0 ? "POSITIVE" : "NEGATIVE");
  BuildDispString(in, out, "VW Detector UV Lamp", OnOff(uvLamp));
  BuildDispString(in, out, "VW Detector Balance (Prerun)", OnOff(balancePrerun));
  BuildDispString(in, out, "VW Detector Balance (Postrun)", OnOff(balancePostrun));
  BuildDispString(in, out, "Peak Width", Pick(kPeakWidths, peakWidth));
  // The index is checked before the table is read: code 4 gives 15.63, while 11, one past the last
  // entry, gives an empty value.
  BuildDispString(in, out, "Attenuation(mAU)",
                  attenuation < std::size(kAttenuations) ? Fixed2(kAttenuations[attenuation]) : "");
  BuildDispString(in, out, "Analog Zero Offset(%)", Int(analogZeroOffset));
  RowLines(*this, in, out, "Time    Wavelength  Balance  Scan Type  From   To    Step",
           [](const VWDTimeTable& row, std::string& text) { row.BuildDisplayString(text); });
}

// The signal number indexes the arrays unchecked, so callers must keep it within 0 to 4. The field
// widths follow the WL, BW, RWL and RBW heading written by BuildDisplayString.
std::string DADMethodSection::BuildSignalString(int signal) const {
  const auto [rwl, rbw] = Reference(referenceOn[signal], refWavelength[signal], refBandwidth[signal]);
  return StringPrintf("%-4d %-4d %-4s %-4s", wavelength[signal], bandwidth[signal], rwl.c_str(), rbw.c_str());
}

void DADMethodSection::BuildDisplayString(std::string& out, int print) const {
  const unsigned in = print ? 1 : 0;
  BuildDispString(in, out, "DA Detector Balance (Prerun)", OnOff(balancePrerun));
  BuildDispString(in, out, "DA Detector Balance (Postrun)", OnOff(balancePostrun));
  BuildDispString(in, out, "UV Lamp Required", OnOff(uvLamp));
  BuildDispString(in, out, "VIS Lamp Required", OnOff(visLamp));
  BuildDispString(in, out, "Peak Width", Pick(kPeakWidths, peakWidth));
  BuildDispString(in, out, "Negative Absorbance Margin", Int(negativeMargin));
  BuildDispString(in, out, "Slit Width", Pick(kSlitWidths, slitWidth));
  BuildDispString(in, out, "Spectrum Range From(nm)", Int(rangeFrom));
  BuildDispString(in, out, "Spectrum Range To(nm)", Int(rangeTo));
  BuildDispString(in, out, "Spectrum Range Step(nm)", Fixed2(rangeStep));
  BuildDispString(in, out, "Threshold(mAU)", Fixed2(threshold));
  BuildDispString(in, out, "----> Signals <----           WL   BW   RWL  RBW", "");
  for (int i = 0; i < 5; ++i) BuildDispString(in, out, kSignalNames[i], BuildSignalString(i));
  // The print flag is captured here because this row type lays out its inner lines differently for
  // print.
  RowLines(*this, in, out, "Time    Balance",
           [print](const DADTimeTable& row, std::string& text) { row.BuildDisplayString(text, print); });
}

void ColCompMethodSection::BuildDisplayString(std::string& out, int print) const {
  const unsigned in = print ? 1 : 0;
  // Control 0 means off and 1 shows the set temperature. Control 2 has a text only for the right
  // side; on the left it gives an empty value. The declared return type lets literals and
  // formatted strings leave the same lambda.
  auto side = [](uint32_t control, float temperature, bool right) -> std::string {
    if (control == 0) return "OFF";
    if (control == 1) return Fixed2(temperature);
    return right && control == 2 ? "SAME AS LEFT" : "";
  };
  BuildDispString(in, out, "Left Column Temp.", side(leftControl, leftTemperature, false));
  BuildDispString(in, out, "Right Column Temp.", side(rightControl, rightTemperature, true));
  // A tolerance of 0.5 reads "+-0.50"; it is shown only when the any-temperature switch is off.
  BuildDispString(in, out, "Column Ready at",
                  readyAnyTemperature ? "ANY TEMPERATURE" : StringPrintf("+-%.2f", readyTolerance));
  RowLines(*this, in, out, "Time    Left Temp.  Right Temp.",
           [](const ThermostatTimeTable& row, std::string& text) { row.BuildDisplayString(text); });
}

void PumpMethodSection::BuildDisplayString(std::string& out, int print) const {
  const unsigned in = print ? 1 : 0;
  // The capillary kinds show the same flowRate field further down, under a column flow label in
  // microlitres, so the mL/min line is left out for them.
  const bool capillary = pumpKind == 6 || pumpKind == 7;
  BuildDispString(in, out, "Pump Type", Pick(kPumpKinds, pumpKind));
  BuildDispString(in, out, "Pump Run Time(min)", Fixed2(runTime));
  BuildDispString(in, out, "Pump Post Time(min)", Fixed2(postTime));
  if (!capillary) BuildDispString(in, out, "Pump Flow Rate(mL/min)", Fixed2(flowRate));
  BuildDispString(in, out, "Pump Flow Ramp(mL/min * min)", Fixed2(flowRamp));
  if (capillary) {
    BuildDispString(in, out, "Pump Mode", pumpMode == 0 ? "Normal" : "Micro");
    if (pumpMode == 1) BuildDispString(in, out, "Primary Flow Rate", Pick(kPrimaryFlows, primaryFlowRange));
    BuildDispString(in, out, "Column Flow Rate(\xB5l/min)", Fixed2(flowRate));
  }
  BuildDispString(in, out, "High Pressure(bar)", Fixed2(highPressure));
  BuildDispString(in, out, "Low Pressure(bar)", Fixed2(lowPressure));
  const char* header = nullptr;
  // Each case that reaches the end sets the heading, and the default returns early, so RowLines
  // never receives the null it starts with. Kinds 3, 5 and 7 add the two channel lines and then
  // fall through to share the A/B composition lines with 1, 4 and 6.
  switch (pumpKind) {
    case 0:
      header = "Time  Flow Rate   EC1     EC2     EC3     EC4";
      break;
    case 3:
    case 5:
    case 7:
      // Channels are stored from zero and shown from one. Widening to 64 bits before the addition
      // keeps the largest 32-bit value from wrapping.
      BuildDispString(in, out, "Solvent Channel A", Int(int64_t{solventA} + 1));
      BuildDispString(in, out, "Solvent Channel B", Int(int64_t{solventB} + 1));
      [[fallthrough]];
    case 1:
    case 4:
    case 6:
      BuildDispString(in, out, "Solvent Comp. A(%)", Int(composition[0]));
      BuildDispString(in, out, "Solvent Comp. B(%)", Int(composition[1]));
      header = "Time  Comp-A Comp-B Flow Rate   EC1     EC2     EC3     EC4";
      break;
    case 2:
      BuildDispString(in, out, "Solvent Comp. A(%)", Int(composition[0]));
      BuildDispString(in, out, "Solvent Comp. B(%)", Int(composition[1]));
      BuildDispString(in, out, "Solvent Comp. C(%)", Int(composition[2]));
      BuildDispString(in, out, "Solvent Comp. D(%)", Int(composition[3]));
      header = "Time  Comp-A Comp-B Comp-C Comp-D Flow Rate   EC1     EC2     EC3     EC4";
      break;
    default:  // no kind: no composition and no rows
      return;
  }
  const int kind = pumpKind;
  RowLines(*this, in, out, header,
           [print, kind](const PumpTimeTable& row, std::string& text) { row.BuildDisplayString(text, print, kind); });
}

// ---------------------------------------------------------------------------------------------------------
// The method

BOOL LcMethod::BuildDisplayString(std::string& out, unsigned long mask) const {
  // Reports whether a section was written. A section needs both to exist and to share a bit with
  // the mask: 0x0010 alone selects only the diode-array detector. The enabled flag is not
  // consulted here.
  bool added = false;
  if (pump_ && (mask & 0x78E1)) {
    // This title belongs to the pump branch, so a mask that selects only other sections produces
    // text without it.
    out += "--> LC Settings <--\n";
    pump_->BuildDisplayString(out, 0);
    added = true;
  }
  // Array order is output order, whatever the order of the mask bits: 0x000C writes the column
  // section first and then the variable-wavelength detector.
  const std::pair<const LcMethodSection*, unsigned long> rest[] = {
      {autosampler_.get(), 0x0702}, {colComp_.get(), 0x0004}, {dad_.get(), 0x0010}, {vwd_.get(), 0x0008}};
  for (const auto& [section, bits] : rest) {
    if (!section || !(mask & bits)) continue;
    section->BuildDisplayString(out, 0);
    added = true;
  }
  return added ? TRUE : FALSE;
}

BOOL LcMethod::BuildParmsIntoString(std::string& out) const {
  std::string stamp;
  getTime(stamp);
  out += "Printed on: " + stamp + " by " + PrintUserName() + "\n";
  if (!comment_.empty()) out += "Method Comment: " + comment_ + "\n";
  // An existing pump is printed without looking at its enabled flag, unlike the sections in the
  // loop below.
  if (pump_) {
    out += "----> Pump <-----\n";
    pump_->BuildDisplayString(out, 1);
  }
  // The variable-wavelength detector comes before the diode-array one here, the reverse of
  // BuildDisplayString.
  const std::pair<const LcMethodSection*, const char*> rest[] = {{autosampler_.get(), "----> AutoSampler <-----\n"},
                                                                 {colComp_.get(), "----> Column <-----\n"},
                                                                 {vwd_.get(), "----> VW Detector <-----\n"},
                                                                 {dad_.get(), "----> DA Detector <-----\n"}};
  for (const auto& [section, title] : rest) {
    if (!section || !section->enabled) continue;
    out += title;
    section->BuildDisplayString(out, 1);
  }
  // The result is TRUE even when no section was printed, since the stamp line has been written by
  // then.
  return TRUE;
}
