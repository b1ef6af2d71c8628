/*
 * Keeps the parameters of an instrument in a map that owns them by id, and moves their values
 * between that map, transaction lists and saved files. ReceiveConfiguration has to fill the map
 * first, because the Receive methods drop values whose id it does not hold. Incoming values are
 * converted into each parameter's type and flagged valid, and the Describe methods pack slots back
 * into transactions. The first get report also seeds the set values, which firstGet_ remembers.
 * Saving builds one byte image that both file formats share.
 */
#include "data/records/CInstrumentConfig.h"

#include "data/records/VXControl.h"
#include "platform/core/Crt.h"
#include "data/records/VXLogicAnalog.h"
#include "data/records/VXLogicState.h"
#include "data/records/VXMapIterator.h"
#include "data/records/VXRDataMessages.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXTransaction.h"
#include "platform/core/WholeFile.h"

#include <bit>
#include <cmath>

namespace {

bool InRange(uint32_t type, uint32_t lo, uint32_t hi) { return type >= lo && type <= hi; }

// Truncation toward zero defined for every double; NaN and values beyond 64 bits give 0x8000000000000000.
int64_t Trunc64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// A value read out of a transaction or a parameter in its own type class.
struct ClassValue {
  // kind tells which one of the three number fields holds the value; the others stay 0.
  enum Kind { Int32, Int64, Double } kind = Int32;
  int32_t i32 = 0;
  int64_t i64 = 0;
  double d = 0;
};

// Stores a class value into a parameter's value, converted into the parameter's data type.
void StoreConverted(CEsiExprParam& p, uint32_t valueClass, const ClassValue& v) {
  // Stores without a range check and leaves the flags alone, so the caller has to raise the
  // matching valid flag.
  const uint32_t type = p.GetInstrumentDataType();
  if (type == 16 || type == 17) {
    double d = v.kind == ClassValue::Double  ? v.d
               : v.kind == ClassValue::Int64 ? static_cast<double>(v.i64)
                                             : static_cast<double>(v.i32);
    p.StoreFloat(valueClass, d);
    return;
  }
  if (type == 11 || type == 15) {
    int64_t x = v.kind == ClassValue::Double ? Trunc64(v.d) : v.kind == ClassValue::Int64 ? v.i64 : v.i32;
    p.StoreInt(valueClass, static_cast<uint64_t>(x));
    return;
  }
  // 300.7 sent to a type 8 parameter is cut to 300, or 0x12C, and its low byte 0x2C is stored as
  // 44. NaN ends up as 0 here, since the low word of 0x8000000000000000 is 0.
  uint32_t low = v.kind == ClassValue::Double  ? static_cast<uint32_t>(static_cast<uint64_t>(Trunc64(v.d)))
                 : v.kind == ClassValue::Int64 ? static_cast<uint32_t>(static_cast<uint64_t>(v.i64))
                                               : static_cast<uint32_t>(v.i32);
  p.StoreInt(valueClass, low);  // the parameter's width keeps the low byte, 16 bits or the word
}

}  // namespace

// The map keeps ownership: the pointer must not be deleted, nor used after the configuration has
// been cleared.
BOOL CInstrumentConfig::AccessParameter(uint32_t id, CEsiExprParam*& param) const {
  const auto* found = map_.find(id);
  param = found ? found->get() : nullptr;
  return param != nullptr;
}

void CInstrumentConfig::GetNextConfigAssoc(POSITION& pos, uint32_t& id, CEsiExprParam*& param) const {
  if (!pos) {  // past the last entry
    id = 0;
    param = nullptr;
    return;
  }
  // Key and value must be taken before pos moves on, because pos names the entry being handed out.
  id = map_.keyAt(pos);
  param = map_.valueAt(pos).get();
  pos = map_.next(pos);
}

void CInstrumentConfig::AddParameter(std::unique_ptr<CEsiExprParam> param) {
  if (!param) return;
  // The id is read first because param may already be empty once its ownership has been passed on.
  const uint32_t id = param->GetParmID();
  map_.put(id, std::move(param));
}

int CInstrumentConfig::CopyConfiguration(const CInstrumentConfig& source) {
  // Copying onto itself must stop here, since clearing would destroy the parameters about to be
  // copied.
  if (&source == this) return static_cast<int>(map_.size());
  ClearConfiguration();
  int copied = 0;
  source.map_.forEach([&](uint32_t id, const std::unique_ptr<CEsiExprParam>& p) {
    map_.put(id, std::make_unique<CEsiExprParam>(*p));
    ++copied;
  });
  return copied;
}

void CInstrumentConfig::AssignSetToGet() {
  map_.forEach([](uint32_t, std::unique_ptr<CEsiExprParam>& p) {
    const uint32_t f = p->GetFlags();
    if ((f & CEsiExprParam::kHasValue) && (f & CEsiExprParam::kCanBeSet) && (f & CEsiExprParam::kSetValid)) {
      p->SetRawValue(OSPREY_PARAM_CLASS_GET, p->GetRawValue(OSPREY_PARAM_CLASS_SET));
      p->SetFlag(CEsiExprParam::kGetValid, true);
    }
  });
}

void CInstrumentConfig::AssignGetToSet() {
  map_.forEach([](uint32_t, std::unique_ptr<CEsiExprParam>& p) {
    const uint32_t f = p->GetFlags();
    if ((f & CEsiExprParam::kHasValue) && (f & CEsiExprParam::kCanBeSet) && (f & CEsiExprParam::kGetValid)) {
      p->SetRawValue(OSPREY_PARAM_CLASS_SET, p->GetRawValue(OSPREY_PARAM_CLASS_GET));
      // kHasBeenSet is left alone, so a value taken over from the instrument does not by itself
      // turn up in DescribeSetValues as a change to send.
      p->SetFlag(CEsiExprParam::kSetValid, true);
    }
  });
}

BOOL CInstrumentConfig::ReceiveConfiguration(VXMapIterator& description) {
  // The old parameters go before the description is examined, so an empty description returns
  // FALSE and leaves an empty configuration.
  ClearConfiguration();
  const int count = description.GetMap() ? description.GetCount() : 0;
  if (count <= 0) return FALSE;
  bool added = false;
  for (int i = 0; i < count; ++i) {
    auto* control = dynamic_cast<VXControl*>(description[i]);
    if (!control || control->QryActive() == 0) continue;
    const uint32_t type = control->QryDataType();
    if (!InRange(type, 1, 17)) continue;
    auto p = std::make_unique<CEsiExprParam>(control->QryObjID(), type);
    // Repeats the constructor's choice with one difference: type 7 becomes a long here, while the
    // constructor gives it no logical type.
    p->SetLogicalDataType(type == 1                                       ? OSPREY_LOGICAL_TYPE_NAME
                          : InRange(type, 2, 10) || InRange(type, 12, 14) ? OSPREY_LOGICAL_TYPE_LONG
                          : type == 11 || type == 15                      ? OSPREY_LOGICAL_TYPE_QUADWORD
                                                                          : OSPREY_LOGICAL_TYPE_DOUBLE);
    p->GetName() = control->QryName();
    switch (control->QryRdWrtType()) {
      case 0:
        break;
      case 1:
        p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeRead | CEsiExprParam::kCanBeSet);
        break;
      case 2:
        p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeRead);
        break;
      case 3:
        p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
        break;
      default:
        // Inside the switch this continues the outer loop: a control with an access code above 3
        // is dropped along with the parameter built for it.
        continue;
    }
    switch (control->GetObjType()) {
      case VXESIObjectBase::kLogicAnalog: {
        auto* analog = static_cast<VXLogicAnalog*>(control);
        p->GetUnits() = analog->QryUnit();
        if (InRange(type, 8, 15)) {
          // Fractional limits are cut toward zero for integer types: a range of -0.5 to 99.9
          // becomes 0 to 99.
          p->StoreInt(OSPREY_PARAM_CLASS_MIN, static_cast<uint64_t>(Trunc64(analog->QryRangeMin())));
          p->StoreInt(OSPREY_PARAM_CLASS_MAX, static_cast<uint64_t>(Trunc64(analog->QryRangeMax())));
        } else if (type == 16 || type == 17) {
          p->StoreFloat(OSPREY_PARAM_CLASS_MIN, analog->QryRangeMin());
          p->StoreFloat(OSPREY_PARAM_CLASS_MAX, analog->QryRangeMax());
        } else {
          continue;
        }
        break;
      }
      case VXESIObjectBase::kLogicState: {
        auto* state = static_cast<VXLogicState*>(control);
        // Access code 0 set no flags, so a state control gets kHasValue here whatever its access;
        // its limits are then readable.
        p->SetFlag(CEsiExprParam::kHasValue, true);
        if (!InRange(type, 2, 7)) continue;
        p->StoreInt(OSPREY_PARAM_CLASS_MIN, static_cast<uint32_t>(state->QryRangeMin()));
        p->StoreInt(OSPREY_PARAM_CLASS_MAX, static_cast<uint32_t>(state->QryRangeMax()));
        break;
      }
      case VXESIObjectBase::kControl:
        // Whatever type a plain control reported, it is kept as a name, without limits.
        p->SetInstrumentDataType(OSPREY_DATA_TYPE_NAME);
        p->SetLogicalDataType(OSPREY_LOGICAL_TYPE_NAME);
        break;
      default:
        continue;
    }
    AddParameter(std::move(p));
    added = true;
  }
  return added ? TRUE : FALSE;
}

std::unique_ptr<VXMapIterator> CInstrumentConfig::Describe(uint32_t flagsNeeded, uint32_t valueClass) const {
  auto out = std::make_unique<VXMapIterator>();
  map_.forEach([&](uint32_t id, const std::unique_ptr<CEsiExprParam>& p) {
    const uint32_t type = p->GetInstrumentDataType();
    // A parameter must carry all of the requested flags, not just one of them. Names fall out
    // through the type range.
    if (!InRange(type, 2, 17) || (p->GetFlags() & flagsNeeded) != flagsNeeded) return;
    const uint64_t raw = p->GetRawValue(valueClass);
    uint32_t txType;
    uint64_t value;
    switch (type) {
      case 8:
        // The transaction carries just three types, 10, 11 and 17, so narrow integers are widened
        // with their sign: raw 0xFF gives 0xFFFFFFFF for type 8 and 255 for type 12.
        txType = 10, value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(raw)));
        break;
      case 9:
        txType = 10, value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(raw)));
        break;
      case 12:
        txType = 10, value = static_cast<uint8_t>(raw);
        break;
      case 13:
        txType = 10, value = static_cast<uint16_t>(raw);
        break;
      case 11:
      case 15:
        txType = 11, value = raw;
        break;
      case 16:
        txType = 17,
        value = std::bit_cast<uint64_t>(static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(raw))));
        break;
      case 17:
        txType = 17, value = raw;
        break;
      default:
        txType = 10, value = static_cast<uint32_t>(raw);
        break;
    }
    auto t = std::make_unique<VXTransaction>(id, txType);
    t->QryValue() = value;
    t->QryRequest() = 3;
    out->Add(std::move(t));
  });
  return out;
}

// kHasBeenSet limits the list to values accepted by a set call and not yet followed by a get
// report, which clears that flag.
std::unique_ptr<VXMapIterator> CInstrumentConfig::DescribeSetValues() const {
  return Describe(
      CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kHasBeenSet | CEsiExprParam::kSetValid,
      OSPREY_PARAM_CLASS_SET);
}
// kGetValid is not required, so parameters the instrument has not reported yet are listed too,
// with whatever bits their slot holds.
std::unique_ptr<VXMapIterator> CInstrumentConfig::DescribeGetValues() const {
  return Describe(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet, OSPREY_PARAM_CLASS_GET);
}
std::unique_ptr<VXMapIterator> CInstrumentConfig::DescribeReadValues() const {
  return Describe(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeRead, OSPREY_PARAM_CLASS_READ);
}

BOOL CInstrumentConfig::Receive(VXMapIterator& values, uint32_t valueClass, uint32_t validFlag) {
  const int count = values.GetMap() ? values.GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    auto* t = dynamic_cast<VXTransaction*>(values[i]);
    if (!t) continue;
    const uint32_t txType = t->QryDataType();
    const auto* found = map_.find(t->QryObjID());
    // Unknown ids and unsuitable types are skipped silently; the method returns TRUE even if
    // nothing was stored.
    if (!found || !InRange(txType, 2, 17)) continue;
    CEsiExprParam& p = **found;
    if (!InRange(p.GetInstrumentDataType(), 2, 17)) continue;
    ClassValue v;
    const uint64_t raw = t->QryValue();
    if (txType == 11 || txType == 15) {
      v.kind = ClassValue::Int64, v.i64 = static_cast<int64_t>(raw);
    } else if (txType == 16) {
      v.kind = ClassValue::Double, v.d = std::bit_cast<float>(static_cast<uint32_t>(raw));
    } else if (txType == 17) {
      v.kind = ClassValue::Double, v.d = std::bit_cast<double>(raw);
    } else {
      // The remaining types are taken as signed 32-bit numbers, so the word 0xFFFFFFFF reaches a
      // floating parameter as -1.
      v.kind = ClassValue::Int32, v.i32 = static_cast<int32_t>(static_cast<uint32_t>(raw));
    }
    // Reported values are not held against the minimum and maximum; those limits bind the SetValue
    // path.
    StoreConverted(p, valueClass, v);
    p.SetFlag(validFlag, true);
    // A get report ends the pending state of a set value, so DescribeSetValues stops listing it.
    if (valueClass == OSPREY_PARAM_CLASS_GET) p.SetFlag(CEsiExprParam::kHasBeenSet, false);
  }
  return TRUE;
}

BOOL CInstrumentConfig::ReceiveSetValues(VXMapIterator& values) {
  return Receive(values, OSPREY_PARAM_CLASS_SET, CEsiExprParam::kSetValid);
}
BOOL CInstrumentConfig::ReceiveQueryValues(VXMapIterator& values) {
  return Receive(values, OSPREY_PARAM_CLASS_QUERY, CEsiExprParam::kQueryValid);
}
BOOL CInstrumentConfig::ReceiveReadValues(VXMapIterator& values) {
  return Receive(values, OSPREY_PARAM_CLASS_READ, CEsiExprParam::kReadValid);
}
BOOL CInstrumentConfig::ReceiveGetValues(VXMapIterator& values) {
  Receive(values, OSPREY_PARAM_CLASS_GET, CEsiExprParam::kGetValid);
  // Runs after Receive because the copy needs the kGetValid flags raised there. The switch is
  // thrown even by an empty list, and later reports leave the set values alone.
  if (!firstGet_) {
    AssignGetToSet();  // the instrument's first report becomes the set values
    firstGet_ = TRUE;
  }
  return TRUE;
}

// Walks this configuration's settable parameters and takes the source's get value for each one. A
// missing counterpart or an unusable type makes the result FALSE, but the remaining parameters are
// still processed. Parameters that exist in the source alone are ignored.
BOOL CInstrumentConfig::TransferConfiguration(const CInstrumentConfig* source, const OspreyParameterList& excluded) {
  if (!source) return FALSE;
  BOOL result = TRUE;
  auto isExcluded = [&](uint32_t id) {
    if (!excluded.ids) return false;
    for (int32_t i = 0; i < excluded.count; ++i)
      if (excluded.ids[i] == id) return true;
    return false;
  };
  map_.forEach([&](uint32_t id, std::unique_ptr<CEsiExprParam>& pp) {
    CEsiExprParam& p = *pp;
    if (!p.HasValue() || !p.CanBeSet() || isExcluded(id)) return;
    CEsiExprParam* s = nullptr;
    if (!source->AccessParameter(id, s)) {
      result = FALSE;
      return;
    }
    // A source parameter without a valid get value is passed over and does not count as a failure.
    if (!(s->GetFlags() & CEsiExprParam::kGetValid)) return;
    const uint32_t st = s->GetInstrumentDataType();
    if (!InRange(st, 2, 17)) {
      result = FALSE;
      return;
    }
    BOOL ok;
    double sourceValue;  // for the choice between minimum and maximum
    if (st == 11 || st == 15) {
      int64_t v;
      s->GetValue(&v);
      ok = p.SetValue(v);
      sourceValue = static_cast<double>(v);
    } else if (st == 16 || st == 17) {
      double v;
      s->GetValue(&v);
      ok = p.SetValue(v);
      sourceValue = v;
    } else {
      int32_t v;
      s->GetValue(&v);
      ok = p.SetValue(v);
      sourceValue = v;
    }
    // A refused number is replaced by a limit: with a range of 0 to 100, a source of -5 gives 0
    // and 120 gives 100. This does not make the result FALSE.
    if (!ok) {
      const uint32_t pt = p.GetInstrumentDataType();
      if (InRange(pt, 2, 7)) {
        // States have no nearest limit to fall back on. The get slot stays untouched, while the
        // refused SetValue has already withdrawn the set value.
        result = FALSE;
        return;
      }
      if (pt == 11 || pt == 15) {
        int64_t lo, hi;
        p.MinValue(&lo), p.MaxValue(&hi);
        p.SetValue(sourceValue < static_cast<double>(lo) ? lo : hi);
      } else if (pt == 16 || pt == 17) {
        double lo, hi;
        p.MinValue(&lo), p.MaxValue(&hi);
        p.SetValue(sourceValue < lo ? lo : hi);
      } else {
        int32_t lo, hi;
        p.MinValue(&lo), p.MaxValue(&hi);
        p.SetValue(sourceValue < lo ? lo : hi);
      }
    }
    // Copied from the set slot and not from the source, so the get value shows the converted and
    // limited number.
    p.SetRawValue(OSPREY_PARAM_CLASS_GET, p.GetRawValue(OSPREY_PARAM_CLASS_SET));
    p.SetFlag(CEsiExprParam::kGetValid, true);
  });
  return result;
}

uint32_t CInstrumentConfig::getSize() const {
  uint64_t size = kFixedSize;
  map_.forEach([&](uint32_t, const std::unique_ptr<CEsiExprParam>& p) { size += p->getSize(); });
  // Summed in 64 bits and held at the maximum, so an oversized total cannot wrap to a small one.
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool CInstrumentConfig::write(serial::ByteWriter& w) {
  w.u32(getSize());
  writeHeader(w);
  w.u32(static_cast<uint32_t>(map_.size()));
  map_.forEach([&](uint32_t, std::unique_ptr<CEsiExprParam>& p) {
    if (w.ok()) p->write(w);
  });
  return w.ok();
}

bool CInstrumentConfig::read(serial::ByteReader& r) {
  // Cleared before anything is checked, so a failed read leaves an empty configuration, unlike a
  // parameter's read, which keeps its old fields.
  ClearConfiguration();
  const uint32_t size = r.u32();
  if (!r.check(size >= kFixedSize && size - 4 <= r.remaining())) return false;
  serial::ByteReader body = r.sub(size - 4);
  Header h;
  if (!peekHeader(body, h)) return r.check(false);
  takeHeader(h);
  const uint32_t count = body.u32();
  if (!body.ok()) return r.check(false);
  // A record that cannot be read ends the list; the parameters read so far stay.
  for (uint32_t i = 0; i < count && body.has(CEsiExprParam::kFixedSize); ++i) {
    auto p = std::make_unique<CEsiExprParam>();
    if (!p->read(body)) break;
    AddParameter(std::move(p));
  }
  return true;
}

std::vector<uint8_t> CInstrumentConfig::FileImage() {
  std::vector<uint8_t> out;
  const uint32_t size = getSize();
  // The 8 extra bytes are the two prefix words, which getSize() leaves out and read() does not
  // consume; a reader must be past them.
  out.resize(8 + static_cast<size_t>(size));
  serial::ByteWriter w(out.data(), out.size());
  w.u32(kPrefixWord1);
  w.u32(kPrefixWord2);
  // A final position short of the end would mean that getSize() and write() disagree. An empty
  // vector is how both save methods learn of a failure.
  if (!w.ok() || !write(w) || w.position() != out.size()) out.clear();
  return out;
}

BOOL CInstrumentConfig::SaveConfiguration(const char* path, uint32_t type) {
  if (!path || (type != CFG_FILE_TYPE_BIC && type != CFG_FILE_TYPE_COMPOUND)) return FALSE;
  const std::vector<uint8_t> image = FileImage();
  if (image.empty()) return FALSE;
  if (type == CFG_FILE_TYPE_BIC)  // written beside the target and renamed over it: a failed save keeps the old file
    return WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size())).Ok()
               ? TRUE
               : FALSE;
  // A compound file only under a name that holds ".dat", rebuilt to end there.
  std::string name(path);
  const size_t dat = name.find(".dat");
  if (dat == std::string::npos) return FALSE;
  // Everything after the first ".dat" is cut off, so "run.dat.bak" is saved as "run.dat".
  name = name.substr(0, dat) + ".dat";
  VXStorage storage;
  if (!storage.Create(name)) return FALSE;
  VXStream* stream = storage.CreateStream("bic");
  // The stream overload returns 0 for success, the opposite of the BOOL returned here.
  BOOL ok = stream && SaveConfiguration(stream) == 0;
  storage.Close();
  return ok;
}

int CInstrumentConfig::SaveConfiguration(VXStream* stream) {
  if (!stream) return 1;
  const std::vector<uint8_t> image = FileImage();
  if (image.empty()) return 1;
  // Three writes: the two prefix words and the image.
  const BOOL ok = stream->Write(image.data(), 4) && stream->Write(image.data() + 4, 4) &&
                  stream->Write(image.data() + 8, static_cast<DWORD>(image.size() - 8));
  return ok ? 0 : 1;
}

// value works both ways: it brings the wanted number and, when the parameter refuses it, takes the
// current get value back to the caller. An unknown id returns FALSE without a message.
BOOL CInstrumentConfig::SetInstParameter(uint32_t id, double& value) {
  CEsiExprParam* p = nullptr;
  if (!AccessParameter(id, p)) return FALSE;
  std::string message;
  int messageId = 0;
  if (id == OSPREY_PARM_SPRAY_TIP_POTENTIAL) {
    CEsiExprParam* polarity = nullptr;
    int32_t state = 0;
    // At polarity state 2 the potential must lie within 0 to 5000, whatever the parameter's own
    // limits. This refusal comes before SetValue, so the set value, its flags and the caller's
    // number all stay as they were.
    if (AccessParameter(OSPREY_PARM_ION_POLARITY, polarity) && polarity->SetValueRetrieve(&state) && state == 2 &&
        !(value >= 0.0 && value <= 5000.0)) {
      messageId = VXRDataMessages::IDS_SET_RANGE_F;
      message = StringPrintf(VXRDataMessages::Text(messageId), p->GetName().c_str(), 2, value, 2, 0.0, 2, 5000.0);
    }
  }
  if (message.empty()) {
    if (p->SetValue(value)) return TRUE;
    double lo, hi;
    p->MinValue(&lo);
    p->MaxValue(&hi);
    const char* name = p->GetName().c_str();
    if (id == OSPREY_PARM_MAXIMUM_ACQUISITION_TIME) {
      messageId = VXRDataMessages::IDS_SET_RANGE_F;
      // Number and limits are divided by 60 for the message alone: a refused 90 is reported as
      // 1.5, while the parameter keeps its own unit.
      message = StringPrintf(VXRDataMessages::Text(messageId), name, 2, value / 60, 2, lo / 60, 2, hi / 60);
    } else if (id == OSPREY_PARM_CALIBRATION_A) {
      messageId = VXRDataMessages::IDS_SET_RANGE_G;
      message = StringPrintf(VXRDataMessages::Text(messageId), name, value, lo, hi);
    } else {
      const int precision = id == OSPREY_PARM_SYRINGE_PUMP_RATE ? 4 : 2;
      messageId = VXRDataMessages::IDS_SET_RANGE_F;
      message = StringPrintf(VXRDataMessages::Text(messageId), name, precision, value, precision, lo, precision, hi);
    }
    // Must follow the formatting, which needs the refused number. Without a valid get value the
    // caller receives NaN.
    p->GetValue(&value);
  }
  VXRDataMessages::Show(messageId, message);
  return FALSE;
}

BOOL CInstrumentConfig::SetInstParameter(uint32_t id, int32_t& value) {
  CEsiExprParam* p = nullptr;
  if (!AccessParameter(id, p)) return FALSE;
  if (p->SetValue(value)) return TRUE;
  int32_t lo, hi;
  p->MinValue(&lo);
  p->MaxValue(&hi);
  const std::string message =
      StringPrintf(VXRDataMessages::Text(VXRDataMessages::IDS_SET_RANGE_D), p->GetName().c_str(), value, lo, hi);
  // Overwrites the caller's number after the message has quoted it; with no valid get value it
  // becomes kMissing32.
  p->GetValue(&value);
  VXRDataMessages::Show(VXRDataMessages::IDS_SET_RANGE_D, message);
  return FALSE;
}
