/*
 * Moves lists of numeric members between memory, binary words and "#"-terminated text. A Field
 * only points at its member, so the same list serves for writing and for reading back, and the
 * members must outlive it. TextRecord walks one text record and latches its first failure, after
 * which its reads return zero or empty. GetText builds on it to take a whole record or nothing
 * from the front of a text.
 */
#include "data/records/LcForms.h"

#include "platform/core/Crt.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace lcform {

void Put(serial::ByteWriter& w, const Fields& fields) {
  for (const Field& f : fields) {
    switch (f.kind) {
      case Field::F32:
        w.f32(*static_cast<const float*>(f.member));
        break;
      case Field::I32:
        w.i32(*static_cast<const int32_t*>(f.member));
        break;
      case Field::U32:
        w.u32(*static_cast<const uint32_t*>(f.member));
        break;
    }
  }
}

void Get(serial::ByteReader& r, const Fields& fields) {
  for (const Field& f : fields) {
    // Each kind is 4 bytes wide, so the word is copied as bits whatever the kind. When the reader
    // runs out, the fields before that point keep their new values.
    uint32_t v = r.u32();
    if (!r.ok()) return;
    std::memcpy(f.member, &v, 4);
  }
}

bool GetOptional(serial::ByteReader& r, const Fields& fields) {
  // The length is checked up front: three fields need 12 bytes, and with fewer left none of them
  // is touched.
  if (!r.has(4 * fields.size())) return false;
  Get(r, fields);
  return true;
}

namespace {
bool SameFloat(float a, float b) {
  // Comparing bits keeps 0 and -0 apart, which == would not; two NaNs match whatever their
  // payloads.
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

// A whole field: no blanks, no '+'; overflow and underflow read as strtof gives them.
bool ParseFloat(std::string_view s, float& out) {
  CNumberRules rules;
  rules.skipSpace = false;
  rules.plusSign = false;
  rules.whole = true;
  return ParseCNumber(s, out, rules) != nullptr;
}
}  // namespace

void PutFloat(std::string& out, float v) {
  // 0.1f gives "0.100000", which reads back to the same float and is kept. 1e-7f gives "0.000000",
  // which reads back as 0, so nine significant digits are written instead, enough to identify any
  // float.
  std::string fixed = StringPrintf("%f", v);
  float back = 0;
  if (ParseFloat(fixed, back) && SameFloat(back, v)) {
    out += fixed;
  } else {
    out += StringPrintf("%.9g", v);
  }
}

void PutText(std::string& out, const Fields& fields, bool trailingBlank) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (i) out += ' ';
    switch (f.kind) {
      case Field::F32:
        PutFloat(out, *static_cast<const float*>(f.member));
        break;
      case Field::I32:
        out += std::to_string(*static_cast<const int32_t*>(f.member));
        break;
      case Field::U32:
        // Written as signed, so 4294967295 appears as "-1"; TextRecord::Get casts the -1 back to
        // the same 32 bits.
        out += std::to_string(static_cast<int32_t>(*static_cast<const uint32_t*>(f.member)));
        break;
    }
  }
  if (trailingBlank && !fields.empty()) out += ' ';
  out += '#';
}

TextRecord::TextRecord(std::string_view text) {
  size_t hash = text.find('#');
  if (hash == std::string_view::npos) {
    ok_ = false;
    return;
  }
  record_ = text.substr(0, hash);
}

void TextRecord::SkipBlanks() {
  while (pos_ < record_.size() &&
         (record_[pos_] == ' ' || record_[pos_] == '\t' || record_[pos_] == '\r' || record_[pos_] == '\n'))
    ++pos_;
}

bool TextRecord::AtEnd() const {
  for (size_t i = pos_; i < record_.size(); ++i)
    if (record_[i] != ' ') return false;
  return true;
}

int64_t TextRecord::Int() {
  if (!ok_) return 0;
  SkipBlanks();
  size_t end = pos_;
  while (end < record_.size() && record_[end] != ' ') ++end;
  int64_t v = 0;
  const char* first = record_.data() + pos_;
  const char* last = record_.data() + end;
  // from_chars takes no leading '+', so it is stepped over here.
  if (first != last && *first == '+') ++first;
  auto [p, ec] = std::from_chars(first, last, v);
  // The number must fill its token, and the range spans int32_t and uint32_t together, so both
  // "-1" and "4294967295" pass for a 32-bit field.
  if (ec != std::errc() || p != last || first == last || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<uint32_t>::max()) {
    ok_ = false;
    return 0;
  }
  pos_ = end;
  return v;
}

float TextRecord::Float() {
  if (!ok_) return 0;
  SkipBlanks();
  size_t end = pos_;
  while (end < record_.size() && record_[end] != ' ') ++end;
  float v = 0;
  if (end == pos_ || !ParseFloat(record_.substr(pos_, end - pos_), v)) {
    ok_ = false;
    return 0;
  }
  pos_ = end;
  return v;
}

void TextRecord::Get(const Fields& fields) {
  for (const Field& f : fields) {
    if (f.kind == Field::F32) {
      float v = Float();
      if (ok_) *static_cast<float*>(f.member) = v;
    } else {
      uint32_t v = static_cast<uint32_t>(Int());
      if (ok_) std::memcpy(f.member, &v, 4);
    }
    if (!ok_) return;
  }
}

std::string TextRecord::Chars(size_t n) {
  if (!ok_) return {};
  // Blanks are not skipped here: exactly one is the separator, and any further ones belong to the
  // n characters.
  if (pos_ >= record_.size() || record_[pos_] != ' ' || record_.size() - pos_ - 1 < n) {
    ok_ = false;
    return {};
  }
  std::string s(record_.substr(pos_ + 1, n));
  pos_ += 1 + n;
  return s;
}

bool GetText(std::string_view& text, const Fields& fields) {
  TextRecord rec(text);
  // Read into scratch slots first so that a failed record changes nothing.
  struct Slot {
    float f = 0;
    uint32_t u = 0;
  };
  // Sized once before the loop and never grown, since tmp holds pointers into its elements.
  std::vector<Slot> scratch(fields.size());
  Fields tmp;
  tmp.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].kind == Field::F32)
      tmp.emplace_back(scratch[i].f);
    else
      tmp.emplace_back(scratch[i].u);
  }
  rec.Get(tmp);
  // Numbers left over before the "#" also fail the record, so a longer record is not taken for a
  // shorter one.
  if (!rec.ok() || !rec.AtEnd()) return false;
  for (size_t i = 0; i < fields.size(); ++i)
    std::memcpy(fields[i].member, fields[i].kind == Field::F32 ? static_cast<void*>(&scratch[i].f) : &scratch[i].u, 4);
  // Removes the "#" too: with two fields, "1 2 #3#" becomes "3#".
  text.remove_prefix(rec.Consumed());
  return true;
}

}  // namespace lcform
