/*
 * Converts one instrument parameter between its six raw 64-bit slots and the integer, floating and
 * text forms callers ask for. Reads go through AccessValue, which asks Validity whether the flags
 * allow the slot and then decodes the bits by data type. Writes go through SetValue, which
 * withdraws the old set value, checks the new one, stores it and raises the flags again. The state
 * and display methods build on those reads, and read() takes a record back in the field order of
 * write().
 */
#include "data/records/CEsiExprParam.h"

#include "platform/core/Crt.h"
#include "data/records/VXRDataMessages.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// 2^63 is exact as a double, while INT64_MAX would round up to it, hence an exclusive upper bound.
constexpr double kTwo63 = 9223372036854775808.0;

// Truncation toward zero that is defined for every double: false for NaN and values beyond 64 bits.
bool Trunc64(double d, int64_t& out) {
  // The negated range also refuses NaN, which fails both comparisons; -2^63 itself still converts.
  if (!(d >= -kTwo63 && d < kTwo63)) return false;
  out = static_cast<int64_t>(d);
  return true;
}

// The truncation the settings text and the state queries use: NaN and values beyond 64 bits give 0x80000000.
int32_t TruncLow32(double d) {
  // Larger values wrap and do not saturate: 4294967301.0, which is 2^32 + 5, gives 5.
  int64_t t;
  if (!Trunc64(d, t)) return INT32_MIN;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
}

unsigned Width(uint32_t type) {
  switch (type) {
    case 8:
    case 12:
      return 1;
    case 9:
    case 13:
      return 2;
    case 11:
    case 15:
    case 17:
      return 8;
    default:
      return 4;
  }
}

// Signed and unsigned readings of a raw value in its type's width.
int64_t SignedOf(uint32_t type, uint64_t raw) {
  // The cast drops the bytes above the type's width before sign extension: type 8 with raw 0x12FF
  // reads as -1.
  switch (Width(type)) {
    case 1:
      return static_cast<int8_t>(raw);
    case 2:
      return static_cast<int16_t>(raw);
    case 4:
      return static_cast<int32_t>(static_cast<uint32_t>(raw));
    default:
      return static_cast<int64_t>(raw);
  }
}
uint64_t UnsignedOf(uint32_t type, uint64_t raw) {
  unsigned w = Width(type);
  // Eight bytes need their own branch because shifting a 64-bit one by 64 is undefined; StoreInt
  // has the same exception.
  return w == 8 ? raw : raw & ((uint64_t{1} << (8 * w)) - 1);
}
// Types other than 16 are decoded as a full double, so callers must have settled that the type is
// 16 or 17.
double FloatOf(uint32_t type, uint64_t raw) {
  return type == 16 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(raw)))
                    : std::bit_cast<double>(raw);
}

const char* SkipSpace(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  return p;
}

// sscanf-like number fields: the leading number of the text, trailing characters ignored.
bool ParseSigned(const std::string& text, int64_t& v) {
  // "12abc" gives 12, and text without a leading number leaves end at p and fails. strtoll holds
  // an oversized number at the 64-bit limit, which still counts as parsed.
  const char* p = SkipSpace(text.c_str());
  char* end = nullptr;
  errno = 0;
  long long r = std::strtoll(p, &end, 10);
  if (end == p) return false;
  v = r;
  return true;
}
bool ParseUnsigned(const std::string& text, uint64_t& v) {
  const char* p = SkipSpace(text.c_str());
  char* end = nullptr;
  // strtoull accepts a minus sign and negates modulo 2^64, so "-1" comes back as all ones and is
  // left to the range checks in SetValue.
  unsigned long long r = std::strtoull(p, &end, 10);
  if (end == p) return false;
  v = r;
  return true;
}
bool ParseDouble(const std::string& text, double& v) {
  CNumberRules rules;
  rules.hex = true;  // strtod's rules
  return ParseCNumber(text, v, rules) != nullptr;
}

}  // namespace

CEsiExprParam::CEsiExprParam(uint32_t id, uint32_t dataType) : id_(id), dataType_(dataType) {
  if (dataType == 1)
    logicalType_ = OSPREY_LOGICAL_TYPE_NAME;
  else if ((dataType >= 2 && dataType <= 6) || (dataType >= 8 && dataType <= 10) || (dataType >= 12 && dataType <= 14))
    logicalType_ = OSPREY_LOGICAL_TYPE_LONG;
  else if (dataType == 11 || dataType == 15)
    logicalType_ = OSPREY_LOGICAL_TYPE_QUADWORD;
  else if (dataType == 16 || dataType == 17)
    logicalType_ = OSPREY_LOGICAL_TYPE_DOUBLE;
}

// The copy constructor runs through here as well, so a field added to the class must be added here
// or both kinds of copy lose it.
CEsiExprParam& CEsiExprParam::operator=(const CEsiExprParam& other) {
  if (this == &other) return *this;
  id_ = other.id_;
  dataType_ = other.dataType_;
  logicalType_ = other.logicalType_;
  name_ = other.name_;
  units_ = other.units_;
  flags_ = other.flags_;
  for (int i = 0; i < 6; ++i) values_[i] = other.values_[i];
  return *this;
}

// For type 8, a slot of 0x1234 given 0xFFFFFFFF becomes 0x12FF. A class above 5 is clamped to slot
// 5.
void CEsiExprParam::StoreInt(uint32_t valueClass, uint64_t bits) {
  uint64_t& v = values_[clampClass(valueClass)];
  unsigned w = Width(dataType_);
  if (w == 8) {
    v = bits;
    return;
  }
  uint64_t mask = (uint64_t{1} << (8 * w)) - 1;
  v = (v & ~mask) | (bits & mask);
}

// Type 16 is rounded to float and fills the low four bytes; any other type gets a double's bits
// over the whole slot, so integer types must use StoreInt.
void CEsiExprParam::StoreFloat(uint32_t valueClass, double value) {
  if (dataType_ == 16)
    StoreInt(valueClass, std::bit_cast<uint32_t>(static_cast<float>(value)));
  else
    values_[clampClass(valueClass)] = std::bit_cast<uint64_t>(value);
}

// Set, query and get need kCanBeSet plus their own flag, read needs kCanBeRead plus its own. The
// limits need kHasValue alone, so they can still be read after a refused SetValue has cleared
// kSetValid.
BOOL CEsiExprParam::Validity(uint32_t valueClass) const {
  if (!(flags_ & kHasValue)) return FALSE;
  switch (clampClass(valueClass)) {
    case OSPREY_PARAM_CLASS_MIN:
    case OSPREY_PARAM_CLASS_MAX:
      return TRUE;
    case OSPREY_PARAM_CLASS_SET:
      return (flags_ & kCanBeSet) && (flags_ & kSetValid);
    case OSPREY_PARAM_CLASS_QUERY:
      return (flags_ & kCanBeSet) && (flags_ & kQueryValid);
    case OSPREY_PARAM_CLASS_GET:
      return (flags_ & kCanBeSet) && (flags_ & kGetValid);
    default:
      return (flags_ & kCanBeRead) && (flags_ & kReadValid);
  }
}

// The missing value goes out first, so a caller that ignores the result, as GetParamState does,
// still finds a defined number.
BOOL CEsiExprParam::AccessValue(int32_t* out, uint32_t valueClass) const {
  *out = kMissing32;
  if (!Validity(valueClass)) return FALSE;
  uint64_t raw = values_[clampClass(valueClass)];
  switch (dataType_) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    // Type 14 is read as signed here, so raw 0xFFFFFFFF gives -1; the text overload casts it back
    // to unsigned.
    case 14:
      *out = static_cast<int32_t>(SignedOf(dataType_, raw));
      return TRUE;
    case 12:
    case 13:
      *out = static_cast<int32_t>(UnsignedOf(dataType_, raw));
      return TRUE;
    case 11:
    case 15:
      *out = static_cast<int32_t>(static_cast<uint32_t>(raw));
      return TRUE;
    case 16:
    case 17: {
      int64_t t;
      // 3.9 gives 3 and -3.9 gives -3. NaN or a number beyond 64 bits fails, while one beyond 32
      // bits is cut to its low word.
      if (!Trunc64(FloatOf(dataType_, raw), t)) return FALSE;
      *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL CEsiExprParam::AccessValue(int64_t* out, uint32_t valueClass) const {
  *out = kMissing64;
  if (!Validity(valueClass)) return FALSE;
  uint64_t raw = values_[clampClass(valueClass)];
  switch (dataType_) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
      *out = SignedOf(dataType_, raw);
      return TRUE;
    case 12:
    case 13:
    // Type 14 is read as unsigned here: 0xFFFFFFFF gives 4294967295, where the 32-bit overload
    // gives -1.
    case 14:
      *out = static_cast<int64_t>(UnsignedOf(dataType_, raw));
      return TRUE;
    case 16:
    case 17: {
      int64_t t;
      if (!Trunc64(FloatOf(dataType_, raw), t)) return FALSE;
      *out = t;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL CEsiExprParam::AccessValue(double* out, uint32_t valueClass) const {
  *out = std::numeric_limits<double>::quiet_NaN();
  if (!Validity(valueClass)) return FALSE;
  uint64_t raw = values_[clampClass(valueClass)];
  switch (dataType_) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
      *out = static_cast<double>(SignedOf(dataType_, raw));
      return TRUE;
    case 12:
    case 13:
    case 14:
      *out = static_cast<double>(UnsignedOf(dataType_, raw));
      return TRUE;
    // The shift drops the lowest bit, so the result can differ from a direct conversion: 2^63 +
    // 1025 gives 2^63 here, while converting it directly would round up to 2^63 + 2048.
    case 15:
      // Values of 2^63 and above are halved, converted and doubled, as the stored reports were computed.
      *out = raw >> 63 ? static_cast<double>(static_cast<int64_t>(raw >> 1)) * 2.0 : static_cast<double>(raw);
      return TRUE;
    case 16:
    case 17:
      *out = FloatOf(dataType_, raw);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CEsiExprParam::AccessValue(std::string* out, uint32_t valueClass) const {
  out->clear();
  // The logical type chooses the format while the data type steers the read beneath it, so the two
  // must be kept in step when either setter is used.
  switch (logicalType_) {
    case OSPREY_LOGICAL_TYPE_LONG: {
      int32_t v;
      if (!AccessValue(&v, valueClass)) return FALSE;
      *out = dataType_ == 14 ? StringPrintf("%u", static_cast<uint32_t>(v)) : StringPrintf("%d", v);
      return TRUE;
    }
    case OSPREY_LOGICAL_TYPE_QUADWORD: {
      int64_t v;
      if (!AccessValue(&v, valueClass)) return FALSE;
      *out = StringPrintf("%llX", static_cast<unsigned long long>(v));
      return TRUE;
    }
    case OSPREY_LOGICAL_TYPE_DOUBLE: {
      double v;
      if (!AccessValue(&v, valueClass)) {
        out->clear();
        return FALSE;
      }
      *out = StringPrintf("%g", v);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Both limits are inclusive and are read in the type's own width whatever the flags say. A
// parameter whose limits are both still 0 accepts 0 and nothing else.
BOOL CEsiExprParam::setSigned(int64_t v) {
  if (v < SignedOf(dataType_, values_[0]) || v > SignedOf(dataType_, values_[1])) return FALSE;
  StoreInt(OSPREY_PARAM_CLASS_SET, static_cast<uint64_t>(v));
  return acceptSet();
}

BOOL CEsiExprParam::setUnsigned(uint64_t v) {
  if (v < UnsignedOf(dataType_, values_[0]) || v > UnsignedOf(dataType_, values_[1])) return FALSE;
  StoreInt(OSPREY_PARAM_CLASS_SET, v);
  return acceptSet();
}

BOOL CEsiExprParam::setFloating(double v) {
  // The negated form refuses NaN, and refuses every value when a limit is NaN.
  if (!(v >= FloatOf(dataType_, values_[0]) && v <= FloatOf(dataType_, values_[1]))) return FALSE;
  if (dataType_ == 16 && std::isfinite(v) && std::fabs(v) > FLT_MAX) return FALSE;
  StoreFloat(OSPREY_PARAM_CLASS_SET, v);
  return acceptSet();
}

// beginSet runs before any check, so a refused value leaves the old bits in the set slot but they
// no longer count as valid.
BOOL CEsiExprParam::SetValue(int32_t value) {
  beginSet();
  const uint32_t u = static_cast<uint32_t>(value);
  switch (dataType_) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      // The type number is also the highest state, so type 3 takes 1, 2 or 3; the minimum and
      // maximum slots are not consulted.
      if (value < 1 || value > static_cast<int32_t>(dataType_)) return FALSE;
      StoreInt(OSPREY_PARAM_CLASS_SET, u);
      return acceptSet();
    case 8:
      return value >= -128 && value <= 127 ? setSigned(value) : FALSE;
    case 9:
      return value >= -32768 && value <= 32767 ? setSigned(value) : FALSE;
    case 10:
    case 11:
      return setSigned(value);
    case 12:
      // A negative argument has become a large unsigned number: -1 is 4294967295 and fails here,
      // while type 14 takes it if its limits allow.
      return u <= 255 ? setUnsigned(u) : FALSE;
    case 13:
      return u <= 65535 ? setUnsigned(u) : FALSE;
    case 14:
    case 15:
      return setUnsigned(u);
    case 16:
    case 17:
      return setFloating(static_cast<double>(value));
    default:
      return FALSE;
  }
}

BOOL CEsiExprParam::SetValue(int64_t value) {
  beginSet();
  // Types 10 and 12 to 15 work from this low word, so 4294967301 is taken as 5; the other types
  // test the whole number.
  const uint32_t low = static_cast<uint32_t>(value);
  switch (dataType_) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      if (value < 1 || value > static_cast<int64_t>(dataType_)) return FALSE;
      StoreInt(OSPREY_PARAM_CLASS_SET, static_cast<uint64_t>(value));
      return acceptSet();
    case 8:
      return value >= -128 && value <= 127 ? setSigned(value) : FALSE;
    case 9:
      return value >= -32768 && value <= 32767 ? setSigned(value) : FALSE;
    case 10:
      return setSigned(static_cast<int32_t>(low));
    case 11:
      return setSigned(value);
    case 12:
      return low <= 255 ? setUnsigned(low) : FALSE;
    case 13:
      return low <= 65535 ? setUnsigned(low) : FALSE;
    case 14:
    case 15:  // the low 32 bits only; the high half is stored as 0
      return setUnsigned(low);
    case 16:
    case 17:
      return setFloating(static_cast<double>(value));
    default:
      return FALSE;
  }
}

BOOL CEsiExprParam::SetValue(double value) {
  beginSet();
  if (dataType_ < 8 || dataType_ > 17 || std::isnan(value)) return FALSE;
  // The truncation must fit the stored width before it is taken: beyond it the result would be undefined.
  const bool fitsSigned32 = value > -2147483649.0 && value < 2147483648.0;
  // The open limits admit fractions that truncate into range: -0.5 becomes 0 and 4294967295.9
  // becomes 4294967295.
  const bool fitsUnsigned32 = value > -1.0 && value < 4294967296.0;
  switch (dataType_) {
    case 8:
      // The value is tested before truncation, so 127.5 is refused; type 12 below truncates first
      // and can take 255.9 as 255.
      return value >= -128.0 && value <= 127.0 ? setSigned(static_cast<int64_t>(value)) : FALSE;
    case 9:
      return value >= -32768.0 && value <= 32767.0 ? setSigned(static_cast<int64_t>(value)) : FALSE;
    case 10:
      return fitsSigned32 ? setSigned(static_cast<int64_t>(value)) : FALSE;
    case 11: {
      int64_t t;
      return Trunc64(value, t) ? setSigned(t) : FALSE;
    }
    case 12:
    case 13:
    case 14:
    case 15: {
      if (!fitsUnsigned32) return FALSE;
      const uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(value));
      if ((dataType_ == 12 && u > 255) || (dataType_ == 13 && u > 65535)) return FALSE;
      return setUnsigned(u);
    }
    default:
      return setFloating(value);
  }
}

// Each branch parses and hands over to the overload that checks the range. Text without a number
// breaks out to the end, where beginSet withdraws the old set value just as a refused number
// would.
BOOL CEsiExprParam::SetValue(const std::string& text) {
  switch (dataType_) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 12:
    case 13:
    case 14: {
      uint64_t u;
      if (!ParseUnsigned(text, u)) break;
      return SetValue(static_cast<int32_t>(static_cast<uint32_t>(u)));
    }
    case 8:
    case 9:
    case 10: {
      int64_t v;
      if (!ParseSigned(text, v)) break;
      return SetValue(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
    }
    case 11: {
      int64_t v;
      if (!ParseSigned(text, v)) break;
      return SetValue(v);
    }
    case 15: {
      uint64_t u;
      if (!ParseUnsigned(text, u)) break;
      return SetValue(static_cast<int64_t>(u));
    }
    case 16: {
      double d;
      if (!ParseDouble(text, d)) break;
      // Rounded to float before the test because the limits are floats too: "0.1" becomes about
      // 0.1000000015 and equals a minimum stored from 0.1, while the unrounded number would lie
      // just below it.
      return SetValue(static_cast<double>(static_cast<float>(d)));
    }
    case 17: {
      double d;
      if (!ParseDouble(text, d)) break;
      return SetValue(d);
    }
    default:
      break;
  }
  beginSet();
  return FALSE;
}

// Moves the set value by n whole units and clamps where SetValue would refuse: 98 plus 5 with a
// maximum of 100 gives 100. It needs a valid set value to start from, and a refusal here leaves
// the flags as they were.
BOOL CEsiExprParam::SetByIncrements(int n) {
  if (!(flags_ & kHasValue) || !(flags_ & kCanBeSet) || !(flags_ & kSetValid) || dataType_ < 8 || dataType_ > 17)
    return FALSE;
  // Puts the same number into the set and query slots; kSetValid needs no raising because the
  // entry test demanded it.
  auto store = [&](auto apply) {
    apply(OSPREY_PARAM_CLASS_SET);
    apply(OSPREY_PARAM_CLASS_QUERY);
    flags_ |= kHasBeenSet | kQueryValid;
    return TRUE;
  };
  if (dataType_ == 16 || dataType_ == 17) {
    double v = FloatOf(dataType_, values_[2]) + n;
    double lo = FloatOf(dataType_, values_[0]), hi = FloatOf(dataType_, values_[1]);
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return store([&](uint32_t c) { StoreFloat(c, v); });
  }
  if (dataType_ == 11 || dataType_ == 15) {
    int64_t cur = static_cast<int64_t>(values_[2]), v;
    // An overflowing sum is held at the 64-bit end in the direction of n, then clamped to the
    // limits below.
    if (__builtin_add_overflow(cur, static_cast<int64_t>(n), &v)) v = n > 0 ? INT64_MAX : INT64_MIN;
    int64_t lo = static_cast<int64_t>(values_[0]), hi = static_cast<int64_t>(values_[1]);
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return store([&](uint32_t c) { StoreInt(c, static_cast<uint64_t>(v)); });
  }
  // Types 8..10 and 12..14 compare as signed 32-bit numbers.
  int32_t cur, lo, hi;
  // The results can be ignored because the entry test covered every flag Validity asks for in
  // these three classes.
  AccessValue(&lo, OSPREY_PARAM_CLASS_MIN);
  AccessValue(&hi, OSPREY_PARAM_CLASS_MAX);
  AccessValue(&cur, OSPREY_PARAM_CLASS_SET);
  int64_t v = static_cast<int64_t>(cur) + n;
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return store([&](uint32_t c) { StoreInt(c, static_cast<uint64_t>(v)); });
}

// TRUE says the parameter has a state form, not that a value was present: state can still come
// back as kMissing32.
BOOL CEsiExprParam::GetParamState(int32_t& state) const {
  state = kMissing32;
  switch (dataType_) {
    case 2:
      AccessValue(&state, OSPREY_PARAM_CLASS_GET);
      if (id_ == OSPREY_PARM_ION_POLARITY && state != 2) state = 1;
      return TRUE;
    case 3:
      AccessValue(&state, (flags_ & kCanBeRead) ? OSPREY_PARAM_CLASS_READ : OSPREY_PARAM_CLASS_GET);
      return TRUE;
    case 16:
    case 17: {
      double v;
      AccessValue(&v, OSPREY_PARAM_CLASS_GET);
      // An invalid slot yields NaN, which TruncLow32 turns into the same number as kMissing32.
      const int32_t t = TruncLow32(v);
      switch (id_) {
        case OSPREY_PARM_PEAK_FILTER_WIDTH:
        case OSPREY_PARM_MIN_PEAK_WIDTH:
        case OSPREY_PARM_MAX_PEAK_WIDTH:
        case OSPREY_PARM_FILTER_INCREMENT:
          state = t;
          return TRUE;
        case OSPREY_PARM_INTEGRATION_METHOD:
          state = t == 1 ? 1 : t == 0 ? 0 : 2;
          return TRUE;
        case 8026:
          // A missing value arrives as NaN and counts as 1; the display text shows "ON" by the
          // same rule.
          state = (v == 1.0 || std::isnan(v)) ? 1 : 0;
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

BOOL CEsiExprParam::GetParamValue(double& value) const {
  value = -DBL_MAX;
  if (dataType_ != 16 && dataType_ != 17) return FALSE;
  // Without a valid get value the result is still TRUE, with NaN in value; -DBL_MAX marks a data
  // type that is not floating.
  AccessValue(&value, OSPREY_PARAM_CLASS_GET);
  return TRUE;
}

BOOL CEsiExprParam::BuildParamConfigDispString(std::string& line, int32_t precision) const {
  if (name_.empty() || name_ == VXRDataMessages::Text(VXRDataMessages::IDS_UNKNOWN)) return FALSE;
  std::string value;
  if (dataType_ == 16 || dataType_ == 17) {
    double v;
    AccessValue(&v, OSPREY_PARAM_CLASS_GET);
    switch (id_) {
      case OSPREY_PARM_STANDBY_DELAY:
      case OSPREY_PARM_SHUTDOWN_DELAY: {
        int64_t whole;
        if (!Trunc64(v, whole)) whole = INT64_MIN;
        int64_t hours = whole / 3600;
        // Hours stop at 99 and the remainder moves down: 3725 gives 01:02:05, while 360000, a
        // hundred hours, gives 99:60:00.
        if (hours > 99) hours = 99;
        int64_t minutes, seconds;
        if (!Trunc64((v - static_cast<double>(hours) * 3600) / 60, minutes)) minutes = INT64_MIN;
        if (minutes > 99) minutes = 99;
        if (!Trunc64(v - static_cast<double>(hours) * 3600 - static_cast<double>(minutes) * 60, seconds))
          seconds = INT64_MIN;
        if (seconds > 99) seconds = 99;
        value = StringPrintf("%02d:%02d:%02d", static_cast<int32_t>(hours), static_cast<int32_t>(minutes),
                             static_cast<int32_t>(seconds));
        break;
      }
      case OSPREY_PARM_CALIBRATION_A:
      case OSPREY_PARM_CALIBRATION_B:
        // Here precision counts significant digits; in the default case below it counts decimals.
        value = StringPrintf("%.*G", static_cast<int>(precision), v);
        break;
      case OSPREY_PARM_PEAK_FILTER_WIDTH:
      case OSPREY_PARM_MIN_PEAK_WIDTH:
      case OSPREY_PARM_MAX_PEAK_WIDTH:
      case OSPREY_PARM_FILTER_INCREMENT:
        value = StringPrintf("%d", TruncLow32(v));
        break;
      case OSPREY_PARM_INTEGRATION_METHOD: {
        const int32_t t = TruncLow32(v);
        value = t == 1 ? "Valley to Valley" : t == 0 ? "Valley to Baseline" : "";
        break;
      }
      case 8026:
        value = (v == 1.0 || std::isnan(v)) ? "ON" : "OFF";
        break;
      default:
        value = StringPrintf("%.*f", static_cast<int>(precision), v);
        break;
    }
  } else if (dataType_ == 2) {
    int32_t s;
    AccessValue(&s, OSPREY_PARAM_CLASS_GET);
    const bool one = s == 1;
    if (id_ == OSPREY_PARM_GAS_FLOW_CONTROL_MODE)
      value = one ? "Automatic" : "Manual";
    else if (id_ == OSPREY_PARM_ION_POLARITY)
      value = one ? "POS" : "NEG";
    else
      value = one ? "ON" : "OFF";
  } else if (dataType_ == 3) {
    int32_t s;
    // The slot is chosen as in GetParamState; a state outside 1 to 3 leaves the value text empty.
    AccessValue(&s, (flags_ & kCanBeRead) ? OSPREY_PARAM_CLASS_READ : OSPREY_PARAM_CLASS_GET);
    const bool mode = id_ == OSPREY_PARM_SHUTTER_CONTROL_MODE || id_ == OSPREY_PARM_SYRINGE_PUMP_CONTROL_MODE;
    if (s == 1)
      value = mode ? "Automatic" : "ON";
    else if (s == 2)
      value = id_ == OSPREY_PARM_INSTRUMENT_STATE ? "Standby" : mode ? "Manual" : "3 State Fault??";
    else if (s == 3)
      value = mode ? "Disabled" : "OFF";
  }
  const size_t n = name_.size();
  // With tab stops six apart, labels shorter than 30 characters all lead to column 30: a label of
  // 10 gets 4 tabs, which pass 12, 18, 24 and 30.
  const int tabs = n < 6 ? 5 : n < 12 ? 4 : n < 18 ? 3 : n < 24 ? 2 : 1;
  line = name_ + std::string(static_cast<size_t>(tabs), '\t') + value + "\n";
  return TRUE;
}

// Must equal the bytes write() produces, since read() takes it as the record's boundary. A new
// fixed field means a larger kFixedSize.
uint32_t CEsiExprParam::getSize() const { return static_cast<uint32_t>(kFixedSize + name_.size() + units_.size()); }

bool CEsiExprParam::write(serial::ByteWriter& w) {
  w.u32(getSize());
  writeHeader(w);
  w.u32(id_);
  w.u32(dataType_);
  w.u32(logicalType_);
  w.u32(flags_);
  for (uint64_t v : values_) w.u64(v);
  VX_CStringFlatten(w, name_);
  VX_CStringFlatten(w, units_);
  return w.ok();
}

bool CEsiExprParam::read(serial::ByteReader& r) {
  // The size word bounds the record: the fixed part and both texts must lie inside it, and reading ends at it.
  const uint32_t size = r.u32();
  // The size counts its own four bytes, hence the 4 taken off; testing the lower bound first keeps
  // that subtraction from wrapping.
  if (!r.check(size >= kFixedSize && size - 4 <= r.remaining())) return false;
  serial::ByteReader body = r.sub(size - 4);
  Header h;
  if (!peekHeader(body, h)) return r.check(false);
  // Declarators are evaluated left to right, so the words are read in the order write() put them
  // in.
  const uint32_t id = body.u32(), type = body.u32(), kind = body.u32(), flags = body.u32();
  uint64_t values[6];
  for (uint64_t& v : values) v = body.u64();
  std::string name, units;
  if (!VX_CStringUnflatten(body, name) || !VX_CStringUnflatten(body, units)) return r.check(false);
  // The parameter's fields change only from here on, so a record that fails earlier leaves them as
  // they were.
  takeHeader(h);
  id_ = id;
  dataType_ = type;
  logicalType_ = kind;
  flags_ = flags;
  for (int i = 0; i < 6; ++i) values_[i] = values[i];
  name_ = std::move(name);
  units_ = std::move(units);
  return true;
}
