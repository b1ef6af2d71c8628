// A list of user peak labels with its label type and charge switch, and the label file / label text format.
#pragma once

#include "peakutil/VXUserPeakLabelItem.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class VXUserPkLabels {
 public:
  // Message ids and texts of the label file operations.
  static constexpr int IDS_LABEL_HEADER = 24706;
  static constexpr int IDS_LABEL_READ_ERROR = 24707;
  static constexpr int IDS_LABEL_WRITE_ERROR = 24715;
  static constexpr int IDS_LABEL_OPEN_ERROR = 24725;
  static constexpr int IDS_LABEL_NOT_STORABLE = 24742;
  static const char* MessageText(int id);

  // Where messages go when a caller asks for them (the user interface installs a message box).
  using MessageHandler = std::function<void(int id, const std::string& text)>;
  static void SetMessageHandler(MessageHandler handler);

  VXUserPkLabels() = default;
  VXUserPkLabels(const VXUserPkLabels& other);
  VXUserPkLabels& operator=(const VXUserPkLabels& other);
  virtual ~VXUserPkLabels() = default;

  int32_t GetNumUserLabels() const { return static_cast<int32_t>(m_labels.size()); }
  int LabelsChanged() const { return m_changed; }
  void SetLabelsChanged(int changed) { m_changed = changed; }
  int GetUserLabelType() const { return m_labelType; }
  void SetUserLabelType(int type) { m_labelType = type; }
  int GetUseChargeState() const { return m_useChargeState; }
  void SetUseChargeState(int use) { m_useChargeState = use; }

  void AddUserLabel(int32_t index);
  void AddUserLabel(const VXUserPeakLabelItem& item, int32_t index);
  void ReplaceLabel(int32_t index, const VXUserPeakLabelItem& item);
  BOOL GetUserLabel(int32_t index, VXUserPeakLabelItem& item) const;
  BOOL GetUserLabel(int32_t index, std::string& label, double& x, double& tolerance, int& charge) const;
  BOOL SetUserLabel(int32_t index, const char* label, double x, double tolerance, int charge);
  BOOL DeleteUserLabel(int32_t index);
  void DeleteAllUserLabels();
  BOOL MoveUserLabel(int32_t a, int32_t b);
  int FindLabel(const VXUserPeakLabelItem& item) const;
  int FindLabelName(const std::string& name) const;
  BOOL AppendLabelList(const VXUserPkLabels* other);
  BOOL AppendListReplaceDup(const VXUserPkLabels* other);

  // More labels than this in one file or text are refused as damage.
  static constexpr size_t kMaxLabels = 1000000;

  // With a path the file is read; with an empty (or null) path the text form in `text` is read.
  BOOL LoadLabelsFromFile(const char* path, int showMessages, const std::string& text);
  // With a path the file is written (through a temporary file, so a failed save leaves the old one intact);
  // with an empty path `text` receives the text form.
  BOOL SaveLabelsToFile(int withCharge, const char* path, int showMessages, std::string& text) const;

 private:
  std::string FormatLabels(int withCharge, bool textForm) const;
  // The header line, then one label per line; the list is replaced only when at least one label was read.
  BOOL ReadLabels(std::string_view content, char lineEnd, bool openLastLine, int showMessages);

  std::vector<std::unique_ptr<VXUserPeakLabelItem>> m_labels;
  int m_changed = 0;
  int m_labelType = 0;
  int m_useChargeState = 0;
};
