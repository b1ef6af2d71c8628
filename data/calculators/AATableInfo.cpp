/*
 * Holds the amino-acid rows in a vector and moves them to and from two text files. Reading splits
 * each line of the table file into ten fields, refuses rows that could not be written again, and
 * weighs the formulas through the element table, since masses other than the immonium mass are not
 * stored. Writing checks the whole list first, then replaces the table file, then the amino-acid
 * section of the element file. Lookups return the first matching row, and access by index goes
 * through GetItem, which does the bounds check.
 */
#include "data/calculators/AATableInfo.h"

#include <unistd.h>

#include <cstring>
#include <string_view>

#include "data/calculators/CalculatorServices.h"
#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "platform/core/ReadOnly.h"
#include "platform/core/WholeFile.h"
#include "toolkit_client/CZTElementIO.h"

CAATableInfoList g_AATableInfoList;

const char* const CAATableInfoList::kTableFile = "Elements2.ini";
const char* const CAATableInfoList::kNone = "<<None>>";
// Parallel to kCystineNames: entry i of both describes the same residue. Each pair also appears as
// a row of kBuiltInRows, so a change belongs in all three places.
const char* const CAATableInfoList::kCystineFormulas[5] = {"C3H5NOS", "C6H10N2O2S", "C5H7NO3S", "C5H8N2O2S",
                                                           "C10H12N2OS"};
const char* const CAATableInfoList::kCystineNames[5] = {"Cys", "Cam", "Cbx", "Cbd", "Cpe"};

namespace {

// Both files are small; anything larger is not a table of ours.
constexpr size_t kMaxTableFileBytes = 16u << 20;
constexpr size_t kMaxFieldChars = 254;

// Covers tab, CR, LF and NUL along with the blank. Bytes from 0x80 up pass, which is why the
// parameter is unsigned: as a signed char they would be negative and count as control bytes.
bool IsBlankOrControl(unsigned char c) { return c <= 0x20 || c == 0x7F; }

bool HasBlankOrControl(const std::string& text) {
  for (char c : text)
    if (IsBlankOrControl(static_cast<unsigned char>(c))) return true;
  return false;
}

bool HasListSeparator(const std::string& text) { return text.find_first_of(",;") != std::string::npos; }

bool StorableFields(char symbol, const std::string& name, const std::string& residue, const std::string& sidechain,
                    const std::string& a, const std::string& b, const std::string& related) {
  // A superatom line begins with the symbol, so '[' could make it look like a section header, ';'
  // like an INI comment, and '=' would clash with the separator behind the symbol.
  if (symbol == '[' || symbol == ';' || symbol == '=') return false;
  if (symbol != 0 && IsBlankOrControl(static_cast<unsigned char>(symbol))) return false;
  if (name.empty() || residue.empty() || sidechain.empty()) return false;
  for (const std::string* field : {&name, &residue, &sidechain, &a, &b, &related})
    if (HasBlankOrControl(*field)) return false;
  // The superatom line ends its name and formula with a comma. The related ions are left out of
  // this check because they go only into the table file and can be comma lists themselves, such as
  // "(129,112,84,70)".
  for (const std::string* field : {&name, &residue, &sidechain, &a, &b})
    if (HasListSeparator(*field)) return false;
  return true;
}

const std::string& OrNone(const std::string& text) {
  static const std::string none = CAATableInfoList::kNone;
  return text.empty() ? none : text;
}

std::string NoneToEmpty(const std::string& text) { return text == CAATableInfoList::kNone ? std::string() : text; }

struct BuiltInRow {
  char symbol;
  const char* name;
  const char* residue;
  const char* sidechain;
  const char* sidechainA;
  const char* sidechainB;
  double immonium;
  long flag;
  int abFlag;
  const char* relatedIons;
};

// The 28 rows match the minimum that ReadAAListFromIniFile asks for. Flags combine the AA_ bits:
// 0x32 for Arg and Lys is AA_CHARGE_SITE, AA_B_PLUS_H2O and AA_LOSES_NH3. Order matters for
// lookups that fit several rows: Ile stands before Leu, and Cys before the rows without a symbol,
// which are saved as 'C'.
const BuiltInRow kBuiltInRows[] = {
    {'A', "Ala", "C3H5NO", "CH3", "", "", 44.050025, 0, 1, ""},
    {'R', "Arg", "C6H12N4O", "C4H10N3", "C3H8N3", "", 129.114025, 0x32, 0, "(112,100,87,73,70,59)"},
    {'N', "Asn", "C4H6N2O2", "C2H4NO", "CH2NO", "", 87.055845, 0, 0, "(70)"},
    {'D', "Asp", "C4H5NO3", "C2H3O2", "CHO2", "", 88.039855, 0x01, 0, ""},
    {'C', "Cys", "C3H5NOS", "CH3S", "SH", "", 76.022105, 0, 0, ""},
    {'E', "Glu", "C5H7NO3", "C3H5O2", "C2H3O2", "", 102.055505, 0x01, 0, ""},
    {'Q', "Gln", "C5H8N2O2", "C3H6NO", "C2H4NO", "", 101.071495, 0x02, 0, "(84,129)"},
    {'G', "Gly", "C2H3NO", "H", "", "", 30.034375, 0, 1, ""},
    {'H', "His", "C6H7N3O", "C4H5N2", "C3H3N2", "", 110.071825, 0x30, 0, "(166,138,123,121,82)"},
    {'I', "Ile", "C6H11NO", "C4H9", "C2H5", "CH3", 86.096975, 0, 0, "(72)"},
    {'L', "Leu", "C6H11NO", "C4H9", "C3H7", "", 86.096975, 0, 0, "(72)"},
    {'K', "Lys", "C6H12N2O", "C4H10N", "C3H8", "", 101.107875, 0x32, 0, "(129,112,84,70)"},
    {'M', "Met", "C5H9NOS", "C3H7S", "C2H5S", "", 104.053405, 0, 0, "(61)"},
    {'F', "Phe", "C9H9NO", "C7H7", "", "", 120.081325, 0, 1, "(91)"},
    {'P', "Pro", "C5H7NO", "C3H5", "C2H3", "", 70.065675, 0, 0, ""},
    {'S', "Ser", "C3H5NO2", "CH3O", "OH", "", 60.044945, 0x01, 0, ""},
    {'T', "Thr", "C4H7NO2", "C2H5O", "CH3", "OH", 74.060595, 0x01, 0, ""},
    {'W', "Trp", "C11H10N2O", "C9H8N", "", "", 159.092225, 0, 1, ""},
    {'Y', "Tyr", "C9H9NO2", "C7H7O", "", "", 136.076245, 0, 1, ""},
    {'V', "Val", "C5H9NO", "C3H7", "CH3", "CH3", 72.081325, 0, 0, ""},
    {'s', "Psr", "C3H6NO5P", "CH4O4P", "H2O4P", "", 140.05623, 0x04, 0, ""},
    {'t', "Pth", "C4H8NO5P", "C2H6O4P", "CH4O4P", "", 154.08332, 0x04, 0, ""},
    {'y', "Pty", "C9H10NO5P", "C7H8O4P", "C6H6O4P", "", 216.15501, 0x04, 0, ""},
    {'m', "Mto", "C5H9NO2S", "C3H7OS", "C2H5OS", "", 120.19444, 0x08, 0, ""},
    {0, "Cam", "C6H10N2O2S", "C4H8NOS", "C3H6NOS", "", 147.2203, 0, 0, ""},
    {0, "Cbd", "C5H8N2O2S", "C3H6NOS", "C2H4NOS", "", 133.19321, 0, 0, ""},
    {0, "Cbx", "C5H7NO3S", "C3H5O2S", "C2H3O2S", "", 134.1779, 0, 0, ""},
    {0, "Cpe", "C10H12N2OS", "C8H8NS", "C7H6NS", "", 181.28144, 0, 0, ""},
};

// Splits a line at single blanks into exactly ten fields of at most 254 characters.
bool SplitIniLine(std::string_view line, std::string (&fields)[10]) {
  size_t start = 0;
  for (int f = 0; f < 10; ++f) {
    // The tenth field takes the rest of the line, so an eleventh field shows up as a blank inside
    // it and the final test refuses the line. Two blanks in a row give an empty field, not one
    // separator.
    size_t end = f == 9 ? line.size() : line.find(' ', start);
    if (end == std::string_view::npos) return false;
    if (end - start > kMaxFieldChars) return false;
    fields[f].assign(line.substr(start, end - start));
    start = end + 1;
  }
  return fields[9].find(' ') == std::string::npos;
}

// The "[name]" of a section header line, or nothing.
bool SectionName(std::string_view line, std::string_view& name) {
  // Text behind the ']' is ignored, including a '\r' left by the caller, and the name is trimmed:
  // " [ Amino Acids ]" gives "Amino Acids". The result is a view into the caller's line and lives
  // no longer than its buffer.
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos || line[b] != '[') return false;
  size_t e = line.find(']', b);
  if (e == std::string_view::npos) return false;
  name = line.substr(b + 1, e - b - 1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return true;
}

}  // namespace

CAATableInfoItem::CAATableInfoItem(char symbol, const std::string& name, const std::string& residueComposition,
                                   const std::string& sidechainFormula, double immoniumIonMass,
                                   const std::string& relatedIons, long componentFlag, int abSidechainsExistFlag,
                                   const std::string& sidechainAFormula, const std::string& sidechainBFormula) {
  SetValues(symbol, name, residueComposition, sidechainFormula, immoniumIonMass, relatedIons, componentFlag,
            abSidechainsExistFlag, sidechainAFormula, sidechainBFormula);
}

void CAATableInfoItem::SetValues(char symbol, const std::string& name, const std::string& residueComposition,
                                 const std::string& sidechainFormula, double immoniumIonMass,
                                 const std::string& relatedIons, long componentFlag, int abSidechainsExistFlag,
                                 const std::string& sidechainAFormula, const std::string& sidechainBFormula) {
  CZTElementIO table;
  const bool loaded = CUserDefAAsServices::InitZTElemTable(&table, "") != 0;
  SetValues(loaded ? &table : nullptr, symbol, name, residueComposition, sidechainFormula, immoniumIonMass, relatedIons,
            componentFlag, abSidechainsExistFlag, sidechainAFormula, sidechainBFormula);
}

void CAATableInfoItem::SetValues(const CZTElementIO* table, char symbol, const std::string& name,
                                 const std::string& residueComposition, const std::string& sidechainFormula,
                                 double immoniumIonMass, const std::string& relatedIons, long componentFlag,
                                 int abSidechainsExistFlag, const std::string& sidechainAFormula,
                                 const std::string& sidechainBFormula) {
  m_symbol = symbol;
  m_immoniumMass = immoniumIonMass;
  m_relatedIons = relatedIons;
  m_componentFlag = componentFlag;
  m_abSidechainsExistFlag = abSidechainsExistFlag;
  // Reset ahead of the null check so that masses of earlier formulas do not survive. A branch mass
  // of -1 means not weighed, which a real mass cannot be.
  m_averMass = m_monoMass = m_sidechainAver = m_sidechainMono = 0;
  m_sidechainAAver = m_sidechainAMono = m_sidechainBAver = m_sidechainBMono = -1.0;
  // A new item filled without a table keeps an empty name, and StorableFields refuses that, so a
  // list with such a row cannot overwrite the files.
  if (!table) return;
  m_name = name;
  m_residue = residueComposition;
  CUserDefAAsServices::CalculateMasses(table, m_residue, m_averMass, m_monoMass);
  m_sidechain = sidechainFormula;
  CUserDefAAsServices::CalculateMasses(table, m_sidechain, m_sidechainAver, m_sidechainMono);
  m_sidechainA = sidechainAFormula;
  m_sidechainB = sidechainBFormula;
  // A nonzero flag skips the branches and leaves their masses at -1; the built-in rows that set
  // it, such as Ala and Phe, have no branch formulas.
  if (m_abSidechainsExistFlag) return;
  CUserDefAAsServices::CalculateMasses(table, m_sidechainA, m_sidechainAAver, m_sidechainAMono);
  // Branch B is optional: for Arg, A is weighed from C3H8N3 while B is empty and stays at -1. A
  // lone hydrogen counts as no branch too.
  if (!m_sidechainB.empty() && m_sidechainB != "H")
    CUserDefAAsServices::CalculateMasses(table, m_sidechainB, m_sidechainBAver, m_sidechainBMono);
}

// The match is exact in case, as 's' (Psr) and 'S' (Ser) are different rows. Rows saved without a
// symbol come back from the file as 'C', so which 'C' row is found depends on the order.
int CAATableInfoList::FindItem(char symbol) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].GetSymbol() == symbol) return static_cast<int>(i);
  return -1;
}

int CAATableInfoList::FindItem(const std::string& name) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (EqualsNoCase(m_items[i].GetAAName(), name)) return static_cast<int>(i);
  return -1;
}

// Compares the text, not the chemistry: the same atoms in another order do not match. Leu and Ile
// share C6H11NO, and with the built-in order the result is Ile.
int CAATableInfoList::FindItemByFormula(const std::string& formula) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (EqualsNoCase(m_items[i].GetResidueComposition(), formula)) return static_cast<int>(i);
  return -1;
}

// Duplicates are accepted. Growing the vector can move the rows, so a pointer from GetItem must
// not be kept across this call.
bool CAATableInfoList::AddItem(const CAATableInfoItem& item) {
  m_items.push_back(item);
  return true;
}

bool CAATableInfoList::DeleteItem(int index) {
  if (!GetItem(index)) return false;
  m_items.erase(m_items.begin() + index);
  return true;
}

bool CAATableInfoList::DeleteAll() {
  m_items.clear();
  return true;
}

const CAATableInfoItem* CAATableInfoList::GetItem(int index) const {
  return index >= 0 && index < GetListSize() ? &m_items[static_cast<size_t>(index)] : nullptr;
}

// Generates the plain getters. A bad index returns false and leaves the output variable as it was.
#define AA_GETTER(Name, Type, Getter)                       \
  bool CAATableInfoList::Name(int index, Type& out) const { \
    const CAATableInfoItem* item = GetItem(index);          \
    if (!item) return false;                                \
    out = item->Getter();                                   \
    return true;                                            \
  }
AA_GETTER(GetSymbol, char, GetSymbol)
AA_GETTER(GetAAName, std::string, GetAAName)
AA_GETTER(GetResidueComposition, std::string, GetResidueComposition)
AA_GETTER(GetSidechainFormula, std::string, GetSidechainFormula)
AA_GETTER(GetSidechainAFormula, std::string, GetSidechainAFormula)
AA_GETTER(GetSidechainBFormula, std::string, GetSidechainBFormula)
AA_GETTER(GetRelatedIons, std::string, GetRelatedIons)
AA_GETTER(GetAverMass, double, GetAverMass)
AA_GETTER(GetMonoisotopicMass, double, GetMonoisotopicMass)
AA_GETTER(GetSidechainMassAver, double, GetSidechainMassAver)
AA_GETTER(GetSidechainMassMono, double, GetSidechainMassMono)
AA_GETTER(GetImmoniumIonMass, double, GetImmoniumIonMass)
AA_GETTER(GetComponentFlag, long, GetComponentFlag)
#undef AA_GETTER

bool CAATableInfoList::GetSidechainABMassAver(int index, double& a, double& b) const {
  const CAATableInfoItem* item = GetItem(index);
  if (!item) return false;
  a = item->GetSidechainAAver();
  b = item->GetSidechainBAver();
  return true;
}

bool CAATableInfoList::GetSidechainABMassMono(int index, double& a, double& b) const {
  const CAATableInfoItem* item = GetItem(index);
  if (!item) return false;
  a = item->GetSidechainAMono();
  b = item->GetSidechainBMono();
  return true;
}

// Neither this setter nor SetValues checks that the row stays storable or sets the changed mark;
// an editor calls MarkChanged itself, and the write methods refuse a bad row later.
bool CAATableInfoList::SetSymbol(int index, char symbol) {
  if (!GetItem(index)) return false;
  m_items[static_cast<size_t>(index)].SetSymbol(symbol);
  return true;
}

bool CAATableInfoList::SetValues(int index, char symbol, const std::string& name, const std::string& residueComposition,
                                 const std::string& sidechainFormula, double immoniumIonMass,
                                 const std::string& relatedIons, long componentFlag, int abSidechainsExistFlag,
                                 const std::string& sidechainAFormula, const std::string& sidechainBFormula) {
  if (!GetItem(index)) return false;
  m_items[static_cast<size_t>(index)].SetValues(symbol, name, residueComposition, sidechainFormula, immoniumIonMass,
                                                relatedIons, componentFlag, abSidechainsExistFlag, sidechainAFormula,
                                                sidechainBFormula);
  return true;
}

bool CAATableInfoList::IsStorableItem(const CAATableInfoItem& item) {
  return StorableFields(item.GetSymbol(), item.GetAAName(), item.GetResidueComposition(), item.GetSidechainFormula(),
                        item.GetSidechainAFormula(), item.GetSidechainBFormula(), item.GetRelatedIons());
}

bool CAATableInfoList::IsStorable() const {
  for (const CAATableInfoItem& item : m_items)
    if (!IsStorableItem(item)) return false;
  return true;
}

// The field order must match the indexes used in ReadAAListFromIniFile. Ala becomes "A Ala C3H5NO
// <<None>> CH3 <<None>> <<None>> 44.050025 0 1"; %f keeps six decimals of the immonium mass.
std::string CAATableInfoList::FormatIniLine(const CAATableInfoItem& item) {
  const char symbol = item.GetSymbol() ? item.GetSymbol() : 'C';
  return StringPrintf("%c %s %s %s %s %s %s %f %u %i", symbol, item.GetAAName().c_str(),
                      item.GetResidueComposition().c_str(), OrNone(item.GetRelatedIons()).c_str(),
                      item.GetSidechainFormula().c_str(), OrNone(item.GetSidechainAFormula()).c_str(),
                      OrNone(item.GetSidechainBFormula()).c_str(), item.GetImmoniumIonMass(),
                      static_cast<unsigned>(item.GetComponentFlag()), item.GetABSidechainsExistFlag());
}

// The widths are minimums that pad with blanks: "A=Ala," fills 17 columns and "C3H5NO," 22, which
// puts the 2 in column 40. A longer field pushes it to the right.
std::string CAATableInfoList::FormatSuperatomLine(const CAATableInfoItem& item) {
  const char symbol = item.GetSymbol() ? item.GetSymbol() : 'C';
  std::string head = std::string(1, symbol) + "=" + item.GetAAName() + ",";
  std::string formula = item.GetResidueComposition() + ",";
  return StringPrintf("%-17s%-22s2", head.c_str(), formula.c_str());
}

int CAATableInfoList::ReadAAListFromIniFile(const std::string& elementFile) {
  CZTElementIO gate;
  if (!CUserDefAAsServices::InitZTElemTable(&gate, elementFile)) return 0;
  std::string text;
  if (!ReadRegularFile(CUserDefAAsServices::ProgramFile(kTableFile), kMaxTableFileBytes, text).Ok()) return 0;

  // Rows are weighed over the default element file, loaded once for all of them.
  CZTElementIO defaultTable;
  const CZTElementIO* weights = &gate;
  // With an empty elementFile the gate already is the default table, so it is not loaded twice.
  if (!elementFile.empty()) weights = CUserDefAAsServices::InitZTElemTable(&defaultTable, "") ? &defaultTable : nullptr;

  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string f[10];
    if (line.empty() || !SplitIniLine(line, f) || f[0].empty()) continue;
    const std::string related = NoneToEmpty(f[3]), a = NoneToEmpty(f[5]), b = NoneToEmpty(f[6]);
    // A row that could not be stored again (a control byte, a separator in a formula) is not taken in.
    if (!StorableFields(f[0][0], f[1], f[2], f[4], a, b, related)) continue;
    CAATableInfoItem item;
    // The file order differs from the parameter order: f[3] holds the related ions, f[4] the side
    // chain, f[5] and f[6] the branches, f[7] to f[9] the immonium mass and the two flags.
    item.SetValues(weights, f[0][0], f[1], f[2], f[4], CrtAtof(f[7].c_str()), related, CrtAtol(f[8].c_str()),
                   CrtAtoi(f[9].c_str()), a, b);
    AddItem(item);
  }
  // Rows already added stay in the list when this gives 0, so a caller that falls back to the
  // built-in rows must clear it first or it holds duplicates.
  return GetListSize() >= 28 ? 1 : 0;
}

int CAATableInfoList::WriteAAListToIniFile(const std::string& elementFile) {
  if (!IsStorable()) return 0;
  std::string text;
  for (const CAATableInfoItem& item : m_items) text += FormatIniLine(item) + "\r\n";
  const std::string path = CUserDefAAsServices::ProgramFile(kTableFile);
  if (IsReadOnlyPath(path)) return 0;  // a file the user made read-only stays as it is
  if (!WriteFileAtomically(path, text).Ok()) return 0;
  // The table file is already replaced at this point. If the element file then fails, m_changed
  // keeps its value, so a list marked as changed stays marked and a later call writes both files
  // again.
  const int written = WriteAAListToZTIniFile(elementFile);
  if (written) m_changed = false;
  return written;
}

int CAATableInfoList::WriteAAListToZTIniFile(const std::string& elementFile) {
  if (!IsStorable()) return 0;
  const std::string path =
      CUserDefAAsServices::ProgramFile(elementFile.empty() ? CUserDefAAsServices::kElementFile : elementFile);
  std::string text;
  if (!ReadRegularFile(path, kMaxTableFileBytes, text).Ok()) return 0;
  // A file the user made read-only stays as it is.
  if (IsReadOnlyPath(path)) return 0;

  // New lines take the line end of the first line. The firstLf > 0 test keeps the index from going
  // below zero when the file starts with a line feed.
  const size_t firstLf = text.find('\n');
  const std::string eol = firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r' ? "\r\n" : "\n";
  std::string lines;
  for (const CAATableInfoItem& item : m_items) lines += FormatSuperatomLine(item) + eol;
  // A blank line closes the section. It belongs to the body that the next write replaces, so blank
  // lines do not pile up.
  lines += eol;

  // The section's body runs from the line after its header to the next header line or the end.
  size_t bodyStart = std::string::npos, bodyEnd = text.size();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + pos, (end == std::string::npos ? text.size() : end) - pos);
    std::string_view name;
    if (SectionName(line, name)) {
      // Tested before the name, so any header ends the body, even a second "Amino Acids" one,
      // whose lines then stay.
      if (bodyStart != std::string::npos) {
        bodyEnd = pos;
        break;
      }
      if (EqualsNoCase(name, "Amino Acids")) bodyStart = next;
    }
    pos = next;
  }

  std::string result;
  if (bodyStart == std::string::npos) {
    result = text;
    if (!result.empty() && result.back() != '\n') result += eol;
    result += "[Amino Acids]" + eol + lines;
  } else {
    // bodyStart lies behind a header, so this prefix is never empty and back() is valid.
    result = text.substr(0, bodyStart);
    if (result.back() != '\n') result += eol;  // a header on the last line without a line end
    result += lines;
    result.append(text, bodyEnd, std::string::npos);
  }
  return WriteFileAtomically(path, result).Ok() ? 1 : 0;
}

void CAATableInfoList::AddBuiltInItems(const CZTElementIO* table) {
  for (const BuiltInRow& r : kBuiltInRows) {
    CAATableInfoItem item;
    item.SetValues(table, r.symbol, r.name, r.residue, r.sidechain, r.immonium, r.relatedIons, r.flag, r.abFlag,
                   r.sidechainA, r.sidechainB);
    // Nothing is cleared first: calling this on a list that already holds the 28 rows gives 56,
    // and lookups keep finding the earlier ones.
    AddItem(item);
  }
}
