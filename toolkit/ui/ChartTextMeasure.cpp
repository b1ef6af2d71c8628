/*
 * Measures text in the chart kit's 96 dpi units, scales the extent to the device's dpi and rounds
 * it up to whole pixels, and builds the control font at that same dpi.
 */
#include "toolkit/ui/ChartTextMeasure.h"

#include <QApplication>
#include <cmath>

namespace zt::ui {

TextExtent ChartTextMeasure::Measure(std::string_view text, std::string_view face, int points, bool bold,
                                     int dpi) const {
  chart::Font font;
  font.face = QString::fromUtf8(face.data(), static_cast<int>(face.size()));
  font.size = points > 0 ? points : 1;
  font.weight = bold ? 700 : 400;
  const QSizeF size = measure_->measure(QString::fromLatin1(text.data(), static_cast<int>(text.size())), font);
  const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
  return TextExtent{static_cast<int>(std::ceil(size.width() * scale)),
                    static_cast<int>(std::ceil(size.height() * scale))};
}

QString ControlFace() { return QApplication::font().family(); }

QFont ControlFont(int points, bool bold, int dpi) {
  QFont font(ControlFace());
  // A point is 1/72 inch: 10 points at 96 dpi give 960 / 72 = 13.33, so 13 pixels.
  font.setPixelSize(
      std::max(1, static_cast<int>(std::lround((points > 0 ? points : 1) * (dpi > 0 ? dpi : 96) / 72.0))));
  font.setBold(bold);
  return font;
}

}  // namespace zt::ui
