/*
 * Reads a V2000 connection table from text into a molecule. A state machine takes the text line by
 * line through header, counts, atoms, bonds and properties, in that order, because bonds and
 * properties refer to atoms by number. Fields are cut by column and checked as they are read; a
 * bad one abandons the whole table and leaves a message in a per-thread string. Once the lines are
 * read, the atoms' symbols and hydrogens are joined into a formula text, from which the masses and
 * the formula are set.
 */
#include "toolkit/molecule/CMOLFileIO.h"

#include "toolkit/core/CElementIO.h"
#include "toolkit/core/CFormulaData.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/molecule/CConnectionTable.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// One message per thread, so parallel reads do not overwrite each other's. LastError returns a
// reference to it, so the text changes with the thread's next read.
thread_local std::string t_lastError;

// Returns false so that a bool function can record the message and leave in one statement.
bool Fail(const char* text) {
  t_lastError = text;
  return false;
}

// Hands out the text's lines one at a time, each cut to 255 characters, without trailing blanks and carriage
// returns; only the current line is held, however many lines the text has.
class LineReader {
 public:
  // Keeps a reference, so the text must outlive the reader.
  explicit LineReader(const std::string& text) : m_text(text) {}
  bool Next(std::string& line) {
    if (m_pos >= m_text.size()) return false;
    // A last line without a newline still counts. An empty line is handed out as an empty string
    // with a true result, so it is not mistaken for the end.
    size_t end = m_text.find('\n', m_pos);
    if (end == std::string::npos) end = m_text.size();
    line.assign(m_text, m_pos, std::min<size_t>(end - m_pos, 255));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Continues after the newline rather than after the cut, so whatever exceeds 255 characters is
    // dropped and never appears as a line of its own.
    m_pos = end + 1;
    return true;
  }

 private:
  const std::string& m_text;
  size_t m_pos = 0;
};

// Gives 0 when the line does not start with a number.
int LeadingInteger(const std::string& line) { return static_cast<int>(std::strtol(line.c_str(), nullptr, 10)); }

// V2000 lines are fixed columns: a number may fill its field, so " 99178" is 99 and 178, never 991 and 78.
// A field the line does not reach is absent; a blank one reads as 0; anything but a signed number is bad.
std::string_view Column(std::string_view line, size_t start, size_t width, bool& present) {
  // Tells a line that is too short from a field that is there but blank; both come back as an
  // empty view.
  present = start < line.size();
  if (!present) return {};
  std::string_view field = line.substr(start, width);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

// A whole field in the C locale's form, one '+' allowed; out of range it is no number.
template <typename T>
bool ParseField(std::string_view field, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    CNumberRules rules;
    rules.skipSpace = false;
    rules.whole = true;
    rules.inRange = true;
    return ParseCNumber(field, out, rules) != nullptr;
  } else {
    // std::from_chars does not accept a leading plus sign, so one is removed here.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty() || field.front() == '+') return false;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    // Characters left over after the number make the field bad, so "1a" is refused and not read as
    // 1.
    return ec == std::errc() && end == field.data() + field.size();
  }
}

// Reads consecutive integer fields of `width` columns from column `start` until one is absent or bad; returns how
// many were read.
int IntColumns(std::string_view line, size_t start, const int* widths, int count, int* out) {
  // Fields after the stopping point keep what the caller put there, which is why the callers start
  // from arrays of zeros.
  for (int i = 0; i < count; ++i) {
    bool present = false;
    const std::string_view field = Column(line, start, static_cast<size_t>(widths[i]), present);
    if (!present) return i;
    if (field.empty())
      out[i] = 0;
    else if (!ParseField(field, out[i]))
      return i;
    start += static_cast<size_t>(widths[i]);
  }
  return count;
}

CAtom* AtomByNumber(CConnectionTable& table, int number) {
  // The text numbers atoms from 1 and the table from 0. An empty slot gives null, just like a
  // number out of range.
  if (number < 1 || number > table.GetAtomCount()) return nullptr;
  return table.GetAtom(number - 1);
}

// The whitespace-separated tokens of a property line after its count, read two at a time as entries.
bool ReadEntries(const char* rest, int count, std::vector<std::pair<int, int>>& entries) {
  std::vector<long> values;
  const char* p = rest;
  // For count 2, the tokens "1 1 4 -1" become the entries (1, 1) and (4, -1). Tokens beyond twice
  // the count are not looked at.
  while (*p && static_cast<int>(values.size()) < 2 * count) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // A token must begin with a number, but what follows the digits is skipped: "1.5" is read as
    // 1.
    if (end == p) return false;
    values.push_back(v);
    p = end;
    while (*p && *p != ' ' && *p != '\t') ++p;  // rest of the token
  }
  // Too few values is an error, and `entries` is then still untouched.
  if (static_cast<int>(values.size()) < 2 * count) return false;
  for (int i = 0; i < count; ++i)
    entries.push_back({static_cast<int>(values[2 * static_cast<size_t>(i)]),
                       static_cast<int>(values[2 * static_cast<size_t>(i) + 1])});
  return true;
}

}  // namespace

const std::string& CMOLFileIO::LastError() { return t_lastError; }

std::unique_ptr<CAtom> CMOLFileIO::ReadAtom(const char* line) {
  if (!line) {
    Fail("ReadAtom: NULL line");
    return nullptr;
  }
  // xxxxx.xxxxyyyyy.yyyyzzzzz.zzzz aaaddcccssshhhbbbvvv: coordinates, symbol, mass difference, charge code,
  // stereo parity, hydrogen count, stereo care box (not used), valence.
  const std::string_view text(line);
  float xyz[3] = {};
  bool present = false;
  for (int i = 0; i < 3; ++i) {
    // The three coordinates occupy columns 0-9, 10-19 and 20-29 and are required, unlike the
    // integer fields further on.
    if (!ParseField(Column(text, 10 * static_cast<size_t>(i), 10, present), xyz[i])) {
      Fail("ReadAtom: Format error");
      return nullptr;
    }
  }
  const std::string_view symbol = Column(text, 31, 3, present);
  // Column has trimmed the outer blanks, so a space found here lies inside the symbol.
  if (symbol.empty() || symbol.find(' ') != std::string_view::npos) {
    Fail("ReadAtom: Format error");
    return nullptr;
  }
  static const int kWidths[6] = {2, 3, 3, 3, 3, 3};
  int f[6] = {};
  // The number of fields read is deliberately of no concern here: a line that ends early leaves
  // the rest at 0, read as "not given".
  IntColumns(text, 34, kWidths, 6, f);
  const float x = xyz[0], y = xyz[1], z = xyz[2];
  int massDiff = f[0], chargeCode = f[1], parity = f[2], hydrogens = f[3], valence = f[5];
  std::string name(symbol);
  // Deuterium and tritium become hydrogen with a mass difference of 1 or 2, replacing whatever the
  // line's own field said.
  if (name == "D" || name == "T") {
    massDiff = name == "D" ? 1 : 2;
    name = "H";
  }
  auto atom = std::make_unique<CAtom>();
  const MoleculeElement& row = FindMoleculeElement(name);
  // The lookup ignores leading digits, so the exact comparison is needed to leave a symbol such as
  // "13C" as it stands.
  if (row.atomicNumber != 0 && std::strcmp(row.symbol, name.c_str()) == 0) {
    atom->SetAtomicNumber(row.atomicNumber);
    if (valence == 0) valence = row.defaultValence;
    // The symbol carries the isotope mass: C with nominal mass 12 and difference 1 becomes "13C",
    // and D becomes "2H".
    if (massDiff != 0) name = std::to_string(row.nominalMass + massDiff) + name;
  }
  atom->SetX(x);
  atom->SetY(y);
  atom->SetZ(z);
  atom->SetSymbol(name);
  atom->SetIsotope(static_cast<int16_t>(massDiff));
  // Codes 1 to 7 run downwards through the charges: 1 is +3, 3 is +1, 5 is -1 and 7 is -3. Other
  // codes give 0.
  atom->SetCharge(static_cast<int16_t>(chargeCode >= 1 && chargeCode <= 7 ? 4 - chargeCode : 0));
  atom->SetStereoParity(static_cast<int16_t>(parity));  // kept only when 0..3
  atom->SetHydrogenCount(static_cast<int16_t>(hydrogens));
  atom->SetValence(static_cast<int16_t>(valence));
  return atom;
}

std::unique_ptr<CBond> CMOLFileIO::ReadBond(CConnectionTable& table, const char* line) {
  if (!line) {
    Fail("ReadBond: NULL line");
    return nullptr;
  }
  // 111222tttsssxxxrrrccc: first atom, second atom, type, stereo (not used), one field not used, topology,
  // reacting centre (not used).
  static const int kWidths[7] = {3, 3, 3, 3, 3, 3, 3};
  int f[7] = {};
  const int fields = IntColumns(line, 0, kWidths, 7, f);
  const int first = f[0], second = f[1], type = f[2], topology = f[5];
  // Only the two atom numbers and the type are required; without a topology field the value stays
  // 0.
  if (fields < 3) {
    Fail("ReadBond: Format error");
    return nullptr;
  }
  // A bond to an atom that does not exist would leave a record pointing nowhere.
  CAtom* from = AtomByNumber(table, first);
  CAtom* to = AtomByNumber(table, second);
  if (!from || !to) {
    Fail("ReadBond: atom number error");
    return nullptr;
  }
  auto bond = std::make_unique<CBond>(from, to);
  // A type outside 1..7 is refused by the setter, and the record is kept with type and order 0.
  // Likewise a topology outside 0..2 leaves 0.
  bond->SetType(static_cast<int16_t>(type));
  bond->SetTopology(static_cast<int16_t>(topology));
  return bond;
}

bool CMOLFileIO::DecodeProperty(CConnectionTable& table, const char* line, bool* isEnd) {
  *isEnd = false;
  // Lines that are not properties are passed over as success. The length test also protects the
  // read of the three-letter name at columns 3 to 5.
  if (!line || line[0] != 'M' || std::strlen(line) < 6) return true;
  const std::string name(line + 3, 3);
  if (name == "END") {
    *isEnd = true;
    return true;
  }
  const bool known = name == "CHG" || name == "ISO" || name == "RGP" || name == "APO";
  if (known) {
    const std::string formatError = "DecodeProperty: " + name + " format error";
    const std::string atomError = "DecodeProperty: " + name + " atom number error";
    int count = 0;
    // The count starts at column 6 and is at most three characters wide.
    if (std::strlen(line) < 7 || std::sscanf(line + 6, "%3d", &count) != 1) return Fail(formatError.c_str());
    if (count < 1) {
      if (name == "APO") return true;  // no entries
      return Fail(formatError.c_str());
    }
    // Entries start after the count's token.
    const char* p = line + 6;
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
    std::vector<std::pair<int, int>> entries;
    // The entries are parsed completely before any is applied, so a malformed list changes no
    // atom.
    if (!ReadEntries(p, count, entries)) return Fail(formatError.c_str());
    // The points must exist before they are filled, because SetConnectionPoint refuses an index
    // past the end. Entry values therefore have to lie in 1..count.
    if (name == "RGP") table.SetConnectionPointCount(count);
    for (auto [number, value] : entries) {
      CAtom* atom = AtomByNumber(table, number);
      // Entries applied before a bad atom number are not undone; ReadConnectionTable discards the
      // table in that case.
      if (!atom) return Fail(atomError.c_str());
      if (name == "CHG") {
        atom->SetCharge(static_cast<int16_t>(value));
      } else if (name == "ISO") {
        const MoleculeElement& row = FindMoleculeElement(atom->GetSymbol());
        // Applies to a bare element symbol. For C and the value 13 the isotope becomes 13 - 12 = 1
        // and the symbol "13C".
        if (row.atomicNumber != 0 && atom->GetSymbol() == row.symbol) {
          atom->SetIsotope(static_cast<int16_t>(value - row.nominalMass));
          atom->SetSymbol(std::to_string(value) + row.symbol);
        }
      } else if (name == "RGP") {
        if (!table.SetConnectionPoint(value - 1, atom)) return Fail(formatError.c_str());
      } else {  // APO
        // Value 1 sets the first attachment point, 2 the second, and 3 makes the atom both.
        if (value == 1 || value == 3) table.SetAttachmentPoint(0, atom);
        if (value == 2 || value == 3) table.SetAttachmentPoint(1, atom);
      }
    }
    return true;
  }
  if (name == "SCD" || name == "SED") {
    int group = 0;
    char word[70] = {};
    // At most 69 characters are read, which leaves room for the terminator, and reading ends at
    // the first blank.
    if (std::strlen(line) < 8 || std::sscanf(line + 7, "%3d %69s", &group, word) != 2)
      return Fail("DecodeProperty: SCD/SED format error");
    // Text of group 1 is joined to slot 0 without a separator, so successive lines build one
    // string; other groups are ignored.
    if (group == 1) table.AppendText(0, word);
  }
  return true;
}

std::unique_ptr<CConnectionTable> CMOLFileIO::ReadConnectionTable(CElementIO& elements, const std::string& text) {
  // Clearing first means that an empty message after a null result says no table was found, not
  // that one was malformed.
  t_lastError.clear();
  if (text.empty()) return nullptr;
  LineReader lines(text);
  enum class State { Header, Counts, Atoms, Bonds, Properties, Tail, Stop } state = State::Header;
  std::unique_ptr<CConnectionTable> table;
  int atoms = 0, bonds = 0, atomsRead = 0, bondsRead = 0;
  std::string line;
  bool haveLine = false;  // a state that stays leaves the line for the next state
  while (state != State::Stop) {
    if (!haveLine && !lines.Next(line)) break;
    haveLine = true;
    switch (state) {
      case State::Header:
        // The "$CTAB" line is used up here, whereas a line starting with a number of 1 or more is
        // itself the counts line and stays for the next state.
        if (line.rfind("$CTAB", 0) == 0) {
          table = std::make_unique<CConnectionTable>();
          state = State::Counts;
          haveLine = false;
        } else if (LeadingInteger(line) >= 1) {
          table = std::make_unique<CConnectionTable>();
          state = State::Counts;
        } else {
          haveLine = false;
        }
        break;
      case State::Counts: {
        // aaabbblllfffcccsssxxxrrrpppiiimmmvvvvvv: atoms, bonds, atom lists, obsolete, chiral flag, stext entries,
        // four reaction fields, property-line count, version (not used).
        static const int kWidths[11] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
        int f[11] = {};
        const int fields = IntColumns(line, 0, kWidths, 11, f);
        // Both counts must be present and not negative; the remaining fields may be missing.
        if (fields < 2 || f[0] < 0 || f[1] < 0) {
          Fail("CMOLFileIO::ReadConnectionTable: Format error in counts");
          return nullptr;
        }
        atoms = f[0];
        bonds = f[1];
        // Creates the empty slots now, because SetAtom refuses an index beyond them.
        table->SetAtomCount(atoms);
        table->SetChiral(fields >= 5 && f[4] != 0);
        state = State::Atoms;
        haveLine = false;
        break;
      }
      case State::Atoms:
        // Once the atoms are complete, the current line is left for the bond state. With a count
        // of 0 that happens at once.
        if (atomsRead < atoms) {
          auto atom = ReadAtom(line.c_str());
          if (!atom) {
            t_lastError = "CMOLFileIO::ReadConnectionTable: Error in atoms";
            return nullptr;
          }
          // The index must be set before bonds arrive, since bond lists are sorted by the index of
          // the to-atom.
          atom->SetIndex(atomsRead);
          table->SetAtom(atomsRead, std::move(atom));
          ++atomsRead;
          haveLine = false;
        } else {
          state = State::Bonds;
        }
        break;
      case State::Bonds:
        if (bondsRead < bonds) {
          auto bond = ReadBond(*table, line.c_str());
          if (!bond) {
            t_lastError = "CMOLFileIO::ReadConnectionTable: Error in bonds";
            return nullptr;
          }
          // Copied while `bond` still holds the record, so type, order and topology match in both
          // directions. Bond counting and the walks over neighbours rely on having both.
          auto reverse = std::make_unique<CBond>(*bond);
          reverse->SetFromAtom(bond->GetToAtom());
          reverse->SetToAtom(bond->GetFromAtom());
          table->AddBond(std::move(bond));
          table->AddBond(std::move(reverse));
          ++bondsRead;
          haveLine = false;
        } else {
          state = State::Properties;
        }
        break;
      case State::Properties: {
        bool isEnd = false;
        // A bad property line drops the table read so far, and the message from DecodeProperty
        // remains.
        if (!DecodeProperty(*table, line.c_str(), &isEnd)) return nullptr;
        if (isEnd) state = State::Tail;
        haveLine = false;
        break;
      }
      case State::Tail:
        // Lines after the end of the properties are skipped up to this marker; without one, the
        // end of the text ends the read as well.
        if (line.rfind("$END CTAB", 0) == 0) state = State::Stop;
        haveLine = false;
        break;
      case State::Stop:
        break;
    }
  }
  // No counts line or "$CTAB" was met, so the result is null without a message.
  if (!table) return nullptr;
  if (state == State::Counts) {  // "$CTAB" with nothing after it
    Fail("CMOLFileIO::ReadConnectionTable: Format error in counts");
    return nullptr;
  }

  // Formula and masses: every atom's symbol and the hydrogens, as a dotted text for the formula parser.
  std::string formulaText;
  int hydrogens = 0;
  for (int32_t k = 0; k < table->GetAtomCount(); ++k) {
    CAtom* atom = table->GetAtom(k);
    if (!atom || atom->GetSymbol() == "R#") continue;
    formulaText += atom->GetSymbol() + ".";
    // Hydrogens are summed over the atoms and written once at the end: two carbons with 3
    // hydrogens each give "C.C.H6".
    hydrogens += atom->GetHydrogenCount();
  }
  // An attachment point takes the place of one hydrogen. A lone carbon counted with 4 hydrogens
  // and one attachment point gives "C.H3".
  if (table->GetAttachmentPoint(0)) --hydrogens;
  if (table->GetAttachmentPoint(1)) --hydrogens;
  if (hydrogens > 0) formulaText += "H" + std::to_string(hydrogens);
  CFormulaData formula;
  // When the parser rejects the text, the table is still returned, with its masses at 0 and its
  // formula empty.
  if (ParseFormula(elements, formulaText, 0, 0, formula)) {
    table->SetNominalMass(formula.nominalMass);
    table->SetMonoisotopicMass(formula.monoisotopicMass);
    table->SetChemicalMass(formula.chemicalMass);
    table->SetDoubleBondEquivalent(formula.dbe);
    table->SetFormula(formula.standardFormula);
  }
  return table;
}
