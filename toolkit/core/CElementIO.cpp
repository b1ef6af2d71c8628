#include "toolkit/core/CElementIO.h"

#include "platform/core/Crt.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <type_traits>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "toolkit/core/CIniDocument.h"
#include "toolkit/core/ParseFormula.h"

namespace {

std::string Upper(const std::string& s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

int32_t RoundMass(double mass) { return static_cast<int32_t>(mass + 0.5); }

int32_t ElementOrderKey(const std::string& symbol, int32_t atomicNumber) {
  if (symbol == "C") return 600;
  if (symbol == "12C") return 601;
  if (symbol == "13C") return 602;
  if (symbol == "14C") return 603;
  return atomicNumber * 1000;
}

// A section headed by its row layout between two empty comment lines.
CIniSection NewSection(const std::string& name, const std::string& layout) {
  CIniSection s;
  s.SetName(name);
  s.AddComment("");
  s.AddComment(layout);
  s.AddComment("");
  return s;
}

// One number field of a row as sscanf reads it after a comma: leading blanks skipped, an optional sign, the
// longest number there, in the C locale's form. Out of range it reads as the largest value of its sign (infinity
// for floating point), so the row checks refuse it. False when no number is there; *rest is what follows it.
template <typename T>
bool RowNumber(std::string_view field, T& out, std::string_view* rest) {
  while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front()))) field.remove_prefix(1);
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty() || field.front() == '+' || field.front() == '-') return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  if (ec == std::errc::invalid_argument) return false;
  if (ec == std::errc::result_out_of_range) {
    if constexpr (std::is_floating_point_v<T>)
      out = std::numeric_limits<T>::infinity();
    else
      out = std::numeric_limits<T>::max();
  }
  if (negative) out = -out;
  *rest = field.substr(static_cast<size_t>(end - field.data()));
  return true;
}

// An element row "Name, Z, valence, count, mass1, abundance1, ...": the fields read, counted as sscanf counts
// them (reading stops at the first field that is missing or not followed by a comma).
int ParseElementRow(std::string_view row, std::string& name, long& z, long& valence, long& count, double* masses,
                    float* abundances) {
  const size_t comma = row.find(',');
  const std::string_view first = row.substr(0, comma);
  if (first.empty() || first.size() > 255) return 0;
  name.assign(first);
  if (comma == std::string_view::npos) return 1;
  std::string_view rest = row.substr(comma + 1);
  int n = 1;
  auto next = [&](auto& value) {
    if (!RowNumber(rest, value, &rest)) return false;
    ++n;
    if (rest.empty() || rest.front() != ',') return false;
    rest.remove_prefix(1);
    return true;
  };
  if (!next(z) || !next(valence) || !next(count)) return n;
  for (int i = 0; i < 10; ++i)
    if (!next(masses[i]) || !next(abundances[i])) return n;
  return n;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

float CElementIO::DbeByValence(int32_t valence) {
  static const float kTable[9] = {0.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
  return valence >= 0 && valence <= 8 ? kTable[valence] : 0.0f;
}

void CElementIO::Changed() {
  ++m_version;
  m_indexValid = false;
}

void CElementIO::BuildIndex() const {
  if (m_indexValid) return;
  m_elementByText.clear();
  m_isotopeByText.clear();
  m_superatomByUpper.clear();
  m_elementByKey.clear();
  m_isotopeByKey.clear();
  for (int32_t i = 0; i < ElementCount(); ++i) {
    const auto& e = m_elements[i];
    m_elementByText.emplace(e.symbol, i);  // emplace keeps the first row of a text
    m_elementByText.emplace(e.name, i);
    m_elementByKey.emplace(e.orderKey, i);
  }
  for (int32_t i = 0; i < IsotopeRowCount(); ++i) {
    m_isotopeByText.emplace(m_isotopes[i].isotopeSymbol, i);
    m_isotopeByKey.emplace(m_isotopes[i].orderKey, i);
  }
  // A name and an alias of different superatoms may collide; the first superatom in list order wins.
  for (int32_t i = SuperatomCount() - 1; i >= 0; --i) {
    m_superatomByUpper[Upper(m_superatoms[i].name)] = i;
    if (!m_superatoms[i].alias.empty()) m_superatomByUpper[Upper(m_superatoms[i].alias)] = i;
  }
  m_indexValid = true;
}

bool CElementIO::FindSymbol(const std::string& text, int32_t& index, SymbolKind& kind) const {
  BuildIndex();
  index = -1;
  kind = kNone;
  if (auto it = m_elementByText.find(text); it != m_elementByText.end()) {
    index = it->second;
    kind = kElement;
  } else if (auto it2 = m_isotopeByText.find(text); it2 != m_isotopeByText.end()) {
    index = it2->second;
    kind = kIsotope;
  } else if (auto it3 = m_superatomByUpper.find(Upper(text)); it3 != m_superatomByUpper.end()) {
    index = it3->second;
    kind = kSuperatom;
  }
  return kind != kNone;
}

bool CElementIO::SetElement(const std::string& symbol, const std::string& name, int32_t atomicNumber, int32_t valence,
                            int32_t count, const double* masses, const float* abundances) {
  // Atomic numbers from 200 on would give order keys in the superatoms' range (200000 and up).
  if (symbol.empty() || count <= 0 || atomicNumber <= 0 || atomicNumber >= 200 || ElementCount() >= kMaxElements)
    return false;
  if (!masses || !abundances) return false;
  // Masses and abundances come from editable files: a non-finite or negative value, or abundances summing to
  // nothing, would poison every mass computed from the table.
  double sum = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(masses[i]) || masses[i] < 0.0 || !std::isfinite(abundances[i]) || abundances[i] < 0.0f)
      return false;
    sum += abundances[i];
  }
  if (!(sum > 0.0) || !std::isfinite(sum)) return false;

  int32_t found = -1;
  SymbolKind kind = kNone;
  FindSymbol(symbol, found, kind);
  int32_t row = kind == kElement ? found : ElementCount();
  int32_t removed = 0;
  if (kind == kElement)
    for (const auto& iso : m_isotopes) removed += iso.atomicNumber == atomicNumber;
  if (IsotopeRowCount() - removed + count > kMaxIsotopes) return false;

  if (kind == kElement) {
    std::vector<IsotopeRow> kept;
    kept.reserve(m_isotopes.size());
    for (auto& iso : m_isotopes)
      if (iso.atomicNumber != atomicNumber) kept.push_back(std::move(iso));
    m_isotopes = std::move(kept);
    // Every element goes on pointing at its own most abundant isotope.
    for (auto& e : m_elements) e.mostAbundant = -1;
    for (int32_t i = 0; i < IsotopeRowCount(); ++i) {
      const auto& iso = m_isotopes[i];
      if (iso.mostAbundant && iso.elementRow >= 0 && iso.elementRow < ElementCount())
        m_elements[iso.elementRow].mostAbundant = i;
    }
  } else {
    m_elements.emplace_back();
  }

  int32_t first = IsotopeRowCount();
  int32_t best = first;
  double weighted = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    IsotopeRow iso;
    iso.orderKey = atomicNumber * 1000 + i + 1;
    iso.atomicNumber = atomicNumber;
    iso.mass = masses[i];
    iso.abundance = abundances[i];
    iso.isotopeSymbol = StringPrintf("%d%s", RoundMass(masses[i]), symbol.c_str());
    iso.elementRow = row;
    weighted += iso.mass * iso.abundance;
    m_isotopes.push_back(std::move(iso));
    if (m_isotopes.back().abundance > m_isotopes[best].abundance) best = IsotopeRowCount() - 1;
  }
  m_isotopes[best].mostAbundant = true;
  for (int32_t i = first; i < IsotopeRowCount(); ++i) m_isotopes[i].abundance /= sum;

  ElementRow& e = m_elements[row];
  e.atomicNumber = atomicNumber;
  e.mostAbundant = best;
  e.symbol = symbol;
  e.name = name;
  e.chemicalMass = weighted / sum;
  e.isotopeCount = count;
  e.valence = valence < 0 || valence > 8 ? 0 : valence;
  e.orderKey = ElementOrderKey(symbol, atomicNumber);
  // Superatom masses were computed against the old isotopes.
  for (auto& s : m_superatoms) s.computed = false;
  Changed();
  return true;
}

void CElementIO::FillElement(const ElementRow& row, CElementData& data) const {
  data.orderKey = row.orderKey;
  data.isIsotope = false;
  data.isSuperatom = false;
  data.atomicNumber = row.atomicNumber;
  data.valence = row.valence;
  data.symbol = row.symbol;
  data.name = row.name;
  bool hasMost = row.mostAbundant >= 0 && row.mostAbundant < IsotopeRowCount();
  data.monoisotopicMass = hasMost ? m_isotopes[row.mostAbundant].mass : row.chemicalMass;
  data.chemicalMass = row.chemicalMass;
  data.nominalMass = RoundMass(data.monoisotopicMass);
  data.abundance = 1.0;
  data.dbeContribution = DbeByValence(row.valence);
  data.isotopeCount = row.isotopeCount;
  data.alias.clear();
  data.isotopeSymbol.clear();
}

void CElementIO::FillIsotope(const IsotopeRow& row, CElementData& data) const {
  data.isIsotope = true;
  data.isSuperatom = false;
  data.orderKey = row.orderKey;
  data.atomicNumber = row.atomicNumber;
  data.isotopeSymbol = row.isotopeSymbol;
  data.monoisotopicMass = row.mass;
  data.chemicalMass = row.mass;
  data.nominalMass = RoundMass(row.mass);
  data.abundance = row.abundance;
  bool hasElement = row.elementRow >= 0 && row.elementRow < ElementCount();
  data.valence = hasElement ? m_elements[row.elementRow].valence : 0;
  data.symbol = hasElement ? m_elements[row.elementRow].symbol : std::string();
  data.dbeContribution = DbeByValence(data.valence);
  data.isotopeCount = 1;
  data.name = row.isotopeSymbol;
  data.alias.clear();
}

void CElementIO::FillSuperatom(const Superatom& s, CElementData& data) const {
  data.isIsotope = false;
  data.isSuperatom = true;
  data.orderKey = s.orderKey;
  data.atomicNumber = 0;
  data.monoisotopicMass = s.monoisotopicMass;
  data.chemicalMass = s.chemicalMass;
  data.nominalMass = s.nominalMass;
  data.valence = s.valence;
  data.dbeContribution = s.dbe;
  data.abundance = 1.0;
  data.isotopeCount = 1;
  data.symbol.clear();
  data.isotopeSymbol.clear();
  data.name = s.name;
  data.alias = s.alias;
  data.formula = s.formula;
}

namespace {
// Superatoms made ready inside one another at most this deep; a deeper one is put off and made ready first.
constexpr int kMaxReadyDepth = 64;
}  // namespace

bool CElementIO::MakeReady(Superatom& s) {
  if (s.computed) return true;
  const size_t index = static_cast<size_t>(&s - m_superatoms.data());
  if (m_readyDepth > 0) return MakeReadyNested(index);
  // A chain of superatoms each naming the next is resolved from its far end, a bounded stretch at a time, so that
  // no chain length reaches the stack. The stretches that wait for a superatom put off stay marked in progress:
  // reaching one of them again means a loop. Every superatom is entered at most once per stretch, so even a loop
  // through the whole table is found in time that grows with the table.
  struct Pending {
    size_t index;
    size_t waitingFrom = 0;  // where the stretch waiting for the next pending superatom starts in m_waiting
  };
  std::vector<Pending> pending{{index, 0}};
  m_waiting.clear();
  while (!pending.empty()) {
    m_putOff = SIZE_MAX;
    const size_t from = m_waiting.size();
    if (MakeReadyNested(pending.back().index)) {
      pending.pop_back();
      if (pending.empty()) break;
      // The stretch waiting for it is made ready again from its start.
      for (size_t k = pending.back().waitingFrom; k < m_waiting.size(); ++k)
        m_superatoms[m_waiting[k]].inProgress = false;
      m_waiting.resize(pending.back().waitingFrom);
      continue;
    }
    if (m_putOff == SIZE_MAX) {
      // Everything waiting depends on what failed: it fails too, and is remembered as failed.
      for (size_t w : m_waiting) {
        m_superatoms[w].inProgress = false;
        m_superatoms[w].failedAt = m_version + 1;
      }
      m_waiting.clear();
      return false;
    }
    pending.back().waitingFrom = from;
    pending.push_back({m_putOff});
  }
  m_waiting.clear();
  return true;
}

bool CElementIO::MakeReadyNested(size_t index) {
  Superatom& s = m_superatoms[index];
  if (s.computed) return true;
  if (s.inProgress || s.failedAt == m_version + 1) return false;
  if (m_readyDepth >= kMaxReadyDepth) {
    if (m_putOff == SIZE_MAX) m_putOff = index;
    return false;
  }
  s.inProgress = true;
  std::string formula = s.formula;
  CFormulaData fd;
  ++m_readyDepth;
  bool ok = ParseFormula(*this, formula, 0, 0, fd);
  --m_readyDepth;
  Superatom& t = m_superatoms[index];
  if (!ok) {
    if (m_putOff != SIZE_MAX) {
      // Put off, not failed: it waits, still in progress, until the superatom put off is ready.
      m_waiting.push_back(index);
    } else {
      t.inProgress = false;
      t.failedAt = m_version + 1;
    }
    return false;
  }
  t.inProgress = false;
  t.monoisotopicMass = fd.monoisotopicMass;
  t.chemicalMass = fd.chemicalMass;
  t.nominalMass = fd.nominalMass;
  t.dbe = fd.dbe;
  t.formula = fd.standardFormula;
  t.computed = true;
  return true;
}

bool CElementIO::GetElementBySymbol(const std::string& text, CElementData& data) {
  int32_t index;
  SymbolKind kind;
  if (!FindSymbol(text, index, kind)) return false;
  if (kind == kElement) {
    FillElement(m_elements[index], data);
    return true;
  }
  if (kind == kIsotope) {
    FillIsotope(m_isotopes[index], data);
    return true;
  }
  if (!MakeReady(m_superatoms[index])) return false;
  FillSuperatom(m_superatoms[index], data);
  return true;
}

bool CElementIO::GetElementByAtomicNumber(int32_t atomicNumber, CElementData& data) const {
  for (const auto& e : m_elements) {
    if (e.atomicNumber == atomicNumber) {
      FillElement(e, data);
      return true;
    }
  }
  return false;
}

bool CElementIO::GetElementByRow(int32_t row, CElementData& data) const {
  if (row < 0 || row >= ElementCount()) return false;
  FillElement(m_elements[row], data);
  return true;
}

bool CElementIO::GetByKey(int32_t orderKey, CElementData& data) {
  if (orderKey <= 0) return false;
  if (orderKey >= kSuperatomKeyBase) return GetSuperatomByIndex(orderKey - kSuperatomKeyBase, data);
  BuildIndex();
  if (auto it = m_elementByKey.find(orderKey); it != m_elementByKey.end()) {
    FillElement(m_elements[it->second], data);
    return true;
  }
  if (auto it = m_isotopeByKey.find(orderKey); it != m_isotopeByKey.end()) {
    FillIsotope(m_isotopes[it->second], data);
    return true;
  }
  return false;
}

int32_t CElementIO::IsotopeCount(int32_t atomicNumber) const {
  int32_t n = 0;
  for (const auto& iso : m_isotopes) n += iso.atomicNumber == atomicNumber;
  return n;
}

bool CElementIO::GetIsotope(int32_t atomicNumber, int32_t index, CElementData& data) const {
  if (index < 0) return false;
  for (const auto& iso : m_isotopes) {
    if (iso.atomicNumber == atomicNumber && index-- == 0) {
      FillIsotope(iso, data);
      return true;
    }
  }
  return false;
}

bool CElementIO::SetSuperatom(const std::string& name, const std::string& alias, const std::string& formula,
                              int32_t valence) {
  if (name.empty() || formula.empty()) return false;
  Superatom s;
  s.orderKey = kSuperatomKeyBase + SuperatomCount();
  s.valence = valence;
  s.name = name;
  s.alias = alias;
  s.formula = formula;
  m_superatoms.push_back(std::move(s));
  Changed();
  return true;
}

bool CElementIO::GetSuperatom(const std::string& nameOrAlias, CElementData& data) {
  BuildIndex();
  auto it = m_superatomByUpper.find(Upper(nameOrAlias));
  if (it == m_superatomByUpper.end()) return false;
  return GetSuperatomByIndex(it->second, data);
}

bool CElementIO::GetSuperatomByIndex(int32_t index, CElementData& data) {
  if (index < 0 || index >= SuperatomCount()) return false;
  if (!MakeReady(m_superatoms[index])) return false;
  FillSuperatom(m_superatoms[index], data);
  return true;
}

void CElementIO::Clear() {
  m_elements.clear();
  m_isotopes.clear();
  m_superatoms.clear();
  Changed();
}

void CElementIO::ClearElements() {
  m_elements.clear();
  m_isotopes.clear();
  for (auto& s : m_superatoms) s.computed = false;
  Changed();
}

void CElementIO::ClearSuperatoms() {
  m_superatoms.clear();
  Changed();
}

bool CElementIO::ReadSection(const std::string& path, const std::string& section, CIniSection& out) const {
  CIniDocument doc;
  return ReadIniFile(path, doc) && doc.FindSection(section, out);
}

bool CElementIO::StoreSection(const std::string& path, const CIniSection& section) const {
  // The rest of the file is kept: an existing file that cannot be read must not be replaced by this section.
  CIniDocument doc;
  if (FileExists(path) && !ReadIniFile(path, doc)) return false;
  doc.StoreSection(section);
  return WriteIniFile(path, doc);
}

bool CElementIO::ReadElementIni(const std::string& path, const std::string& section) {
  CIniSection s;
  if (!ReadSection(path, section, s)) return false;
  for (const auto& entry : s.Entries()) {
    if (entry.Key().empty() || entry.Value().empty()) continue;
    std::string name;
    long z = 0, valence = 0, count = 0;
    double masses[10] = {};
    float abundances[10] = {};
    const int n = ParseElementRow(entry.Value(), name, z, valence, count, masses, abundances);
    if (n <= 5) continue;
    // Only complete mass/abundance pairs count; the row's isotope count never reaches past them.
    long pairs = (n - 4) / 2;
    if (count > pairs) count = pairs;
    if (z < 1 || z > 100000 || valence < -1000000 || valence > 1000000 || count < 1) continue;
    // An isotope is named by its rounded mass: a mass no isotope can have makes the row damage.
    if (!std::all_of(masses, masses + count, [](double m) { return m > 0.0 && m < 1.0e6; })) continue;
    SetElement(entry.Key(), name, static_cast<int32_t>(z), static_cast<int32_t>(valence), static_cast<int32_t>(count),
               masses, abundances);
  }
  return true;
}

bool CElementIO::WriteElementIni(const std::string& path, const std::string& section) {
  CIniSection s = NewSection(
      section, "Symbol=Name, Atomic Number, Valence, Isotope Count, Mass1, Abund1, Mass2, Abund2, Mass3, Abund3, ...");
  for (const auto& e : m_elements) {
    std::string value = StringPrintf("%-*s %4d, %2d, %3d", 18 - static_cast<int>(e.symbol.size()),
                                     (e.name + ",").c_str(), e.atomicNumber, e.valence, e.isotopeCount);
    int32_t n = IsotopeCount(e.atomicNumber);
    bool all = true;
    for (int32_t i = 0; i < n; ++i) {
      CElementData iso;
      if (!GetIsotope(e.atomicNumber, i, iso)) {
        all = false;
        break;
      }
      value += StringPrintf(", %14.9f,%8.4f", iso.monoisotopicMass, iso.abundance);
    }
    if (all) s.SetEntry(e.symbol, value);
  }
  return StoreSection(path, s);
}

bool CElementIO::ReadSuperatomIni(const std::string& path, const std::string& section) {
  CIniSection s;
  if (!ReadSection(path, section, s)) return false;
  for (const auto& entry : s.Entries()) {
    if (entry.Key().empty() || entry.Value().empty()) continue;
    char alias[1024], formula[1024];
    long valence = 0;
    if (std::sscanf(entry.Value().c_str(), "%1023[^,], %1023[^,], %ld", alias, formula, &valence) != 3) continue;
    if (valence < INT32_MIN || valence > INT32_MAX) continue;
    SetSuperatom(entry.Key(), alias, formula, static_cast<int32_t>(valence));
  }
  return true;
}

bool CElementIO::WriteSuperatomIni(const std::string& path, const std::string& section) {
  CIniSection s = NewSection(section, "Superatom=Alias, Formula, Valence");
  for (int32_t i = 0; i < SuperatomCount(); ++i) {
    CElementData d;
    if (!GetSuperatomByIndex(i, d)) continue;
    s.SetEntry(d.name, StringPrintf("%-12s %-20s %2d", (d.alias + ",").c_str(), (d.formula + ",").c_str(), d.valence));
  }
  return StoreSection(path, s);
}
