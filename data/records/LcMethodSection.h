// The sections of an LC method, one per HPLC module (autosampler, variable-wavelength detector, diode-array
// detector, column compartment, pump), with their members, defaults, deep copies and equality. Their stored
// forms and texts build on these classes.
#pragma once

#include "data/records/LcTimeTables.h"

class VXStream;

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum MethodType : uint32_t { AS_METHOD = 1, VWD_METHOD = 2, DAD_METHOD = 3, COLCOMP_METHOD = 4, PUMP_METHOD = 5 };

class LcMethodSection {
 public:
  explicit LcMethodSection(std::string name) : name_(std::move(name)) {}
  virtual ~LcMethodSection() = default;

  MethodType IsA() const { return kind_; }
  const std::string& Name() const { return name_; }
  unsigned MajorVersion() const { return major_; }
  unsigned MinorVersion() const { return minor_; }
  void SetMajorVersion(unsigned v) { major_ = v; }
  void SetMinorVersion(unsigned v) { minor_ = v; }
  virtual void SortTable() {}
  // One label/value line of the display and print texts (indent 1 when printing).
  static void BuildDispString(unsigned indent, std::string& out, const std::string& label, const std::string& value);
  // The section's lines: print 0 for the display text, nonzero for the print text.
  virtual void BuildDisplayString(std::string& out, int print) const = 0;

  // The base fields; the spare word takes no part.
  BOOL operator==(const LcMethodSection& other) const;

  // Image: u32 size, the common image, the section's members, the row or item count and the rows or items.
  // A writer fails (w.fail()) for an autosampler item it cannot store; a reader changes nothing unless the
  // whole image (of this section's kind) reads, and then moves r past it.
  unsigned getSize() const;
  void flatten(serial::ByteWriter& w) const;
  bool unflatten(serial::ByteReader& r);
  // The stream form, into one whole stream. A reader keeps what it read before a failure.
  void SaveBytes(serial::ByteWriter& w) const;
  BOOL RestoreBytes(serial::ByteReader& r);
  virtual BOOL Save(VXStream& stream) const;
  virtual BOOL Restore(VXStream& stream);
  // Text form; the reader consumes the section's records from the front of `text`, or changes nothing.
  void flatten(std::string& text) const;
  BOOL unflatten(std::string& text);
  // Restore from an image position: false at "ENDOFOBJECT" or for another kind.
  BOOL Restore(serial::ByteReader& r);
  // Restore from the front of a text: false for an empty text, "ENDOFOBJECT" or another kind.
  BOOL RestoreText(std::string& text);

  friend class LcMethod;

  uint32_t spare = 2;
  float runTime = 0;   // minutes
  float postTime = 0;  // minutes
  uint32_t enabled = 0;

 protected:
  LcMethodSection(const LcMethodSection&) = default;
  LcMethodSection& operator=(const LcMethodSection&) = default;
  MethodType kind_ = AS_METHOD;
  std::string name_;
  unsigned major_ = 1;
  unsigned minor_ = 1;

  // What each derived form adds around its rows or items.
  virtual lcform::Fields ImageFields() const = 0;
  virtual lcform::Fields StreamHead() const = 0;
  virtual lcform::Fields StreamMid() const { return {}; }
  // Optional groups after the rows: a group that is not whole ends the restore with TRUE.
  virtual std::vector<lcform::Fields> StreamTail() const = 0;
  virtual lcform::Fields TextFields() const { return ImageFields(); }
  virtual bool TextTrailingBlank() const { return false; }
  virtual bool HasRows() const { return true; }
  virtual uint32_t RowCount() const { return 0; }
  virtual unsigned ItemsSize() const = 0;  // count and rows in the image
  virtual void PutItems(serial::ByteWriter& w, bool image) const = 0;
  virtual bool GetItems(serial::ByteReader& r, bool image) = 0;
  virtual void PutRowsText(std::string&) const {}
  virtual bool GetRowsText(std::string_view&, uint32_t) { return true; }
  virtual std::unique_ptr<LcMethodSection> Blank() const = 0;
  virtual void AssignFrom(const LcMethodSection& other) = 0;
  // The autosampler's stream form has a layout of its own.
  virtual BOOL RestoreStreamBody(serial::ByteReader& r);

 private:
  void PutCommonImage(serial::ByteWriter& w) const;
  void PutCommonStream(serial::ByteWriter& w) const;
  bool GetCommonImage(serial::ByteReader& r);
};

// A copyable table of owned rows.
template <class Row>
class LcRows {
 public:
  LcRows() = default;
  LcRows(const LcRows& other) { *this = other; }
  LcRows& operator=(const LcRows& other) {
    if (this != &other) {
      rows.clear();
      for (const auto& r : other.rows) rows.push_back(std::make_unique<Row>(*r));
    }
    return *this;
  }
  // Same number of rows, each the same object or equal.
  bool operator==(const LcRows& other) const {
    if (rows.size() != other.rows.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].get() != other.rows[i].get() && !(*rows[i] == *other.rows[i])) return false;
    return true;
  }
  BOOL Add(const Row& row) {
    rows.push_back(std::make_unique<Row>(row));
    return TRUE;
  }
  // Removes the rows that match (only the first when `firstOnly`).
  template <class Match>
  BOOL Del(Match match, bool firstOnly) {
    for (auto it = rows.begin(); it != rows.end();) {
      if (match(**it)) {
        it = rows.erase(it);
        if (firstOnly) return TRUE;
        while (it != rows.end()) it = match(**it) ? rows.erase(it) : it + 1;
        return TRUE;
      }
      ++it;
    }
    return FALSE;
  }
  BOOL Clear() {
    bool had = !rows.empty();
    rows.clear();
    return had;
  }
  // A new array of borrowed row pointers that the caller frees.
  BOOL Get(Row**& out, unsigned& count) const {
    out = nullptr;
    count = 0;
    if (rows.empty()) return FALSE;
    count = static_cast<unsigned>(rows.size());
    out = new Row*[count];
    for (unsigned i = 0; i < count; ++i) out[i] = rows[i].get();
    return TRUE;
  }
  BOOL Get(Row*& out, float time) const {
    out = nullptr;
    if (rows.empty()) return FALSE;
    for (const auto& r : rows)
      if (r->Time() == time) {
        out = r.get();
        break;
      }
    return TRUE;
  }
  // Ascending time; equal times keep their order.
  void Sort() {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->Time() < b->Time(); });
  }
  std::vector<std::unique_ptr<Row>> rows;
};

// A section with a time table: its rows in the three forms.
template <class Row>
class LcTableSection : public LcMethodSection {
 public:
  using LcMethodSection::LcMethodSection;
  BOOL TimeTableAdd(const Row& row) { return timeTable.Add(row); }
  BOOL TimeTableClear() { return timeTable.Clear(); }
  BOOL TimeTableGet(Row**& rows, unsigned& count) const { return timeTable.Get(rows, count); }
  BOOL TimeTableGet(Row*& row, float time) const { return timeTable.Get(row, time); }
  void SortTable() override { timeTable.Sort(); }

  LcRows<Row> timeTable;

 protected:
  LcTableSection(const LcTableSection&) = default;
  LcTableSection& operator=(const LcTableSection&) = default;
  uint32_t RowCount() const override { return static_cast<uint32_t>(timeTable.rows.size()); }
  unsigned ItemsSize() const override {
    unsigned n = 4;
    for (const auto& r : timeTable.rows) n += r->getSize();
    return n;
  }
  void PutItems(serial::ByteWriter& w, bool image) const override {
    w.u32(static_cast<uint32_t>(timeTable.rows.size()));
    for (const auto& r : timeTable.rows) image ? r->flatten(w) : r->Save(w);
  }
  bool GetItems(serial::ByteReader& r, bool image) override {
    uint32_t n = r.u32();
    if (!r.ok()) return false;
    timeTable.rows.clear();
    for (uint32_t i = 0; i < n; ++i) {
      auto row = std::make_unique<Row>();
      if (!(image ? row->unflatten(r) : row->Restore(r))) return false;
      timeTable.rows.push_back(std::move(row));
    }
    return true;
  }
  void PutRowsText(std::string& text) const override {
    for (const auto& r : timeTable.rows) r->flatten(text);
  }
  bool GetRowsText(std::string_view& text, uint32_t n) override {
    // every row record takes at least two characters
    if (n > text.size() / 2) return false;
    timeTable.rows.clear();
    for (uint32_t i = 0; i < n; ++i) {
      auto row = std::make_unique<Row>();
      if (!row->unflatten(text)) return false;
      timeTable.rows.push_back(std::move(row));
    }
    return true;
  }
};

// The layout hooks every section kind defines.
#define LC_SECTION_HOOKS(Class)                                                                 \
  lcform::Fields ImageFields() const override;                                                  \
  lcform::Fields StreamHead() const override;                                                   \
  std::vector<lcform::Fields> StreamTail() const override;                                      \
  std::unique_ptr<LcMethodSection> Blank() const override { return std::make_unique<Class>(); } \
  void AssignFrom(const LcMethodSection& other) override { *this = static_cast<const Class&>(other); }

class ASMethodSection : public LcMethodSection {
 public:
  explicit ASMethodSection(std::string name = "") : LcMethodSection(std::move(name)) { kind_ = AS_METHOD; }
  ASMethodSection(const ASMethodSection&) = default;
  ASMethodSection& operator=(const ASMethodSection&) = default;
  BOOL operator==(const ASMethodSection& other) const;
  void BuildDisplayString(std::string& out, int print) const override;

  float injectionVolume = 5.0f;
  uint32_t thermostatOn = 0;
  int32_t thermostatTemperature = 4;
  uint32_t washVial = 1;
  int32_t drawSpeed = 200;
  int32_t ejectSpeed = 200;
  float drawPosition = 0;
  uint32_t mode = 0;  // 1: wash vial, 2: injector program, else: thermostat
  uint32_t samplerKind = 1;
  uint32_t spareInteger = 0;
  float spareNumber = 0;
  uint32_t washTray = 1, washVialRow = 1, washVialColumn = 1, washCycle = 1;
  std::vector<std::pair<std::string, std::string>> injectorProgram;

 protected:
  LC_SECTION_HOOKS(ASMethodSection)
  bool HasRows() const override { return false; }
  unsigned ItemsSize() const override;
  void PutItems(serial::ByteWriter& w, bool image) const override;
  bool GetItems(serial::ByteReader& r, bool image) override;
  BOOL RestoreStreamBody(serial::ByteReader& r) override;
};

class VWDMethodSection : public LcTableSection<VWDTimeTable> {
 public:
  explicit VWDMethodSection(std::string name = "") : LcTableSection(std::move(name)) { kind_ = VWD_METHOD; }
  VWDMethodSection(const VWDMethodSection&) = default;
  VWDMethodSection& operator=(const VWDMethodSection&) = default;
  BOOL operator==(const VWDMethodSection& other) const;
  void BuildDisplayString(std::string& out, int print) const override;
  BOOL TimeTableDel(const VWDTimeTable& row);

  int32_t wavelength = 190;
  uint32_t peakWidth = 5;
  int32_t analogZeroOffset = 5;
  uint32_t attenuation = 10;
  uint32_t polarity = 0;
  uint32_t uvLamp = 0;
  uint32_t spare1 = 1;
  uint32_t balancePrerun = 0;
  uint32_t spare2 = 0;
  uint32_t balancePostrun = 0;

 protected:
  LC_SECTION_HOOKS(VWDMethodSection)
  lcform::Fields StreamMid() const override;
};

class DADMethodSection : public LcTableSection<DADTimeTable> {
 public:
  explicit DADMethodSection(std::string name = "") : LcTableSection(std::move(name)) { kind_ = DAD_METHOD; }
  DADMethodSection(const DADMethodSection&) = default;
  DADMethodSection& operator=(const DADMethodSection&) = default;
  BOOL operator==(const DADMethodSection& other) const;
  void BuildDisplayString(std::string& out, int print) const override;
  // "%-4d %-4d %-4s %-4s" of a signal's wavelength, bandwidth and reference (or "OFF").
  std::string BuildSignalString(int signal) const;
  BOOL TimeTableDel(const DADTimeTable& row);

  int32_t wavelength[5] = {250, 254, 210, 230, 230};
  int32_t bandwidth[5] = {100, 16, 8, 16, 16};
  uint32_t referenceOn[5] = {1, 1, 1, 1, 1};
  int32_t refWavelength[5] = {360, 360, 360, 360, 360};
  int32_t refBandwidth[5] = {100, 100, 100, 100, 100};
  int32_t rangeFrom = 190;
  int32_t rangeTo = 400;
  float rangeStep = 2.0f;
  uint32_t peakWidth = 4;
  uint32_t slitWidth = 2;
  int32_t negativeMargin = 0;
  uint32_t visLamp = 1, uvLamp = 1, spare1 = 0, balancePrerun = 0, spare2 = 0, balancePostrun = 0;
  float threshold = 0.1f;

 protected:
  LC_SECTION_HOOKS(DADMethodSection)
  lcform::Fields TextFields() const override;

 private:
  lcform::Fields Signals() const;
};

class ColCompMethodSection : public LcTableSection<ThermostatTimeTable> {
 public:
  explicit ColCompMethodSection(std::string name = "") : LcTableSection(std::move(name)) { kind_ = COLCOMP_METHOD; }
  ColCompMethodSection(const ColCompMethodSection&) = default;
  ColCompMethodSection& operator=(const ColCompMethodSection&) = default;
  BOOL operator==(const ColCompMethodSection& other) const;
  void BuildDisplayString(std::string& out, int print) const override;
  BOOL TimeTableDel(const ThermostatTimeTable& row);

  float leftTemperature = 20.0f;
  float rightTemperature = 20.0f;
  uint32_t readyAnyTemperature = 1;
  float readyTolerance = 0.5f;
  uint32_t leftControl = 0;   // 0 off, 1 at the left temperature
  uint32_t rightControl = 2;  // 0 off, 1 at the right temperature, 2 same as left

 protected:
  LC_SECTION_HOOKS(ColCompMethodSection)
  bool TextTrailingBlank() const override { return true; }
};

class PumpMethodSection : public LcTableSection<PumpTimeTable> {
 public:
  explicit PumpMethodSection(std::string name = "") : LcTableSection(std::move(name)) { kind_ = PUMP_METHOD; }
  PumpMethodSection(const PumpMethodSection&) = default;
  PumpMethodSection& operator=(const PumpMethodSection&) = default;
  BOOL operator==(const PumpMethodSection& other) const;
  void BuildDisplayString(std::string& out, int print) const override;
  BOOL TimeTableDel(const PumpTimeTable& row);

  int32_t pumpKind = -1;
  int32_t composition[4] = {100, 0, 0, 0};  // A, B, C, D
  float flowRate = 0, flowRamp = 0, lowPressure = 0, highPressure = 400.0f;
  int32_t solventA = 0, solventB = 0;
  uint32_t pumpMode = 0, primaryFlowRange = 0;
  int32_t capillary[3] = {0, 1, -1};

 protected:
  LC_SECTION_HOOKS(PumpMethodSection)
};
