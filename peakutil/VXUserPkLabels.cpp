#include "peakutil/VXUserPkLabels.h"

#include "peakutil/VXPersistUtils.h"
#include "peakutil/VXTextFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex gHandlerMutex;
VXUserPkLabels::MessageHandler& Handler() {
  static VXUserPkLabels::MessageHandler handler;
  return handler;
}

void Report(int show, int id) {
  if (!show) return;
  VXUserPkLabels::MessageHandler h;
  {
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    h = Handler();
  }
  if (h) h(id, VXUserPkLabels::MessageText(id));
}

}  // namespace

const char* VXUserPkLabels::MessageText(int id) {
  switch (id) {
    case IDS_LABEL_HEADER: return "Label\tX Value\tDelta X";
    case IDS_LABEL_READ_ERROR: return "An error occured while trying to read the user label file.";
    case IDS_LABEL_WRITE_ERROR: return "An error occured while trying to write to the specified user label file.";
    case IDS_LABEL_OPEN_ERROR: return "Unable to open the specified user label file.";
    case IDS_LABEL_NOT_STORABLE:
      return "A user label contains a tab, a semicolon or a line break, which user label files cannot hold.";
    default: return "";
  }
}

void VXUserPkLabels::SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  Handler() = std::move(handler);
}

VXUserPkLabels::VXUserPkLabels(const VXUserPkLabels& other) { *this = other; }

VXUserPkLabels& VXUserPkLabels::operator=(const VXUserPkLabels& other) {
  if (&other == this) return *this;
  m_labels.clear();
  for (const auto& item : other.m_labels) m_labels.push_back(std::make_unique<VXUserPeakLabelItem>(*item));
  m_changed = other.m_changed;
  m_labelType = other.m_labelType;
  m_useChargeState = other.m_useChargeState;
  return *this;
}

void VXUserPkLabels::AddUserLabel(int32_t index) { AddUserLabel(VXUserPeakLabelItem(), index); }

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

BOOL VXUserPkLabels::GetUserLabel(int32_t index, std::string& label, double& x, double& tolerance,
                                  int& charge) const {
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
  if (index == -1) index = GetNumUserLabels() - 1;
  if (index < 0 || index >= GetNumUserLabels()) return FALSE;
  m_labels.erase(m_labels.begin() + index);
  return TRUE;
}

void VXUserPkLabels::DeleteAllUserLabels() {
  m_labels.clear();
  m_changed = 1;
}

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
  if (withCharge) out += "\tCharge";
  if (m_useChargeState) out += "\tUseChargeState";
  if (m_labelType == 1) out += "\tDifference";
  out += "\n";
  if (textForm) out += "\n;";
  for (const auto& item : m_labels) {
    out += item->label;
    out += '\t' + VXPersistUtils::FormatFixed(item->x) + '\t' + VXPersistUtils::FormatFixed(item->tolerance);
    if (withCharge) out += '\t' + std::to_string(item->charge);
    out += '\n';
    if (textForm) out += ';';
  }
  if (textForm) out += '\0';
  return out;
}

BOOL VXUserPkLabels::SaveLabelsToFile(int withCharge, const char* path, int showMessages, std::string& text) const {
  if (m_labels.empty()) return FALSE;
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
    case VXTextFile::Result::Ok: return TRUE;
    case VXTextFile::Result::OpenFailed: Report(showMessages, IDS_LABEL_OPEN_ERROR); return FALSE;
    default: Report(showMessages, IDS_LABEL_WRITE_ERROR); return FALSE;
  }
}

bool VXUserPkLabels::ReadLines(const std::vector<std::string>& lines) {
  const std::string& header = lines.front();
  m_useChargeState = header.find("UseChargeState") != std::string::npos ? 1 : 0;
  m_labelType = header.find("Difference") != std::string::npos ? 1 : 0;
  // Fields a line does not supply keep the previous line's values; the label text is always the line's own,
  // so an empty label reads back empty.
  VXUserPeakLabelItem carried;
  carried.x = 1.0;
  carried.tolerance = 1.0;
  bool any = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t tab = line.find('\t');
    carried.label = line.substr(0, tab);
    if (tab != std::string::npos) {
      const char* p = line.c_str() + tab + 1;
      char* end = nullptr;
      errno = 0;
      const double x = std::strtod(p, &end);
      if (end != p) {
        carried.x = x;
        p = end;
        const double tol = std::strtod(p, &end);
        if (end != p) {
          carried.tolerance = tol;
          p = end;
          const long charge = std::strtol(p, &end, 10);
          if (end != p) carried.charge = static_cast<int32_t>(charge < INT_MIN ? INT_MIN : charge > INT_MAX ? INT_MAX : charge);
        }
      }
    }
    if (!any) {
      m_labels.clear();
      any = true;
    }
    AddUserLabel(carried, -1);
  }
  return any;
}

BOOL VXUserPkLabels::LoadLabelsFromFile(const char* path, int showMessages, const std::string& text) {
  std::vector<std::string> lines;
  if (path != nullptr && *path != '\0') {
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
    size_t pos = 0;
    while (pos < content.size()) {
      const size_t nl = content.find('\n', pos);
      if (nl == std::string::npos) {
        lines.push_back(content.substr(pos));
        break;
      }
      lines.push_back(content.substr(pos, nl - pos));
      pos = nl + 1;
    }
  } else {
    size_t pos = 0;
    for (;;) {
      const size_t semi = text.find(';', pos);
      if (semi == std::string::npos) break;  // a remainder without ';' is not a line
      lines.push_back(text.substr(pos, semi - pos));
      pos = semi + 1;
    }
  }
  if (lines.empty()) {
    Report(showMessages, IDS_LABEL_READ_ERROR);
    return FALSE;
  }
  return ReadLines(lines) ? TRUE : FALSE;
}
