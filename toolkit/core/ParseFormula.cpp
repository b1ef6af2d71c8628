/*
 * Turns a formula text into symbols with counts, masses, dbe and a standard formula. ParseFormula
 * rewrites the text in stages: ExpandSuperatoms puts formulas in place of delimited names,
 * ExpandGroups multiplies out parentheses, and FlatParse reads the flat list that is left against
 * the element table. Groups and multiplied superatoms go through ParseFormula again with zero
 * delimiters, so no superatom names are looked for inside them. The stages hand their results on
 * as text, so what AppendScaled writes must stay readable for FlatParse.
 */
#include "toolkit/core/ParseFormula.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <numeric>

#include "toolkit/core/CElementData.h"
#include "toolkit/core/CElementIO.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Counts beyond this cannot be represented in the 32-bit count fields; such a formula is refused.
constexpr int64_t kMaxCount = INT32_MAX;

// Reads digits from text[pos]; false when the number does not fit a count.
bool ReadCount(const std::string& text, size_t& pos, int64_t& value, bool skipSpace = false) {
  value = 0;
  while (pos < text.size() && (IsDigit(text[pos]) || (skipSpace && IsSpace(text[pos])))) {
    if (IsDigit(text[pos])) {
      value = value * 10 + (text[pos] - '0');
      // Tested after each digit, so the 64-bit value cannot overflow however many digits follow.
      // No digits at all leave 0, which the callers take as 1.
      if (value > kMaxCount) return false;
    }
    ++pos;
  }
  return true;
}

bool AppendScaled(std::string& out, const CFormulaData& formula, int64_t factor) {
  for (const auto& s : formula.symbols) {
    int64_t n = static_cast<int64_t>(s.count) * factor;
    if (n > kMaxCount || n < -kMaxCount) return false;
    out += s.text;
    out += std::to_string(n);
    // The blank ends the count, so an isotope symbol after it stays apart: "C2 13C1 " and not
    // "C213C1".
    out += ' ';
  }
  return true;
}

struct Collected {
  std::string text;
  int32_t orderKey;
  int64_t count;
};

bool FlatParse(CElementIO& table, std::string text, CFormulaData& result) {
  result.standardFormula.clear();
  result.monoisotopicMass = 0.0;
  result.chemicalMass = 0.0;
  result.nominalMass = 0;
  result.dbe = 1.0f;
  result.symbols.clear();
  // An empty text fails, and with it an empty group "()"; a text of blanks alone succeeds with no
  // symbols.
  if (text.empty()) return false;
  // A point ends a count as a blank does: "C.13C" is one C and one 13C, while "C13C" reads as C13
  // and C, fourteen C in all.
  for (char& c : text)
    if (c == '.' || c == ',') c = ' ';

  std::vector<Collected> collected;
  CElementData data;
  const size_t n = text.size();
  size_t pos = 0;
  while (pos < n) {
    while (pos < n && IsSpace(text[pos])) ++pos;
    size_t start = pos;
    while (pos < n && IsDigit(text[pos])) ++pos;
    if (pos < n && IsLetter(text[pos])) ++pos;
    while (pos < n && IsLower(text[pos])) ++pos;
    std::string symbol = text.substr(start, pos - start);
    int64_t count = 1;
    if (pos < n && !IsUpper(text[pos])) {
      if (!ReadCount(text, pos, count)) return false;
      if (count == 0) count = 1;
      if (pos < n && text[pos] == '*') {
        ++pos;
      } else {
        // In "C2_1H" the "_1" is passed over and the count stays 2.
        if (pos < n && text[pos] == '_') {
          ++pos;
          while (pos < n && IsDigit(text[pos])) ++pos;
        }
        while (pos < n && !IsLetter(text[pos]) && !IsDigit(text[pos])) ++pos;
      }
    }
    // Trailing blanks and stray signs give no symbol; the steps above have already moved pos past
    // them, so the loop still ends.
    if (symbol.empty()) continue;
    // A repeated symbol adds to its first entry, so "CH3CH2" gives C2 and H5.
    auto it = std::find_if(collected.begin(), collected.end(), [&](const Collected& c) { return c.text == symbol; });
    if (it != collected.end()) {
      it->count += count;
      if (it->count > kMaxCount) return false;
      continue;
    }
    // A formula names at most this many distinct symbols; silently reading only part of one would report a
    // wrong mass as a success.
    if (static_cast<int32_t>(collected.size()) >= CFormulaData::kMaxSymbols) return false;
    if (!table.GetElementBySymbol(symbol, data)) return false;
    collected.push_back({symbol, data.orderKey, count});
  }

  double mono = 0.0, chem = 0.0, dbe = 1.0;
  int64_t nominal = 0;
  result.symbols.reserve(collected.size());
  for (const auto& c : collected) {
    if (!table.GetByKey(c.orderKey, data)) return false;
    nominal += c.count * data.nominalMass;
    if (nominal > INT32_MAX || nominal < INT32_MIN) return false;
    mono += static_cast<double>(c.count) * data.monoisotopicMass;
    chem += static_cast<double>(c.count) * data.chemicalMass;
    dbe += static_cast<double>(c.count) * data.dbeContribution;
    result.symbols.push_back({static_cast<int32_t>(c.count), data.atomicNumber, c.text});
  }
  result.monoisotopicMass = mono;
  result.chemicalMass = chem;
  result.nominalMass = static_cast<int32_t>(nominal);
  result.dbe = static_cast<float>(dbe);

  // result.symbols keeps the order of the text; only the standard formula is sorted by orderKey,
  // through indices so that collected itself stays put.
  std::vector<size_t> order(collected.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return collected[a].orderKey < collected[b].orderKey; });
  std::string standard;
  for (size_t k = 0; k < order.size(); ++k) {
    const auto& c = collected[order[k]];
    // A "." keeps an isotope symbol from reading as part of the count before it.
    if (k > 0 && IsDigit(c.text[0])) standard += '.';
    standard += c.text;
    if (c.count > 1) standard += std::to_string(c.count);
  }
  result.standardFormula = std::move(standard);
  return true;
}

bool ExpandGroups(CElementIO& table, std::string& text) {
  for (;;) {
    // The last '(' has no other after it, so the first ')' behind it is its partner, and nested
    // groups are resolved from the inside. In "Ca(OH)2" the group gives O and H, times 2, and text
    // becomes "CaO2 H2 ". Each pass removes one pair, so the loop ends.
    size_t open = text.rfind('(');
    if (open == std::string::npos) return true;
    size_t close = text.find(')', open + 1);
    if (close == std::string::npos) return true;  // the flat parse skips the stray brackets
    size_t pos = close + 1;
    int64_t multiplier = 0;
    if (!ReadCount(text, pos, multiplier, true)) return false;
    if (multiplier == 0) multiplier = 1;
    CFormulaData group;
    if (!ParseFormula(table, text.substr(open + 1, close - open - 1), 0, 0, group)) return false;
    std::string rebuilt = text.substr(0, open);
    if (!AppendScaled(rebuilt, group, multiplier)) return false;
    rebuilt += text.substr(pos);
    text = std::move(rebuilt);
  }
}

// Names stand between a and b, which may be the same character. Each run of letters is one name
// with its own count, as in "|Gly2Ala|"; the count of the last name may also follow the closing
// delimiter.
bool ExpandSuperatoms(CElementIO& table, std::string& text, char a, char b) {
  size_t firstA = text.find(a);
  if (firstA == std::string::npos) return true;
  if (text.find(b, firstA + 1) == std::string::npos) return false;
  std::string copy(text);
  for (char& c : copy)
    if (!IsLetter(c) && !IsDigit(c) && c != '(' && c != ')' && c != a && c != b && c != ' ') c = ' ';

  std::string out;
  bool inside = false;
  size_t i = 0;
  const size_t n = copy.size();
  CElementData data;
  while (i < n) {
    char c = copy[i];
    if (!inside) {
      if (c == a) {
        inside = true;
      } else if (c == b) {
        return false;
      } else {
        out += c;
      }
      ++i;
      continue;
    }
    if (c == b) {
      inside = false;
      ++i;
      continue;
    }
    if (c == ' ' || c == '(' || c == ')' || IsDigit(c)) {
      // Brackets and digits between the delimiters are handed on, so in "|(Gly Ala)2|"
      // ExpandGroups later doubles both formulas.
      out += c;
      ++i;
      continue;
    }
    if (!IsLetter(c)) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < n && IsLetter(copy[i])) ++i;
    std::string name = copy.substr(start, i - start);
    if (i < n && copy[i] == b) {
      inside = false;
      ++i;
    }
    while (i < n && copy[i] == ' ') ++i;
    int64_t count = 0;
    if (!ReadCount(copy, i, count)) return false;
    if (count == 0) count = 1;
    if (!table.GetSuperatom(name, data)) return false;
    out += ' ';
    if (count == 1) {
      // A single superatom is copied as its formula stands; groups in it are left for
      // ExpandGroups, which therefore has to run after this step.
      out += data.formula;
    } else {
      CFormulaData parsed;
      if (!ParseFormula(table, data.formula, 0, 0, parsed)) return false;
      if (!AppendScaled(out, parsed, count)) return false;
    }
  }
  text = std::move(out);
  return true;
}

}  // namespace

std::string FormatScaledFormula(const CFormulaData& formula, int32_t factor) {
  std::string out;
  AppendScaled(out, formula, factor);
  return out;
}

bool ParseFormula(CElementIO& table, const std::string& text, char openDelimiter, char closeDelimiter,
                  CFormulaData& result) {
  std::string work(text);
  if (openDelimiter != 0 && closeDelimiter != 0 && !ExpandSuperatoms(table, work, openDelimiter, closeDelimiter))
    return false;
  if (work.find('(') != std::string::npos && !ExpandGroups(table, work)) return false;
  return FlatParse(table, std::move(work), result);
}
