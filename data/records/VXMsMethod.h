// The MS acquisition method: segments along the run's time axis, each a row of events. An event is one
// acquisition function: a complete instrument configuration, the rule that picks the next event, contact
// outputs, tag bits and flags. Methods travel as ".msm" files, as method streams of analysis files and as
// byte images; persistence failures are thrown as int codes after a diagnostic line on standard output.
#pragma once

#include "VXUtil/src/Mutex.h"
#include "data/records/CInstrumentConfig.h"
#include "data/records/OspreyDefs.h"
#include "data/records/VXMapIterator.h"
#include "platform/core/WinTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VXStream;
class VXPrintSurface;

using UBHID = uint32_t;
inline constexpr UBHID UBHID_NONE = 69;

enum EventSwitchType : uint32_t {
  EVENT_SWITCH_ALWAYS = 1,
  EVENT_SWITCH_CONTACT = 2,
  EVENT_SWITCH_TIC = 3,
  EVENT_SWITCH_BI = 4,
  EVENT_SWITCH_MASS = 5,
};

enum EventIntensityMode : uint32_t {
  EVENT_INTENSITY_COUNTS = 0,
  EVENT_INTENSITY_PERCENT = 1,
};

enum IOContactState : uint32_t {
  IO_CONTACT_OPEN = 1,
  IO_CONTACT_CLOSE = 2,
  IO_CONTACT_IGNORE = 3,
};

// Contact-closure outputs: one state per line.
struct IOContactTable {
  std::vector<UBHID> line;
  std::vector<uint32_t> state;

  uint32_t count() const { return static_cast<uint32_t>(line.size()); }
  // Lines 45..50, all ignored: what every new event and segment starts with.
  static IOContactTable Default();
  bool operator==(const IOContactTable&) const = default;
};

// The mass condition of an event: mass, threshold (counts or percent) and tolerance per row.
struct MassTable {
  std::vector<double> mass;
  std::vector<double> threshold;
  std::vector<double> tolerance;

  uint32_t count() const { return static_cast<uint32_t>(mass.size()); }
  bool operator==(const MassTable&) const = default;
};

// One entry of what the validation and link queries report.
struct _MsMethodErrorTable {
  UINT segNo = 0;
  UINT eventNo = 0;
  bool operator==(const _MsMethodErrorTable&) const = default;
};

// Where an event goes next: a segment and an event number, segment 0 meaning nowhere.
struct MsBranchTarget {
  UINT segNo = 0;
  UINT eventNo = 0;
  bool operator==(const MsBranchTarget&) const = default;
};

class VXMsEvent : public CInstrumentConfig {
 public:
  // Parameters never carried into an event from other settings.
  static const OspreyParameterList kTransferExclusions;
  static constexpr uint32_t kFixedSize = 237;
  static constexpr size_t kReserved1Size = 16;
  static constexpr size_t kReserved2Size = 128;

  VXMsEvent();
  explicit VXMsEvent(const int& eventNo);
  ~VXMsEvent() override;
  VXMsEvent(const VXMsEvent&) = delete;
  VXMsEvent& operator=(const VXMsEvent&) = delete;
  // A deep copy, configuration included.
  std::unique_ptr<VXMsEvent> Clone() const;

  UINT GetEventNo() const { return eventNo_; }
  void SetEventNo(UINT n) { eventNo_ = n; }

  // Loads the ".bic" file at path when build is nonzero; the path and the built flag are taken in any case.
  BOOL SetConfig(const std::string& path, const OspreyParameterList& list, const int& build);
  BOOL SetConfig(const CInstrumentConfig& source);
  // The event itself when it names a configuration file, else null.
  void GetConfig(CInstrumentConfig*& config);
  // A copy of the set-value description into the caller's map.
  void GetConfigMap(VXMapIterator::ObjectMap* map) const;
  // Saves with the set values as the get values.
  BOOL SaveConfiguration(const char* path, uint32_t type) override;
  using CInstrumentConfig::SaveConfiguration;
  BOOL ApplySettings(const OspreyParameterList& list);
  BOOL HsConfigBuild() const { return configBuilt_; }
  const VXMapIterator* SetValueDescription() const { return description_.get(); }

  void SetConfigFile(const std::string& path) { configFile_ = path; }
  const std::string& GetConfigFile() const { return configFile_; }
  void SetContactOut(const IOContactTable& table) { contactOut_ = table; }
  const IOContactTable& GetContactOut() const { return contactOut_; }
  void SetContactIn(UBHID line) { contactIn_ = line; }
  UBHID GetContactIn() const { return contactIn_; }
  // An empty table leaves the event's as it was.
  void SetMassTable(const MassTable& table);
  // Leaves the caller's table unchanged when the event has none.
  void GetMassTable(MassTable& table) const;
  BOOL HasMassTable() const { return massTable_.count() > 0; }

  void EnableInstrSettings(BOOL on) { instrSettings_ = on; }
  BOOL IsInstrumentSettingsEnabled() const { return instrSettings_; }
  void EnableAcquizition(BOOL on) { acquisition_ = on; }
  BOOL IsAcquizitionEnabled() const { return acquisition_; }
  void EnableEventContact(BOOL on) { eventContact_ = on; }
  BOOL IsEventContactEnabled() const { return eventContact_; }
  void SetContactRepeatMode(BOOL on) { repeat_ = on; }
  BOOL GetContactRepeatMode() const { return repeat_; }
  void SetTicValue(double v) { tic_ = v; }
  double GetTicValue() const { return tic_; }
  void SetBaseInten(double v) { baseInten_ = v; }
  double GetBaseInten() const { return baseInten_; }
  void SetEventSwitchMode(uint32_t mode) { switchMode_ = mode; }
  uint32_t GetEventSwitchMode() const { return switchMode_; }
  void SetEventIntensityMode(uint32_t mode) { intensityMode_ = mode; }
  uint32_t GetEventIntensityMode() const { return intensityMode_; }
  void SetEventType(uint32_t mask) { tagMask_ = mask; }
  uint32_t GetEventType() const { return tagMask_; }
  void SetJumpSegment(const MsBranchTarget& t) { jump_ = t; }
  const MsBranchTarget& GetJumpSegment() const { return jump_; }
  void SetOnTrueJumpSegment(const MsBranchTarget& t) { onTrue_ = t; }
  const MsBranchTarget& GetOnTrueJumpSegment() const { return onTrue_; }
  void SetOnFalseJumpSegment(const MsBranchTarget& t) { onFalse_ = t; }
  const MsBranchTarget& GetOnFalseJumpSegment() const { return onFalse_; }
  const std::array<uint8_t, kReserved1Size>& Reserved1() const { return reserved1_; }
  const std::array<uint8_t, kReserved2Size>& Reserved2() const { return reserved2_; }

  // The event record.
  uint32_t GetSize() const;
  bool Write(serial::ByteWriter& w);
  bool Read(serial::ByteReader& r);
  BYTE* Flatten(BYTE* p, size_t size);
  const BYTE* Unflatten(const BYTE* p, size_t size);

 private:
  void Describe();

  UINT eventNo_ = 0;
  MsBranchTarget jump_;
  MsBranchTarget onTrue_;
  MsBranchTarget onFalse_;
  std::string configFile_;
  std::unique_ptr<VXMapIterator> description_;
  BOOL acquisition_ = TRUE;
  BOOL repeat_ = FALSE;
  MassTable massTable_;
  double tic_ = 0;
  double baseInten_ = 0;
  uint32_t switchMode_ = EVENT_SWITCH_ALWAYS;
  uint32_t intensityMode_ = EVENT_INTENSITY_COUNTS;
  uint32_t tagMask_ = 0;
  BOOL eventContact_ = FALSE;
  IOContactTable contactOut_ = IOContactTable::Default();
  UBHID contactIn_ = UBHID_NONE;
  BOOL instrSettings_ = FALSE;
  BOOL configBuilt_ = FALSE;
  std::array<uint8_t, kReserved1Size> reserved1_{};
  std::array<uint8_t, kReserved2Size> reserved2_{};
};

class VXMsSegment {
 public:
  static constexpr uint32_t kFixedSize = 28;

  VXMsSegment() = default;
  VXMsSegment(const float& retTime, const float& duration, const UINT& number);
  VXMsSegment(const VXMsSegment&) = delete;
  VXMsSegment& operator=(const VXMsSegment&) = delete;
  std::unique_ptr<VXMsSegment> Clone() const;

  // Takes a copy; throws 2 when the segment already has an event of that number.
  void AddEvent(const VXMsEvent& event);
  // Takes ownership; throws 2 (the event is then deleted) on a duplicate number.
  void AddEvent(std::unique_ptr<VXMsEvent> event);
  // Removes the event with that number; no renumbering.
  BOOL DeleteEvent(const UINT& eventNo);
  VXMsEvent* GetEventAt(int index) const;
  // The event with that number, or null.
  VXMsEvent* FindEvent(UINT eventNo) const;
  UINT GetNumEvents() const { return static_cast<UINT>(events_.size()); }
  BOOL ApplySettings(const OspreyParameterList& list);

  UINT GetSegmentNo() const { return number_; }
  void SetSegmentNo(UINT n) { number_ = n; }
  float GetRetTime() const { return retTime_; }
  void SetRetTime(float t) { retTime_ = t; }
  float GetDuration() const { return duration_; }
  void SetDuration(float d) { duration_ = d; }
  void EnableSegmentContact(BOOL on) { contact_ = on; }
  BOOL IsSegmentContactEnabled() const { return contact_; }
  void SetContactOut(const IOContactTable& table) { contactOut_ = table; }
  const IOContactTable& GetContactOut() const { return contactOut_; }

  // Per-event forwarders by 0-based index; a missing event reads as 0 and takes nothing.
#define VX_SEGMENT_FORWARD(Set, Get, T)                      \
  void Set(int index, T v) {                                 \
    if (VXMsEvent* e = GetEventAt(index)) e->Set(v);         \
  }                                                          \
  T Get(int index) const {                                   \
    const VXMsEvent* e = GetEventAt(index);                  \
    return e ? static_cast<T>(e->Get()) : static_cast<T>(0); \
  }
  VX_SEGMENT_FORWARD(EnableInstrSettings, IsInstrumentSettingsEnabled, BOOL)
  VX_SEGMENT_FORWARD(EnableAcquizition, IsAcquizitionEnabled, BOOL)
  VX_SEGMENT_FORWARD(EnableEventContact, IsEventContactEnabled, BOOL)
  VX_SEGMENT_FORWARD(SetContactRepeatMode, GetContactRepeatMode, BOOL)
  VX_SEGMENT_FORWARD(SetContactIn, GetContactIn, UBHID)
  VX_SEGMENT_FORWARD(SetTicValue, GetTicValue, double)
  VX_SEGMENT_FORWARD(SetBaseInten, GetBaseInten, double)
  VX_SEGMENT_FORWARD(SetEventSwitchMode, GetEventSwitchMode, uint32_t)
  VX_SEGMENT_FORWARD(SetEventIntensityMode, GetEventIntensityMode, uint32_t)
  VX_SEGMENT_FORWARD(SetEventType, GetEventType, uint32_t)
#undef VX_SEGMENT_FORWARD
  void SetContactOut(int index, const IOContactTable& table);
  BOOL GetContactOut(int index, IOContactTable& table) const;
  void SetMassTable(int index, const MassTable& table);
  void GetMassTable(int index, MassTable& table) const;
  void SetJumpSegment(int index, const MsBranchTarget& t);
  BOOL GetJumpSegment(int index, MsBranchTarget& t) const;
  void SetOnTrueJumpSegment(int index, const MsBranchTarget& t);
  BOOL GetOnTrueJumpSegment(int index, MsBranchTarget& t) const;
  void SetOnFalseJumpSegment(int index, const MsBranchTarget& t);
  BOOL GetOnFalseJumpSegment(int index, MsBranchTarget& t) const;

  // The segment record.
  uint32_t getSize() const;
  bool write(serial::ByteWriter& w) const;
  bool read(serial::ByteReader& r);
  BYTE* flatten(BYTE* p, size_t size) const;
  const BYTE* unflatten(const BYTE* p, size_t size);

 private:
  std::vector<std::unique_ptr<VXMsEvent>> events_;
  UINT number_ = 0;
  float retTime_ = 0;
  float duration_ = 0;
  BOOL contact_ = FALSE;
  IOContactTable contactOut_ = IOContactTable::Default();
};

class VXMsMethod : public Mutex {
 public:
  static constexpr uint32_t kVersion = 3;
  static constexpr uint32_t kHeaderWord2 = 1;
  static constexpr uint32_t kMaxNameField = 256;
  // Reads take files up to this size.
  static constexpr size_t kMaxFileSize = size_t{1} << 30;

  VXMsMethod() : VXMsMethod("GenericMsMethod", 0) {}
  VXMsMethod(const std::string& name, int lock);
  ~VXMsMethod() override;
  VXMsMethod(const VXMsMethod&) = delete;
  VXMsMethod& operator=(const VXMsMethod&) = delete;

  const std::string& GetMethodName() const { return name_; }
  void SetMethodName(const std::string& name) { name_ = name; }
  BOOL ResetContactOutAtEnd() const { return resetAtEnd_; }
  void SetResetContactOutAtEnd(BOOL on) { resetAtEnd_ = on; }

  // Structure. The method takes a copy of what it is given.
  void AddSegment(const VXMsSegment& segment);
  void AddSegment(std::unique_ptr<VXMsSegment> segment);
  void AddEvent(const UINT& segNo, const VXMsEvent& event);
  void AddEvent(const VXMsEvent& event);
  BOOL DeleteSegment(const UINT& segNo);
  BOOL DeleteSegment(float retTime, float duration);
  BOOL DeleteSegment(const VXMsSegment& segment);
  BOOL DeleteEvent(const UINT& segNo, const UINT& eventNo);
  BOOL DeleteEvent(const UINT& eventNo);
  BOOL ChangeSegmentRetTime(const UINT& segNo, const float& retTime);
  BOOL ChangeSegmentDuration(const UINT& segNo, const float& duration);
  VXMsSegment* GetSegmentAt(int index) const;
  VXMsSegment* FindSegment(UINT segNo) const;

  UINT GetNumSegments() const { return static_cast<UINT>(segments_.size()); }
  void GetNumEvents(UINT& count) const;
  // The segment at 1-based position segNo, the current one for 0.
  void GetNumEvents(const UINT& segNo, UINT& count) const;
  BOOL IsLastSegment() const;
  void GetDuration(const UINT& segNo, float& duration) const;
  void GetTotalTime(float& minutes) const;
  void GetTotalTime(DWORD& milliseconds) const;
  void GetTotalTime(std::string& text) const;
  void GetDuration(DWORD& milliseconds) const;

  // The current selection, a snapshot taken by the switches.
  void SwitchSegment(UINT segNo);
  void SwitchSegment(float time);
  void SwitchNextSegment();
  void SwitchEvent(UINT eventNo);
  void SwitchEvent(float time, UINT eventNo);
  void SwitchNextEvent();
  VXMsSegment* GetCurrentSegment() const { return sel_.segment; }
  VXMsEvent* GetCurrentEvent() const { return sel_.event; }
  UINT GetCurrentSegmentNo() const { return sel_.segNo; }
  UINT GetCurrentEventNo() const { return sel_.eventNo; }
  void GetRetTime(float& t) const { t = sel_.retTime; }
  void GetDuration(float& d) const { d = sel_.duration; }

  // Event settings. Setters address the current event, the event at a 1-based position of the current
  // segment, or that of the segment with a given number; getters take a position in the current segment,
  // 0 reading the selection.
#define VX_METHOD_FAMILY(Set, Get, T, EventSet, EventGet, Field)                                                     \
  void Set(const T& v) {                                                                                             \
    SetOn(nullptr, nullptr, [&](VXMsEvent& e) { e.EventSet(v); });                                                   \
  }                                                                                                                  \
  void Set(const UINT& pos, const T& v) {                                                                            \
    SetOn(nullptr, &pos, [&](VXMsEvent& e) { e.EventSet(v); });                                                      \
  }                                                                                                                  \
  void Set(const UINT& segNo, const UINT& pos, const T& v) {                                                         \
    SetOn(&segNo, &pos, [&](VXMsEvent& e) { e.EventSet(v); });                                                       \
  }                                                                                                                  \
  T Get(UINT pos) const {                                                                                            \
    T out{};                                                                                                         \
    GetFrom(pos, [&](const VXMsEvent* e) { out = e ? static_cast<T>(e->EventGet()) : static_cast<T>(sel_.Field); }); \
    return out;                                                                                                      \
  }
  VX_METHOD_FAMILY(EnableInstrSettings, IsInstrumentSettingsEnabled, BOOL, EnableInstrSettings,
                   IsInstrumentSettingsEnabled, instrSettings)
  VX_METHOD_FAMILY(EnableAcquizition, IsAcquizitionEnabled, BOOL, EnableAcquizition, IsAcquizitionEnabled, acquisition)
  VX_METHOD_FAMILY(EnableEventContact, IsEventContactEnabled, BOOL, EnableEventContact, IsEventContactEnabled,
                   eventContact)
  VX_METHOD_FAMILY(SetContactRepeatMode, GetContactRepeatMode, BOOL, SetContactRepeatMode, GetContactRepeatMode, repeat)
  VX_METHOD_FAMILY(SetEventTicValue, GetEventTicValue, double, SetTicValue, GetTicValue, tic)
  VX_METHOD_FAMILY(SetEventBaseInten, GetEventBaseInten, double, SetBaseInten, GetBaseInten, baseInten)
  VX_METHOD_FAMILY(SetEventIntensityMode, GetEventIntensityMode, UINT, SetEventIntensityMode, GetEventIntensityMode,
                   intensityMode)
  VX_METHOD_FAMILY(SetEventType, GetEventType, UINT, SetEventType, GetEventType, tagMask)
#undef VX_METHOD_FAMILY

  void SetEventSwitchMode(const UINT& mode, const UBHID& contactIn);
  void SetEventSwitchMode(const UINT& pos, const UINT& mode, const UBHID& contactIn);
  void SetEventSwitchMode(const UINT& segNo, const UINT& pos, const UINT& mode, const UBHID& contactIn);
  UINT GetEventSwitchMode(UBHID& contactIn, UINT pos) const;

  void SetEventMassTable(const MassTable& table);
  void SetEventMassTable(const UINT& pos, const MassTable& table);
  void SetEventMassTable(const UINT& segNo, const UINT& pos, const MassTable& table);
  void GetEventMassTable(MassTable& table, UINT pos) const;

  void SetJumpSegmentNo(const UINT& seg, const UINT& evt);
  void SetJumpSegmentNo(const UINT& pos, const UINT& seg, const UINT& evt);
  void SetJumpSegmentNo(const UINT& segNo, const UINT& pos, const UINT& seg, const UINT& evt);
  BOOL GetJumpSegmentNo(UINT& seg, UINT& evt, UINT pos) const;
  void SetOnTrueJumpSegmentNo(const UINT& seg, const UINT& evt);
  void SetOnTrueJumpSegmentNo(const UINT& pos, const UINT& seg, const UINT& evt);
  void SetOnTrueJumpSegmentNo(const UINT& segNo, const UINT& pos, const UINT& seg, const UINT& evt);
  BOOL GetOnTrueJumpSegmentNo(UINT& seg, UINT& evt, UINT pos) const;
  void SetOnFalseJumpSegmentNo(const UINT& seg, const UINT& evt);
  void SetOnFalseJumpSegmentNo(const UINT& pos, const UINT& seg, const UINT& evt);
  void SetOnFalseJumpSegmentNo(const UINT& segNo, const UINT& pos, const UINT& seg, const UINT& evt);
  BOOL GetOnFalseJumpSegmentNo(UINT& seg, UINT& evt, UINT pos) const;

  void SetEventContactOutTable(const IOContactTable& table);
  void SetEventContactOutTable(const UINT& pos, const IOContactTable& table);
  void SetEventContactOutTable(const UINT& segNo, const UINT& pos, const IOContactTable& table);
  void GetEventContactOutTable(IOContactTable& table) const;
  void GetEventContactOutTable(const UINT& pos, IOContactTable& table) const;

  // Segment contact closures.
  void SetSegmentContactOutTable(const IOContactTable& table);
  BOOL GetSegmentContactOutTable(IOContactTable& table) const;
  void EnableSegmentContact(const BOOL& enable, const UINT& segNo);
  BOOL IsSegmentContactEnabled(const UINT& segNo) const;

  // Instrument configuration of events (found by their own number).
  BOOL GetInstrumentConfigFile(const UINT& segNo, const UINT& eventNo, std::string& path) const;
  BOOL GetInstrumentConfigFile(const UINT& eventNo, std::string& path) const;
  BOOL GetInstrumentConfigFile(std::string& path) const;
  BOOL SetInstrumentConfig(const UINT& segNo, const UINT& eventNo, const std::string& path,
                           const OspreyParameterList& list);
  BOOL SetInstrumentConfig(const std::string& path, const OspreyParameterList& list);
  void GetInstConfig(CInstrumentConfig*& config) const;
  void GetInstSetValueMap(VXMapIterator::ObjectMap* map) const;
  BOOL SaveConfiguration(const char* path, uint32_t type);
  BOOL ReceiveConfiguration(VXMapIterator& values);
  BOOL ReceiveConfiguration(VXMapIterator& values, float time, UINT eventNo);
  BOOL ApplySettings(const CInstrumentConfig& config, const float& time, const UINT& eventNo);
  BOOL ApplySettings(const CInstrumentConfig& config);

  // Validation and link queries; the tables are empty when nothing was found.
  BOOL IsValidBicFiles(UINT& count, std::vector<_MsMethodErrorTable>& table) const;
  BOOL GetReferenceSegmentLinks(const UINT& segNo, UINT& count, std::vector<_MsMethodErrorTable>& table) const;
  BOOL GetReferenceEventLinks(const UINT& segNo, const UINT& eventNo, UINT& count,
                              std::vector<_MsMethodErrorTable>& table) const;

  // Persistence.
  void ReadMethod(const std::string& path);
  void ReadMethod(const VXStream& stream);
  virtual void WriteMethod(const VXStream* stream);
  virtual void WriteMethod(const std::string& path);
  virtual void SaveMethod(const std::string& path, const OspreyParameterList& list);
  void RebuildMethod(const BYTE* image, const UINT& size);
  // The bytes last read after the 12 header bytes, and their count.
  void GetXferBuffer(const BYTE*& buffer, UINT& size) const;
  BOOL GetVersionInfo(UINT& version, UINT& word2) const;
  static BOOL GetVersionInfo(const std::string& path, UINT& version, UINT& word2);
  // The method image; the whole ".msm" data (header and image).
  uint32_t getSize() const;
  std::vector<uint8_t> FileImage() const;

  // Text.
  static void ConvertTime(int toSeconds, std::string& text, float& seconds);
  static void getTime(std::string& out);
  // One label/value line: indent 0..3 tabs, the label, tabs by the label's length, the value.
  static void BuildDispString(UINT indent, std::string& out, const std::string& label, const std::string& value);
  // Appends the print text of the whole method; TRUE.
  BOOL BuildParmsIntoString(std::string& out) const;
  // Prints the text as one job; FALSE when nothing could be set up or the text had no line.
  BOOL Print(VXPrintSurface& printer, const std::string& fileName) const;
  // The login name behind "Printed on"; null restores the system's.
  static void SetUserName(std::function<std::string()> source);

 private:
  friend class MsMethodLock;
  struct Selection {
    int segIndex = 0;
    int eventIndex = 0;
    UINT segNo = 0;
    UINT eventNo = 0;
    VXMsSegment* segment = nullptr;
    VXMsEvent* event = nullptr;
    float retTime = 0;
    float duration = 0;
    UBHID contactIn = UBHID_NONE;
    IOContactTable eventContactOut;
    IOContactTable segContactOut;
    BOOL instrSettings = FALSE;
    UINT switchMode = EVENT_SWITCH_ALWAYS;
    BOOL repeat = FALSE;
    BOOL eventContact = FALSE;
    BOOL segContact = FALSE;
    BOOL acquisition = FALSE;
    double tic = 0;
    double baseInten = 0;
    UINT intensityMode = 0;
    UINT tagMask = 0;
    MassTable mass;
    MsBranchTarget jump;
    MsBranchTarget onTrue;
    MsBranchTarget onFalse;
  };

  void SelectSegment(int index);
  void SelectEvent(int index);
  void ClearEventSelection();
  // The event a setter addresses: the current one (no position), or by 1-based position in the current
  // segment or in the segment with the given number.
  void SetOn(const UINT* segNo, const UINT* pos, const std::function<void(VXMsEvent&)>& f);
  // Calls f with the event at pos of the current segment, or with null for position 0 (the selection); not at
  // all when there is no such event.
  void GetFrom(UINT pos, const std::function<void(const VXMsEvent*)>& f) const;
  VXMsEvent* EventAtPosition(const VXMsSegment* segment, UINT pos) const;
  void Clear();
  bool write(serial::ByteWriter& w) const;
  bool read(serial::ByteReader& r);
  // Reads the ".msm" data: header checks, then the image; throws the codes.
  void ReadFileImage(const std::vector<uint8_t>& data, const std::string& source);
  void Links(const UINT& segNo, const UINT* eventNo, UINT& count, std::vector<_MsMethodErrorTable>& table) const;

  uint32_t version_ = kVersion;
  uint32_t word2_ = kHeaderWord2;
  std::vector<uint8_t> raw_;
  std::string name_;
  BOOL resetAtEnd_ = TRUE;
  Selection sel_;
  int locking_ = 0;
  std::vector<std::unique_ptr<VXMsSegment>> segments_;
};

// Takes the method's mutex for the scope when the method was built with locking; re-entrant for its thread.
class MsMethodLock {
 public:
  explicit MsMethodLock(const VXMsMethod& m) : m_(const_cast<VXMsMethod&>(m)), held_(m.locking_ != 0) {
    if (held_) m_.lock();
  }
  ~MsMethodLock() {
    if (held_) m_.unlock();
  }
  MsMethodLock(const MsMethodLock&) = delete;
  MsMethodLock& operator=(const MsMethodLock&) = delete;

 private:
  VXMsMethod& m_;
  bool held_;
};
