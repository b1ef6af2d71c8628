/*
 * Measures label text with Qt font metrics, keeping those of the four fonts used last under a
 * mutex; the fixed variant computes sizes from the point size alone.
 */
#include "platform/chart/TextMeasure.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace chart {

QFont toQFont(const Font& font) {
  QFont f(font.face);
  // QFont accepts only point sizes above zero.
  f.setPointSize(font.size > 0 ? font.size : 1);
  f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

struct TextMeasure::Recent {
  static constexpr size_t kFonts = 4;
  std::mutex mutex;                                   // a measure may be shared by controls painted on other threads
  std::vector<std::pair<Font, QFontMetricsF>> fonts;  // most recently used first
};

TextMeasure::TextMeasure() : recent_(std::make_unique<Recent>()) {}

TextMeasure::~TextMeasure() = default;

QSizeF TextMeasure::measure(const QString& text, const Font& font) const {
  std::lock_guard lock(recent_->mutex);
  auto& fonts = recent_->fonts;
  auto it = std::find_if(fonts.begin(), fonts.end(), [&](const auto& entry) { return entry.first == font; });
  if (it == fonts.end()) {
    // The last entry is the one unused longest.
    if (fonts.size() == Recent::kFonts) fonts.pop_back();
    fonts.emplace(fonts.begin(), font, QFontMetricsF(toQFont(font)));
  } else if (it != fonts.begin()) {
    // The hit moves to the front and the entries before it shift back one: when C is asked for, A
    // B C D becomes C A B D.
    std::rotate(fonts.begin(), it, it + 1);
  }
  const QFontMetricsF& metrics = fonts.front().second;
  return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

QSizeF FixedTextMeasure::measure(const QString& text, const Font& font) const {
  // Three characters at size 10 give 18 x 12.
  return QSizeF(0.6 * font.size * text.size(), 1.2 * font.size);
}

}  // namespace chart
