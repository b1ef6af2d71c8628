// The string-table texts of the data library and the one place its messages to the user go. The application
// installs a handler that shows a message box with an OK button (and one for Yes/No questions); tests install
// ones that record. With none installed nothing is shown.
#pragma once

#include <functional>
#include <string>

class VXRDataMessages {
 public:
  static constexpr int IDS_UNKNOWN = 26009;
  static constexpr int IDS_SET_RANGE_G = 26137;  // "%s", "%.8G" x3
  static constexpr int IDS_SET_RANGE_F = 26138;  // "%s", "%.*f" x3
  static constexpr int IDS_SET_RANGE_D = 26139;  // "%s", "%d" x3

  // The text of a string-table id; empty for an unknown id.
  static const char* Text(int id);

  using MessageHandler = std::function<void(int id, const std::string& text)>;
  static void SetMessageHandler(MessageHandler handler);
  // Passes a message to the installed handler, if any.
  static void Show(int id, const std::string& text);

  // A Yes/No question to the user; true for Yes. With no handler installed the answer is Yes, as automation
  // mode answers it.
  using QuestionHandler = std::function<bool(int id, const std::string& text)>;
  static void SetQuestionHandler(QuestionHandler handler);
  static bool Ask(int id, const std::string& text);
};
