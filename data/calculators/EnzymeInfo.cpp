/*
 * Keeps a list of enzymes, reads and writes it as quoted text, and turns a specificity text such
 * as "/K/R- \P" into residue sets that give the cut positions in a sequence. Reading and the
 * built-in list store only the texts and leave the rule null. A caller gets a rule from ParseRule
 * and stores it with SetSpecificityRule or SetEnzyme before GetSpecificityRule can return one.
 * CutSites then works on the four sets alone. Each item owns its own copy of its rule, so copies
 * of items and lists share nothing.
 */
#include "data/calculators/EnzymeInfo.h"

#include <unistd.h>

#include <cstring>

#include "data/calculators/CalculatorServices.h"
#include "data/calculators/CalculatorTexts.h"
#include "platform/core/Text.h"
#include "platform/core/ReadOnly.h"
#include "platform/core/WholeFile.h"

CEnzymeInfoList g_EnzymeInfoList;

const char* const CEnzymeInfoList::kFileName = "EnzymesInfo.ini";

namespace {

// An enzyme file is a few lines; anything larger is not one of ours.
constexpr size_t kMaxEnzymeFileBytes = 4u << 20;

// ASCII letters only, whatever the locale.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct BuiltInEnzyme {
  const char* name;
  const char* specificity;
  const char* description;
};

// The specificities use ParseRule's syntax: '/' marks a residue that is cut at, '\' one that
// prevents the cut, and '-' stands for the bond.
const BuiltInEnzyme kBuiltInEnzymes[] = {
    {"Trypsin", "/K/R- \\P", "After K and R but not between R or K and P"},
    {"Lys-C", "/K- \\P", "After K but not between K and P"},
    {"Arg-C", "/R- \\P", "After R but not between R and P"},
    {"Glu-C phosphate buf.", "/D/E- \\P", "After D and E but not between D or E and P"},
    {"Glu-C non-phosphate buf.", "/E- \\P", "After E but not between E and P"},
    {"Asp-N", "-/D", "Before D"},
    {"Chymotrypsin", "/W/Y/F- \\P", "After W or Y or F but not between any one of these and P"},
    {"CNBr", "/M", "After M"},
};

}  // namespace

// Returns 0 or the id of the message to show. Residues are added to `rule` as they are read: it is
// not cleared first, and after an error it keeps those read so far, so pass an empty rule and drop
// it on failure.
int CEnzymeSpecificity::ParseRule(const std::string& input, CEnzymeSpecificity& rule) {
  // NUL is excluded explicitly because strchr also finds the terminator of its search string.
  size_t b = 0, e = input.size();
  while (b < e && std::strchr(" \t\r\n\v\f", input[b]) && input[b] != '\0') ++b;
  while (e > b && std::strchr(" \t\r\n\v\f", input[e - 1]) && input[e - 1] != '\0') --e;
  const std::string text = input.substr(b, e - b);
  const size_t n = text.size();
  if (n < 2) return IDS_ENZYME_RULE_SYNTAX;
  // 4 means that no group has been started; the first marker picks the set, and later markers must
  // agree with it.
  int state = 4;
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < n && IsBlank(text[pos])) ++pos;
  };

  // Example "/K/R- \P": K and R go to the cleave-after set, the dash switches to not-before, and P
  // goes there. The text ends right after a residue, which is success.
  if (text[0] != '-') {
    // Cut after residues: a cleave-after or a not-after group, then optionally a dash and the other side.
    for (;;) {
      skipBlanks();
      if (pos >= n) return IDS_ENZYME_RULE_SYNTAX;
      const char marker = text[pos];
      if (marker == '/') {
        if (state == 4)
          state = eCleaveAfter;
        else if (state != eCleaveBefore && state != eCleaveAfter)
          return IDS_ENZYME_RULE_INTERMIXED;
      } else if (marker == '\\') {
        if (state == 4)
          state = eNotAfter;
        else if (state != eNotBefore && state != eNotAfter)
          return IDS_ENZYME_RULE_INTERMIXED;
      } else {
        return IDS_ENZYME_RULE_SYNTAX;
      }
      if (pos + 1 >= n || !IsLetter(text[pos + 1])) return IDS_ENZYME_RULE_SYNTAX;
      rule.AddResidue(text[pos + 1], state);
      pos += 2;
      if (pos >= n) return 0;
      skipBlanks();
      // The dash moves to the opposite role on the other side of the bond: not-after becomes
      // cleave-before, and cleave-after becomes not-before. In those two new states a second dash
      // is a syntax error.
      if (pos < n && text[pos] == '-') {
        if (state == eNotAfter)
          state = eCleaveBefore;
        else if (state == eCleaveAfter)
          state = eNotBefore;
        else
          return IDS_ENZYME_RULE_SYNTAX;
        ++pos;
        // A rule may end with its dash, as in "/K-".
        if (pos >= n) return 0;
      }
      // What is left must hold at least a marker and a letter.
      if (n - pos < 2) return IDS_ENZYME_RULE_SYNTAX;
    }
  }

  // Cut before residues: a cleave-before or not-before group, then at most one residue of the other side.
  if (n < 3) return IDS_ENZYME_RULE_SYNTAX;
  pos = 1;
  // Here the side changes without a dash, when the marker changes. In "-/D\P", D is cleave-before
  // and P is not-after. From the second side any further marker is refused as intermixed, which is
  // what limits it to one residue.
  for (;;) {
    skipBlanks();
    if (pos >= n) return IDS_ENZYME_RULE_SYNTAX;
    const char marker = text[pos];
    if (marker == '/') {
      if (state == eNotBefore)
        state = eCleaveAfter;
      else if (state == 4 || state == eCleaveBefore)
        state = eCleaveBefore;
      else
        return IDS_ENZYME_RULE_INTERMIXED;
    } else if (marker == '\\') {
      if (state == eCleaveBefore)
        state = eNotAfter;
      else if (state == 4 || state == eNotBefore)
        state = eNotBefore;
      else
        return IDS_ENZYME_RULE_INTERMIXED;
    } else {
      return IDS_ENZYME_RULE_SYNTAX;
    }
    if (pos + 1 >= n || !IsLetter(text[pos + 1])) return IDS_ENZYME_RULE_SYNTAX;
    rule.AddResidue(text[pos + 1], state);
    pos += 2;
    if (pos >= n) return 0;
    // A single leftover character is accepted only as a closing dash after the second side, as in
    // "-/D\P-".
    if (n - pos == 1)
      return (state == eCleaveAfter || state == eNotAfter) && text[pos] == '-' ? 0 : IDS_ENZYME_RULE_SYNTAX;
  }
}

// Ignores a set number outside 0-3, including the parser's start state 4. A repeated letter is
// harmless, since the sets are only tested for membership. Case is kept, so 'k' does not match
// 'K'.
void CEnzymeSpecificity::AddResidue(char letter, int set) {
  if (set >= 0 && set <= 3) m_sets[set] += letter;
}

void CEnzymeSpecificity::RemoveAll() {
  for (std::string& s : m_sets) s.clear();
}

// `kind` becomes 0 for a cut before the residue, 2 for a cut after it and 4 for neither. A letter
// in both sets counts as cleave-before, the same precedence as in CutSites.
bool CEnzymeSpecificity::IsCleavageResidue(char letter, int& kind) const {
  if (m_sets[eCleaveBefore].find(letter) != std::string::npos) {
    kind = 0;
    return true;
  }
  if (m_sets[eCleaveAfter].find(letter) != std::string::npos) {
    kind = 2;
    return true;
  }
  kind = 4;
  return false;
}

// For a cut after a residue: tells whether the residue that follows prevents it.
bool CEnzymeSpecificity::IsBlockingFollowing(char letter) const {
  return m_sets[eNotBefore].find(letter) != std::string::npos;
}

// For a cut before a residue: tells whether the residue in front of it prevents it.
bool CEnzymeSpecificity::IsBlockingPreceding(char letter) const {
  return m_sets[eNotAfter].find(letter) != std::string::npos;
}

// Element i stands for the bond between residues i and i + 1, so the last element stays false.
// With the trypsin rule, "AKPRG" gives only element 3: the K at 1 is blocked by P, the R at 3 is
// followed by G. With "-/D", "GDA" gives element 0.
std::vector<bool> CEnzymeSpecificity::CutSites(const std::string& sequence) const {
  // Lookup tables by byte value spare a string search per residue; the unsigned casts keep a
  // negative char from indexing outside them.
  bool in[4][256] = {};
  for (int s = 0; s < 4; ++s)
    for (char c : m_sets[s]) in[s][static_cast<unsigned char>(c)] = true;
  const size_t n = sequence.size();
  std::vector<bool> cutAfter(n, false);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(sequence[i]);
    if (in[eCleaveBefore][c]) {
      if (i > 0 && !in[eNotAfter][static_cast<unsigned char>(sequence[i - 1])]) cutAfter[i - 1] = true;
    } else if (in[eCleaveAfter][c]) {
      if (i + 1 < n && !in[eNotBefore][static_cast<unsigned char>(sequence[i + 1])]) cutAfter[i] = true;
    }
  }
  return cutAfter;
}

CEnzymeInfoItem::CEnzymeInfoItem(const std::string& name, const std::string& specificity,
                                 const std::string& description, const CEnzymeSpecificity* rule)
    : m_name(name), m_specificity(specificity), m_description(description) {
  SetRule(rule);
}

// Copies the rule itself and not the pointer, so changing one item leaves the other alone.
CEnzymeInfoItem::CEnzymeInfoItem(const CEnzymeInfoItem& other)
    : m_name(other.m_name), m_specificity(other.m_specificity), m_description(other.m_description) {
  SetRule(other.m_rule.get());
}

CEnzymeInfoItem& CEnzymeInfoItem::operator=(const CEnzymeInfoItem& other) {
  if (this != &other) {
    m_name = other.m_name;
    m_specificity = other.m_specificity;
    m_description = other.m_description;
    SetRule(other.m_rule.get());
  }
  return *this;
}

// Null removes the rule. The copy is made before the old rule is released, so passing the item's
// own rule works.
void CEnzymeInfoItem::SetRule(const CEnzymeSpecificity* rule) {
  m_rule = rule ? std::make_unique<CEnzymeSpecificity>(*rule) : nullptr;
}

// Leaves the rule as it was; a caller that changes the specificity must replace the rule as well.
void CEnzymeInfoItem::SetTexts(const std::string& name, const std::string& specificity,
                               const std::string& description) {
  m_name = name;
  m_specificity = specificity;
  m_description = description;
}

// Returns the first match or -1. Adding does not check for duplicates, so a second enzyme whose
// name differs only in case is not found by name.
int CEnzymeInfoList::FindEnzyme(const std::string& name) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (EqualsNoCase(m_items[i].GetName(), name)) return static_cast<int>(i);
  return -1;
}

void CEnzymeInfoList::AddEnzyme(const CEnzymeInfoItem& item) { m_items.push_back(item); }

void CEnzymeInfoList::AddEnzyme(const std::string& name, const std::string& specificity, const std::string& description,
                                const CEnzymeSpecificity* rule) {
  m_items.emplace_back(name, specificity, description, rule);
}

// Later enzymes move down by one, so indexes held elsewhere beyond this one become stale.
bool CEnzymeInfoList::DeleteEnzyme(int index) {
  if (index < 0 || index >= GetSize()) return false;
  m_items.erase(m_items.begin() + index);
  return true;
}

void CEnzymeInfoList::DeleteAll() { m_items.clear(); }

// This and the two getters below leave `out` untouched when the index is out of range.
bool CEnzymeInfoList::GetEnzymeName(int index, std::string& out) const {
  if (index < 0 || index >= GetSize()) return false;
  out = m_items[static_cast<size_t>(index)].GetName();
  return true;
}

bool CEnzymeInfoList::GetSpecificity(int index, std::string& out) const {
  if (index < 0 || index >= GetSize()) return false;
  out = m_items[static_cast<size_t>(index)].GetSpecificity();
  return true;
}

bool CEnzymeInfoList::GetDescription(int index, std::string& out) const {
  if (index < 0 || index >= GetSize()) return false;
  out = m_items[static_cast<size_t>(index)].GetDescription();
  return true;
}

// False also for a valid index whose rule has not been set, so a caller has to be ready to parse
// the specificity text itself.
bool CEnzymeInfoList::GetSpecificityRule(int index, CEnzymeSpecificity& out) const {
  if (index < 0 || index >= GetSize() || !m_items[static_cast<size_t>(index)].GetRule()) return false;
  out = *m_items[static_cast<size_t>(index)].GetRule();
  return true;
}

void CEnzymeInfoList::SetSpecificityRule(int index, const CEnzymeSpecificity& rule) {
  if (index >= 0 && index < GetSize()) m_items[static_cast<size_t>(index)].SetRule(&rule);
}

// Replaces the texts and the rule together; a null rule drops the old one, which might not fit the
// new specificity.
void CEnzymeInfoList::SetEnzyme(int index, const std::string& name, const std::string& specificity,
                                const std::string& description, const CEnzymeSpecificity* rule) {
  if (index < 0 || index >= GetSize()) return;
  m_items[static_cast<size_t>(index)].SetTexts(name, specificity, description);
  m_items[static_cast<size_t>(index)].SetRule(rule);
}

bool CEnzymeInfoList::IsStorableText(const std::string& text) {
  // The length 4 is needed to include the NUL, where a string built from the bare literal would
  // end. A quote would close the field early, as the format has no escape for it.
  return text.find_first_of(std::string("\"\r\n\0", 4)) == std::string::npos;
}

bool CEnzymeInfoList::IsStorableItem(const CEnzymeInfoItem& item) {
  return IsStorableText(item.GetName()) && IsStorableText(item.GetSpecificity()) &&
         IsStorableText(item.GetDescription());
}

bool CEnzymeInfoList::IsStorable() const {
  for (const CEnzymeInfoItem& item : m_items)
    if (!IsStorableItem(item)) return false;
  return true;
}

// Appends to the list without clearing it.
bool CEnzymeInfoList::ReadEnzymesFromFile(const std::string& fileName) {
  std::string text;
  if (!ReadRegularFile(CUserDefAAsServices::ProgramFile(fileName), kMaxEnzymeFileBytes, text).Ok()) return false;
  // Three quoted fields per record; whatever stands between the quoted fields is skipped.
  size_t pos = 0;
  // Moves `pos` only after a complete field, so a missing closing quote ends the reading.
  auto field = [&](std::string& out) {
    const size_t open = text.find('"', pos);
    if (open == std::string::npos) return false;
    const size_t close = text.find('"', open + 1);
    if (close == std::string::npos) return false;
    out.assign(text, open + 1, close - open - 1);
    pos = close + 1;
    // The writer puts each record on one line: a line break inside a field is read as one blank (and a stray NUL
    // as a blank too), so that every list read can be written back.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const char c = out[i];
      // Only the LF of a CR LF pair turns into a blank, so "a\r\nb" becomes "a b" with one blank.
      if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
      out[kept++] = (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
    }
    out.resize(kept);
    return true;
  };
  for (;;) {
    std::string name, specificity, description;
    // The fields must be read in this order; a last record with fewer than three is dropped.
    if (!field(name) || !field(specificity) || !field(description)) break;
    // The record is already consumed, so skipping it does not shift the ones after it. An empty
    // description is accepted.
    if (name.empty() || specificity.empty()) continue;
    AddEnzyme(name, specificity, description, nullptr);
  }
  // Counts the whole list, including enzymes present before the call; those just read stay in it
  // even when the result is false.
  return GetSize() >= 6;
}

bool CEnzymeInfoList::WriteEnzymesToFile(const std::string& fileName) const {
  // Checked before anything is written: one enzyme that cannot be stored stops the save and leaves
  // the file as it was.
  if (!IsStorable()) return false;
  std::string text;
  for (const CEnzymeInfoItem& item : m_items)
    text += "\"" + item.GetName() + "\" \"" + item.GetSpecificity() + "\" \"" + item.GetDescription() + "\"\r\n";
  const std::string path = CUserDefAAsServices::ProgramFile(fileName);
  // A file the user made read-only stays as it is.
  if (IsReadOnlyPath(path)) return false;
  return WriteFileAtomically(path, text).Ok();
}

// Appends after whatever the list already holds; call DeleteAll first for the built-in enzymes
// alone.
void CEnzymeInfoList::AddBuiltInEnzymes() {
  for (const BuiltInEnzyme& e : kBuiltInEnzymes) AddEnzyme(e.name, e.specificity, e.description, nullptr);
}
