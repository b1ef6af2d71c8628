/*
 * Saves and restores the settings blocks by walking tables in which each row ties a key to a
 * member, a text form and a default. A write sends each member to a sink and a read fetches each
 * key from a source, both built from the caller's SettingsIo, which names the profile, the section
 * and the settings text. Rows for embedded records pass the work to the record's own functions,
 * some of which use a section of their own. The two calculator records go through their own text
 * form and a plan of defaults built once for each type. Graphic and processing settings are
 * separate tables, so a complete save or restore needs both calls.
 */
#include "app/document/DocSettingsBlocks.h"

#include "app/processing/settings/HolderIo.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace korvane::document {

namespace {

using korvane::processing::SettingsSink;
using korvane::processing::SettingsSource;

// Maps each form to the one C++ type its members must have. WriteRows, StoreText and ReadRow cast
// the untyped field pointer back to exactly this type, so a change here has to be made in their
// switches too.
template <SettingForm F>
struct FormType;
template <>
struct FormType<SettingForm::Int> {
  using type = int32_t;
};
template <>
struct FormType<SettingForm::U16> {
  using type = uint16_t;
};
// Flags share int32_t with Int and take the same branches when written and read; a flag is stored
// as a number, not as a word.
template <>
struct FormType<SettingForm::Flag> {
  using type = int32_t;
};
template <>
struct FormType<SettingForm::Real> {
  using type = double;
};
template <>
struct FormType<SettingForm::RealFloat> {
  using type = float;
};
// Same member type as Real and read the same way; the difference is in writing, where Real6 goes
// through the sink's Fixed and Real through its Double.
template <>
struct FormType<SettingForm::Real6> {
  using type = double;
};
template <>
struct FormType<SettingForm::Text> {
  using type = std::string;
};

// The member's type must be the form's: a mismatch does not compile.
#define KV_FIELD(Block, form, member)                          \
  [](Block& b) -> void* {                                      \
    typename FormType<SettingForm::form>::type* p = &b.member; \
    return p;                                                  \
  }
// The plain row: written from the member, read from the source with `def` as the default. The
// remaining parts of the row keep their own initial values.
#define KV_ROW(Block, key, form, def, member) \
  SettingRow<Block> { key, SettingForm::form, def, KV_FIELD(Block, form, member) }
// `fixed` fills the row's restoreAs: the member is still written, but each restore sets it to this
// text whatever was stored. RoundZoomFlag, for example, comes back as 0 even after a 1 was saved.
#define KV_FIXED(Block, key, form, def, member, fixed) \
  SettingRow<Block> { key, SettingForm::form, def, KV_FIELD(Block, form, member), fixed }
// The final true sets textOnly: the key is read only when the flags contain PERSIST_FROM_TEXT, and
// any other restore sets the member to its default.
#define KV_TEXT_ONLY(Block, key, form, def, member) \
  SettingRow<Block> { key, SettingForm::form, def, KV_FIELD(Block, form, member), nullptr, true }
// A record row has neither key nor field accessor, only its two functions. Code that walks a table
// must therefore test for Record before it touches row.key or row.field.
#define KV_RECORD(Block, writeFn, readFn) \
  SettingRow<Block> { nullptr, SettingForm::Record, "", nullptr, nullptr, false, writeFn, readFn }

#define G(key, form, def, member) KV_ROW(NQPlotSetupFields, key, form, def, member)

// One table serves both views; the section in SettingsIo keeps their values apart. The keys are
// what saved settings are found by, so they stay even where the member is named differently, as
// with BorderColor and PeakSelectColor. SpecGraphicDefault compares the keys, so this table must
// hold no record rows.
const SettingRow<NQPlotSetupFields> kGraphicRows[] = {
    G("BackgroundColor", U16, "0", GraphBckgrnd),
    G("AxisColor", U16, "18", AxisColor),
    G("TitleColor", U16, "10", GraphTitleColor),
    G("BorderColor", U16, "15", PeakSelectColor),
    G("PeakTextColor", U16, "14", PeakTextColor),
    G("PlotType", U16, "3", PlotType),
    G("PlotColor", U16, "14", PlotColor),
    G("PlotStyle", U16, "0", PlotStyle),
    G("AxisLabelColor", U16, "14", AxisLabelColor),
    G("AxisTitleColor", U16, "10", AxisTitleColor),
    G("FocusedColor", U16, "10", FocusedColor),
    G("NotFocusedColor", U16, "18", NotFocusedColor),
    G("AxisLabelFocusColor", U16, "14", AxisLabelSetColor),
    G("GlobalSettingsFlag", Flag, "1", SameSettings),
    G("ShowXAxisFlag", Flag, "1", XAxisOn),
    G("ShowLeftYAxisFlag", Flag, "1", LeftYAxisOn),
    G("ShowRightYAxisFlag", Flag, "1", RightYAxisOn),
    G("ShowPeakFlag", Flag, "0", PeakLabelOn),
    G("ShowBorderFlag", Flag, "0", HighlightOn),
    G("ShowSelBoxFlag", Flag, "1", SelBoxOn),
    G("ShowDataCursorFlag", Flag, "0", DataCursorOn),
    G("ShowGridFlag", Flag, "0", GridOn),
    G("ShowPlotTitleFlag", Flag, "1", PlotTitleOn),
    G("ShowAxisLabelsFlag", Flag, "1", AxisLabelsOn),
    G("LimitMinYMaxFlag", Flag, "0", UseMinYUpperBound),
    G("MinAbsYMax", Real, "0.0", MinYUpperBound),
    G("GraphTitleFont", Text, "Arial", GraphTitleFont),
    G("GraphTitleFontSize", U16, "10", GraphTitleSize),
    G("GraphTitleBoldFlag", Flag, "1", GraphTitleBold),
    G("GraphTitleItalicsFlag", Flag, "0", GraphTitleItal),
    G("GraphTitleUnderlineFlag", Flag, "0", GraphTitleUnder),
    G("PlotLineWidth", U16, "0", PlotWidth),
    G("AxisTitleFont", Text, "Arial", AxisLabelFont),
    G("AxisTitleFontSize", U16, "10", AxisLabelSize),
    G("AxisTitleBoldFlag", Flag, "1", AxisLabelBold),
    G("AxisTitleItalicsFlag", Flag, "0", AxisLabelItal),
    G("AxisTitleUnderlineFlag", Flag, "0", AxisLabelUnder),
    G("AxisTickLabelFont", Text, "Arial", AxisTickLabelFont),
    G("AxisTickLabelFontSize", U16, "9", AxisTickLabelSize),
    G("AxisTickLabelBoldFlag", Flag, "1", AxisTickLabelBold),
    G("AxisTickLabelItalicsFlag", Flag, "0", AxisTickLabelItal),
    G("AxisTickLabelUnderlineFlag", Flag, "0", AxisTickLabelUnder),
    G("AllGraphsLinkedFlag", Flag, "1", LinkMode),
    G("AxisLineWidth", U16, "0", AxisWidth),
    KV_FIXED(NQPlotSetupFields, "RoundZoomFlag", Flag, "0", RoundXAxis, "0"),
    G("PeakLabelFont", Text, "Arial", PeakLabelFont),
    G("PeakLabelFontSize", U16, "10", PeakLabelSize),
    G("PeakLabelBold", Flag, "0", PeakLabelBold),
    G("PeakLabelItalics", Flag, "0", PeakLabelItal),
    G("PeakLabelUnderline", Flag, "0", PeakLabelUnder),
    G("GraphAnnotationFont", Text, "Arial", GrAnnotationFont),
    G("GraphAnnotationFontSize", U16, "10", GrAnnotationSize),
    G("GraphAnnotationBold", Flag, "0", GrAnnotationBold),
    G("GraphAnnotationItalics", Flag, "0", GrAnnotationItal),
    G("GraphAnnotationUnderline", Flag, "0", GrAnnotationUnder),
    G("GraphAnnotationColor", U16, "14", GrAnnotationTextColor),
    KV_FIXED(NQPlotSetupFields, "CompressionMode", U16, "1", CompressionMode, "1"),
    G("OverlayScaleMode", U16, "1", OverlayScaling),
    G("AutoOverlayColors", Flag, "1", OverlayAutoColor),
    G("ShowAllPeakLabels", Flag, "0", PeakLabelMode),
    G("DataCursorType", U16, "2", DataCursorType),
    G("DataCursorYLblMode", U16, "0", DataCursorYLabel),
    G("DataCursorX2LblMode", U16, "0", DataCursorXXLabel),
    G("DataCursorWidth", U16, "1", DataCursorWidth),
    G("DataCursorLineStyle", U16, "2", DataCursorStyle),
    G("DataCursorColor", U16, "18", DataCursorColor),
    G("DataCursorFont", Text, "Arial", DataCursorFont),
    G("DataCursorFontSize", U16, "10", DataCursorSize),
    G("DataCursorBold", Flag, "0", DataCursorBold),
    G("DataCursorItalic", Flag, "0", DataCursorItal),
    G("DataCursorUnderline", Flag, "0", DataCursorUnder),
    G("DataCursorPrecision", U16, "1", DataCursorLabelPrecision),
    G("ShowPeakBounds", Flag, "0", PeakBoundsOn),
    G("GraphPeakLabelType", U16, "0", PeakLabelStyle),
};
#undef G

// The spectrum block's graphic defaults that differ from the chromatogram's.
const std::pair<const char*, const char*> kSpecGraphicDefaults[] = {
    {"ShowPeakFlag", "1"}, {"MinAbsYMax", "50.0"}, {"AllGraphsLinkedFlag", "0"}, {"OverlayScaleMode", "0"}};

const VXStringMap& MapOf(const SettingsIo& io) {
  // Lives as long as the program, so the returned reference stays valid when the caller supplied
  // no map.
  static const VXStringMap empty;
  return io.map ? *io.map : empty;
}

// The section is a separate argument because some records write outside io.section while still
// using the same profile and list.
SettingsSink SinkAt(const SettingsIo& io, const char* section) {
  return SettingsSink{io.app, section, io.toProfile, io.list};
}
// Reading counterpart of SinkAt; a missing map becomes an empty one here, so the readers need not
// test for it.
SettingsSource SourceAt(const SettingsIo& io, const char* section) {
  return SettingsSource{io.app, section, io.flags, MapOf(io)};
}

// Writes the rows in table order. Rows with a forced restore value or read only from text are
// written like the others; those rules apply in ReadRow alone.
template <class Block>
void WriteRows(std::span<const SettingRow<Block>> rows, const Block& block, const SettingsIo& io) {
  const SettingsSink sink = SinkAt(io, io.section);
  // The accessors take a non-const block because ReadRow stores through the same ones. No branch
  // below may write through p, as the caller's block is const.
  Block& b = const_cast<Block&>(block);  // the field accessors only read here
  for (const SettingRow<Block>& row : rows) {
    if (row.form == SettingForm::Record) {
      // Handled before the accessor is called, since a record row has none. The record gets the
      // whole io and may choose its own section.
      row.write(block, io);
      continue;
    }
    void* p = row.field(b);
    switch (row.form) {
      case SettingForm::Int:
      case SettingForm::Flag:
        sink.Int(row.key, *static_cast<int32_t*>(p));
        break;
      case SettingForm::U16:
        sink.Int(row.key, *static_cast<uint16_t*>(p));
        break;
      case SettingForm::Real:
        sink.Double(row.key, *static_cast<double*>(p));
        break;
      case SettingForm::RealFloat:
        // Widened to double because floats and doubles share one sink call; the way back is the
        // cast or the Float call in the readers.
        sink.Double(row.key, static_cast<double>(*static_cast<float*>(p)));
        break;
      case SettingForm::Real6:
        sink.Fixed(row.key, *static_cast<double*>(p));
        break;
      case SettingForm::Text:
        sink.Text(row.key, *static_cast<std::string*>(p));
        break;
      case SettingForm::Record:
        break;
    }
  }
}

// Stores `text` read in the row's form into its field.
template <class Block>
void StoreText(const SettingRow<Block>& row, Block& b, const char* text) {
  // Serves values that do not come from a source, namely forced texts and the defaults of
  // text-only rows. The conversions follow the row's form, as in ReadRow.
  void* p = row.field(b);
  switch (row.form) {
    case SettingForm::Int:
    case SettingForm::Flag:
      *static_cast<int32_t*>(p) = CrtAtoi(text);
      break;
    // Only the low 16 bits are kept, so a number such as 65537 would be stored as 1.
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
}

template <class Block>
void ReadRow(const SettingRow<Block>& row, Block& b, const SettingsIo& io, const char* defaultText) {
  // The order of these three tests matters: a record has no field to store into, and a forced
  // value wins over anything the source holds.
  if (row.form == SettingForm::Record) return row.read(b, io);
  if (row.restoreAs) return StoreText(row, b, row.restoreAs);
  // Without the flag the source is not even asked. AutoRecalOn is such a row, so it is switched
  // off by any restore that is not from settings text, even if the profile holds a 1.
  if (row.textOnly && !(io.flags & PERSIST_FROM_TEXT)) return StoreText(row, b, defaultText);
  const SettingsSource source = SourceAt(io, io.section);
  void* p = row.field(b);
  switch (row.form) {
    // Integer defaults are converted before the call, while the real and text forms hand the
    // default on as text for the source to use.
    case SettingForm::Int:
    case SettingForm::Flag:
      *static_cast<int32_t*>(p) = source.Int(row.key, CrtAtoi(defaultText));
      break;
    // The source works with int, so the value is narrowed only when it is stored; a colour or font
    // size beyond 65535 would wrap.
    case SettingForm::U16:
      *static_cast<uint16_t*>(p) = static_cast<uint16_t>(source.Int(row.key, CrtAtoi(defaultText)));
      break;
    case SettingForm::Real:
    case SettingForm::Real6:
      *static_cast<double*>(p) = source.Double(row.key, defaultText);
      break;
    case SettingForm::RealFloat:
      *static_cast<float*>(p) = source.Float(row.key, defaultText);
      break;
    case SettingForm::Text:
      *static_cast<std::string*>(p) = source.Text(row.key, defaultText);
      break;
    case SettingForm::Record:
      break;
  }
}

template <class Block>
void ReadRows(std::span<const SettingRow<Block>> rows, Block& block, const SettingsIo& io) {
  // Uses each row's own default. ReadGraphicSettings calls ReadRow itself because it may have to
  // replace that default.
  for (const SettingRow<Block>& row : rows) ReadRow(row, block, io, row.defaultText);
}

// The calculators' records keep their own key lists and text forms (SaveSettings/RestoreSettings over settings
// text); these route them through the profile as well. The keys a record's traits name are text, the others
// integers; each record keeps its own section.
template <class Record>
struct CalculatorTraits;
template <>
struct CalculatorTraits<CIonFragmCalcDlgSettings> {
  // These names must match the keys the record saves exactly. A text key left out would be treated
  // as an integer, and a sequence of letters would not survive that.
  static constexpr const char* textKeys[] = {"PSDCalcDlgSequence", "PeakLblTolerance"};
};
template <>
struct CalculatorTraits<CProteinFragmCalcDlgSettings> {
  // The enzyme name is text as well, so this record has three such keys.
  static constexpr const char* textKeys[] = {"PFCalcDlgSequence", "PFPeakLblTolerance", "PFEnzymeName"};
};

struct LineEntry {
  std::string key;
  std::string value;
};

// Takes a record's saved lines apart into keys and values, in their order. With section "A", the
// line "A\Key=1=2" followed by a line end gives key "Key" and value "1=2".
std::vector<LineEntry> SplitRecordLines(const VXStringList& lines, const char* section) {
  const std::string prefix = std::string(section) + "\\";
  std::vector<LineEntry> out;
  for (const std::string& line : lines) {
    // Lines of other sections are passed over; a line shorter than the prefix compares unequal and
    // is skipped as well.
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    // The search starts behind the prefix and takes the first '=', so a value may contain that
    // sign but a key may not.
    const size_t eq = line.find('=', prefix.size());
    if (eq == std::string::npos) continue;
    // Only line ends are stripped from the value; spaces at its end are kept.
    std::string value = line.substr(eq + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    out.push_back({line.substr(prefix.size(), eq - prefix.size()), std::move(value)});
  }
  return out;
}

template <class Record>
bool IsTextKey(const std::string& key) {
  const auto& keys = CalculatorTraits<Record>::textKeys;
  // The whole key must match, including upper and lower case.
  return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; });
}

// One key of a calculator record with its default, as a default record saves it.
struct CalculatorKey {
  std::string key;
  std::string fullKey;  // "<section>\\<key>", as the record's restore looks it up
  std::string defaultText;
  // Filled for text keys too, but used only for integer ones.
  int32_t defaultInt;
  bool text;
  std::string defaultEntry;  // what the record receives when the key reads as its default
};

// A record's keys in its saving order and the record their defaults restore: the same for every restore, so
// taken once.
template <class Record>
struct CalculatorPlan {
  // ReadCalculator keeps its values in step with this list by index, so the order must not change
  // once the plan is built.
  std::vector<CalculatorKey> keys;
  // Taken from a restore and not from construction, so copying it gives the same record as
  // restoring all the default entries would.
  Record fromDefaults;
};

// The value the record receives for a key: a text stops at its first NUL and keeps no tab or line end, as in a
// settings line.
std::string CalculatorEntry(const CalculatorKey& k, const SettingsSource& source) {
  // Integers are written out anew from the number read, so equal numbers give equal entries and
  // the comparison with defaultEntry does not depend on how the value was typed.
  if (!k.text) return std::to_string(source.Int(k.key.c_str(), k.defaultInt));
  std::string value = source.Text(k.key.c_str(), k.defaultText.c_str());
  // The length up to the first NUL is never more than the size, so this can only shorten the text.
  value.resize(std::strlen(value.c_str()));
  return korvane::processing::SettingText(value);
}

template <class Record>
const CalculatorPlan<Record>& PlanOf() {
  // Built on the first call for each record type and shared afterwards; C++ initialises such a
  // local once even when several threads arrive together. It is const, so users have to copy from
  // it.
  static const CalculatorPlan<Record> plan = [] {
    CalculatorPlan<Record> out;
    VXStringList defaults;
    // Saving a default-constructed record yields both the keys and their default values, so a key
    // added to the record's saving appears here without a second list. Only a new text key also
    // has to be named in CalculatorTraits.
    Record().SaveSettings(defaults, Record::kSection);
    const VXStringMap none;
    // With no profile, no flags and an empty map there is nothing to find, so each key yields its
    // default.
    const SettingsSource onlyDefaults{nullptr, Record::kSection, 0, none};
    VXStringMap entries;
    for (LineEntry& e : SplitRecordLines(defaults, Record::kSection)) {
      CalculatorKey k{std::move(e.key), "", std::move(e.value), 0, false, ""};
      k.fullKey = VXPersistUtils::FullKey(Record::kSection, k.key.c_str());
      k.defaultInt = CrtAtoi(k.defaultText.c_str());
      // Both defaultInt and this flag must be set before CalculatorEntry is called below, as it
      // picks its branch and its default from them.
      k.text = IsTextKey<Record>(k.key);
      // Made by the same function that later prepares the values read, so the comparison in
      // ReadCalculator is between texts formed alike.
      k.defaultEntry = CalculatorEntry(k, onlyDefaults);
      // Comes before the move below, which would leave the strings of k unusable. Should a key
      // occur twice, the first entry stays.
      entries.try_emplace(k.fullKey, k.defaultEntry);
      out.keys.push_back(std::move(k));
    }
    out.fromDefaults.RestoreSettings(entries, Record::kSection);
    return out;
  }();
  return plan;
}

template <class Record>
void WriteCalculator(const Record& record, const SettingsIo& io) {
  const char* section = Record::kSection;
  VXStringList lines;
  // The record can only save itself as text lines, so it does that into a local list, and each
  // line is then sent on to the profile and the caller's list.
  record.SaveSettings(lines, section);
  const SettingsSink sink = SinkAt(io, section);
  for (const LineEntry& e : SplitRecordLines(lines, section)) {
    // Text goes out as it is, other values as numbers through the sink, matching the two ways
    // CalculatorEntry reads them back.
    if (IsTextKey<Record>(e.key))
      VXPersistUtils::WriteParamSetting(io.app, section, e.key.c_str(), e.value.c_str(), io.list, io.toProfile);
    else
      sink.Int(e.key.c_str(), CrtAtoi(e.value.c_str()));
  }
}

// Each key is read from the source with the default record's value as its default. The record's restore depends on
// nothing but the values it receives, so when every key reads as its default the restored record is copied.
template <class Record>
void ReadCalculator(Record& record, const SettingsIo& io) {
  const CalculatorPlan<Record>& plan = PlanOf<Record>();
  const SettingsSource source = SourceAt(io, Record::kSection);
  std::vector<std::string> values;
  values.reserve(plan.keys.size());
  bool allDefaults = true;
  for (const CalculatorKey& k : plan.keys) {
    // Collected even after the first difference, because a restore needs the values of all keys,
    // not just the changed ones.
    values.push_back(CalculatorEntry(k, source));
    allDefaults = allDefaults && values.back() == k.defaultEntry;
  }
  // The usual case of untouched settings ends here with a copy and needs neither the map nor the
  // record's parsing.
  if (allDefaults) {
    record = plan.fromDefaults;
    return;
  }
  VXStringMap entries;
  entries.reserve(values.size());
  // Value i belongs to key i of the plan. The values are local and can be moved, but the full key
  // is copied because the plan is shared by later restores.
  for (size_t i = 0; i < values.size(); ++i) entries.try_emplace(plan.keys[i].fullKey, std::move(values[i]));
  record.RestoreSettings(entries, Record::kSection);
}

// A fixed section, used for both writing and reading whatever io.section says.
constexpr const char* kPSDSection = "SpecView\\PSDCalibDlgSettings";

// Both doubles use Fixed, the same form as a Real6 row, and are read back with the ordinary Double
// call.
void WritePSD(const SpecViewSettings& b, const SettingsIo& io) {
  const SettingsSink sink = SinkAt(io, kPSDSection);
  const PSDCalibSettings& psd = b.PSDCalib;
  sink.Text("PSDCalibRefFile", psd.PSDCalibRefFile);
  sink.Int("PSDCalibToleranceUnits", psd.PSDCalibToleranceUnits);
  sink.Int("PSDCalibIntensityUnits", psd.PSDCalibIntensityUnits);
  sink.Int("PSDCalibWeightFactor", psd.PSDCalibWeightFactor);
  sink.Fixed("PSDCalibTolerance", psd.PSDCalibTolerance);
  sink.Fixed("PSDCalibIntensity", psd.PSDCalibIntensity);
}

// Read into locals and set as one, as the sheet's record takes them.
void ReadPSD(SpecViewSettings& b, const SettingsIo& io) {
  const SettingsSource source = SourceAt(io, kPSDSection);
  // The defaults passed below repeat the initial values of PSDCalibSettings, such as 0.2 and 5, so
  // a change to one has to be made in both places.
  PSDCalibSettings read;
  read.PSDCalibRefFile = source.Text("PSDCalibRefFile", "");
  read.PSDCalibToleranceUnits = source.Int("PSDCalibToleranceUnits", 0);
  read.PSDCalibIntensityUnits = source.Int("PSDCalibIntensityUnits", 1);
  read.PSDCalibWeightFactor = source.Int("PSDCalibWeightFactor", 0);
  read.PSDCalibTolerance = source.Double("PSDCalibTolerance", "0.2");
  read.PSDCalibIntensity = source.Double("PSDCalibIntensity", "5");
  b.PSDCalib = read;
}

void WriteToolkitRanges(const SpecViewSettings& b, const SettingsIo& io) {
  const SettingsSink sink = SinkAt(io, io.section);
  const CMassResolutionList& list = b.ToolkitPeaks.resolutions;
  // Writing is held to the same limit as reading, so the stored count never promises more ranges
  // than ReadToolkitRanges accepts.
  const int count = std::min(list.GetCount(), kMaxToolkitRanges);
  // The count goes out as text because the reader fetches it with Text and converts it itself.
  VXPersistUtils::WriteParamSetting(io.app, io.section, "ZTNumOfRanges", std::to_string(count).c_str(), io.list,
                                    io.toProfile);
  // Each range takes two numbered keys, starting with ZTPeakRangeMass0 and ZTPeakRangeResolution0.
  // After a save with fewer ranges, higher numbers from an earlier save may remain, but the count
  // keeps them from being read.
  for (int i = 0; i < count; ++i) {
    double mass = 0.0, resolution = 0.0;
    list.GetAt(i, mass, resolution);
    sink.Double(StringPrintf("ZTPeakRangeMass%d", i).c_str(), mass);
    sink.Double(StringPrintf("ZTPeakRangeResolution%d", i).c_str(), resolution);
  }
}

// The list is emptied first, so points of earlier restores never mix in; the count is held to 0..4096.
void ReadToolkitRanges(SpecViewSettings& b, const SettingsIo& io) {
  const SettingsSource source = SourceAt(io, io.section);
  // The stored count drives the loop below, so it is clamped first: -3 gives no ranges, and a huge
  // number cannot start an endless run of lookups.
  const int count = std::clamp(CrtAtoi(source.Text("ZTNumOfRanges", "0").c_str()), 0, kMaxToolkitRanges);
  CMassResolutionList& list = b.ToolkitPeaks.resolutions;
  list.RemoveAll();
  for (int i = 0; i < count; ++i) {
    const double mass = source.Double(StringPrintf("ZTPeakRangeMass%d", i).c_str(), "");
    const double resolution = source.Double(StringPrintf("ZTPeakRangeResolution%d", i).c_str(), "");
    // Added in index order, so the list comes back in the order in which it was written.
    list.Add(mass, resolution);
  }
}

#define C(key, form, def, member) KV_ROW(ChroViewSettings, key, form, def, member)

// The rows are written and read in this order. Their default texts repeat the member initialisers
// of ChroViewSettings, so that a restore without stored values equals a new block; change both
// together. PlotSetup has no row here, as it goes through the graphic table.
const SettingRow<ChroViewSettings> kChroRows[] = {
    C("XAxisUnit", Int, "1", XAxisUnit),
    C("TraceReplaceMode", Int, "0", TraceReplaceMode),
    C("BasePeak", Flag, "0", BasePeak),
    C("PeakEnable", Flag, "1", PeakEnable),
    C("PeakLblArea", Flag, "0", PeakLblArea),
    C("PeakIntensity", Flag, "0", PeakIntensity),
    C("PeakTime", Flag, "0", PeakTime),
    C("PeakDecimalPrec", Int, "1", PeakDecimalPrec),
    C("PeakSpecNum", Flag, "1", PeakSpecNum),
    C("PeakVialNum", Flag, "0", PeakVialNum),
    C("LinkPeakSettings", Flag, "1", LinkPeakSettings),
    C("PeakLblUser", Flag, "0", PeakLblUser),
    C("UVTraceOffset", Real, "0.0", UVTraceOffset),
    C("GlobalPkDetectBPIntensity", Real6, "0.25", GlobalPkDetectBPIntensity),
    C("GlobalPkDetectBPArea", Real6, "0.25", GlobalPkDetectBPArea),
    C("PeakLabelUserFile", Text, "", PeakLabelUserFile),
    C("CombineSumMode", Int, "0", CombineSumMode),
    C("CombineMergeWindow", Real, "0.1", CombineMergeWindow),
    C("SmoothFilterType", Int, "0", SmoothFilterType),
    C("SmoothFilterWidth", Int, "5", SmoothFilterWidth),
    C("NoiseReductionType", Int, "0", NoiseReductionType),
    C("NoiseReductionStdev", RealFloat, "2.0", NoiseReductionStdev),
    C("KPXCoeffFactor", RealFloat, "0.7", KPXCoeffFactor),
    KV_RECORD(
        ChroViewSettings,
        [](const ChroViewSettings& b, const SettingsIo& io) {
          // ExMassIon and ExMassUV are of the same type and would save the same keys, so each gets
          // its own section; in io.section the second would overwrite the first.
          b.ExMassIon.Write(io.app, "ChroView\\ION", io.toProfile, io.list);
        },
        [](ChroViewSettings& b, const SettingsIo& io) {
          b.ExMassIon.Read(io.app, "ChroView\\ION", io.flags, MapOf(io));
        }),
    KV_RECORD(
        ChroViewSettings,
        [](const ChroViewSettings& b, const SettingsIo& io) {
          b.ExMassUV.Write(io.app, "ChroView\\UV", io.toProfile, io.list);
        },
        [](ChroViewSettings& b, const SettingsIo& io) {
          // Reads from the section its writer uses; the two names must stay equal, or the UV
          // settings would be saved and never found again.
          b.ExMassUV.Read(io.app, "ChroView\\UV", io.flags, MapOf(io));
        }),
    C("BkSubRangeOnly", Flag, "0", BaselineOffset.BkSubRangeOnly),
    C("BaselineMethod", Int, "1", BaselineOffset.BaselineMethod),
    C("BkSubLBaselineX", Real, "0.0", BaselineOffset.BkSubLBaselineX),
    C("BkSubLBaselineY", Real, "0.0", BaselineOffset.BkSubLBaselineY),
    C("BkSubRBaselineX", Real, "0.0", BaselineOffset.BkSubRBaselineX),
    C("BkSubRBaselineY", Real, "0.0", BaselineOffset.BkSubRBaselineY),
    KV_RECORD(
        ChroViewSettings,
        [](const ChroViewSettings& b, const SettingsIo& io) {
          // Unlike the two mass records, this one writes into io.section beside the plain rows, so
          // no row may use a key the dialog state also saves.
          b.PeakDlgState.SaveState(io.app, io.section, io.toProfile, io.list);
        },
        [](ChroViewSettings& b, const SettingsIo& io) {
          b.PeakDlgState.RestoreState(io.app, io.section, io.flags, MapOf(io));
        }),
    C("KPXBaselineDegree", RealFloat, "0.1", KPXBaselineDegree),
    C("KPXBaselineFlex", RealFloat, "0.5", KPXBaselineFlex),
    C("KPXBaselinePeakWidth", Int, "32", KPXBaselinePeakWidth),
};
#undef C

#define S(key, form, def, member) KV_ROW(SpecViewSettings, key, form, def, member)
// Writing is the same for these records, but their Read calls differ, so the read is passed in as
// code that uses the lambda's own b and io. SPLPeaks also needs the storage type, and ElemComp has
// a second step after its read.
#define S_RECORD(member, readCall)                                 \
  KV_RECORD(                                                       \
      SpecViewSettings,                                            \
      [](const SpecViewSettings& b, const SettingsIo& io) {        \
        b.member.Write(io.app, io.section, io.toProfile, io.list); \
      },                                                           \
      [](SpecViewSettings& b, const SettingsIo& io) { readCall; })

// As in the chromatogram table, the defaults repeat the member initialisers. ElemComp updates its
// superatom lists only when its Read returned 0 and the caller supplied the sets. DeisoAdduct and
// DeisoRepeatFormula are stored under DeIsotope keys, so a search for the member name does not
// find the stored setting.
const SettingRow<SpecViewSettings> kSpecRows[] = {
    S("TraceReplaceMode", Int, "0", TraceReplaceMode),
    S_RECORD(GlobalPeaks, b.GlobalPeaks.Read(io.app, io.section, io.flags, MapOf(io))),
    S("PeakLabelUserFile", Text, "", PeakLabelUserFile),
    S("SmoothFilterType", Int, "0", SmoothFilterType),
    S("SmoothFilterWidth", Int, "5", SmoothFilterWidth),
    S("NoiseReductionType", Int, "0", NoiseReductionType),
    S("NoiseReductionStdev", RealFloat, "2.0", NoiseReductionStdev),
    S("KPXCoeffFactor", RealFloat, "0.7", KPXCoeffFactor),
    S("SmoothResolution", Real, "5000", SmoothResolution),
    S("BkSubRangeOnly", Flag, "0", BaselineOffset.BkSubRangeOnly),
    S("BaselineMethod", Int, "1", BaselineOffset.BaselineMethod),
    S("BkSubLBaselineX", Real, "0.0", BaselineOffset.BkSubLBaselineX),
    S("BkSubLBaselineY", Real, "0.0", BaselineOffset.BkSubLBaselineY),
    S("BkSubRBaselineX", Real, "0.0", BaselineOffset.BkSubRBaselineX),
    S("BkSubRBaselineY", Real, "0.0", BaselineOffset.BkSubRBaselineY),
    S("MultiChgDeconAdduct", Text, "1.007276456", MultiChgDeconAdduct),
    S("MultiChgDeconGenerate", Int, "1", MultiChgDeconGenerate),
    S("MultiChgDeconSelectType", Int, "0", MultiChgDeconSelectType),
    S("SingleChargeAdduct", Text, "H", SingleChargeAdduct),
    S("SingleChargePolarity", Int, "0", SingleChargePolarity),
    S("ResCalcPctHeight", Real, "50.0", ResCalcPctHeight),
    S_RECORD(ManualRecal, b.ManualRecal.Read(io.app, io.section, io.flags, MapOf(io))),
    KV_RECORD(SpecViewSettings, WritePSD, ReadPSD),
    KV_TEXT_ONLY(SpecViewSettings, "AutoRecalOn", Flag, "0", AutoRecalOn),
    S_RECORD(AutoRecal, b.AutoRecal.Read(io.app, io.section, io.flags, MapOf(io))),
    S("MassRecalRefFile", Text, "", MassRecalRefFile),
    S("MassRecalPeakType", Int, "1", MassRecalPeakType),
    S("MassRecalcAutoSelect", Int, "0", MassRecalcAutoSelect),
    S("MassRecalThresType", Int, "0", MassRecalThresType),
    S("MassRecalThreshold", Real, "5.0", MassRecalThreshold),
    S("MassRecalMassWindow", Real, "1.0", MassRecalMassWindow),
    KV_RECORD(
        SpecViewSettings,
        [](const SpecViewSettings& b, const SettingsIo& io) {
          b.PeakDlgState.SaveState(io.app, io.section, io.toProfile, io.list);
        },
        [](SpecViewSettings& b, const SettingsIo& io) {
          // Uses io.section too, so the chromatogram and spectrum dialogs keep separate states as
          // long as the callers pass different sections.
          b.PeakDlgState.RestoreState(io.app, io.section, io.flags, MapOf(io));
        }),
    S("ZeroChgConAdduct", Text, "1.007276456", ZeroChgConAdduct),
    S("ZeroChgConOutCenter", RealFloat, "15000.0", ZeroChgConOutCenter),
    S("ZeroChgConOutStep", RealFloat, "1.0", ZeroChgConOutStep),
    S("ZeroChgConOutWidth", RealFloat, "5000.0", ZeroChgConOutWidth),
    S("IsotopeCalcThreshold", RealFloat, "1.0", IsotopeCalcThreshold),
    S("IsotopeCalcResDalton", RealFloat, "0.1", IsotopeCalcResDalton),
    S("IsotopeCalcResPPM", RealFloat, "5.0", IsotopeCalcResPPM),
    S("IsotopeCalcResPower", RealFloat, "5000.0", IsotopeCalcResPower),
    S("IsotopeCalcFormula", Int, "0", IsotopeCalcFormula),
    S("IsotopeCalcResUnit", Int, "2", IsotopeCalcResUnit),
    S("IsotopeCalcCharge", Int, "1", IsotopeCalcCharge),
    S("IsotopeCalcPolarity", Int, "0", IsotopeCalcPolarity),
    S("IsotopeCalcResType", Int, "0", IsotopeCalcResType),
    S("IsotopeCalcAdduct", Int, "0", IsotopeCalcAdduct),
    S("IsotopeCalcPeptidePlusH20", Flag, "0", IsotopeCalcPeptidePlusH20),
    S("DeIsotopeAdduct", Text, "H", DeisoAdduct),
    S("DeIsotopeRepeatFormula", Text, "C4938H7758N1358O147S42", DeisoRepeatFormula),
    S("DualSpecOpTolerancePPM", Real, "10.0", DualSpecOpTolerancePPM),
    S("DualSpecOpToleranceDa", Real, "0.1", DualSpecOpToleranceDa),
    S("DualSpecOpToleranceType", Int, "1", DualSpecOpToleranceType),
    S("DualSpecOpDestTraceType", Int, "0", DualSpecOpDestTraceType),
    KV_RECORD(
        SpecViewSettings,
        [](const SpecViewSettings& b, const SettingsIo& io) {
          // The calculator records take their section from Record::kSection; io supplies only the
          // profile and the list.
          WriteCalculator(b.IonFragmCalc, io);
        },
        [](SpecViewSettings& b, const SettingsIo& io) {
          ReadCalculator(b.IonFragmCalc, io);
        }),
    S("ElementTargetAccType", Int, "1", ElementTargetAccType),
    S("ElementTargetResType", Int, "1", ElementTargetResType),
    S("ElementTargetResDa", RealFloat, "0.05", ElementTargetResDa),
    S("ElementTargetResPPM", RealFloat, "250", ElementTargetResPPM),
    S("ElementTargetAccDa", RealFloat, "0.05", ElementTargetAccDa),
    S("ElementTargetAccPPM", RealFloat, "10", ElementTargetAccPPM),
    S_RECORD(ElemComp, if (b.ElemComp.Read(io.app, io.section, io.flags, MapOf(io)) == 0 && io.superatoms)
                           b.ElemComp.UpdateSuperAtomLists(*io.superatoms)),
    S_RECORD(PeakModel, b.PeakModel.Read(io.app, io.section, io.flags, MapOf(io))),
    S("KPXBaselineDegree", RealFloat, "0.1", KPXBaselineDegree),
    S("KPXBaselineFlex", RealFloat, "0.5", KPXBaselineFlex),
    S("KPXBaselinePeakWidth", Int, "32", KPXBaselinePeakWidth),
    S_RECORD(SPLPeaks, b.SPLPeaks.Read(io.app, io.section, io.flags, MapOf(io), io.storageType)),
    S("ZTPeakCentroidPct", Real, "50", ToolkitPeaks.ZTPeakCentroidPct),
    S("ZTPeakSNThreshold", Real, "4", ToolkitPeaks.ZTPeakSNThreshold),
    KV_RECORD(SpecViewSettings, WriteToolkitRanges, ReadToolkitRanges),
    KV_RECORD(
        SpecViewSettings,
        [](const SpecViewSettings& b, const SettingsIo& io) {
          WriteCalculator(b.ProteinFragmCalc, io);
        },
        [](SpecViewSettings& b, const SettingsIo& io) {
          // Builds its own plan, separate from the ion calculator's, because PlanOf keeps one for
          // each record type.
          ReadCalculator(b.ProteinFragmCalc, io);
        }),
};
#undef S
#undef S_RECORD

}  // namespace

// The span points into a table that lasts as long as the program, so callers may keep it.
std::span<const SettingRow<NQPlotSetupFields>> GraphicSettingRows() { return kGraphicRows; }

const char* SpecGraphicDefault(const SettingRow<NQPlotSetupFields>& row) {
  // Only four keys differ for spectra: MinAbsYMax gives "50.0" here instead of the table's "0.0",
  // while ShowGridFlag is not listed and keeps its "0". A key misspelled in the short list would
  // match nothing and silently leave the table's default in force.
  for (const auto& [key, value] : kSpecGraphicDefaults)
    if (std::strcmp(key, row.key) == 0) return value;
  return row.defaultText;
}

std::span<const SettingRow<ChroViewSettings>> ChroProcessingRows() { return kChroRows; }
std::span<const SettingRow<SpecViewSettings>> SpecProcessingRows() { return kSpecRows; }

// Does not ask which view the setup belongs to: unlike reading, writing needs no defaults, and
// io.section already separates the two.
void WriteGraphicSettings(const NQPlotSetupFields& setup, const SettingsIo& io) {
  WriteRows(GraphicSettingRows(), setup, io);
}

void ReadGraphicSettings(NQPlotSetupFields& setup, const SettingsIo& io, bool spectrumDefaults) {
  // Worked out once, since the defaults do not change and the search would otherwise run for each
  // row on every restore. Entry i belongs to row i of the table, which the loop below relies on.
  static const std::vector<const char*> specDefaults = [] {
    std::vector<const char*> out;
    for (const SettingRow<NQPlotSetupFields>& row : GraphicSettingRows()) out.push_back(SpecGraphicDefault(row));
    return out;
  }();
  const std::span<const SettingRow<NQPlotSetupFields>> rows = GraphicSettingRows();
  // The choice affects only the fallback text; a stored value wins for both views, except in the
  // rows with a forced restore value.
  for (size_t i = 0; i < rows.size(); ++i)
    ReadRow(rows[i], setup, io, spectrumDefaults ? specDefaults[i] : rows[i].defaultText);
  setup.PlotBckgrnd = setup.GraphBckgrnd;  // one key sets both backgrounds
}

// Leaves block.PlotSetup out; the caller saves it with WriteGraphicSettings.
void WriteChroProcessing(const ChroViewSettings& block, const SettingsIo& io) {
  WriteRows(ChroProcessingRows(), block, io);
}
// Fills the block in place: members without a row, such as PlotSetup, keep the values they had.
void ReadChroProcessing(ChroViewSettings& block, const SettingsIo& io) { ReadRows(ChroProcessingRows(), block, io); }
void WriteSpecProcessing(const SpecViewSettings& block, const SettingsIo& io) {
  WriteRows(SpecProcessingRows(), block, io);
}
// The caller's io should carry the storage type and, where available, the superatom sets, because
// two of the spectrum records use them while being read.
void ReadSpecProcessing(SpecViewSettings& block, const SettingsIo& io) { ReadRows(SpecProcessingRows(), block, io); }

}  // namespace korvane::document
