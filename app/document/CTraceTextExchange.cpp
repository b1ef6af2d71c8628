/*
 * Turns one trace into text and reads such text back. Output goes through FormatText, which
 * rebuilds the header and adds the points in range; file and clipboard writes differ only in where
 * that text goes. Input goes through ReadText, which looks for up to two header lines before the
 * first line that starts with a digit, then settles type, title and points in that order. The
 * title step depends on the m_nType left by the type step. Results are kept in members, so a read
 * that fails late may already have changed the type and the title.
 */
#include "app/document/CTraceTextExchange.h"

#include "app/document/DocRules.h"
#include "app/document/DocTypes.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Changes only ASCII letters, so the result does not depend on the locale and other bytes pass
// through as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

// A title read from text joins a spectrum's title pattern, which is formatted with the base peak: its own "%"
// signs must stay text.
std::string AsPatternText(const std::string& text) {
  // "50% B" becomes "50%% B", which a printf-style format turns back into "50% B".
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// The lines of a text, split at LF, CR LF or a lone CR.
template <class Visit>
bool ForEachLine(std::string_view text, Visit&& visit) {
  // Returns false only when `visit` stopped the walk. A last line without a line end is still
  // visited, and a line end that closes the text adds no empty line after it.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    if (!visit(text.substr(start, end - start))) return false;
    // CR LF counts as one break: in "a\r\nb" end moves from 1 to 2, so the next line starts at 3.
    // Without this step an empty line would appear between the two.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return true;
}

constexpr CNumberRules kScanRules = [] {
  CNumberRules r;
  r.hex = true;  // as "%lf" reads
  return r;
}();

// The most points a read of `kind` keeps: a chromatogram no more than one read from a data file.
size_t MaxPoints(int kind) {
  return kind == 0 ? size_t{CTraceTextExchange::kMaxSpectrumPoints} : size_t{kMaxFilePoints};
}

}  // namespace

void CTraceTextExchange::AppendPointLine(std::string& out, double x, double y) {
  // std::to_chars with a precision prints exactly what printf's "%.6f" and "%.6g" print, in the C locale.
  char buffer[700];
  // The longest double in fixed form has 309 digits before the point; with sign, point and six
  // decimals it still leaves ample room for y in the 700 bytes.
  char* p = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 6).ptr;
  *p++ = '\t';
  // The limit stops one byte short to keep room for the line end. Six significant digits are kept,
  // so 1234567 is written as 1.23457e+06.
  p = std::to_chars(p, buffer + sizeof buffer - 1, y, std::chars_format::general, 6).ptr;
  *p++ = '\n';
  out.append(buffer, p);
}

// Replaces m_strTitle with the finished title line, so the member must hold the plain title again
// before each call, including the calls made through FormatText.
void CTraceTextExchange::BuildHeader() {
  const std::string tag = "<<" + m_strSourceName + ">>";
  const size_t p1 = m_strTitle.find("<<");
  const size_t p2 = m_strTitle.find(">>");
  if (p1 != std::string::npos && p2 != std::string::npos) {
    // An earlier tag goes with the character before it, or the one after it when it opens the title.
    const long count = static_cast<long>(p2) - static_cast<long>(p1) + 3;
    // For "A <<old>> B" p1 is 2 and p2 is 7, so count is 8 and start is 1, which leaves "A B".
    // When ">>" stands three or more characters before "<<", count falls below 1 and the title
    // stays whole.
    const size_t start = p1 == 0 ? 0 : p1 - 1;
    if (count >= 1) m_strTitle.erase(start, static_cast<size_t>(count));
  }
  // CENTROID goes after the closing quote; ParseTitle searches the whole line, so it finds the
  // mark there.
  m_strTitle = "TITLE \"" + tag + " " + m_strTitle + "\"" + (m_bCentroid ? " CENTROID\n" : " \n");
  // MASSSPEC also stands for every flag combination that none of the tests below matches.
  const char* word = "MASSSPEC";
  if ((m_nType & TRACE_ABSORBANCE) && (m_nType & TRACE_CHROMATOGRAM))
    word = "UVCHRO";
  else if ((m_nType & TRACE_ABSORBANCE) && (m_nType & TRACE_SPECTRUM))
    word = "UVSPEC";
  else if ((m_nType & TRACE_MASS) && (m_nType & TRACE_CHROMATOGRAM))
    word = "MASSCHRO";
  m_strTypeLine = std::string("TYPE ") + word + "\n";
}

std::string CTraceTextExchange::FormatText(const double* x, const double* y, int n, double low, double high,
                                           const double* rangeX) {
  BuildHeader();
  std::string text;
  // 60 characters a point is the usual size; a longer line only grows the text, no point is dropped.
  text.reserve(m_strTitle.size() + m_strTypeLine.size() + 60 * static_cast<size_t>(std::max(n, 0)));
  text += m_strTitle;
  text += m_strTypeLine;
  // Both limits are inclusive. With rangeX the points are chosen by that array but still written
  // with their own x, so it must hold n values too. A NaN fails both comparisons and drops its
  // point.
  const double* test = rangeX ? rangeX : x;
  for (int i = 0; i < n; ++i)
    if (test[i] >= low && test[i] <= high) AppendPointLine(text, x[i], y[i]);
  return text;
}

int CTraceTextExchange::WriteFile(const std::string& path, const double* x, const double* y, int n, double& low,
                                  double& high, const double* rangeX) {
  const std::string text = FormatText(x, y, n, low, high, rangeX);
  return WriteFileAtomically(path, TextModeWrite(text)).Ok() ? 1 : 0;
}

bool CTraceTextExchange::CopyToClipboard(const double* x, const double* y, int n, double& low, double& high,
                                         const std::function<bool(const std::string&)>& put, const double* rangeX) {
  // `put` must hold a callable, since calling an empty std::function throws.
  return put(FormatText(x, y, n, low, high, rangeX));
}

int CTraceTextExchange::ReadFile(const std::string& path, int kind) {
  std::string bytes;
  if (!ReadRegularFile(path, size_t{1} << 30, bytes).Ok()) return kCannotOpen;
  // The path serves as the source name, so a file without a title line gets its path in the
  // "<<...>>" tag.
  return ReadText(bytes, path, kind);
}

int CTraceTextExchange::ReadClipboard(const std::string* text, int kind) {
  if (text == nullptr) return kNoClipboard;
  // CF_TEXT ends at its first NUL.
  const std::string_view view(text->data(), std::min(text->size(), text->find('\0')));
  return ReadText(view, m_strSourceName, kind);
}

int CTraceTextExchange::ReadText(std::string_view text, const std::string& sourceName, int kind) {
  std::string header[2];
  int headers = 0;
  size_t dataStart = std::string_view::npos;
  bool failed = false;
  // Stops at the first data line or the first error; `!(failed = true)` sets the flag and returns
  // false in one step. Only a digit starts the data: before that, a line beginning with "-" or "."
  // counts as a header line, and a third header line fails the read.
  ForEachLine(text, [&](std::string_view raw) {
    const size_t at = static_cast<size_t>(raw.data() - text.data());
    if (raw.size() > kMaxLine) return !(failed = true);
    const std::string_view line = Trim(raw);
    if (line.empty()) return true;
    if (line.front() >= '0' && line.front() <= '9') {
      dataStart = at;
      return false;
    }
    if (headers == 2) return !(failed = true);
    // Headers are told apart by position alone: a single one is taken as the title, and the empty
    // type line then falls back to the default for `kind`.
    header[headers++] = std::string(line);
    return true;
  });
  if (failed || dataStart == std::string_view::npos) return kNoData;
  if (!ParseType(header[1], kind)) return kWrongType;
  if (!ParseTitle(sourceName, header[0], kind)) return kWrongTitle;

  std::vector<double> xs, ys;
  const size_t cap = MaxPoints(kind);
  // Only an overlong line ends this walk early and fails the whole read. Once the cap is reached
  // the remaining lines add no points but are still checked for length.
  const bool complete = ForEachLine(text.substr(dataStart), [&](std::string_view line) {
    if (line.size() > kMaxLine) return false;
    if (xs.size() >= cap) return true;
    double x = 0.0, y = 0.0;
    const char* end = line.data() + line.size();
    // The second number is read from where the first one ended. A line without two finite numbers
    // is skipped, not treated as an error.
    const char* p = ParseCNumber(line.data(), end, x, kScanRules);
    if (!p || !ParseCNumber(p, end, y, kScanRules)) return true;
    if (!std::isfinite(x) || !std::isfinite(y)) return true;
    xs.push_back(x);
    ys.push_back(y);
    return true;
  });
  if (!complete) return kNoData;
  if (!StorePoints(xs, ys, kind)) return kTooFew;
  return kRead;
}

int CTraceTextExchange::ParseType(std::string typeLine, int kind) {
  if (kind != 0 && kind != 1) return 0;
  const std::string upper = Upper(std::move(typeLine));
  // Without a type line the trace counts as mass data: 9 for a spectrum, 10 for a chromatogram.
  // The UV words give 5 and 6 instead.
  if (upper.empty() || !Contains(upper, "TYPE ")) {
    m_nType = kind == 0 ? 9 : 10;
    return 1;
  }
  if (kind == 0) {
    // The comma expression stores the type and then returns 1.
    if (Contains(upper, "MASSSPEC")) return m_nType = 9, 1;
    if (Contains(upper, "UVSPEC")) return m_nType = 5, 1;
    return 0;
  }
  if (Contains(upper, "MASSCHRO")) return m_nType = 10, 1;
  if (Contains(upper, "UVCHRO")) return m_nType = 6, 1;
  return 0;
}

// Looks only at the text before "TITLE", and case matters. A matching SPEC or CHRO there replaces
// the type that ParseType chose; the other kind's word rejects the read.
int CTraceTextExchange::CheckKindPrefix(const std::string& titleLine, int kind) {
  const size_t title = titleLine.find("TITLE");
  if (titleLine.empty() || title == std::string::npos) return 1;
  const std::string prefix = titleLine.substr(0, title);
  if (Contains(prefix, "SPEC")) {
    if (kind != 0) return 0;
    m_nType = 9;
  } else if (Contains(prefix, "CHRO")) {
    if (kind != 1) return 0;
    m_nType = 10;
  }
  return 1;
}

int CTraceTextExchange::ParseTitle(const std::string& sourceName, std::string titleLine, int kind) {
  if (!CheckKindPrefix(titleLine, kind)) return 0;
  const bool pattern = kind == 0;
  if (titleLine.empty()) {
    // Only the source name is escaped. The two "%" fields added next must stay live, because the
    // base peak is formatted into them later.
    m_strTitle = "<<" + (pattern ? AsPatternText(sourceName) : sourceName) + ">> ";
    if (m_nType == 9) m_strTitle += "Spec [BP = %.1f, %.0f]";
    m_bCentroid = FALSE;
    return 1;
  }
  m_bCentroid = m_nType == 9 && Contains(Upper(titleLine), "CENTROID");
  if (!Contains(titleLine, "TITLE")) return 0;
  const size_t q1 = titleLine.find('"');
  const size_t q2 = q1 == std::string::npos ? std::string::npos : titleLine.find('"', q1 + 1);
  // Takes the text between the first two quotes, so an inner quote ends the title early; without a
  // pair the title is one space.
  const std::string title = q2 == std::string::npos ? " " : titleLine.substr(q1 + 1, q2 - q1 - 1);
  m_strTitle = pattern ? AsPatternText(title) : title;
  return 1;
}

int CTraceTextExchange::StorePoints(const std::vector<double>& x, const std::vector<double>& y, int kind) {
  const size_t n = std::min(x.size(), y.size());
  // Checked before anything is stored, so a refused read leaves the earlier points in place.
  if (n < 2 || (kind != 0 && kind != 1)) return 0;
  const size_t kept = std::min(n, MaxPoints(kind));
  m_pX.assign(x.begin(), x.begin() + static_cast<long>(kept));
  m_pY.assign(y.begin(), y.begin() + static_cast<long>(kept));
  m_nPoints = static_cast<int>(kept);
  // The text carries no scan numbers, so a chromatogram is numbered from 1: three points get 1, 2,
  // 3. A spectrum read leaves m_pSpecNum and the Y limits as they were.
  if (kind == 1) {
    m_pSpecNum.resize(kept);
    for (size_t i = 0; i < kept; ++i) m_pSpecNum[i] = static_cast<double>(i + 1);
    const auto [lo, hi] = std::minmax_element(m_pY.begin(), m_pY.end());
    m_dMinY = *lo;
    m_dMaxY = *hi;
  }
  return 1;
}
