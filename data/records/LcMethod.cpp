/*
 * Holds up to one section of each of five kinds plus a comment, and carries them through three
 * stored forms: a binary image, a text and a storage with one stream per section. Held and Hold
 * map a kind to its member, and the other methods go through them or through Sections, which fixes
 * the writing order. Sections come in and go out as copies, so callers never share one with the
 * method. The image and text constructors throw 1 on bad input, while saving and restoring
 * storages report failure by return value.
 */
#include "data/records/LcMethod.h"

#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "platform/core/Crt.h"
#include "platform/core/Time.h"
#include "platform/core/WholeFile.h"

#include <cstring>
#include <mutex>

namespace {
// The order in which ReadPasses tries kinds. It need not match the writing order, because the
// passes repeat.
constexpr MethodType kReadOrder[] = {PUMP_METHOD, AS_METHOD, VWD_METHOD, DAD_METHOD, COLCOMP_METHOD};
constexpr char kCommentStream[] = "MethodComment";

// The stream names are keys in stored files: Save and Restore both use this table, so a respelled
// name would leave sections in existing files unfound. The module name is given to sections
// restored from a storage.
struct StreamName {
  MethodType kind;
  const char* stream;
  const char* module;
};
// Save and restore order.
constexpr StreamName kStreams[] = {{PUMP_METHOD, "PumpMethod", "G1312A"},
                                   {COLCOMP_METHOD, "COLCOMPMathod", "G1316A"},
                                   {DAD_METHOD, "DADMethod", "G1315A"},
                                   {VWD_METHOD, "VWDMethod", "G1314A"},
                                   {AS_METHOD, "ASMethod", "G1329A"}};

std::unique_ptr<LcMethodSection> NewSection(MethodType kind, const std::string& name = "") {
  switch (kind) {
    case AS_METHOD:
      return std::make_unique<ASMethodSection>(name);
    case VWD_METHOD:
      return std::make_unique<VWDMethodSection>(name);
    case DAD_METHOD:
      return std::make_unique<DADMethodSection>(name);
    case COLCOMP_METHOD:
      return std::make_unique<ColCompMethodSection>(name);
    case PUMP_METHOD:
      return std::make_unique<PumpMethodSection>(name);
  }
  // Reached only for a value outside the five kinds; Update relies on this null to refuse such a
  // section.
  return nullptr;
}

template <class T>
std::unique_ptr<T> Copy(const std::unique_ptr<T>& p) {
  return p ? std::make_unique<T>(*p) : nullptr;
}

template <class T>
std::unique_ptr<T> Downcast(std::unique_ptr<LcMethodSection> p) {
  // Unchecked cast: the caller must already know that the object is a T, as Hold does from IsA.
  return std::unique_ptr<T>(static_cast<T*>(p.release()));
}

// Function-local statics are built on first use, so the clock can be set or read even while other
// static objects are being initialised.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}
std::function<SYSTEMTIME()>& Clock() {
  static std::function<SYSTEMTIME()> clock;
  return clock;
}
}  // namespace

LcMethod::~LcMethod() {
  // Restore from a path can leave the storage open when its close argument is 0.
  if (storage_.IsOpen()) storage_.Close();
}

const LcMethodSection* LcMethod::Held(MethodType kind) const {
  switch (kind) {
    case AS_METHOD:
      return autosampler_.get();
    case VWD_METHOD:
      return vwd_.get();
    case DAD_METHOD:
      return dad_.get();
    case COLCOMP_METHOD:
      return colComp_.get();
    case PUMP_METHOD:
      return pump_.get();
  }
  return nullptr;
}

// Replaces and destroys any section of the same kind, so pointers from Held or Sections to that
// one become invalid. The pointer passed in must not be null.
void LcMethod::Hold(std::unique_ptr<LcMethodSection> s) {
  switch (s->IsA()) {
    case AS_METHOD:
      autosampler_ = Downcast<ASMethodSection>(std::move(s));
      break;
    case VWD_METHOD:
      vwd_ = Downcast<VWDMethodSection>(std::move(s));
      break;
    case DAD_METHOD:
      dad_ = Downcast<DADMethodSection>(std::move(s));
      break;
    case COLCOMP_METHOD:
      colComp_ = Downcast<ColCompMethodSection>(std::move(s));
      break;
    case PUMP_METHOD:
      pump_ = Downcast<PumpMethodSection>(std::move(s));
      break;
  }
}

// Gives the present sections in the order of kStreams. The pointers are borrowed and last only
// until a section is replaced.
std::vector<const LcMethodSection*> LcMethod::Sections() const {
  std::vector<const LcMethodSection*> out;
  for (const LcMethodSection* s :
       {static_cast<const LcMethodSection*>(pump_.get()), static_cast<const LcMethodSection*>(colComp_.get()),
        static_cast<const LcMethodSection*>(dad_.get()), static_cast<const LcMethodSection*>(vwd_.get()),
        static_cast<const LcMethodSection*>(autosampler_.get())})
    if (s) out.push_back(s);
  return out;
}

// Reads sections in whatever order they come. Each pass offers the current position to every kind
// not yet held, so read must leave the source in place when it returns false. For pump, column
// compartment, autosampler, the first pass takes the first two and the second pass the
// autosampler. Every pass must add a section, so at most five succeed.
template <class AtEnd, class Read>
void LcMethod::ReadPasses(AtEnd atEnd, Read read) {
  while (!atEnd()) {
    bool any = false;
    for (MethodType kind : kReadOrder) {
      if (Held(kind)) continue;
      std::unique_ptr<LcMethodSection> s = NewSection(kind);
      if (read(*s)) {
        Hold(std::move(s));
        any = true;
      }
    }
    if (!any) {
      // a repeated or unknown kind, or bytes that are neither a section nor the end
      *this = LcMethod();
      throw 1;
    }
  }
}

LcMethod::LcMethod(const BYTE* image, size_t length) {
  if (!image || length == 0) throw 1;
  serial::ByteReader r(image, length);
  // The passes end at bytes that begin with the terminator's letters; its NUL may be missing.
  constexpr size_t kLetters = kEndSize - 1;
  // Bytes after the terminator are ignored here, whereas the text constructor wants the remaining
  // text to equal the terminator exactly.
  ReadPasses([&] { return r.has(kLetters) && std::memcmp(r.here(), kEndOfObject, kLetters) == 0; },
             [&](LcMethodSection& s) { return s.Restore(r) != FALSE; });
}

LcMethod::LcMethod(const std::string& text) {
  if (text.empty()) throw 1;
  std::string rest = text;
  ReadPasses([&] { return rest == kEndOfObject; }, [&](LcMethodSection& s) { return s.RestoreText(rest) != FALSE; });
}

// Sections are copied deeply, so later changes to one method do not reach the other. storage_ is
// not copied; each object keeps its own.
LcMethod& LcMethod::operator=(const LcMethod& other) {
  if (this == &other) return *this;
  pump_ = Copy(other.pump_);
  autosampler_ = Copy(other.autosampler_);
  vwd_ = Copy(other.vwd_);
  dad_ = Copy(other.dad_);
  colComp_ = Copy(other.colComp_);
  comment_ = other.comment_;
  xfer_.clear();  // the transfer buffer is rebuilt on demand, never shared
  textXfer_.clear();
  return *this;
}

BOOL LcMethod::operator==(const LcMethod& other) const {
  if (this == &other) return TRUE;
  for (MethodType kind : {PUMP_METHOD, AS_METHOD, COLCOMP_METHOD, DAD_METHOD, VWD_METHOD}) {
    const LcMethodSection* a = Held(kind);
    const LcMethodSection* b = other.Held(kind);
    // True when just one side has the section; once past it, a and b are both null or both set.
    if (!a != !b) return FALSE;
    // The qualified call picks the base class comparison even if a section overrides it. comment_
    // takes no part in equality.
    if (a && !(a->LcMethodSection::operator==(*b))) return FALSE;
  }
  return TRUE;
}

std::unique_ptr<LcMethodSection> LcMethod::Get(MethodType kind) const {
  const LcMethodSection* s = Held(kind);
  if (!s) return nullptr;
  // Cannot be null, since a held section has one of the five kinds.
  std::unique_ptr<LcMethodSection> copy = NewSection(kind);
  copy->AssignFrom(*s);
  return copy;
}

BOOL LcMethod::Update(const LcMethodSection& section) {
  std::unique_ptr<LcMethodSection> copy = NewSection(section.IsA());
  if (!copy) return FALSE;
  copy->AssignFrom(section);
  // The copy is sorted, not the caller's section; autosampler sections keep their order.
  if (section.IsA() != AS_METHOD) copy->SortTable();
  Hold(std::move(copy));
  return TRUE;
}

BOOL LcMethod::Update(const std::string& comment) {
  comment_ = comment;
  return TRUE;
}

BOOL LcMethod::GetComments(std::string& out) const {
  if (comment_.empty()) return FALSE;
  out = comment_;
  return TRUE;
}

BOOL LcMethod::Save(VXStorageBase& storage) {
  if (!storage.IsOpen()) return FALSE;
  bool failed = false;
  if (!comment_.empty()) {
    VXStream* stream = storage.CreateStream(kCommentStream);
    // The terminating NUL is stored too, and Restore cuts the comment at it.
    DWORD n = static_cast<DWORD>(comment_.size() + 1);
    failed = !stream || !stream->SetSize(n) || !stream->Write(comment_.c_str(), n);
    if (stream) storage.FreeStream(kCommentStream);
  }
  bool any = false;
  for (const StreamName& s : kStreams) {
    const LcMethodSection* section = Held(s.kind);
    if (!section) continue;
    // A section that cannot be stored fails the save: a method without it would pass for the whole one.
    VXStream* stream = storage.CreateStream(s.stream);
    if (!stream) return FALSE;
    any = true;
    // A failed write is remembered but the remaining sections are still tried; only a stream that
    // cannot be created ends the save at once.
    if (!section->Save(*stream)) failed = true;
    storage.FreeStream(s.stream);
  }
  return any && !failed;
}

BOOL LcMethod::Save(const std::string& path) {
  if (Sections().empty()) return FALSE;  // a comment alone makes no method file
  if (storage_.IsOpen()) storage_.Close();
  // Written beside the target and put in its place only when complete, so a failed save leaves the file that was
  // there as it was.
  AtomicFile staged;
  if (!staged.Create(path).Ok() || !storage_.Create(staged.TempPath())) return FALSE;
  const BOOL ok = Save(storage_);
  // Must come before Close, while the storage is still open to be marked.
  if (!ok) storage_.MarkForDelete();
  storage_.Close();
  // Commit runs after Close, so the file is no longer held open when it takes the target's place,
  // and it is skipped when the save failed.
  return ok && staged.Commit().Ok() ? TRUE : FALSE;
}

// Reads what the storage has. A kind without a stream keeps the section already held, and the
// result is TRUE only if at least one section was found and nothing failed.
BOOL LcMethod::Restore(VXStorageBase& storage) {
  if (!storage.IsOpen()) return FALSE;
  bool failed = false;
  if (storage.FindStream(kCommentStream)) {
    if (VXStream* stream = storage.OpenStream(kCommentStream, 1)) {
      DWORD n = stream->GetSize();
      std::string bytes(n, '\0');
      if (n && !stream->Read(bytes.data(), n)) failed = true;
      // Without a NUL, find gives npos and all the bytes are kept.
      comment_ = bytes.substr(0, bytes.find('\0'));
      storage.FreeStream(kCommentStream);
    }
  }
  bool any = false;
  for (const StreamName& s : kStreams) {
    if (!storage.FindStream(s.stream)) continue;
    VXStream* stream = storage.OpenStream(s.stream, 1);
    if (!stream) {
      failed = true;
      continue;
    }
    std::unique_ptr<LcMethodSection> section = NewSection(s.kind, s.module);
    any = true;
    if (!section->Restore(*stream)) failed = true;  // the part that was read stays
    Hold(std::move(section));
    storage.FreeStream(s.stream);
  }
  return any && !failed;
}

BOOL LcMethod::Restore(const std::string& path, int close) {
  // A storage left open by an earlier call with close 0 is read again without opening path.
  if (!storage_.IsOpen()) {
    try {
      if (!storage_.Open(path, 0)) return FALSE;
    } catch (int) {
      return FALSE;
    }
  }
  BOOL ok = Restore(storage_);
  if (close) storage_.Close();
  return ok;
}

unsigned LcMethod::getSize() const {
  // kEndSize counts the terminator with its NUL, as the image form writes it.
  unsigned n = kEndSize;
  for (const LcMethodSection* s : Sections()) n += s->getSize();
  return n;
}

// The returned pointer refers to xfer_, so it is good only until the next call, an assignment to
// this method or its destruction. If writing fails, the caller gets null and 0.
void LcMethod::GetXferBuffer(const BYTE*& data, unsigned& length) {
  xfer_.clear();
  xfer_.reserve(getSize());
  serial::ByteWriter w(xfer_);
  for (const LcMethodSection* s : Sections()) s->flatten(w);
  w.bytes(kEndOfObject, kEndSize);
  if (!w.ok()) {
    xfer_.clear();
    data = nullptr;
    length = 0;
    return;
  }
  data = xfer_.data();
  length = static_cast<unsigned>(xfer_.size());
}

void LcMethod::GetXferBuffer(std::string& text) {
  textXfer_.clear();
  for (const LcMethodSection* s : Sections()) s->flatten(textXfer_);
  textXfer_ += kEndOfObject;
  text = textXfer_;
}

// Tests whether the enabled sections agree with the module bits in mask; a disabled section counts
// as absent. Mask 0x0024 needs an enabled pump of kind 3 and an enabled column compartment, and no
// other section enabled. A zero mask or a pump with version 0.0 matches without further tests.
BOOL LcMethod::MatchConfig(uint32_t mask) const {
  if (mask == 0) return TRUE;
  if (pump_ && pump_->MajorVersion() == 0 && pump_->MinorVersion() == 0) return TRUE;
  constexpr uint32_t kPumpBits = 0x0001 | 0x0020 | 0x0040 | 0x0080 | 0x2000 | 0x4000;
  if (pump_ && pump_->enabled) {
    // At least one pump bit must be set. Each kind bit present must agree with pumpKind, so two
    // kind bits together never match, while 0x2000 or 0x4000 alone accepts any kind.
    if (!(mask & kPumpBits)) return FALSE;
    const std::pair<uint32_t, int32_t> kinds[] = {{0x0001, 1}, {0x0020, 3}, {0x0040, 0}, {0x0080, 2}};
    for (auto [bit, kind] : kinds)
      if ((mask & bit) && pump_->pumpKind != kind) return FALSE;
  } else if (mask & kPumpBits) {
    return FALSE;
  }
  constexpr uint32_t kSamplerBits = 0x0002 | 0x0100 | 0x0200;
  if (autosampler_ && autosampler_->enabled) {
    // 0x0200 satisfies this test without restricting samplerKind, unlike the two bits tested
    // below.
    if (!(mask & kSamplerBits)) return FALSE;
    if ((mask & 0x0002) && autosampler_->samplerKind != 0) return FALSE;
    if ((mask & 0x0100) && autosampler_->samplerKind != 1) return FALSE;
  } else if (mask & kSamplerBits) {
    return FALSE;
  }
  const std::pair<const LcMethodSection*, uint32_t> plain[] = {
      {colComp_.get(), 0x0004}, {vwd_.get(), 0x0008}, {dad_.get(), 0x0010}};
  for (auto [section, bit] : plain)
    if ((section && section->enabled) != ((mask & bit) != 0)) return FALSE;
  return TRUE;
}

// An empty function brings back the system's local time.
void LcMethod::SetClock(std::function<SYSTEMTIME()> clock) {
  std::lock_guard lock(ClockMutex());
  Clock() = std::move(clock);
}

void LcMethod::getTime(std::string& out) {
  SYSTEMTIME t;
  {
    // The clock runs with the mutex held, so it must not call SetClock or getTime itself:
    // std::mutex is not recursive.
    std::lock_guard lock(ClockMutex());
    if (Clock())
      t = Clock()();
    else
      GetLocalTime(&t);
  }
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int hour = t.wHour % 24;
  // Chosen before the hour is folded to 1 to 12: 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1
  // PM.
  const char* half = hour < 12 ? "AM" : "PM";
  if (hour > 12) hour -= 12;
  if (hour == 0) hour = 12;
  // asctime's layout: "Www Mmm dd hh:mm:ss yyyy", the day padded with a blank
  std::string stamp = StringPrintf("%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.wDayOfWeek % 7],
                                   kMonths[(t.wMonth + 11) % 12], t.wDay, hour, t.wMinute, t.wSecond, t.wYear);
  // The first 19 characters end with the seconds, so the year is dropped and the half-day takes
  // its place, as in "Tue Mar  5 01:07:09 PM".
  out = StringPrintf("%.19s %s", stamp.c_str(), half);
}
