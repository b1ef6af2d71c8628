// Texts between the program's cp1252 strings and Qt.
#pragma once

#include "platform/core/Text.h"

#include <QString>
#include <string>
#include <string_view>

namespace korvane::ui {

inline QString ToQt(std::string_view cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
inline std::string FromQt(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

}  // namespace korvane::ui
