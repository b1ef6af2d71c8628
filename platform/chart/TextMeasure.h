#pragma once

#include <QSizeF>
#include <QString>
#include <memory>

#include "platform/chart/ChartTypes.h"

class QFont;

namespace chart {

// Measures text in pixels of the unrotated text box. Layout code goes through it, so tests can substitute fixed
// metrics and get the same layout whatever fonts the machine has.
class TextMeasure {
 public:
  TextMeasure();
  virtual ~TextMeasure();
  virtual QSizeF measure(const QString& text, const Font& font) const;

 private:
  // Metrics of the fonts measured last: making a font's metrics costs more than measuring a label with them.
  struct Recent;
  std::unique_ptr<Recent> recent_;
};

// Every character is 0.6 of the point size wide and a line 1.2 of it high.
class FixedTextMeasure : public TextMeasure {
 public:
  QSizeF measure(const QString& text, const Font& font) const override;
};

QFont toQFont(const Font& font);

}  // namespace chart
