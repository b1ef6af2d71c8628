/*
 * Keeps an instrument method as a tree: a method owns segments, a segment owns events, and an
 * event is itself an instrument configuration with branch targets, contact lines and a mass table
 * added. Callers reach events by number, by position counted from 1, or through the current
 * selection sel_, which holds pointers into the tree beside values copied when the selection was
 * made. Saving nests records that begin with their own byte size, so the size functions and the
 * writers must change together. A method file is a 12-byte header followed by the method record.
 * Reading goes the same way back, and the record bytes stay in raw_ for transfer. Failures end
 * either as a false result or as a thrown int code.
 */
#include "data/records/VXMsMethod.h"

#include "data/records/LcMethod.h"
#include "data/records/VXStream.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "platform/core/WholeFile.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// kTransferExclusions is built from this array with a literal count of 8, so adding or removing an
// id means changing that count too.
const uint32_t kExclusionIds[] = {1006, 1007, 8014, 1008, 4023, 4019, 8015, 8016};
// Times are stored as float but compared as double. The widened float is a hair above 0.001, so
// 5.0 and 5.0005 match while 5.0 and 5.002 do not.
constexpr double kTimeTolerance = static_cast<double>(0.001f);
// Four bytes go into the file header, but the reader compares just the first three.
constexpr char kTag[4] = {'m', 's', 'm', '\0'};
// Two u32 words and the four tag bytes: 4 + 4 + 4 = 12.
constexpr size_t kFileHeaderSize = 12;

// A failure's note, on standard error: standard output belongs to the program using the library.
void Diagnostic(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Throws the bare int, so handlers must catch int, as ReadFileImage and RebuildMethod do. The note
// goes out first because the thrown code carries no text.
[[noreturn]] void Fail(int code, const std::string& line = {}) {
  if (!line.empty()) Diagnostic(line);
  throw code;
}

// The outcomes stay apart because ReadMethod gives them different codes: 7 for open, 6 for empty,
// 1 for too large and 5 for a failed read.
enum class SharedRead { Ok, OpenFailed, Empty, TooLarge, ReadFailed };

// Reads a whole regular file (a FIFO or device is refused, never waited on).
SharedRead ReadShared(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out) {
  std::string bytes;
  const FileResult read = ReadRegularFile(NativePath(path.c_str()), maxBytes, bytes);
  switch (read.status) {
    case FileStatus::Ok:
      break;
    case FileStatus::OpenFailed:
    case FileStatus::NotRegularFile:
      return SharedRead::OpenFailed;
    case FileStatus::TooLarge:
      return SharedRead::TooLarge;
    default:
      return SharedRead::ReadFailed;
  }
  // An empty file is a successful read for the file layer, so it is singled out here. On this and
  // the earlier returns the caller's vector is left as it was.
  if (bytes.empty()) return SharedRead::Empty;
  out.assign(bytes.begin(), bytes.end());
  return SharedRead::Ok;
}

// Whole minutes and the fraction, each turned into milliseconds and truncated.
DWORD Milliseconds(float value) {
  // Casting NaN or a huge double to an integer is undefined, so NaN counts as 0 and the rest is
  // held within a million minutes either way, which fits the 64-bit arithmetic below.
  const double minutes = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), -1e6, 1e6);
  const double whole = std::floor(minutes);
  // 1.5 minutes gives 1 * 60000 + 30000 = 90000. Because floor rounds down, -0.5 splits into -1
  // and 0.5 and gives -30000, which the cast to DWORD then wraps.
  return static_cast<DWORD>(static_cast<int64_t>(whole) * 60000 + static_cast<int64_t>((minutes - whole) * 60000.0));
}

// The body of a record that begins with its own u32 size (the size word included); a failed reader when the
// bytes given cannot hold it. The outer reader moves past the whole record.
serial::ByteReader SizedRecord(serial::ByteReader& r) {
  // The size counts its own four bytes: a size of 20 means 16 bytes of body. Testing size >= 4
  // first keeps size - 4 from wrapping to a huge number.
  const uint32_t size = r.u32();
  if (r.check(size >= 4 && size - 4 <= r.remaining())) return r.sub(size - 4);
  // Callers look at the returned reader's ok(), so the failure has to be marked on that one and
  // not just on the outer reader.
  serial::ByteReader failed;
  failed.fail();
  return failed;
}

// Stores the count, then all line ids, then all states, not id and state in pairs. One count
// covers both columns, which is why the callers first refuse a table whose columns differ in
// length.
bool WriteContacts(serial::ByteWriter& w, const IOContactTable& t) {
  w.u32(t.count());
  for (UBHID id : t.line) w.u32(id);
  for (uint32_t s : t.state) w.u32(s);
  return w.ok();
}

// A stored table of M lines; none (M = 0) keeps the table as it was.
bool ReadContacts(serial::ByteReader& r, IOContactTable& t) {
  const uint32_t m = r.u32();
  // A line takes 8 bytes, an id and a state. Dividing what remains, instead of multiplying m,
  // cannot overflow, and it bounds the count before memory is reserved for it.
  if (!r.check(m <= r.remaining() / 8)) return false;
  if (m == 0) return true;
  // Filled aside and moved over at the end, so a read that fails halfway leaves the caller's table
  // intact.
  IOContactTable stored;
  stored.line.resize(m);
  stored.state.resize(m);
  for (auto& id : stored.line) id = r.u32();
  for (auto& s : stored.state) s = r.u32();
  if (r.ok()) t = std::move(stored);
  return r.ok();
}

}  // namespace

// Gives six lines, 45 to 50, all set to be ignored.
IOContactTable IOContactTable::Default() {
  IOContactTable t;
  for (UBHID id = 45; id <= 50; ++id) {
    t.line.push_back(id);
    t.state.push_back(IO_CONTACT_IGNORE);
  }
  return t;
}

// ---------------------------------------------------------------------------------------------------------
// VXMsEvent

const OspreyParameterList VXMsEvent::kTransferExclusions{kExclusionIds, 8};

VXMsEvent::VXMsEvent() = default;
VXMsEvent::VXMsEvent(const int& eventNo) : eventNo_(static_cast<UINT>(eventNo)) {}
VXMsEvent::~VXMsEvent() = default;

// Copies by writing the event to memory and reading it back, so a new field is cloned as soon as
// Write and Read carry it. A field outside the record has to be copied by hand, as configBuilt_
// is. Failure of either half is reported as std::bad_alloc.
std::unique_ptr<VXMsEvent> VXMsEvent::Clone() const {
  auto copy = std::make_unique<VXMsEvent>();
  std::vector<uint8_t> image(GetSize());
  serial::ByteWriter w(image.data(), image.size());
  if (!const_cast<VXMsEvent*>(this)->Write(w)) throw std::bad_alloc();
  serial::ByteReader r(image.data(), image.size());
  if (!copy->Read(r)) throw std::bad_alloc();
  // The built flag is not part of the stored record, so the round trip alone would lose it.
  copy->configBuilt_ = configBuilt_;
  return copy;
}

// GetConfigMap answers from this stored description and not from the live configuration, so it has
// to be rebuilt after a load.
void VXMsEvent::Describe() { description_ = DescribeSetValues(); }

// With build 0 the path is just remembered and the call succeeds without touching the file;
// ApplySettings does the loading later. With build set, the file is read now.
BOOL VXMsEvent::SetConfig(const std::string& path, const OspreyParameterList& list, const int& build) {
  configFile_ = path;
  configBuilt_ = build;
  if (!build) return TRUE;
  std::vector<uint8_t> data;
  // Anything shorter than the two ".bic" header words holds no configuration.
  if (ReadShared(path, VXMsMethod::kMaxFileSize, data) != SharedRead::Ok || data.size() < 8) return FALSE;
  // Read into a local object first, so a file that does not parse leaves the event's present
  // configuration in place.
  CInstrumentConfig loaded;
  // The configuration body starts after the two header words, hence the offset of 8. The size test
  // above makes sure the subtraction cannot wrap.
  serial::ByteReader r(data.data() + 8, data.size() - 8);
  if (!loaded.read(r)) return FALSE;
  CopyConfiguration(loaded);
  // A list without ids means there is nothing to carry over. For a listed parameter the value read
  // with the get class is handed back through SetValue; ids the configuration does not have are
  // passed over.
  if (list.ids) {
    for (int32_t i = 0; i < list.count; ++i) {
      CEsiExprParam* p = nullptr;
      if (!AccessParameter(list.ids[i], p)) continue;
      double v = 0;
      p->AccessValue(&v, OSPREY_PARAM_CLASS_GET);
      p->SetValue(v);
    }
  }
  TransferConfiguration(this, kTransferExclusions);
  // Runs last so that the description takes in the carried-over values and the transfer as well.
  Describe();
  return TRUE;
}

// Takes the settings from an object instead of a file; the stored path and the built flag stay as
// they are.
BOOL VXMsEvent::SetConfig(const CInstrumentConfig& source) {
  CopyConfiguration(source);
  return TransferConfiguration(&source, kTransferExclusions);
}

// Hands out the event itself through its base class, not a copy, so the pointer is good for as
// long as the event lives and the caller must not delete it. An event without a configuration file
// gives null.
void VXMsEvent::GetConfig(CInstrumentConfig*& config) { config = configFile_.empty() ? nullptr : this; }

void VXMsEvent::GetConfigMap(VXMapIterator::ObjectMap* map) const {
  if (!map || !description_) return;
  // The description reaches the caller's map by way of bytes: it is flattened into a buffer of its
  // own reported size, then unflattened through an iterator laid over that map.
  std::vector<uint8_t> image(static_cast<size_t>(description_->GetObjSize()));
  if (!description_->Flatten(image.data(), image.size())) return;
  VXMapIterator over(map);
  over.UnFlatten(image.data(), image.size());
}

BOOL VXMsEvent::SaveConfiguration(const char* path, uint32_t type) {
  AssignSetToGet();
  return CInstrumentConfig::SaveConfiguration(path, type);
}

// Does the load that SetConfig put off. An event that is already built, or whose instrument
// settings are off, needs no file and counts as success, so calling this again costs nothing.
BOOL VXMsEvent::ApplySettings(const OspreyParameterList& list) {
  if (configBuilt_ || !instrSettings_) return TRUE;
  return SetConfig(configFile_, list, TRUE);
}

// An empty table is ignored, so this call cannot be used to clear the masses.
void VXMsEvent::SetMassTable(const MassTable& table) {
  if (table.count() == 0) return;
  massTable_ = table;
}

// Leaves the output as it was when the event has no masses. Callers that reuse a table must empty
// it first, as SelectEvent does.
void VXMsEvent::GetMassTable(MassTable& table) const {
  if (massTable_.count() > 0) table = massTable_;
}

uint32_t VXMsEvent::GetSize() const {
  const uint64_t size = uint64_t{kFixedSize} + configFile_.size() + 24ull * massTable_.count() +
                        8ull * contactOut_.count() + CInstrumentConfig::getSize();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Refuses before the first byte when the space is too small or the contact columns differ in
// length. The field order is the stored format and must mirror Read exactly.
bool VXMsEvent::Write(serial::ByteWriter& w) {
  const size_t start = w.position();
  const uint32_t size = GetSize();
  if (w.remaining() < size || contactOut_.line.size() != contactOut_.state.size()) return w.fail(), false;
  w.u32(size);
  w.u32(eventNo_);
  // The stored length includes the closing zero, so a path of 10 characters is announced as 11.
  w.u32(static_cast<uint32_t>(configFile_.size() + 1));
  w.textZ(configFile_);
  // The always-branch pair keeps the event first, the conditional pairs the segment first.
  w.u32(jump_.eventNo);
  w.u32(jump_.segNo);
  w.u32(onTrue_.segNo);
  w.u32(onTrue_.eventNo);
  w.u32(onFalse_.segNo);
  w.u32(onFalse_.eventNo);
  // The reserved bytes are written back just as Read took them in, so loading and saving does not
  // alter them.
  w.bytes(reserved1_.data(), reserved1_.size());
  w.bytes(reserved2_.data(), reserved2_.size());
  w.u32(switchMode_);
  w.f64(tic_);
  w.f64(baseInten_);
  w.u32(tagMask_);
  w.u32(intensityMode_);
  w.u32(massTable_.count());
  // Stored column by column: all masses, then all thresholds, then all tolerances.
  for (const auto* column : {&massTable_.mass, &massTable_.threshold, &massTable_.tolerance})
    for (double v : *column) w.f64(v);
  w.u32(static_cast<uint32_t>(instrSettings_));
  w.u32(static_cast<uint32_t>(acquisition_));
  w.u32(static_cast<uint32_t>(repeat_));
  w.u32(contactIn_);
  w.u32(static_cast<uint32_t>(eventContact_));
  WriteContacts(w, contactOut_);
  CInstrumentConfig::write(w);
  // The size word was written before the content, so it is checked against the bytes really
  // produced. A field added here but not in GetSize makes the write fail instead of giving a
  // record that readers step over wrongly.
  return w.ok() && w.position() - start == size;
}

// Works in a reader limited to this record, so damaged counts cannot run into the next one, and
// bytes left over at the end of the record are ignored. Fields are assigned as they come; after a
// false result the event may be half filled and should be dropped.
bool VXMsEvent::Read(serial::ByteReader& r) {
  serial::ByteReader b = SizedRecord(r);
  if (!b.ok()) return false;
  eventNo_ = b.u32();
  const uint32_t pathField = b.u32();
  configFile_ = b.fixedText(pathField);
  jump_.eventNo = b.u32();
  jump_.segNo = b.u32();
  onTrue_.segNo = b.u32();
  onTrue_.eventNo = b.u32();
  onFalse_.segNo = b.u32();
  onFalse_.eventNo = b.u32();
  b.bytes(reserved1_.data(), reserved1_.size());
  b.bytes(reserved2_.data(), reserved2_.size());
  switchMode_ = b.u32();
  tic_ = b.f64();
  baseInten_ = b.f64();
  tagMask_ = b.u32();
  intensityMode_ = b.u32();
  const uint32_t k = b.u32();
  // Three doubles per line make 24 bytes, so the count is checked against what is left before the
  // columns are sized.
  if (!b.check(k <= b.remaining() / 24)) return false;
  // A stored count of zero keeps the table the event already has.
  if (k > 0) {
    MassTable t;
    for (auto* column : {&t.mass, &t.threshold, &t.tolerance}) {
      column->resize(k);
      for (double& v : *column) v = b.f64();
    }
    massTable_ = std::move(t);
  }
  instrSettings_ = static_cast<BOOL>(b.u32());
  acquisition_ = static_cast<BOOL>(b.u32());
  repeat_ = static_cast<BOOL>(b.u32());
  contactIn_ = b.u32();
  eventContact_ = static_cast<BOOL>(b.u32());
  if (!ReadContacts(b, contactOut_) || !CInstrumentConfig::read(b)) return false;
  Describe();
  return true;
}

// Returns the position just past the written record, so records can be laid one after another in a
// buffer; null means nothing usable was written.
BYTE* VXMsEvent::Flatten(BYTE* p, size_t size) {
  if (!p) return nullptr;
  serial::ByteWriter w(p, size);
  return Write(w) ? p + w.position() : nullptr;
}

// Returns the position after the record, where the next one would start, or null when the bytes do
// not hold a complete event.
const BYTE* VXMsEvent::Unflatten(const BYTE* p, size_t size) {
  if (!p) return nullptr;
  serial::ByteReader r(p, size);
  return Read(r) ? p + r.position() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// VXMsSegment

VXMsSegment::VXMsSegment(const float& retTime, const float& duration, const UINT& number)
    : number_(number), retTime_(retTime), duration_(duration) {}

// Clones the events too, so the copy shares none with the original. They are pushed directly,
// without the duplicate check in AddEvent, because the source already kept its numbers unique.
std::unique_ptr<VXMsSegment> VXMsSegment::Clone() const {
  auto copy = std::make_unique<VXMsSegment>(retTime_, duration_, number_);
  copy->contact_ = contact_;
  copy->contactOut_ = contactOut_;
  for (const auto& e : events_) copy->events_.push_back(e->Clone());
  return copy;
}

// Stores a clone; the caller keeps its own event, and later changes to that one do not show here.
void VXMsSegment::AddEvent(const VXMsEvent& event) { AddEvent(event.Clone()); }

// Takes ownership and ignores null. This is where event numbers are kept unique within a segment:
// a second event with the same number throws 2 and is not stored.
void VXMsSegment::AddEvent(std::unique_ptr<VXMsEvent> event) {
  if (!event) return;
  if (FindEvent(event->GetEventNo())) Fail(2, "Duplicate Event encountered, Insertion failed,");
  events_.push_back(std::move(event));
}

BOOL VXMsSegment::DeleteEvent(const UINT& eventNo) {
  // Numbers are unique in a segment; searching from the end makes trimming a long segment from the end linear.
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if ((*it)->GetEventNo() == eventNo) {
      // A reverse iterator's base() points one element past it, so stepping on by one first gives
      // the element itself. For events 1, 2, 3 and number 3, std::next(it).base() is index 2. The
      // remaining events keep their numbers.
      events_.erase(std::next(it).base());
      return TRUE;
    }
  }
  return FALSE;
}

// Takes an index from 0; negative or too large gives null, which the indexed setters and getters
// below rely on.
VXMsEvent* VXMsSegment::GetEventAt(int index) const {
  return index >= 0 && static_cast<size_t>(index) < events_.size() ? events_[static_cast<size_t>(index)].get()
                                                                   : nullptr;
}

VXMsEvent* VXMsSegment::FindEvent(UINT eventNo) const {
  for (const auto& e : events_)
    if (e->GetEventNo() == eventNo) return e.get();
  return nullptr;
}

// Stops at the first event whose configuration cannot be loaded; events before it stay loaded.
BOOL VXMsSegment::ApplySettings(const OspreyParameterList& list) {
  for (const auto& e : events_)
    if (!e->ApplySettings(list)) return FALSE;
  return TRUE;
}

void VXMsSegment::SetContactOut(int index, const IOContactTable& table) {
  if (VXMsEvent* e = GetEventAt(index)) e->SetContactOut(table);
}
// On FALSE the caller's table is not touched.
BOOL VXMsSegment::GetContactOut(int index, IOContactTable& table) const {
  const VXMsEvent* e = GetEventAt(index);
  if (!e) return FALSE;
  table = e->GetContactOut();
  return TRUE;
}
void VXMsSegment::SetMassTable(int index, const MassTable& table) {
  if (VXMsEvent* e = GetEventAt(index)) e->SetMassTable(table);
}
void VXMsSegment::GetMassTable(int index, MassTable& table) const {
  if (const VXMsEvent* e = GetEventAt(index)) e->GetMassTable(table);
}

// Makes a setter and a getter for each of the three branch targets. The setter ignores an index
// that has no event; the getter answers FALSE and leaves the target alone.
#define VX_SEGMENT_TARGET(Name)                                     \
  void VXMsSegment::Set##Name(int index, const MsBranchTarget& t) { \
    if (VXMsEvent* e = GetEventAt(index)) e->Set##Name(t);          \
  }                                                                 \
  BOOL VXMsSegment::Get##Name(int index, MsBranchTarget& t) const { \
    const VXMsEvent* e = GetEventAt(index);                         \
    if (!e) return FALSE;                                           \
    t = e->Get##Name();                                             \
    return TRUE;                                                    \
  }
VX_SEGMENT_TARGET(JumpSegment)
VX_SEGMENT_TARGET(OnTrueJumpSegment)
VX_SEGMENT_TARGET(OnFalseJumpSegment)
#undef VX_SEGMENT_TARGET

uint32_t VXMsSegment::getSize() const {
  // The events report their own full record sizes, size words included, so they can simply be
  // added.
  uint64_t size = uint64_t{kFixedSize} + 8ull * contactOut_.count();
  for (const auto& e : events_) size += e->GetSize();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool VXMsSegment::write(serial::ByteWriter& w) const {
  const size_t start = w.position();
  const uint32_t size = getSize();
  // Checked before writing, since the size word promises this many bytes and both contact columns
  // are written under one count.
  if (w.remaining() < size || contactOut_.line.size() != contactOut_.state.size()) return w.fail(), false;
  w.u32(size);
  w.u32(number_);
  w.u32(static_cast<uint32_t>(events_.size()));
  w.f32(retTime_);
  w.f32(duration_);
  w.u32(static_cast<uint32_t>(contact_));
  WriteContacts(w, contactOut_);
  // Once the writer has failed the remaining events are skipped. The size comparison below covers
  // the nested records as well.
  for (const auto& e : events_)
    if (w.ok()) e->Write(w);
  return w.ok() && w.position() - start == size;
}

// Can fail in two ways: false for a damaged record, or a thrown 2 when two stored events carry the
// same number, because events enter through AddEvent. A caller must be ready for both.
bool VXMsSegment::read(serial::ByteReader& r) {
  serial::ByteReader b = SizedRecord(r);
  if (!b.ok()) return false;
  events_.clear();
  number_ = b.u32();
  const uint32_t count = b.u32();
  retTime_ = b.f32();
  duration_ = b.f32();
  contact_ = static_cast<BOOL>(b.u32());
  if (!ReadContacts(b, contactOut_)) return false;
  // Every event record holds at least its fixed fields and a configuration header.
  if (!b.check(count <= b.remaining() / (VXMsEvent::kFixedSize + CInstrumentConfig::kFixedSize))) return false;
  for (uint32_t i = 0; i < count; ++i) {
    auto e = std::make_unique<VXMsEvent>();
    if (!e->Read(b)) return false;
    AddEvent(std::move(e));
  }
  return true;
}

BYTE* VXMsSegment::flatten(BYTE* p, size_t size) const {
  if (!p) return nullptr;
  serial::ByteWriter w(p, size);
  return write(w) ? p + w.position() : nullptr;
}

const BYTE* VXMsSegment::unflatten(const BYTE* p, size_t size) {
  if (!p) return nullptr;
  serial::ByteReader r(p, size);
  return read(r) ? p + r.position() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// VXMsMethod: structure

VXMsMethod::VXMsMethod(const std::string& name, int lock) : name_(name), locking_(lock) {}

VXMsMethod::~VXMsMethod() = default;

// Stores a deep copy, so the caller's segment stays independent of the method.
void VXMsMethod::AddSegment(const VXMsSegment& segment) { AddSegment(segment.Clone()); }

void VXMsMethod::AddSegment(std::unique_ptr<VXMsSegment> segment) {
  if (!segment) return;
  // Public methods call one another with this lock held, for example SwitchEvent calling
  // SwitchSegment, so the lock has to allow the same thread to take it again.
  MsMethodLock guard(*this);
  try {
    // The vector holds owning pointers, so when it grows the segments stay where they are and
    // sel_.segment remains valid. The selection does not move to the new segment.
    segments_.push_back(std::move(segment));
  } catch (const std::bad_alloc&) {
    Fail(1, "Unable to Add Segment to the SegmentTable");
  }
}

// An unknown segment number is silently ignored, while a duplicate event number throws from the
// segment.
void VXMsMethod::AddEvent(const UINT& segNo, const VXMsEvent& event) {
  MsMethodLock guard(*this);
  if (VXMsSegment* s = FindSegment(segNo)) s->AddEvent(event);
}

void VXMsMethod::AddEvent(const VXMsEvent& event) {
  MsMethodLock guard(*this);
  if (sel_.segment) sel_.segment->AddEvent(event);
}

// Looks up by index from 0, not by segment number; FindSegment does the latter, and the first
// match wins there.
VXMsSegment* VXMsMethod::GetSegmentAt(int index) const {
  return index >= 0 && static_cast<size_t>(index) < segments_.size() ? segments_[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

VXMsSegment* VXMsMethod::FindSegment(UINT segNo) const {
  for (const auto& s : segments_)
    if (s->GetSegmentNo() == segNo) return s.get();
  return nullptr;
}

namespace {
// Reports which segment went by its address. The object is already destroyed when the caller sees
// that pointer, so it may be compared with the selection but not dereferenced.
template <class Pred>
bool EraseFirst(std::vector<std::unique_ptr<VXMsSegment>>& segments, Pred pred, const VXMsSegment*& erased) {
  for (auto it = segments.begin(); it != segments.end(); ++it) {
    if (pred(**it)) {
      erased = it->get();
      segments.erase(it);
      return true;
    }
  }
  return false;
}
}  // namespace

BOOL VXMsMethod::DeleteSegment(const UINT& segNo) {
  MsMethodLock guard(*this);
  const VXMsSegment* erased = nullptr;
  const UINT wanted = segNo;
  if (!EraseFirst(
          segments_, [&](const VXMsSegment& s) { return s.GetSegmentNo() == wanted; }, erased))
    return FALSE;
  // Segments are numbered again from 1: deleting 2 out of 1, 2, 3 turns 3 into 2. Branch targets
  // stored in events are not rewritten; GetReferenceSegmentLinks lists the events that point at a
  // segment.
  UINT n = 1;
  for (auto& s : segments_) s->SetSegmentNo(n++);
  // The selection must not keep a deleted segment; a kept one may have moved and been renumbered.
  if (sel_.segment == erased) {
    sel_ = Selection{};
  } else {
    for (size_t i = 0; i < segments_.size(); ++i)
      if (segments_[i].get() == sel_.segment)
        sel_.segIndex = static_cast<int>(i), sel_.segNo = sel_.segment->GetSegmentNo();
  }
  return TRUE;
}

// Deletes the first segment whose start time and duration both match within the tolerance. The
// remaining segments keep their numbers, unlike after deletion by number.
BOOL VXMsMethod::DeleteSegment(float retTime, float duration) {
  MsMethodLock guard(*this);
  const VXMsSegment* erased = nullptr;
  const bool done = EraseFirst(
      segments_,
      [&](const VXMsSegment& s) {
        return std::fabs(static_cast<double>(s.GetRetTime()) - retTime) <= kTimeTolerance &&
               std::fabs(static_cast<double>(s.GetDuration()) - duration) <= kTimeTolerance;
      },
      erased);
  if (!done) return FALSE;
  if (sel_.segment == erased) {
    sel_ = Selection{};
  } else {
    // A segment removed ahead of the selected one shifts it down, so its index is looked up again
    // by address.
    for (size_t i = 0; i < segments_.size(); ++i)
      if (segments_[i].get() == sel_.segment) sel_.segIndex = static_cast<int>(i);
  }
  return TRUE;
}

// Matches by start time and duration, not by identity, so the argument may be a copy of the
// segment to delete.
BOOL VXMsMethod::DeleteSegment(const VXMsSegment& segment) {
  return DeleteSegment(segment.GetRetTime(), segment.GetDuration());
}

BOOL VXMsMethod::DeleteEvent(const UINT& segNo, const UINT& eventNo) {
  MsMethodLock guard(*this);
  VXMsSegment* s = FindSegment(segNo);
  if (!s) return FALSE;
  const VXMsEvent* current = sel_.event;
  // Decided before the deletion, while the pointer still refers to a live event.
  const bool wasCurrent = current && s->FindEvent(eventNo) == current;
  if (!s->DeleteEvent(eventNo)) return FALSE;
  if (wasCurrent) {
    // Just the event half of the selection is reset; the segment stays selected.
    ClearEventSelection();
  } else if (s == sel_.segment && current) {
    // Earlier events may have moved down: with index 2 selected, deleting index 0 makes the
    // selected index 1.
    for (UINT i = 0; i < s->GetNumEvents(); ++i)
      if (s->GetEventAt(static_cast<int>(i)) == current) sel_.eventIndex = static_cast<int>(i);
  }
  return TRUE;
}

BOOL VXMsMethod::DeleteEvent(const UINT& eventNo) {
  MsMethodLock guard(*this);
  if (!sel_.segment) return FALSE;
  return DeleteEvent(sel_.segment->GetSegmentNo(), eventNo);
}

BOOL VXMsMethod::ChangeSegmentRetTime(const UINT& segNo, const float& retTime) {
  MsMethodLock guard(*this);
  VXMsSegment* s = FindSegment(segNo);
  if (!s) return FALSE;
  s->SetRetTime(retTime);
  return TRUE;
}

BOOL VXMsMethod::ChangeSegmentDuration(const UINT& segNo, const float& duration) {
  MsMethodLock guard(*this);
  VXMsSegment* s = FindSegment(segNo);
  if (!s) return FALSE;
  s->SetDuration(duration);
  return TRUE;
}

// The count is left alone when no segment is selected.
void VXMsMethod::GetNumEvents(UINT& count) const {
  MsMethodLock guard(*this);
  if (sel_.segment) count = sel_.segment->GetNumEvents();
}

// Here 0 means the selected segment, and any other value is a position counted from 1, not a
// lookup by segment number.
void VXMsMethod::GetNumEvents(const UINT& segNo, UINT& count) const {
  MsMethodLock guard(*this);
  const VXMsSegment* s = segNo == 0 ? sel_.segment : GetSegmentAt(static_cast<int>(segNo) - 1);
  if (s) count = s->GetNumEvents();
}

BOOL VXMsMethod::IsLastSegment() const {
  MsMethodLock guard(*this);
  // Testing for an empty method first also keeps size() - 1 from wrapping around.
  return !segments_.empty() && static_cast<size_t>(sel_.segIndex) == segments_.size() - 1;
}

void VXMsMethod::GetDuration(const UINT& segNo, float& duration) const {
  MsMethodLock guard(*this);
  const VXMsSegment* s = FindSegment(segNo);
  // An unknown segment gives a duration of 0, so the caller cannot tell it from a segment of zero
  // length.
  duration = s ? s->GetDuration() : 0.0f;
}

void VXMsMethod::GetTotalTime(float& minutes) const {
  MsMethodLock guard(*this);
  minutes = 0;
  // The total is the sum of the durations; start times play no part, so gaps between segments are
  // not counted.
  for (const auto& s : segments_) minutes += s->GetDuration();
}

void VXMsMethod::GetTotalTime(DWORD& milliseconds) const {
  float minutes;
  GetTotalTime(minutes);
  milliseconds = Milliseconds(minutes);
}

void VXMsMethod::GetTotalTime(std::string& text) const {
  float minutes;
  GetTotalTime(minutes);
  float seconds = minutes * 60;
  // The 0 asks for seconds to text. A total of 90.5 minutes becomes 5430 seconds and the text
  // 013030.
  ConvertTime(0, text, seconds);
}

// Gives the selected segment's duration as copied into the selection when it was made.
void VXMsMethod::GetDuration(DWORD& milliseconds) const { milliseconds = Milliseconds(sel_.duration); }

// ---------------------------------------------------------------------------------------------------------
// VXMsMethod: selection

void VXMsMethod::ClearEventSelection() {
  // Resets the event half of sel_ and keeps the segment half. Needed when the selected event is
  // deleted or the selected segment has no events, so that no pointer to an event outside the
  // selection is left behind.
  sel_.event = nullptr;
  sel_.eventIndex = 0;
  sel_.eventNo = 0;
  sel_.contactIn = UBHID_NONE;
  sel_.eventContactOut = {};
  sel_.instrSettings = FALSE;
  sel_.switchMode = EVENT_SWITCH_ALWAYS;
  sel_.repeat = FALSE;
  sel_.eventContact = FALSE;
  sel_.acquisition = FALSE;
  sel_.tic = 0;
  sel_.baseInten = 0;
  sel_.intensityMode = 0;
  sel_.tagMask = 0;
  sel_.mass = {};
  sel_.jump = sel_.onTrue = sel_.onFalse = {};
}

// Copies the segment's values into sel_. An index without a segment leaves the old selection in
// place.
void VXMsMethod::SelectSegment(int index) {
  VXMsSegment* s = GetSegmentAt(index);
  if (!s) return;
  sel_.segIndex = index;
  sel_.segment = s;
  sel_.segNo = s->GetSegmentNo();
  sel_.retTime = s->GetRetTime();
  sel_.duration = s->GetDuration();
  sel_.segContactOut = s->GetContactOut();
  sel_.segContact = s->IsSegmentContactEnabled();
  // The event selection must follow the segment, otherwise sel_.event would still point into the
  // previous one. The first event is taken, or none if the segment is empty.
  if (s->GetNumEvents() > 0)
    SelectEvent(0);
  else
    ClearEventSelection();
}

void VXMsMethod::SelectEvent(int index) {
  VXMsEvent* e = sel_.segment ? sel_.segment->GetEventAt(index) : nullptr;
  if (!e) return;
  sel_.eventIndex = index;
  sel_.event = e;
  sel_.eventNo = e->GetEventNo();
  sel_.eventContactOut = e->GetContactOut();
  sel_.contactIn = e->GetContactIn();
  sel_.instrSettings = e->IsInstrumentSettingsEnabled();
  sel_.switchMode = e->GetEventSwitchMode();
  sel_.repeat = e->GetContactRepeatMode();
  sel_.eventContact = e->IsEventContactEnabled();
  sel_.segContact = sel_.segment->IsSegmentContactEnabled();
  sel_.acquisition = e->IsAcquizitionEnabled();
  sel_.tic = e->GetTicValue();
  sel_.baseInten = e->GetBaseInten();
  sel_.intensityMode = e->GetEventIntensityMode();
  sel_.tagMask = e->GetEventType();
  // GetMassTable does not write when the event has no masses, so without this reset the previous
  // event's table would stay in the selection.
  sel_.mass = {};
  e->GetMassTable(sel_.mass);
  sel_.jump = e->GetJumpSegment();
  sel_.onTrue = e->GetOnTrueJumpSegment();
  sel_.onFalse = e->GetOnFalseJumpSegment();
}

void VXMsMethod::SwitchSegment(UINT segNo) {
  MsMethodLock guard(*this);
  for (size_t i = 0; i < segments_.size(); ++i)
    if (segments_[i]->GetSegmentNo() == segNo) SelectSegment(static_cast<int>(i));
}

void VXMsMethod::SwitchSegment(float time) {
  MsMethodLock guard(*this);
  // Every match is taken in turn, so the last one wins.
  for (size_t i = 0; i < segments_.size(); ++i)
    if (std::fabs(static_cast<double>(segments_[i]->GetRetTime()) - static_cast<double>(time)) <= kTimeTolerance)
      SelectSegment(static_cast<int>(i));
}

void VXMsMethod::SwitchNextSegment() {
  MsMethodLock guard(*this);
  if (segments_.empty()) return;
  size_t next = static_cast<size_t>(sel_.segIndex) + 1;
  // Wraps around: after index 2 of three segments comes index 0.
  if (next >= segments_.size()) next = 0;
  SelectSegment(static_cast<int>(next));
}

void VXMsMethod::SwitchEvent(UINT eventNo) {
  MsMethodLock guard(*this);
  if (!sel_.segment) return;
  for (UINT i = 0; i < sel_.segment->GetNumEvents(); ++i)
    if (sel_.segment->GetEventAt(static_cast<int>(i))->GetEventNo() == eventNo) SelectEvent(static_cast<int>(i));
}

void VXMsMethod::SwitchEvent(float time, UINT eventNo) {
  MsMethodLock guard(*this);
  // The order matters: selecting a segment jumps to its first event, and the event number is then
  // looked for in that segment. When no segment matches the time, the search runs in the one
  // already selected.
  SwitchSegment(time);
  SwitchEvent(eventNo);
}

void VXMsMethod::SwitchNextEvent() {
  MsMethodLock guard(*this);
  if (!sel_.segment || sel_.segment->GetNumEvents() == 0) return;
  UINT next = static_cast<UINT>(sel_.eventIndex) + 1;
  // Wraps to the first event of the same segment; it does not go on to the next segment.
  if (next >= sel_.segment->GetNumEvents()) next = 0;
  SelectEvent(static_cast<int>(next));
}

// ---------------------------------------------------------------------------------------------------------
// VXMsMethod: event settings

VXMsEvent* VXMsMethod::EventAtPosition(const VXMsSegment* segment, UINT pos) const {
  // Positions count from 1 while GetEventAt counts from 0, so position 3 is index 2. Position 0
  // gives null here.
  return segment && pos > 0 ? segment->GetEventAt(static_cast<int>(pos) - 1) : nullptr;
}

// The pointers pick the event: without pos the selected one, with pos alone that position in the
// selected segment, with both that position in the segment of that number. When no such event
// exists, f is not called and the set request has no effect.
void VXMsMethod::SetOn(const UINT* segNo, const UINT* pos, const std::function<void(VXMsEvent&)>& f) {
  MsMethodLock guard(*this);
  VXMsEvent* e = nullptr;
  if (!pos)
    e = sel_.event;
  else if (!segNo)
    e = EventAtPosition(sel_.segment, *pos);
  else
    e = EventAtPosition(FindSegment(*segNo), *pos);
  if (e) f(*e);
}

// Position 0 calls f with null, which tells the caller to answer from the values copied into sel_.
// Other positions read the event itself. If there is none there, f is not called and the caller's
// outputs keep their values.
void VXMsMethod::GetFrom(UINT pos, const std::function<void(const VXMsEvent*)>& f) const {
  MsMethodLock guard(*this);
  if (pos == 0) {
    f(nullptr);
  } else if (const VXMsEvent* e = EventAtPosition(sel_.segment, pos)) {
    f(e);
  }
}

void VXMsMethod::SetEventSwitchMode(const UINT& mode, const UBHID& contactIn) {
  SetOn(nullptr, nullptr, [&](VXMsEvent& e) { e.SetEventSwitchMode(mode), e.SetContactIn(contactIn); });
}
void VXMsMethod::SetEventSwitchMode(const UINT& pos, const UINT& mode, const UBHID& contactIn) {
  SetOn(nullptr, &pos, [&](VXMsEvent& e) { e.SetEventSwitchMode(mode), e.SetContactIn(contactIn); });
}
void VXMsMethod::SetEventSwitchMode(const UINT& segNo, const UINT& pos, const UINT& mode, const UBHID& contactIn) {
  SetOn(&segNo, &pos, [&](VXMsEvent& e) { e.SetEventSwitchMode(mode), e.SetContactIn(contactIn); });
}
UINT VXMsMethod::GetEventSwitchMode(UBHID& contactIn, UINT pos) const {
  // Stays 0 when the position holds no event; contactIn is then left untouched.
  UINT mode = 0;
  GetFrom(pos, [&](const VXMsEvent* e) {
    mode = e ? e->GetEventSwitchMode() : sel_.switchMode;
    contactIn = e ? e->GetContactIn() : sel_.contactIn;
  });
  return mode;
}

void VXMsMethod::SetEventMassTable(const MassTable& table) {
  SetOn(nullptr, nullptr, [&](VXMsEvent& e) { e.SetMassTable(table); });
}
void VXMsMethod::SetEventMassTable(const UINT& pos, const MassTable& table) {
  SetOn(nullptr, &pos, [&](VXMsEvent& e) { e.SetMassTable(table); });
}
void VXMsMethod::SetEventMassTable(const UINT& segNo, const UINT& pos, const MassTable& table) {
  SetOn(&segNo, &pos, [&](VXMsEvent& e) { e.SetMassTable(table); });
}
void VXMsMethod::GetEventMassTable(MassTable& table, UINT pos) const {
  GetFrom(pos, [&](const VXMsEvent* e) {
    if (e)
      e->GetMassTable(table);
    else
      table = sel_.mass;
  });
}

// Builds three setters and a getter for one branch target. The setters differ by argument count:
// two for the selected event, three with a position, four with a segment number as well; the
// target segment and event come last. The getter fills both outputs but returns TRUE just for a
// target segment other than 0, so a target of segment 0, event 4 gives FALSE.
#define VX_METHOD_TARGET(Method, EventSet, EventGet, Field)                                            \
  void VXMsMethod::Set##Method(const UINT& seg, const UINT& evt) {                                     \
    SetOn(nullptr, nullptr, [&](VXMsEvent& e) { e.EventSet(MsBranchTarget{seg, evt}); });              \
  }                                                                                                    \
  void VXMsMethod::Set##Method(const UINT& pos, const UINT& seg, const UINT& evt) {                    \
    SetOn(nullptr, &pos, [&](VXMsEvent& e) { e.EventSet(MsBranchTarget{seg, evt}); });                 \
  }                                                                                                    \
  void VXMsMethod::Set##Method(const UINT& segNo, const UINT& pos, const UINT& seg, const UINT& evt) { \
    SetOn(&segNo, &pos, [&](VXMsEvent& e) { e.EventSet(MsBranchTarget{seg, evt}); });                  \
  }                                                                                                    \
  BOOL VXMsMethod::Get##Method(UINT& seg, UINT& evt, UINT pos) const {                                 \
    BOOL found = FALSE;                                                                                \
    GetFrom(pos, [&](const VXMsEvent* e) {                                                             \
      const MsBranchTarget t = e ? e->EventGet() : sel_.Field;                                         \
      seg = t.segNo;                                                                                   \
      evt = t.eventNo;                                                                                 \
      found = t.segNo != 0;                                                                            \
    });                                                                                                \
    return found;                                                                                      \
  }
VX_METHOD_TARGET(JumpSegmentNo, SetJumpSegment, GetJumpSegment, jump)
VX_METHOD_TARGET(OnTrueJumpSegmentNo, SetOnTrueJumpSegment, GetOnTrueJumpSegment, onTrue)
VX_METHOD_TARGET(OnFalseJumpSegmentNo, SetOnFalseJumpSegment, GetOnFalseJumpSegment, onFalse)
#undef VX_METHOD_TARGET

void VXMsMethod::SetEventContactOutTable(const IOContactTable& table) {
  SetOn(nullptr, nullptr, [&](VXMsEvent& e) { e.SetContactOut(table); });
}
void VXMsMethod::SetEventContactOutTable(const UINT& pos, const IOContactTable& table) {
  SetOn(nullptr, &pos, [&](VXMsEvent& e) { e.SetContactOut(table); });
}
void VXMsMethod::SetEventContactOutTable(const UINT& segNo, const UINT& pos, const IOContactTable& table) {
  SetOn(&segNo, &pos, [&](VXMsEvent& e) { e.SetContactOut(table); });
}
void VXMsMethod::GetEventContactOutTable(IOContactTable& table) const { GetEventContactOutTable(0, table); }
void VXMsMethod::GetEventContactOutTable(const UINT& pos, IOContactTable& table) const {
  // With position 0 the copy in the selection is returned; other positions read the event.
  GetFrom(pos, [&](const VXMsEvent* e) { table = e ? e->GetContactOut() : sel_.eventContactOut; });
}

void VXMsMethod::SetSegmentContactOutTable(const IOContactTable& table) {
  MsMethodLock guard(*this);
  if (!sel_.segment) return;
  sel_.segment->SetContactOut(table);
  // The selection holds its own copy of this table, so both are set together.
  sel_.segContactOut = table;
}

BOOL VXMsMethod::GetSegmentContactOutTable(IOContactTable& table) const {
  MsMethodLock guard(*this);
  if (!sel_.segment) return FALSE;
  table = sel_.segment->GetContactOut();
  // The table is filled even when FALSE comes back because the contact is disabled; it is left
  // alone just when no segment is selected.
  return sel_.segment->IsSegmentContactEnabled();
}

void VXMsMethod::EnableSegmentContact(const BOOL& enable, const UINT& segNo) {
  MsMethodLock guard(*this);
  // The number is compared with the selected position counted from 1 before any lookup by segment
  // number. The copied flag must change along with the segment, because IsSegmentContactEnabled
  // answers from it.
  if (sel_.segment && segNo == static_cast<UINT>(sel_.segIndex) + 1) {
    sel_.segment->EnableSegmentContact(enable);
    sel_.segContact = enable;
  } else if (VXMsSegment* s = FindSegment(segNo)) {
    s->EnableSegmentContact(enable);
  }
}

BOOL VXMsMethod::IsSegmentContactEnabled(const UINT& segNo) const {
  MsMethodLock guard(*this);
  if (sel_.segment && segNo == static_cast<UINT>(sel_.segIndex) + 1) return sel_.segContact;
  const VXMsSegment* s = FindSegment(segNo);
  return s ? s->IsSegmentContactEnabled() : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// VXMsMethod: instrument configuration of events

BOOL VXMsMethod::GetInstrumentConfigFile(const UINT& segNo, const UINT& eventNo, std::string& path) const {
  // Events are found by their number here, not by position as in the event setters above.
  MsMethodLock guard(*this);
  const VXMsSegment* s = FindSegment(segNo);
  const VXMsEvent* e = s ? s->FindEvent(eventNo) : nullptr;
  if (!e) return FALSE;
  path = e->GetConfigFile();
  return TRUE;
}

BOOL VXMsMethod::GetInstrumentConfigFile(const UINT& eventNo, std::string& path) const {
  MsMethodLock guard(*this);
  const VXMsEvent* e = sel_.segment ? sel_.segment->FindEvent(eventNo) : nullptr;
  if (!e) return FALSE;
  path = e->GetConfigFile();
  return TRUE;
}

BOOL VXMsMethod::GetInstrumentConfigFile(std::string& path) const {
  MsMethodLock guard(*this);
  if (!sel_.event) return FALSE;
  path = sel_.event->GetConfigFile();
  return TRUE;
}

BOOL VXMsMethod::SetInstrumentConfig(const UINT& segNo, const UINT& eventNo, const std::string& path,
                                     const OspreyParameterList& list) {
  MsMethodLock guard(*this);
  VXMsSegment* s = FindSegment(segNo);
  VXMsEvent* e = s ? s->FindEvent(eventNo) : nullptr;
  // Passes TRUE, so the file is loaded at once and a load failure reaches the caller.
  return e ? e->SetConfig(path, list, TRUE) : FALSE;
}

BOOL VXMsMethod::SetInstrumentConfig(const std::string& path, const OspreyParameterList& list) {
  MsMethodLock guard(*this);
  return sel_.event ? sel_.event->SetConfig(path, list, TRUE) : FALSE;
}

void VXMsMethod::GetInstConfig(CInstrumentConfig*& config) const {
  MsMethodLock guard(*this);
  // Leaves the caller's pointer alone when no event is selected. Otherwise it becomes the live
  // event, or null if that event has no configuration file.
  if (sel_.event) sel_.event->GetConfig(config);
}

void VXMsMethod::GetInstSetValueMap(VXMapIterator::ObjectMap* map) const {
  MsMethodLock guard(*this);
  if (sel_.event) sel_.event->GetConfigMap(map);
}

BOOL VXMsMethod::SaveConfiguration(const char* path, uint32_t type) {
  MsMethodLock guard(*this);
  return sel_.event ? sel_.event->SaveConfiguration(path, type) : FALSE;
}

BOOL VXMsMethod::ReceiveConfiguration(VXMapIterator& values) {
  MsMethodLock guard(*this);
  return sel_.event ? sel_.event->ReceiveConfiguration(values) : FALSE;
}

namespace {
// The first segment starting within the tolerance of `time`, else the last one.
VXMsSegment* SegmentNear(const std::vector<std::unique_ptr<VXMsSegment>>& segments, float time) {
  // Compares start times in double and takes the first match, where SwitchSegment by time ends on
  // the last.
  for (const auto& s : segments)
    if (std::fabs(static_cast<double>(s->GetRetTime()) - static_cast<double>(time)) <= kTimeTolerance) return s.get();
  return segments.empty() ? nullptr : segments.back().get();
}
}  // namespace

// Addresses an event by time without changing the selection. A time that matches no segment falls
// back to the last one, so the call fails just when the method is empty or that segment lacks the
// event number.
BOOL VXMsMethod::ReceiveConfiguration(VXMapIterator& values, float time, UINT eventNo) {
  MsMethodLock guard(*this);
  VXMsSegment* s = SegmentNear(segments_, time);
  VXMsEvent* e = s ? s->FindEvent(eventNo) : nullptr;
  return e ? e->ReceiveConfiguration(values) : FALSE;
}

// Transfers into the event's existing configuration, leaving out kTransferExclusions. It does not
// copy the whole source first, as SetConfig from an object does.
BOOL VXMsMethod::ApplySettings(const CInstrumentConfig& config, const float& time, const UINT& eventNo) {
  MsMethodLock guard(*this);
  VXMsSegment* s = SegmentNear(segments_, time);
  VXMsEvent* e = s ? s->FindEvent(eventNo) : nullptr;
  return e ? e->TransferConfiguration(&config, VXMsEvent::kTransferExclusions) : FALSE;
}

BOOL VXMsMethod::ApplySettings(const CInstrumentConfig& config) {
  MsMethodLock guard(*this);
  return sel_.event ? sel_.event->TransferConfiguration(&config, VXMsEvent::kTransferExclusions) : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// VXMsMethod: validation

BOOL VXMsMethod::IsValidBicFiles(UINT& count, std::vector<_MsMethodErrorTable>& table) const {
  MsMethodLock guard(*this);
  table.clear();
  for (const auto& s : segments_)
    for (UINT i = 0; i < s->GetNumEvents(); ++i) {
      const VXMsEvent* e = s->GetEventAt(static_cast<int>(i));
      // Checks that a path is set where instrument settings are enabled; the file itself is not
      // opened. The table lists the segment and event numbers of those without one.
      if (e->IsInstrumentSettingsEnabled() && e->GetConfigFile().empty())
        table.push_back({s->GetSegmentNo(), e->GetEventNo()});
    }
  count = static_cast<UINT>(table.size());
  return count == 0;
}

// Serves both reference queries: a null eventNo asks who points at the segment from outside it,
// otherwise who points at that one event.
void VXMsMethod::Links(const UINT& segNo, const UINT* eventNo, UINT& count,
                       std::vector<_MsMethodErrorTable>& table) const {
  MsMethodLock guard(*this);
  table.clear();
  for (const auto& s : segments_)
    for (UINT i = 0; i < s->GetNumEvents(); ++i) {
      const VXMsEvent* e = s->GetEventAt(static_cast<int>(i));
      std::vector<MsBranchTarget> links;
      // Looks just at the targets that apply in the event's mode: the jump for the always mode,
      // the true and false branches for the others. Targets of the unused kind are not reported.
      if (e->GetEventSwitchMode() == EVENT_SWITCH_ALWAYS)
        links = {e->GetJumpSegment()};
      else
        links = {e->GetOnTrueJumpSegment(), e->GetOnFalseJumpSegment()};
      for (const MsBranchTarget& t : links) {
        // Say segment 2 holds events 1 and 3, and both jump to segment 2, event 3. Asking about
        // that event lists event 1 but not event 3 itself. Asking about segment 2 lists neither,
        // since both links start inside it.
        bool counts;
        if (eventNo)  // only the target event itself does not count
          counts =
              t.segNo == segNo && t.eventNo == *eventNo && !(s->GetSegmentNo() == segNo && e->GetEventNo() == *eventNo);
        else  // links inside the segment do not count
          counts = t.segNo == segNo && s->GetSegmentNo() != segNo;
        // Added per link, so an event whose two branches both hit the target appears twice and
        // counts twice.
        if (counts) table.push_back({s->GetSegmentNo(), e->GetEventNo()});
      }
    }
  count = static_cast<UINT>(table.size());
}

BOOL VXMsMethod::GetReferenceSegmentLinks(const UINT& segNo, UINT& count,
                                          std::vector<_MsMethodErrorTable>& table) const {
  Links(segNo, nullptr, count, table);
  return count > 0;
}

BOOL VXMsMethod::GetReferenceEventLinks(const UINT& segNo, const UINT& eventNo, UINT& count,
                                        std::vector<_MsMethodErrorTable>& table) const {
  Links(segNo, &eventNo, count, table);
  return count > 0;
}

// ---------------------------------------------------------------------------------------------------------
// VXMsMethod: persistence

uint32_t VXMsMethod::getSize() const {
  MsMethodLock guard(*this);
  // The 17 bytes are the size word, the name length, the name's closing zero, the reset flag and
  // the segment count: 4 + 4 + 1 + 4 + 4. A method named abc without segments takes 20.
  uint64_t size = 17 + uint64_t{name_.size()};
  for (const auto& s : segments_) size += s->getSize();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool VXMsMethod::write(serial::ByteWriter& w) const {
  MsMethodLock guard(*this);
  // A name the reader would refuse is not written.
  if (name_.size() + 1 > kMaxNameField) return w.fail(), false;
  const size_t start = w.position();
  const uint32_t size = getSize();
  w.u32(size);
  w.u32(static_cast<uint32_t>(name_.size() + 1));
  w.textZ(name_);
  w.u32(static_cast<uint32_t>(resetAtEnd_));
  w.u32(static_cast<uint32_t>(segments_.size()));
  for (const auto& s : segments_)
    if (w.ok()) s->write(w);
  // Catches any difference between getSize and what was written, in the segments as well as in the
  // method's own fields.
  return w.ok() && w.position() - start == size;
}

bool VXMsMethod::read(serial::ByteReader& r) {
  MsMethodLock guard(*this);
  // Segments and selection are dropped together, since the selection points into the segments. The
  // old content is gone even if the read then fails.
  segments_.clear();
  sel_ = Selection{};
  serial::ByteReader b = SizedRecord(r);
  if (!b.ok()) return false;
  const uint32_t nameField = b.u32();
  if (!b.ok()) return false;
  // Thrown as 9 instead of returned as false, so that ReadFileImage can pass this code on; a plain
  // false becomes 5 there.
  if (nameField > kMaxNameField) throw 9;
  std::string name = b.fixedText(nameField);
  const uint32_t reset = b.u32();
  const uint32_t count = b.u32();
  // A segment takes at least its fixed fields, which bounds the count before any segment is built.
  // The name and reset flag are taken over after this check.
  if (!b.check(count <= b.remaining() / VXMsSegment::kFixedSize)) return false;
  name_ = std::move(name);
  resetAtEnd_ = static_cast<BOOL>(reset);
  for (uint32_t i = 0; i < count; ++i) {
    auto s = std::make_unique<VXMsSegment>();
    // Segments read so far stay in the method on failure; ReadFileImage and RebuildMethod call
    // Clear for that reason.
    if (!s->read(b)) return false;
    AddSegment(std::move(s));
  }
  return true;
}

// Empties the tree and the selection pointing into it, but keeps the name, the version words and
// raw_. The callers here already hold the lock.
void VXMsMethod::Clear() {
  segments_.clear();
  sel_ = Selection{};
}

// Builds the complete file content in memory. An empty vector means the method could not be
// written, and both WriteMethod versions turn that into code 5.
std::vector<uint8_t> VXMsMethod::FileImage() const {
  MsMethodLock guard(*this);
  std::vector<uint8_t> out;
  try {
    out.resize(kFileHeaderSize + size_t{getSize()});
  } catch (const std::bad_alloc&) {
    Fail(1, "Resource allocation failed.");
  }
  serial::ByteWriter w(out.data(), out.size());
  // The header words are those of the loaded file, so saving it again keeps them.
  w.u32(version_);
  w.u32(word2_);
  w.bytes(kTag, sizeof kTag);
  if (!write(w) || w.position() != out.size()) out.clear();
  return out;
}

void VXMsMethod::ReadFileImage(const std::vector<uint8_t>& data, const std::string& source) {
  MsMethodLock guard(*this);
  // Releases raw_ before throwing, so that GetXferBuffer does not offer the bytes of a method that
  // failed to load.
  auto fail = [&](int code, const std::string& line = {}) {
    raw_.clear();
    raw_.shrink_to_fit();
    if (!line.empty()) Diagnostic(line);
    throw code;
  };
  if (data.size() < kFileHeaderSize) fail(5, "Exception trapped while reading " + source);
  serial::ByteReader r(data.data(), data.size());
  const uint32_t version = r.u32();
  word2_ = r.u32();
  char tag[4];
  r.bytes(tag, sizeof tag);
  try {
    // Keeps the record without the 12-byte header. GetXferBuffer hands out these bytes, and
    // RebuildMethod expects the same form.
    raw_.assign(data.begin() + kFileHeaderSize, data.end());
  } catch (const std::bad_alloc&) {
    raw_.clear();
    Fail(1, "Resource allocation failed.");
  }
  if (std::memcmp(tag, kTag, 3) != 0) fail(9);
  // Older versions are refused with 8. Newer ones are let through, and version_ takes the file's
  // number.
  if (version < kVersion) fail(8, "Version Mispatch");
  version_ = version;
  bool ok = false;
  try {
    serial::ByteReader image(raw_.data(), raw_.size());
    // Besides returning false, read can throw: 9 for an oversized name field, 2 for a duplicate
    // event. Either way the half-built tree is cleared; a thrown code goes on unchanged, while
    // false becomes 5.
    ok = read(image);
  } catch (int code) {
    Clear();
    fail(code);
  }
  if (!ok) {
    Clear();
    fail(5, "Exception trapped while reading " + source);
  }
}

void VXMsMethod::ReadMethod(const std::string& path) {
  std::vector<uint8_t> data;
  // The notes name the file: no handle of it is open once the read returns.
  switch (ReadShared(path, kMaxFileSize, data)) {
    case SharedRead::Ok:
      break;
    case SharedRead::OpenFailed:
      // Fail does not return, so the cases cannot run into one another.
      Fail(7, "Unable to open MsMethod " + path);
    case SharedRead::Empty:
      Fail(6, "MsMethod file " + path + " is empty.");
    case SharedRead::TooLarge:
      Fail(1, "Resource allocation failed.");
    case SharedRead::ReadFailed:
      Fail(5, "Exception trapped while reading " + path);
  }
  ReadFileImage(data, path);
}

void VXMsMethod::ReadMethod(const VXStream& constStream) {
  // The stream is passed as const, but moving its pointer and reading need a non-const object; the
  // caller's stream position does change.
  VXStream& stream = const_cast<VXStream&>(constStream);
  const DWORD size = stream.GetSize();
  if (size == 0) Fail(6, "MsMethod file is empty.");
  std::string name;
  stream.GetName(&name);
  std::vector<uint8_t> data;
  try {
    data.resize(size);
  } catch (const std::bad_alloc&) {
    Fail(1, "Resource allocation failed.");
  }
  // Rewinds first, so the whole stream is read wherever the caller had left it.
  if (stream.SetFilePointer(0, 0) != 0 || !stream.Read(data.data(), size))
    Fail(5, "Exception trapped while reading " + name);
  ReadFileImage(data, name);
}

void VXMsMethod::WriteMethod(const VXStream* constStream) {
  if (!constStream) Fail(7, "Invalid Handle ");
  // The image is built before the stream is touched, so a method that cannot be written leaves the
  // stream as it was.
  const std::vector<uint8_t> data = FileImage();
  VXStream* stream = const_cast<VXStream*>(constStream);
  if (data.empty() || !stream->Write(data.data(), static_cast<DWORD>(data.size())))
    Fail(5, "Unable to write MsMethod ");
}

void VXMsMethod::WriteMethod(const std::string& path) {
  {
    MsMethodLock guard(*this);
    // The path becomes the method's name and is stored in the record, so it has to be set before
    // the image is built. It stays set even if writing then fails, and a path too long for the
    // name field makes the image empty.
    name_ = path;
  }
  const std::vector<uint8_t> data = FileImage();
  if (data.empty()) Fail(5, "Unable to write MsMethod " + name_ + " to " + path);
  // Written beside the target and renamed over it: a failed write keeps the old method.
  const FileResult result =
      WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (result.status == FileStatus::OpenFailed) Fail(7, "Unable to open MsMethod " + path);
  if (!result.Ok()) Fail(5, "Unable to write MsMethod " + name_ + " to " + path);
}

void VXMsMethod::SaveMethod(const std::string& path, const OspreyParameterList& list) {
  {
    MsMethodLock guard(*this);
    // Loads the configurations that were put off. This must come before WriteMethod, because the
    // image holds the events as they are at that moment.
    for (const auto& s : segments_) s->ApplySettings(list);
  }
  WriteMethod(path);
}

// Counterpart of GetXferBuffer: takes a bare method record. It has no file header, so the version
// words are set to the current constants here.
void VXMsMethod::RebuildMethod(const BYTE* image, const UINT& size) {
  MsMethodLock guard(*this);
  Clear();
  raw_.clear();
  name_.clear();
  version_ = kVersion;
  word2_ = kHeaderWord2;
  try {
    // A null or empty image leaves raw_ empty; the read below then fails and the call ends with
    // code 5.
    if (image && size) raw_.assign(image, image + size);
  } catch (const std::bad_alloc&) {
    Fail(1, "Resource allocation failed.");
  }
  bool ok = false;
  try {
    serial::ByteReader r(raw_.data(), raw_.size());
    ok = read(r);
  } catch (int) {
    // Drops what was read before the error, then passes the code on unchanged.
    Clear();
    throw;
  }
  if (!ok) {
    Clear();
    throw 5;
  }
}

// Points straight into raw_, so the buffer is good until the next load or rebuild. It holds the
// record as it was loaded; later edits to the method do not show in it. Without an image the
// result is null and size 0.
void VXMsMethod::GetXferBuffer(const BYTE*& buffer, UINT& size) const {
  MsMethodLock guard(*this);
  buffer = raw_.empty() ? nullptr : raw_.data();
  size = static_cast<UINT>(raw_.size());
}

BOOL VXMsMethod::GetVersionInfo(UINT& version, UINT& word2) const {
  version = version_;
  word2 = word2_;
  return TRUE;
}

// Reads the header words without loading the method. On FALSE both outputs tell the reason: 65535
// for a file that cannot be opened or is empty, 65534 for one that is too large, fails to read or
// is shorter than the header.
BOOL VXMsMethod::GetVersionInfo(const std::string& path, UINT& version, UINT& word2) {
  version = word2 = 65535;
  std::vector<uint8_t> data;
  switch (ReadShared(path, kMaxFileSize, data)) {
    case SharedRead::Ok:
      break;
    case SharedRead::Empty:
      return FALSE;
    case SharedRead::OpenFailed:
      return FALSE;
    default:
      version = word2 = 65534;
      return FALSE;
  }
  if (data.size() < kFileHeaderSize) {
    version = word2 = 65534;
    return FALSE;
  }
  serial::ByteReader r(data.data(), kFileHeaderSize);
  version = r.u32();
  word2 = r.u32();
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// VXMsMethod: text

void VXMsMethod::ConvertTime(int toSeconds, std::string& text, float& seconds) {
  // Converts one way or the other: nonzero parses text into seconds, zero formats seconds into
  // text.
  if (toSeconds) {
    // Parts missing from the text stay 0: 1:02:03 gives 3723 seconds, while a lone 5 counts as
    // hours and gives 18000.
    long h = 0, m = 0, s = 0;
    std::sscanf(text.c_str(), "%ld:%ld:%ld", &h, &m, &s);
    seconds = static_cast<float>((static_cast<double>(h) * 60 + static_cast<double>(m)) * 60 + static_cast<double>(s));
    return;
  }
  // Beyond 99 hours the text shows 99 anyway; the clamp keeps the conversion defined.
  const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), -1e9, 1e9);
  const long t = static_cast<long>(clamped);
  // 3723 seconds splits into 1, 2 and 3 and gives 010203, six digits without separators.
  long hours = t / 3600;
  const long minutes = (t - 3600 * hours) / 60;
  const long secs = t % 60;
  // Capped after minutes and seconds are worked out, so those stay correct: 360065 seconds is 100
  // hours, 1 minute and 5 seconds and shows as 990105.
  if (hours > 99) hours = 99;
  text = StringPrintf("%02ld%02ld%02ld", hours, minutes, secs);
}

void VXMsMethod::getTime(std::string& out) { LcMethod::getTime(out); }
