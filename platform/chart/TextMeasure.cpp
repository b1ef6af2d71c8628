#include "platform/chart/TextMeasure.h"

#include <QFont>
#include <QFontMetricsF>

namespace chart {

QFont toQFont(const Font& font) {
  QFont f(font.face);
  f.setPointSize(font.size > 0 ? font.size : 1);
  f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

QSizeF TextMeasure::measure(const QString& text, const Font& font) const {
  const QFontMetricsF metrics(toQFont(font));
  return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

QSizeF FixedTextMeasure::measure(const QString& text, const Font& font) const {
  return QSizeF(0.6 * font.size * text.size(), 1.2 * font.size);
}

}  // namespace chart
