// MessageTable: a component's codes and their texts (the message table of a server module, language 1033).
// Texts carry FormatMessage-style inserts %1..%9 ("%%" is a percent sign).
//   static const MessageTable kMessages("NQParamLib", {
//       {E_READ_ONLY, "Parameter is read-only [%1].\r\n"},
//       {S_PARAMETER_OVERWRITTEN, "Parameter value overwritten [%1].\r\n"}});
//   MessageTable::Register(&kMessages);            // makes ComError/MessageText find the texts
//   kMessages.Format(E_READ_ONLY, {"Gain"});       // "Parameter is read-only [Gain].\r\n"
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/HResult.h"

namespace korvane::com {

class MessageTable {
 public:
  MessageTable(std::string module, std::initializer_list<std::pair<HRESULT, const char*>> entries,
               WORD language = 1033);

  const std::string& Module() const { return module_; }
  WORD Language() const { return language_; }
  // The raw text of hr, or null when the table does not hold it.
  const std::string* Find(HRESULT hr) const;
  // The text with its inserts filled in; nothing when the table does not hold hr. A missing insert stays as "%n".
  std::optional<std::string> Format(HRESULT hr, std::initializer_list<std::string_view> inserts = {}) const;

  // Registered tables are searched by Lookup (and so by ComError); a table must stay alive while registered.
  static void Register(const MessageTable* table);
  static void Unregister(const MessageTable* table);
  static std::optional<std::string> Lookup(HRESULT hr, std::initializer_list<std::string_view> inserts = {});

 private:
  std::string module_;
  WORD language_;
  std::map<HRESULT, std::string> texts_;
};

// Keeps a table registered while it lives; a server library holds one at namespace scope, so its texts are
// found while the library is loaded.
class ScopedMessageRegistration {
 public:
  explicit ScopedMessageRegistration(const MessageTable& table) : table_(&table) { MessageTable::Register(table_); }
  ~ScopedMessageRegistration() { MessageTable::Unregister(table_); }
  ScopedMessageRegistration(const ScopedMessageRegistration&) = delete;
  ScopedMessageRegistration& operator=(const ScopedMessageRegistration&) = delete;

 private:
  const MessageTable* table_;
};

}  // namespace korvane::com
