// The instrument-settings text of the output pane and the two print-outs of a configuration.
#include "data/records/CInstrumentConfig.h"
#include "platform/core/Crt.h"
#include "data/records/VXPrintSurface.h"

#include <cmath>

namespace {

// One row of the text: the identifier to look up and the precision handed on to
// BuildParamConfigDispString.
struct Line {
  uint32_t id;
  int32_t precision;
};

// Rows come out in list order. A parameter the configuration lacks, or one that
// BuildParamConfigDispString refuses, adds nothing, not even the prefix. No line break is added
// here, so the display string has to bring its own.
void AppendLines(const CInstrumentConfig& config, std::string& text, const std::string& prefix,
                 std::initializer_list<Line> lines) {
  std::string line;
  for (const Line& l : lines) {
    CEsiExprParam* p = nullptr;
    if (config.AccessParameter(l.id, p) && p->BuildParamConfigDispString(line, l.precision)) {
      text += prefix;
      text += line;
    }
  }
}

// Dereferences p without a test, so callers put it behind a successful AccessParameter in the same
// condition.
int32_t GetState(const CEsiExprParam* p) {
  int32_t v;
  p->GetValue(&v);
  return v;
}

}  // namespace

// Clears the caller's text, then adds the sections in a fixed order. The headings do not depend on
// any parameter, so an empty configuration still yields all of them and a length above zero.
int32_t CInstrumentConfig::BuildConfigParmsIntoString(std::string& text, unsigned int indent) const {
  text.clear();
  // An indent of 3 puts three tabs before each heading and row; 0, or anything above 6, gives no
  // prefix at all.
  const std::string prefix = indent >= 1 && indent <= 6 ? std::string(indent, '\t') : std::string();
  auto header = [&](const char* h) { text += prefix + h; };
  CEsiExprParam* p = nullptr;

  header("--> Osprey System State <--\n");
  AppendLines(
      *this, text, prefix,
      {{OSPREY_PARM_INSTRUMENT_STATE, 2}, {OSPREY_PARM_ION_POLARITY, 2}, {OSPREY_PARM_AUXILIARY_GAS_FLOW_STATUS, 2}});
  int32_t flag4028;
  // The order of the tests matters: flag4028 has no value until ReadValue succeeds, so it may only
  // be compared last. The 4015 row appears only when 4028 reads as 1.
  if (AccessParameter(4028, p) && p->ReadValue(&flag4028) && flag4028 == 1)
    AppendLines(*this, text, prefix, {{4015, 2}});
  // The two calibration rows ask for precision 8 and 8038 asks for 0; the other rows of the text
  // pass 2.
  AppendLines(*this, text, prefix,
              {{OSPREY_PARM_NEBULIZER_GAS_FLOW_STATUS, 2},
               {OSPREY_PARM_CALIBRATION_A, 8},
               {OSPREY_PARM_CALIBRATION_B, 8},
               {8038, 0}});

  header("--> Source Settings <--\n");
  AppendLines(*this, text, prefix, {{OSPREY_PARM_SPRAY_TIP_POTENTIAL, 2}, {OSPREY_PARM_SPRAY_TEMP_2, 2}});

  header("--> API Interface Settings <--\n");
  AppendLines(*this, text, prefix,
              {{OSPREY_PARM_NOZZLE_POTENTIAL, 2},
               {OSPREY_PARM_SKIMMER_1_POTENTIAL, 2},
               {OSPREY_PARM_QUADRUPOLE_POTENTIAL, 2},
               {6016, 2},
               {6015, 2},
               {OSPREY_PARM_QUADRUPOLE_RF_VOLT, 2},
               {OSPREY_PARM_QUADRUPOLE_TEMP, 2},
               {OSPREY_PARM_NOZZLE_TEMP, 2}});

  header("--> Analyzer Settings <--\n");
  AppendLines(*this, text, prefix,
              {{OSPREY_PARM_PUSH_PULSE_POTENTIAL, 2},
               {OSPREY_PARM_PULL_PULSE_POTENTIAL, 2},
               {OSPREY_PARM_PULL_BIAS_POTENTIAL, 2},
               {OSPREY_PARM_ACCELERATION_POTENTIAL, 2},
               {OSPREY_PARM_REFLECTOR_POTENTIAL, 2},
               {OSPREY_PARM_DETECTOR_VOLT, 2}});

  header("--> Spectrum Acquisition Settings <--\n");
  AppendLines(*this, text, prefix,
              {{OSPREY_PARM_SECONDS_PER_SPECTRUM, 2},
               {OSPREY_PARM_COUNTING_THRESHOLD, 2},
               {OSPREY_PARM_FIRST_MASS, 2},
               {OSPREY_PARM_LAST_MASS, 2},
               {OSPREY_PARM_ACCUMULATE, 2},
               {OSPREY_PARM_STANDBY_AFTER_ACQUISITION, 2}});

  header("--> Centroid Spectra Settings <--\n");
  // 8026 acts as the switch of this section: its own row is offered whenever the parameter exists,
  // while the eleven detail rows follow only if its value is not 0.
  if (AccessParameter(8026, p)) {
    AppendLines(*this, text, prefix, {{8026, 2}});
    double centroid;
    p->GetValue(&centroid);
    // NaN compares unequal to 0.0, so without the isnan test an invalid value would bring in the
    // detail rows.
    if (!(centroid == 0.0 || std::isnan(centroid)))  // an invalid (NaN) value counts as 0
      AppendLines(*this, text, prefix,
                  {{OSPREY_PARM_CENTROID_PERCENT, 2},
                   {OSPREY_PARM_PEAK_FILTER_WIDTH, 2},
                   {OSPREY_PARM_FILTER_INCREMENT, 2},
                   {OSPREY_PARM_MIN_PEAK_WIDTH, 2},
                   {OSPREY_PARM_MAX_PEAK_WIDTH, 2},
                   {OSPREY_PARM_PEAK_THRESHOLD_PERCENT, 2},
                   {OSPREY_PARM_PEAK_THRESHOLD_ABSOLUTE, 2},
                   {OSPREY_PARM_INTEGRATION_METHOD, 2},
                   {OSPREY_PARM_MIN_PEAK_AREA, 2},
                   {OSPREY_PARM_PCT_PEAK_AREA, 2},
                   {OSPREY_PARM_NOISE_THRESHOLD, 2}});
  }

  header("--> System Settings <--\n");
  AppendLines(*this, text, prefix, {{OSPREY_PARM_GAS_FLOW_CONTROL_MODE, 2}});
  // State 3 hides this row. The negation spans both tests, so a missing parameter also gets into
  // the branch, where AppendLines then adds nothing.
  if (!(AccessParameter(OSPREY_PARM_SHUTTER_CONTROL_MODE, p) && GetState(p) == 3))
    AppendLines(*this, text, prefix, {{OSPREY_PARM_SHUTTER_CONTROL_MODE, 2}});
  AppendLines(*this, text, prefix, {{OSPREY_PARM_SYRINGE_PUMP_CONTROL_MODE, 2}});
  // Here a missing parameter hides the rows as state 3 does, since rate and diameter are listed
  // only beside a known pump mode. The mode row above is not affected by the state.
  if (AccessParameter(OSPREY_PARM_SYRINGE_PUMP_CONTROL_MODE, p) && GetState(p) != 3)
    AppendLines(*this, text, prefix, {{OSPREY_PARM_SYRINGE_PUMP_RATE, 2}, {OSPREY_PARM_SYRINGE_DIAMETER, 2}});
  AppendLines(*this, text, prefix, {{OSPREY_PARM_MINIMUM_ANALYZER_MASS, 2}, {OSPREY_PARM_MAXIMUM_ANALYZER_MASS, 2}});
  return static_cast<int32_t>(text.size());
}

std::string CInstrumentConfig::ExpandTabs(const std::string& line) { return ExpandPrintTabs(line); }

// Prints the same text as the output pane, without indent; a null fileName is passed on as an
// empty string.
BOOL CInstrumentConfig::PrintConfiguration(VXPrintSurface& printer, const char* fileName) const {
  std::string text;
  if (BuildConfigParmsIntoString(text, 0) == 0) return FALSE;
  return PrintTextPages(printer, text, "Configuration", 10, fileName ? fileName : "") ? TRUE : FALSE;
}

// Gives the text of one value class, chosen by `which`. A long whose instrument type is 2 to 7 is
// read as a number and shown by its state name: type 4 gives a name, type 8 the value as
// AccessValue formats it. A null parameter or another logical type gives an empty string.
std::string CInstrumentConfig::ParameterValue(const CEsiExprParam* param, uint32_t which) {
  if (!param) return {};
  const uint32_t kind = param->GetLogicalDataType();
  const uint32_t type = param->GetInstrumentDataType();
  std::string out;
  if (kind == OSPREY_LOGICAL_TYPE_LONG && type >= 2 && type <= 7) {
    int32_t state;
    param->AccessValue(&state, which);
    return OspreyStateName(param->GetParmID(), state);
  }
  if (kind == OSPREY_LOGICAL_TYPE_LONG || kind == OSPREY_LOGICAL_TYPE_QUADWORD || kind == OSPREY_LOGICAL_TYPE_DOUBLE)
    param->AccessValue(&out, which);
  return out;
}

std::vector<CInstrumentConfig::ReportLine> CInstrumentConfig::ReportBlock(const CEsiExprParam& p) {
  const char* name = OspreyParmName(p.GetParmID());
  if (!name) return {};
  // Either name may be null for an unknown type. The tests below replace it with "", because
  // appending a null pointer to a std::string is undefined.
  const char* typeName = OspreyDataTypeName(p.GetInstrumentDataType());
  const char* kindName = OspreyLogicalTypeName(p.GetLogicalDataType());
  // Reduces a masked flag to 0 or 1, so the print-out shows a plain digit whatever the bit's
  // position.
  auto bit = [&](uint32_t b) { return (p.GetFlags() & b) ? 1 : 0; };
  return {
      {name, ""},
      {"Server's name:  " + p.GetName(), "Server's units:  " + p.GetUnits()},
      {std::string("Server's data type:  ") + (typeName ? typeName : ""), ""},
      {std::string("Logical data type:   ") + (kindName ? kindName : ""), ""},
      {StringPrintf("%s%d%s%d%s%d%s%d", "HasValue   ", bit(CEsiExprParam::kHasValue), "     CanBeRead  ",
                    bit(CEsiExprParam::kCanBeRead), "     CanBeSet   ", bit(CEsiExprParam::kCanBeSet),
                    "     HasBeenSet ", bit(CEsiExprParam::kHasBeenSet)),
       ""},
      {StringPrintf("%s%d%s%d%s%d%s%d", "SetValid   ", bit(CEsiExprParam::kSetValid), "     QueryValid ",
                    bit(CEsiExprParam::kQueryValid), "     GetValid   ", bit(CEsiExprParam::kGetValid),
                    "     ReadValid  ", bit(CEsiExprParam::kReadValid)),
       ""},
      {"MIN   value:  " + ParameterValue(&p, OSPREY_PARAM_CLASS_MIN),
       "MAX   value:  " + ParameterValue(&p, OSPREY_PARAM_CLASS_MAX)},
      {"SET   value:  " + ParameterValue(&p, OSPREY_PARAM_CLASS_SET),
       "GET   value:  " + ParameterValue(&p, OSPREY_PARAM_CLASS_GET)},
      {"QUERY value:  " + ParameterValue(&p, OSPREY_PARAM_CLASS_QUERY),
       "READ  value:  " + ParameterValue(&p, OSPREY_PARAM_CLASS_READ)},
  };
}

// Walks the parameters in map order and prints a block for each, with the left column at a tenth
// of the page width and the right one at half. The font is selected before LineHeight is asked, so
// that the spacing can follow it.
void CInstrumentConfig::Print(VXPrintSurface& printer) const {
  printer.SelectFont("Courier New Bold", 9, true);
  const int lineHeight = printer.LineHeight();
  const int left = printer.PageWidth() / 10;
  const int right = printer.PageWidth() / 2;
  const int pageHeight = printer.PageHeight();
  printer.StartDoc("Configuration");
  printer.StartPage();
  int y = 2 * lineHeight;
  map_.forEach([&](uint32_t, const std::unique_ptr<CEsiExprParam>& p) {
    y += lineHeight;
    const auto block = ReportBlock(*p);
    // Leaves only the lambda, so the walk goes on with the next parameter.
    if (block.empty()) return;
    for (const ReportLine& line : block) {
      printer.TextOut(left, y, line.left);
      if (!line.right.empty()) printer.TextOut(right, y, line.right);
      y += lineHeight;
    }
    // Starts a new page unless another block of this size still fits. With line height 10 and page
    // height 300, the first block ends at y = 120 and leaves 180, enough for 90; the second ends
    // at 220 and leaves 80, so the page changes and y returns to 20. The cast keeps the comparison
    // signed: a y beyond the page gives a negative remainder, which as unsigned would look like
    // ample room.
    if (pageHeight - y < static_cast<int>(block.size()) * lineHeight) {
      printer.EndPage();
      printer.StartPage();
      y = 2 * lineHeight;
    }
  });
  printer.EndPage();
  printer.EndDoc();
  printer.RestoreFont();
}
