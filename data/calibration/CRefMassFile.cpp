#include "data/calibration/CRefMassFile.h"

#include "data/calibration/CalText.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// A field written inside a line: tabs and line breaks would split it.
std::string Field(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}
}  // namespace

CRefMassInfo::CRefMassInfo(double mass_, int charge_, int average, const std::string& name_,
                           const std::string& composition_)
    : mass(mass_), charge(charge_), type(average ? 'a' : 'r'), name(name_), composition(composition_) {}

CRefMassInfo::CRefMassInfo(const std::vector<std::string>& fields) {
  const size_t n = fields.size();
  if (n < 1 || n > 5) return;
  vxcal::ParseDouble(fields[0].c_str(), mass);
  if (n >= 2) {
    int32_t c = 0;
    if (vxcal::ParseLong(fields[1].c_str(), c)) charge = c;
  }
  if (n >= 3) {
    const std::string t = Trim(fields[2]);
    if (!t.empty()) {
      const char c = t[0];
      type = c == 'A' || c == 'a' ? 'a' : c == 'M' || c == 'R' || c == 'm' || c == 'r' ? 'r' : 'u';
    }
  }
  if (n >= 4) name = Trim(fields[3]);
  if (n == 5) composition = Trim(fields[4]);
}

int CRefMassInfo::operator==(const CRefMassInfo& o) const {
  return mass == o.mass && charge == o.charge && type == o.type && name == o.name && composition == o.composition;
}

void CRefMassFile::Split(char separator, const std::string& text, std::vector<std::string>& pieces) {
  VXAnalysisCalEngine::Split(separator, text, pieces);
}

BOOL CRefMassFile::Import() {
  // A reference list is a few hundred kilobytes; the cap keeps a device or a wrong file from exhausting memory.
  std::string bytes;
  if (!ReadRegularFile(m_fileName, size_t{64} << 20, bytes).Ok()) return FALSE;
  const std::string text = TextModeRead(bytes);
  // Whole lines, split at every tab so that an empty field keeps the place of the fields after it.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      std::vector<std::string> fields;
      size_t from = start;
      while (true) {
        const size_t tab = text.find('\t', from);
        if (tab == std::string::npos || tab >= end) {
          fields.emplace_back(text, from, end - from);
          break;
        }
        fields.emplace_back(text, from, tab - from);
        from = tab + 1;
      }
      // Spreadsheets end lines with tabs: blank fields past the fifth hold nothing.
      while (fields.size() > 5 && Trim(fields.back()).empty()) fields.pop_back();
      m_entries.emplace_back(fields);
    }
    start = end + 1;
  }
  Sort();
  return TRUE;
}

BOOL CRefMassFile::Export() {
  std::string text;
  for (const CRefMassInfo& e : m_entries) {
    text += vxcal::FormatFixed(e.mass, 6) + "\t" + std::to_string(e.charge) + "\t" + std::string(1, e.type) + "\t" +
            Field(e.name) + "\t" + Field(e.composition) + "\n";
  }
  // Text mode on disk (CR LF), written whole beside the old file and renamed over it.
  return WriteFileAtomically(m_fileName, TextModeWrite(text)).Ok() ? TRUE : FALSE;
}

void CRefMassFile::Sort() {
  const auto lighter = [](const CRefMassInfo& a, const CRefMassInfo& b) { return a.mass < b.mass; };
  std::make_heap(m_entries.begin(), m_entries.end(), lighter);
  std::sort_heap(m_entries.begin(), m_entries.end(), lighter);
}

BOOL CRefMassFile::FindNearestRef(const VXPeakTableElement& peak, double tolerance, int ppm,
                                  CRefMassInfo& found) const {
  const double x = peak.centroidX;
  const double window = ppm == 1 ? tolerance * x * 1e-6 : tolerance;
  const char kind = peak.rightX - peak.leftX >= 1.0 ? 'a' : 'r';
  const CRefMassInfo* best = nullptr;
  double bestDistance = 0;
  for (const CRefMassInfo& e : m_entries) {
    const double distance = std::fabs(e.mass - x);
    if (distance <= window && e.type == kind && (best == nullptr || distance < bestDistance)) {
      best = &e;
      bestDistance = distance;
    }
  }
  if (best == nullptr) return FALSE;
  found = *best;
  return TRUE;
}
