// Shared pieces of the LC method's three stored forms: a record's numeric members as a list of fields, written
// and read as little-endian words (image and stream forms) or as blank-separated numbers ending with "#" (text
// form). Floats are written "%f" when that text reads back to the same float, else "%.9g", always in the C
// locale, so every text reads back to the members it came from.
#pragma once

#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lcform {

struct Field {
  enum Kind : uint8_t { F32, I32, U32 } kind;
  void* member;
  Field(float& f) : kind(F32), member(&f) {}
  Field(int32_t& i) : kind(I32), member(&i) {}
  Field(uint32_t& u) : kind(U32), member(&u) {}
};
using Fields = std::vector<Field>;

// Little-endian words, 4 bytes each.
void Put(serial::ByteWriter& w, const Fields& fields);
void Get(serial::ByteReader& r, const Fields& fields);
// Either every field of the group is read, or none is changed and false comes back (an optional tail).
bool GetOptional(serial::ByteReader& r, const Fields& fields);

void PutFloat(std::string& out, float v);
// The fields as "%d"/"%f" numbers separated by single blanks; a blank after the last when `trailingBlank`;
// then "#".
void PutText(std::string& out, const Fields& fields, bool trailingBlank);

// One text record: the text up to its first "#". Numbers may be preceded by blanks.
class TextRecord {
 public:
  explicit TextRecord(std::string_view text);
  bool ok() const { return ok_; }
  int64_t Int();
  float Float();
  void Get(const Fields& fields);
  // Exactly n characters after one blank separator.
  std::string Chars(size_t n);
  // Length of the record with its "#".
  size_t Consumed() const { return record_.size() + 1; }
  // True when only blanks are left before the "#".
  bool AtEnd() const;

 private:
  void SkipBlanks();
  std::string_view record_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Reads the fields as one record from the front of `text` and removes it; false (text unchanged) on failure.
bool GetText(std::string_view& text, const Fields& fields);

}  // namespace lcform
