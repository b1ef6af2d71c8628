/*
 * Works on settings text as plain strings: it joins lines into the current form, turns legacy text
 * into that form, and splits label text into lines. UpgradeSettingsText leaves a text alone when
 * HasSettingsVersion finds the mark anywhere in it, and otherwise replaces it with what
 * TranslateLegacySettingsText builds. The splitting goes through ForEachPiece, which drops empty
 * pieces, so blank lines never reach the output.
 */
#include "data/analysis/AnalysisSettingsText.h"

namespace {
constexpr std::string_view kLineEnds = "\r\n";
}

std::string JoinSettingsLines(VXStringList& lines) {
  // Entries must bring their own line ends, because the join below adds none.
  lines.insert(lines.begin(), kSettingsVersionLine);
  size_t size = 0;
  for (const auto& line : lines) size += line.size();
  std::string text;
  text.reserve(size);
  for (const auto& line : lines) text += line;
  return text;
}

bool HasSettingsVersion(std::string_view text) { return text.find(kSettingsVersionMark) != std::string_view::npos; }

void TranslateLegacySettingsText(std::string& result, std::string_view legacy) {
  std::string section;
  ForEachPiece(legacy, kLineEnds, [&](std::string_view line) {
    if (line.find('[') != std::string_view::npos) {
      section.clear();
      bool first = true;
      ForEachPiece(line, "[]", [&](std::string_view piece) {
        if (first) section.assign(piece);
        first = false;
      });
      return;
    }
    // Leading tabs are not part of the key: under "[Peaks]", a line TAB "Gain" TAB "5" becomes
    // "Peaks\Gain=5".
    const size_t keyStart = line.find_first_not_of('\t');
    if (keyStart == std::string_view::npos) return;
    line.remove_prefix(keyStart);
    const size_t tab = line.find('\t');
    const std::string_view key = line.substr(0, tab);
    const std::string_view value = tab == std::string_view::npos ? line : line.substr(tab + 1);
    // The 4 covers the backslash, the equals sign and CR LF.
    result.reserve(result.size() + section.size() + key.size() + value.size() + 4);
    result.append(section).append(1, '\\').append(key).append(1, '=').append(value).append("\r\n");
  });
}

bool UpgradeSettingsText(std::string& text) {
  if (HasSettingsVersion(text)) return true;
  std::string upgraded;
  TranslateLegacySettingsText(upgraded, text);
  text = std::move(upgraded);
  return !text.empty();
}

std::string NormaliseLabelLines(std::string_view text) {
  std::string lines;
  ForEachPiece(text, "\r\n;", [&](std::string_view piece) { lines.append(piece).append("\r\n"); });
  return lines;
}
