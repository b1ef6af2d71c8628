// The settings text of an analysis ("section\key=value" lines after a version line), its legacy form
// ("[section]" lines, then key TAB value lines) and the peak-label texts. Pure text work: the facade fetches and
// stores the texts wherever the kind of data keeps them.
#pragma once

#include "peakutil/VXPersistUtils.h"

#include <string>
#include <string_view>

// The line every saved settings text starts with, and the mark that tells the current form from the legacy one.
inline constexpr char kSettingsVersionLine[] = "Version\\Version=3.1\r\n";
inline constexpr char kSettingsVersionMark[] = "Version\\Version=";

// Calls `line(std::string_view)` for every non-empty run between any of the separator characters.
template <typename F>
void ForEachPiece(std::string_view text, std::string_view separators, F&& line) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) line(text.substr(start, end - start));
    start = end + 1;
  }
}

// Puts the version line at the head of the caller's list (the list keeps it) and joins every entry as it is.
std::string JoinSettingsLines(VXStringList& lines);
bool HasSettingsVersion(std::string_view text);
// Appends the legacy text in the current form: "section\key=value" + CR LF per key line, the value being all
// after the key's TAB. A line without TAB is both key and value; lines before the first section have an empty
// section.
void TranslateLegacySettingsText(std::string& result, std::string_view legacy);
// Turns a legacy text into the current form in place; a text that already has the version mark is kept. False
// when the translation is empty.
bool UpgradeSettingsText(std::string& text);
// Chromatogram labels as stored lines: the text split at CR, LF and ";", each non-empty piece + CR LF.
std::string NormaliseLabelLines(std::string_view text);
