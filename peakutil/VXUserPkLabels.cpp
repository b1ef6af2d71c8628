/*
 * Keeps an ordered list of separately owned labels and converts it to and from tab-separated text.
 * Saving checks each label, lets FormatLabels build the text and then writes a file or fills a
 * string. Loading chooses the line end for the same two forms; ReadLabels then splits the content
 * with LabelLines, parses into a temporary list and swaps that in at the end. Messages go through
 * Report to one handler shared by the whole process. Saving is const, so it leaves the changed
 * flag as it was; SetLabelsChanged is the way to reset it.
 */
#include "peakutil/VXUserPkLabels.h"

#include "peakutil/VXPersistUtils.h"
#include "peakutil/VXTextFile.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {
std::mutex gHandlerMutex;
// Built on first use, so it exists even if a handler is installed during static initialisation.
// Touch it only while holding gHandlerMutex.
VXUserPkLabels::MessageHandler& Handler() {
  static VXUserPkLabels::MessageHandler handler;
  return handler;
}

void Report(int show, int id) {
  if (!show) return;
  VXUserPkLabels::MessageHandler h;
  {
    // Only the copy is made under the lock. Calling the handler after release lets it install
    // another handler without deadlocking.
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    h = Handler();
  }
  if (h) h(id, VXUserPkLabels::MessageText(id));
}

}  // namespace

const char* VXUserPkLabels::MessageText(int id) {
  switch (id) {
    // Not a message: FormatLabels starts the header line with this text.
    case IDS_LABEL_HEADER:
      return "Label\tX Value\tDelta X";
    case IDS_LABEL_READ_ERROR:
      return "An error occured while trying to read the user label file.";
    case IDS_LABEL_WRITE_ERROR:
      return "An error occured while trying to write to the specified user label file.";
    case IDS_LABEL_OPEN_ERROR:
      return "Unable to open the specified user label file.";
    case IDS_LABEL_NOT_STORABLE:
      return "A user label contains a tab, a semicolon or a line break, which user label files cannot hold.";
    // An unknown id gives an empty string, not null, so the result can always become a
    // std::string.
    default:
      return "";
  }
}

void VXUserPkLabels::SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  Handler() = std::move(handler);
}

VXUserPkLabels::VXUserPkLabels(const VXUserPkLabels& other) { *this = other; }

VXUserPkLabels& VXUserPkLabels::operator=(const VXUserPkLabels& other) {
  // Without this test, clearing the list would destroy the labels about to be copied.
  if (&other == this) return *this;
  m_labels.clear();
  for (const auto& item : other.m_labels) m_labels.push_back(std::make_unique<VXUserPeakLabelItem>(*item));
  m_changed = other.m_changed;
  m_labelType = other.m_labelType;
  m_useChargeState = other.m_useChargeState;
  return *this;
}

void VXUserPkLabels::AddUserLabel(int32_t index) { AddUserLabel(VXUserPeakLabelItem(), index); }

// An index of an existing label inserts before it, any other index appends. With three labels, 1
// inserts before the second, while -1 and 3 both append.
void VXUserPkLabels::AddUserLabel(const VXUserPeakLabelItem& item, int32_t index) {
  auto copy = std::make_unique<VXUserPeakLabelItem>(item);
  if (index < 0 || index >= GetNumUserLabels())
    m_labels.push_back(std::move(copy));
  else
    m_labels.insert(m_labels.begin() + index, std::move(copy));
  m_changed = 1;
}

void VXUserPkLabels::ReplaceLabel(int32_t index, const VXUserPeakLabelItem& item) {
  if (index >= 0 && index < GetNumUserLabels()) *m_labels[index] = item;
}

BOOL VXUserPkLabels::GetUserLabel(int32_t index, VXUserPeakLabelItem& item) const {
  if (index < 0 || index >= GetNumUserLabels()) return FALSE;
  item = *m_labels[index];
  return TRUE;
}

BOOL VXUserPkLabels::GetUserLabel(int32_t index, std::string& label, double& x, double& tolerance, int& charge) const {
  if (index < 0 || index >= GetNumUserLabels()) return FALSE;
  m_labels[index]->GetUserLabel(x, tolerance, label, charge);
  return TRUE;
}

BOOL VXUserPkLabels::SetUserLabel(int32_t index, const char* label, double x, double tolerance, int charge) {
  if (index < 0 || index >= GetNumUserLabels()) return FALSE;
  m_labels[index]->SetUserLabel(x, tolerance, label, charge);
  m_changed = 1;
  return TRUE;
}

BOOL VXUserPkLabels::DeleteUserLabel(int32_t index) {
  if (m_labels.empty()) return FALSE;
  // -1 stands for the last label; other negative values are refused below.
  if (index == -1) index = GetNumUserLabels() - 1;
  if (index < 0 || index >= GetNumUserLabels()) return FALSE;
  m_labels.erase(m_labels.begin() + index);
  return TRUE;
}

void VXUserPkLabels::DeleteAllUserLabels() {
  m_labels.clear();
  m_changed = 1;
}

// Exchanges the two labels and leaves those between in place: 0 and 2 in A, B, C gives C, B, A.
// Equal indexes count as a failure.
BOOL VXUserPkLabels::MoveUserLabel(int32_t a, int32_t b) {
  const int32_t n = GetNumUserLabels();
  if (a < 0 || a >= n || b < 0 || b >= n || a == b) return FALSE;
  std::swap(m_labels[a], m_labels[b]);
  m_changed = 1;
  return TRUE;
}

int VXUserPkLabels::FindLabel(const VXUserPeakLabelItem& item) const {
  for (size_t i = 0; i < m_labels.size(); ++i)
    if (*m_labels[i] == item) return static_cast<int>(i);
  return -1;
}

int VXUserPkLabels::FindLabelName(const std::string& name) const {
  for (size_t i = 0; i < m_labels.size(); ++i)
    if (m_labels[i]->label == name) return static_cast<int>(i);
  return -1;
}

BOOL VXUserPkLabels::AppendLabelList(const VXUserPkLabels* other) {
  if (other == nullptr) return FALSE;
  const int32_t n = other->GetNumUserLabels();  // fixed first, so appending a list to itself ends
  for (int32_t i = 0; i < n; ++i) AddUserLabel(VXUserPeakLabelItem(*other->m_labels[i]), -1);
  return TRUE;
}

// The label text is the key, and tolerance or position play no part in the match. The search runs
// again for every item, so a name that occurs twice in the other list ends up once here, with the
// later values. If this list already holds a name twice, only the first is replaced.
BOOL VXUserPkLabels::AppendListReplaceDup(const VXUserPkLabels* other) {
  if (other == nullptr) return FALSE;
  const int32_t n = other->GetNumUserLabels();
  for (int32_t i = 0; i < n; ++i) {
    const VXUserPeakLabelItem item = *other->m_labels[i];
    const int at = FindLabelName(item.label);
    if (at >= 0)
      ReplaceLabel(at, item);
    else
      AddUserLabel(item, -1);
  }
  return TRUE;
}

std::string VXUserPkLabels::FormatLabels(int withCharge, bool textForm) const {
  std::string out = MessageText(IDS_LABEL_HEADER);
  // ReadLabels does not look for this word; it takes a charge wherever a third number follows the
  // label.
  if (withCharge) out += "\tCharge";
  if (m_useChargeState) out += "\tUseChargeState";
  if (m_labelType == 1) out += "\tDifference";
  out += "\n";
  // In the text form ';' ends the header and every label, while the line ends before it are
  // stripped on reading. One label A gives the header, two line ends, ';', the fields of A, a line
  // end and ';'.
  if (textForm) out += "\n;";
  for (const auto& item : m_labels) {
    out += item->label;
    out += '\t' + VXPersistUtils::FormatFixed(item->x) + '\t' + VXPersistUtils::FormatFixed(item->tolerance);
    if (withCharge) out += '\t' + std::to_string(item->charge);
    out += '\n';
    if (textForm) out += ';';
  }
  // The NUL comes after the last ';', and the reader drops a remainder without an end, so it does
  // not turn into a label.
  if (textForm) out += '\0';
  return out;
}

BOOL VXUserPkLabels::SaveLabelsToFile(int withCharge, const char* path, int showMessages, std::string& text) const {
  if (m_labels.empty()) return FALSE;
  // All labels are checked before any output, so a refusal leaves both the file and the text
  // untouched.
  for (const auto& item : m_labels) {
    if (!VXUserPeakLabelItem::IsStorableLabel(item->label)) {
      Report(showMessages, IDS_LABEL_NOT_STORABLE);
      return FALSE;
    }
  }
  const bool toFile = path != nullptr && *path != '\0';
  if (!toFile) {
    text = FormatLabels(withCharge, true);
    return TRUE;
  }
  switch (VXTextFile::WriteTextFile(path, FormatLabels(withCharge, false))) {
    case VXTextFile::Result::Ok:
      return TRUE;
    case VXTextFile::Result::OpenFailed:
      Report(showMessages, IDS_LABEL_OPEN_ERROR);
      return FALSE;
    default:
      Report(showMessages, IDS_LABEL_WRITE_ERROR);
      return FALSE;
  }
}

namespace {
// The lines of a label file (ended by LF, a last line may lack it) or of the text form (each ended by ';', a
// remainder without one is not a line), handed out in order without copying the text.
class LabelLines {
 public:
  LabelLines(std::string_view text, char end, bool openLastLine) : m_text(text), m_end(end), m_open(openLastLine) {}

  // Must agree with the number of lines Next hands out. With LF and an open last line, "H\nA\nB"
  // and "H\nA\nB\n" both count 3, because an empty tail is not a line.
  size_t Count() const {
    size_t count = static_cast<size_t>(std::count(m_text.begin(), m_text.end(), m_end));
    const size_t last = m_text.rfind(m_end);
    const size_t tail = last == std::string_view::npos ? 0 : last + 1;
    if (m_open && tail < m_text.size()) ++count;
    return count;
  }
  // The next line, or nothing at the end.
  bool Next(std::string_view& line) {
    if (m_pos >= m_text.size()) return false;
    const size_t stop = m_text.find(m_end, m_pos);
    if (stop == std::string_view::npos) {
      if (!m_open) return false;
      line = m_text.substr(m_pos);
      m_pos = m_text.size();
      return true;
    }
    line = m_text.substr(m_pos, stop - m_pos);
    m_pos = stop + 1;
    return true;
  }

 private:
  std::string_view m_text;
  char m_end;
  bool m_open;
  size_t m_pos = 0;
};

// strtod's rules in the C locale: label files always carry a '.', whatever the user's locale.
double ParseDouble(const char* p, char** end) {
  CNumberRules rules;
  rules.hex = true;
  double value = 0.0;
  // A null result means no number was found; the end is then set to p, which is how ReadLabels
  // recognises a missing field. The text must be NUL-terminated.
  const char* stop = ParseCNumber(p, p + std::strlen(p), value, rules);
  *end = const_cast<char*>(stop ? stop : p);
  return stop ? value : 0.0;
}
}  // namespace

BOOL VXUserPkLabels::ReadLabels(std::string_view content, char lineEnd, bool openLastLine, int showMessages) {
  LabelLines lines(content, lineEnd, openLastLine);
  // The count includes the header, so the labels number count - 1. Zero is tested first because
  // the unsigned subtraction would wrap.
  const size_t count = lines.Count();
  // Each line becomes a label: a file of nothing but line ends would otherwise cost gigabytes.
  if (count == 0 || count - 1 > kMaxLabels) {
    Report(showMessages, IDS_LABEL_READ_ERROR);
    return FALSE;
  }
  std::string_view header;
  // Cannot fail, since count is at least 1 here.
  lines.Next(header);
  m_useChargeState = header.find("UseChargeState") != std::string_view::npos ? 1 : 0;
  m_labelType = header.find("Difference") != std::string_view::npos ? 1 : 0;
  // Fields a line does not supply keep the previous line's values; the label text is always the line's own,
  // so an empty label reads back empty.
  VXUserPeakLabelItem carried;
  carried.x = 1.0;
  carried.tolerance = 1.0;
  std::vector<std::unique_ptr<VXUserPeakLabelItem>> loaded;
  loaded.reserve(count - 1);
  std::string_view view;
  std::string line;
  while (lines.Next(view)) {
    while (!view.empty() && (view.back() == '\n' || view.back() == '\r')) view.remove_suffix(1);
    // The number parsers need a terminating NUL, which a view into the content does not have.
    line.assign(view);
    const size_t tab = line.find('\t');
    carried.label = line.substr(0, tab);
    if (tab != std::string::npos) {
      const char* p = line.c_str() + tab + 1;
      char* end = nullptr;
      // The fields are read in order, and the first one without a number ends the line's parsing.
      // After "A\t10.0\t0.5\t2", the line "B\t12.5" gets x 12.5 and keeps tolerance 0.5 and charge
      // 2.
      const double x = ParseDouble(p, &end);
      if (end != p) {
        carried.x = x;
        p = end;
        const double tol = ParseDouble(p, &end);
        if (end != p) {
          carried.tolerance = tol;
          p = end;
          const long charge = std::strtol(p, &end, 10);
          // Limits the value instead of letting it wrap where long is wider than 32 bits:
          // 3000000000 becomes 2147483647.
          if (end != p) carried.charge = static_cast<int32_t>(std::clamp<long>(charge, INT_MIN, INT_MAX));
        }
      }
    }
    loaded.push_back(std::make_unique<VXUserPeakLabelItem>(carried));
  }
  // A header without labels fails without a message, and the old list stays.
  if (loaded.empty()) return FALSE;
  m_labels.swap(loaded);
  m_changed = 1;
  return TRUE;
}

BOOL VXUserPkLabels::LoadLabelsFromFile(const char* path, int showMessages, const std::string& text) {
  if (path == nullptr || *path == '\0') return ReadLabels(text, ';', false, showMessages);
  std::string content;
  const VXTextFile::Result r = VXTextFile::ReadTextFile(path, content);
  if (r == VXTextFile::Result::OpenFailed) {
    Report(showMessages, IDS_LABEL_OPEN_ERROR);
    return FALSE;
  }
  if (r != VXTextFile::Result::Ok) {
    Report(showMessages, IDS_LABEL_READ_ERROR);
    return FALSE;
  }
  return ReadLabels(content, '\n', true, showMessages);
}
