#include "app/shell/ToolbarPictures.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolBar>
#include <cmath>

namespace korvane::shell {

namespace {

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(30, 90, 200);
const QColor kGreen(20, 140, 40);
const QColor kRed(210, 40, 30);
const QColor kYellow(240, 200, 60);
const QColor kPurple(130, 50, 170);

void Pen(QPainter& p, const QColor& color, qreal width = 1.0) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
}

// Short text, bold, centred in `box`.
void Label(QPainter& p, const QRectF& box, const QString& text, const QColor& color, int size = 6) {
  QFont font;
  font.setPixelSize(size);
  font.setBold(true);
  font.setStretch(QFont::Condensed);
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, text);
}

// A sheet of paper with a folded corner.
void Page(QPainter& p, const QRectF& r) {
  const qreal fold = r.width() / 3;
  Pen(p, kInk);
  p.setBrush(kPaper);
  p.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.right() - fold, r.top()), QPointF(r.right(), r.top() + fold),
                           r.bottomRight(), r.bottomLeft()}));
}

// A spectrum: peaks of different heights over a base line within `r`.
void Spectrum(QPainter& p, const QRectF& r, const QColor& color) {
  Pen(p, color);
  const qreal heights[] = {0.4, 1.0, 0.3, 0.7, 0.5};
  for (int i = 0; i < 5; ++i) {
    const qreal x = r.left() + (i + 0.5) * r.width() / 5;
    p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() - heights[i] * r.height()));
  }
}

// A chromatogram: a line over time with two humps within `r`.
void Chromatogram(QPainter& p, const QRectF& r, const QColor& color) {
  Pen(p, color);
  p.setBrush(Qt::NoBrush);
  const qreal ys[] = {0.95, 0.9, 0.3, 0.85, 0.9, 0.5, 0.1, 0.6, 0.9, 0.95};
  QPolygonF line;
  for (int i = 0; i < 10; ++i) line << QPointF(r.left() + i * r.width() / 9, r.top() + ys[i] * r.height());
  p.drawPolyline(line);
}

// One peak shaped as a bell curve within `r`.
void Peak(QPainter& p, const QRectF& r, const QColor& color, qreal centre = 0.5, qreal width = 0.22) {
  Pen(p, color);
  p.setBrush(Qt::NoBrush);
  QPolygonF line;
  for (int i = 0; i <= 24; ++i) {
    const qreal u = i / 24.0, d = (u - centre) / width;
    line << QPointF(r.left() + u * r.width(), r.bottom() - std::exp(-2.0 * d * d) * r.height());
  }
  p.drawPolyline(line);
}

void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color) {
  Pen(p, color, 1.5);
  p.drawLine(from, to);
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  p.setBrush(color);
  Pen(p, color);
  p.drawPolygon(QPolygonF({to + d, to - 2.5 * d + 2.2 * n, to - 2.5 * d - 2.2 * n}));
}

void Triangle(QPainter& p, const QPointF& a, const QPointF& b, const QPointF& c, const QColor& color) {
  Pen(p, color.darker(130));
  p.setBrush(color);
  p.drawPolygon(QPolygonF({a, b, c}));
}

void Disc(QPainter& p, const QColor& color, const QString& text) {
  Pen(p, color.darker(130));
  p.setBrush(color);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  Label(p, QRectF(1, 1, 14, 14), text, kPaper, 10);
}

void Magnifier(QPainter& p, char sign) {
  Pen(p, kInk, 2.0);
  p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
  Pen(p, kInk, 1.2);
  p.setBrush(QColor(220, 235, 255));
  p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
  Pen(p, kBlue, 1.4);
  if (sign == '+' || sign == '-') p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
  if (sign == '+') p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
  if (sign == 'o') {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4.5, 5, 4));
  }
}

void Ruler(QPainter& p) {
  Pen(p, kInk);
  p.setBrush(kYellow);
  p.drawRect(QRectF(0.5, 9.5, 15, 5));
  for (int x = 2; x < 15; x += 2) p.drawLine(QPointF(x + 0.5, 9.5), QPointF(x + 0.5, x % 4 == 2 ? 12.5 : 11.5));
}

void Thermometer(QPainter& p) {
  Pen(p, kInk);
  p.setBrush(kPaper);
  p.drawRoundedRect(QRectF(2.5, 1, 3, 11), 1.5, 1.5);
  p.setBrush(kRed);
  p.drawEllipse(QRectF(1.5, 10, 5, 5));
  p.drawRect(QRectF(3.5, 6, 1, 5));
}

// A toolbar button face with `text` on it.
void ButtonFace(QPainter& p, const QString& text) {
  Pen(p, kInk);
  p.setBrush(QColor(225, 225, 225));
  p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
  Label(p, QRectF(1.5, 2.5, 13, 11), text, kBlue, 8);
}

// Window outlines with a title strip each.
void Windows(QPainter& p, const std::vector<QRectF>& frames) {
  for (const QRectF& r : frames) {
    Pen(p, kInk);
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setBrush(kBlue);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 2));
  }
}

// A chromatogram with a short name under it.
void Channel(QPainter& p, const QString& name, const QColor& color) {
  Chromatogram(p, QRectF(1, 1, 14, 7), color);
  Label(p, QRectF(0, 8, 16, 8), name, kInk);
}

void Draw(QPainter& p, UINT id) {
  switch (id) {
    case 5249:  // Open: a folder
      Pen(p, kInk);
      p.setBrush(kYellow.darker(115));
      p.drawPolygon(QPolygonF({{1, 3}, {6, 3}, {7.5, 5}, {14, 5}, {14, 13.5}, {1, 13.5}}));
      p.setBrush(kYellow);
      p.drawPolygon(QPolygonF({{1, 13.5}, {3.5, 7.5}, {15.5, 7.5}, {14, 13.5}}));
      return;
    case 57608:  // Print: a printer with its sheet
      Page(p, QRectF(4, 1, 8, 7));
      Pen(p, kInk);
      p.setBrush(QColor(170, 170, 170));
      p.drawRect(QRectF(1.5, 7.5, 13, 5));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4, 11, 8, 3.5));
      return;
    case 57664:  // About
      return Disc(p, kBlue, "i");
    case 57669:  // Help
      return Disc(p, kGreen, "?");
    case 57635:  // Cut: scissors
      Pen(p, kInk, 1.2);
      p.drawLine(QPointF(5, 10), QPointF(11, 1.5));
      p.drawLine(QPointF(11, 10), QPointF(5, 1.5));
      p.setBrush(Qt::NoBrush);
      Pen(p, kRed, 1.4);
      p.drawEllipse(QRectF(2, 10, 4, 4.5));
      p.drawEllipse(QRectF(10, 10, 4, 4.5));
      return;
    case 57634:  // Copy: two sheets
    case 5087:   // Copy Trace Image
    case 5090:   // Copy Trace Data
    case 5091:   // Copy Displayed Peaks
      Page(p, QRectF(1, 1, 9, 11));
      Page(p, QRectF(6, 4, 9, 11.5));
      if (id == 5087) Peak(p, QRectF(7, 8, 6.5, 5.5), kRed);
      if (id == 5091) Spectrum(p, QRectF(7, 7.5, 6.5, 6.5), kRed);
      if (id == 5090) {
        Pen(p, kBlue);
        for (qreal y : {8.5, 10.5, 12.5}) p.drawLine(QPointF(8, y), QPointF(12.5, y));
      }
      return;
    case 57637:  // Paste: a clipboard
      Pen(p, kInk);
      p.setBrush(QColor(160, 110, 60));
      p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
      p.setBrush(QColor(150, 150, 150));
      p.drawRect(QRectF(4, 1, 5, 3));
      Page(p, QRectF(7, 6, 8, 9));
      return;
    case 5002:  // Previous Spectrum
      Spectrum(p, QRectF(6, 2, 9, 12), kBlue);
      return Triangle(p, {1, 8}, {6, 3.5}, {6, 12.5}, kGreen);
    case 5001:  // Next Spectrum
      Spectrum(p, QRectF(1, 2, 9, 12), kBlue);
      return Triangle(p, {15, 8}, {10, 3.5}, {10, 12.5}, kGreen);
    case 5000:  // Spectrum #
      Spectrum(p, QRectF(1, 2, 8, 12), kBlue);
      return Label(p, QRectF(8, 2, 8, 12), "#", kInk, 9);
    case 5126:  // Peak Detection: a marked peak
      Peak(p, QRectF(1, 5, 14, 10), kBlue);
      return Triangle(p, {8, 4.5}, {5.5, 1}, {10.5, 1}, kRed);
    case 5102:  // Baseline offset
      Pen(p, kRed);
      p.drawLine(QPointF(1, 13.5), QPointF(15, 13.5));
      Peak(p, QRectF(1, 2, 14, 9), kBlue);
      return Arrow(p, {13, 13}, {13, 10}, kGreen);
    case 5176:  // Noise Filter: a noisy line and the smooth one
      Pen(p, QColor(150, 150, 150));
      p.drawPolyline(QPolygonF({{1, 10}, {3, 6}, {5, 11}, {7, 4}, {9, 10}, {11, 5}, {13, 11}, {15, 7}}));
      Peak(p, QRectF(1, 3, 14, 10), kBlue, 0.5, 0.35);
      return;
    case 5013:  // Add/Subtract spectra
      Pen(p, kGreen, 2.0);
      p.drawLine(QPointF(2, 5), QPointF(9, 5));
      p.drawLine(QPointF(5.5, 1.5), QPointF(5.5, 8.5));
      Pen(p, kRed, 2.0);
      p.drawLine(QPointF(7, 12.5), QPointF(14, 12.5));
      return;
    case 5084:  // Centroiding: a profile peak and its stick
      Peak(p, QRectF(1, 3, 14, 11), QColor(150, 150, 150), 0.5, 0.3);
      Pen(p, kRed, 1.6);
      p.drawLine(QPointF(8, 14), QPointF(8, 2));
      return;
    case 5061:  // S/N Calculator
      return Label(p, QRectF(0, 0, 16, 16), "S/N", kBlue, 7);
    case 5060:  // Resolution Calculator: a peak's width at half height
      Peak(p, QRectF(1, 2, 14, 12), kBlue);
      Pen(p, kRed);
      p.drawLine(QPointF(5, 8), QPointF(11, 8));
      Triangle(p, {3.5, 8}, {5.5, 6.5}, {5.5, 9.5}, kRed);
      return Triangle(p, {12.5, 8}, {10.5, 6.5}, {10.5, 9.5}, kRed);
    case 5142:  // Manual Calibration
      Ruler(p);
      return Label(p, QRectF(0, 0, 16, 9), "M", kInk, 8);
    case 5143:  // Auto Calibration Setup
      Ruler(p);
      return Label(p, QRectF(0, 0, 16, 9), "A", kInk, 8);
    case 5250:  // Automatic calibration state
      Ruler(p);
      Pen(p, kGreen, 2.0);
      p.drawPolyline(QPolygonF({{4, 4.5}, {7, 7.5}, {13, 1.5}}));
      return;
    case 5096:  // Elemental composition
      return Label(p, QRectF(0, 0, 16, 16), "CHN", kPurple, 7);
    case 5082:  // Mass Deconvolution: a charge series becomes one mass
      Spectrum(p, QRectF(0.5, 4, 6, 10), kBlue);
      Arrow(p, {7, 9}, {10.5, 9}, kGreen);
      Pen(p, kRed, 1.6);
      p.drawLine(QPointF(14, 14), QPointF(14, 2));
      return;
    case 5080:  // Convert to a zero-charge spectrum
      Spectrum(p, QRectF(1, 8, 14, 6), kBlue);
      return Label(p, QRectF(0, 0, 16, 8), "z=0", kRed, 7);
    case 5205:  // Peak Deconvolution: overlapping peaks told apart
      Peak(p, QRectF(1, 3, 14, 11), kBlue, 0.38, 0.18);
      Peak(p, QRectF(1, 6, 14, 8), kRed, 0.62, 0.18);
      return;
    case 5064:  // Extracted Ion
      return Channel(p, "XIC", kBlue);
    case 5267:  // Extracted absorbance
      return Channel(p, "XUV", kPurple);
    case 28018:
      return Magnifier(p, '+');
    case 28019:
      return Magnifier(p, '-');
    case 28020:
      return Magnifier(p, 'o');
    case 28043:  // Expand/Collapse Trace
      Pen(p, kInk);
      p.setBrush(kPaper);
      p.drawRect(QRectF(3.5, 4.5, 9, 7));
      Arrow(p, {8, 4}, {8, 1.5}, kGreen);
      Arrow(p, {8, 12}, {8, 14.5}, kGreen);
      return;
    case 5065:  // Add Trace
      Chromatogram(p, QRectF(1, 6, 14, 9), kBlue);
      Pen(p, kGreen, 2.0);
      p.drawLine(QPointF(10, 3.5), QPointF(15, 3.5));
      p.drawLine(QPointF(12.5, 1), QPointF(12.5, 6));
      return;
    case 28042:  // Remove Trace
      Chromatogram(p, QRectF(1, 6, 14, 9), kBlue);
      Pen(p, kRed, 1.8);
      p.drawLine(QPointF(10, 1), QPointF(15, 6));
      p.drawLine(QPointF(15, 1), QPointF(10, 6));
      return;
    case 28022:  // Overlay traces
      Chromatogram(p, QRectF(1, 2, 14, 11), kBlue);
      Peak(p, QRectF(1, 4, 14, 10), kRed, 0.3, 0.15);
      return;
    case 5152:  // Replace/Add Trace: one trace takes the other's place
      Chromatogram(p, QRectF(1, 1, 8, 5), kBlue);
      Chromatogram(p, QRectF(7, 10, 8, 5), kRed);
      Arrow(p, {4, 8}, {8.5, 12}, kGreen);
      return;
    case 5067:  // Link Traces: two chain links
      p.setBrush(Qt::NoBrush);
      Pen(p, kInk, 1.6);
      p.drawRoundedRect(QRectF(1, 5, 8, 5), 2.5, 2.5);
      Pen(p, kBlue, 1.6);
      p.drawRoundedRect(QRectF(7, 5, 8, 5), 2.5, 2.5);
      return;
    case 5029:
      return Channel(p, "TIC", kBlue);
    case 5024:
      return Channel(p, "BPI", kRed);
    case 5079:
      return Channel(p, "UV", kPurple);
    case 5258:
      return Channel(p, "TAC", kGreen);
    case 5259:
    case 5260:
    case 5261:
    case 5262:
    case 5263: {  // Diode-array channels A to E
      const QColor colors[] = {kBlue, kRed, kGreen, kPurple, QColor(200, 120, 20)};
      return Channel(p, QString(QChar('A' + static_cast<int>(id - 5259))), colors[id - 5259]);
    }
    case 5078:  // Air temperature
    case 5077:  // Analyzer temperature
    case 5075:  // Nozzle temperature
      Thermometer(p);
      return Label(p, QRectF(6, 2, 10, 12), id == 5078 ? "Air" : id == 5077 ? "An" : "N", kInk, id == 5078 ? 6 : 8);
    case 5076:  // Spray tip potential: a spark at a tip
      Triangle(p, {1, 8}, {6, 5.5}, {6, 10.5}, QColor(150, 150, 150));
      Pen(p, kYellow.darker(140));
      p.setBrush(kYellow);
      p.drawPolygon(QPolygonF({{11, 1}, {7.5, 8.5}, {10, 8.5}, {8.5, 15}, {14, 6.5}, {11.5, 6.5}, {13.5, 1}}));
      return;
    case 5103:  // Toggle X axis
      Pen(p, kInk);
      p.drawLine(QPointF(2, 1), QPointF(2, 11));
      p.drawLine(QPointF(2, 11), QPointF(15, 11));
      Arrow(p, {5, 6}, {13.5, 6}, kGreen);
      return Label(p, QRectF(2, 11, 14, 5), "x", kInk, 6);
    case 5027:  // X Range
      Arrow(p, {8, 5}, {1.5, 5}, kGreen);
      Arrow(p, {8, 5}, {14.5, 5}, kGreen);
      return Label(p, QRectF(0, 7, 16, 9), "X", kInk, 8);
    case 5028:  // Y Range
      Arrow(p, {4, 8}, {4, 1.5}, kGreen);
      Arrow(p, {4, 8}, {4, 14.5}, kGreen);
      return Label(p, QRectF(6, 0, 10, 16), "Y", kInk, 8);
    case 5104:  // Peak Label Options: a peak with its tag
      Peak(p, QRectF(1, 7, 14, 8), kBlue);
      Pen(p, kInk);
      p.setBrush(kYellow);
      p.drawRect(QRectF(3.5, 0.5, 9, 5));
      p.drawLine(QPointF(5, 3), QPointF(11, 3));
      return;
    case 5008:  // Normalize Y: the tallest peak meets the top
      Pen(p, kRed);
      p.drawLine(QPointF(1, 1.5), QPointF(15, 1.5));
      Spectrum(p, QRectF(1, 1.5, 14, 13), kBlue);
      return;
    case 5009:  // Scale Y Up
      Spectrum(p, QRectF(1, 6, 9, 8), kBlue);
      return Arrow(p, {13, 14}, {13, 2}, kGreen);
    case 5010:  // Scale Y Down
      Spectrum(p, QRectF(1, 6, 9, 8), kBlue);
      return Arrow(p, {13, 2}, {13, 14}, kRed);
    case 57651:  // Tile Horizontal
      return Windows(p, {QRectF(1.5, 1.5, 13, 6), QRectF(1.5, 8.5, 13, 6)});
    case 57652:  // Tile Vertical
      return Windows(p, {QRectF(1.5, 1.5, 6, 13), QRectF(8.5, 1.5, 6, 13)});
    case 57650:  // Cascade
      return Windows(p, {QRectF(0.5, 0.5, 9, 8), QRectF(3.5, 3.5, 9, 8), QRectF(6.5, 6.5, 9, 8)});
    case 5180:  // Assign Macro: a macro goes onto a button
      ButtonFace(p, "");
      return Arrow(p, {1, 15}, {7, 9}, kGreen);
    case 5157:  // Visual Basic editor
      Page(p, QRectF(2, 1, 12, 14));
      return Label(p, QRectF(2, 4, 12, 10), "VB", kBlue, 7);
    case 5177:  // Macros: a list to run from
      Pen(p, kInk);
      for (qreal y : {3.5, 7.5, 11.5}) p.drawLine(QPointF(1, y), QPointF(8, y));
      return Triangle(p, {15, 8}, {9, 3}, {9, 13}, kGreen);
    case 5178:  // Record Macro
      Pen(p, kRed.darker(130));
      p.setBrush(kRed);
      p.drawEllipse(QRectF(3, 3, 10, 10));
      return;
    case 5179:  // Stop Recording
      Pen(p, kInk);
      p.setBrush(kBlue.darker(130));
      p.drawRect(QRectF(3.5, 3.5, 9, 9));
      return;
    default:
      if (id >= 5181 && id <= 5190) return ButtonFace(p, QString::number(id - 5180));  // Run Macro 1 to 10
      return ButtonFace(p, "");
  }
}

// A data window: a sheet under a title strip with the spectrum's peaks or the chromatogram's trace on it.
void DrawFrame(QPainter& p, bool spectrum) {
  Windows(p, {QRectF(0.5, 0.5, 15, 15)});
  if (spectrum)
    Spectrum(p, QRectF(2, 4, 12, 10), kBlue);
  else
    Chromatogram(p, QRectF(2, 4, 12, 10), kGreen);
}

// A picture drawn on the 16 x 16 grid, at 16, 24 and 32 pixels.
template <typename DrawFn>
QIcon Picture(DrawFn draw) {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon FramePicture(bool spectrum) {
  return Picture([spectrum](QPainter& p) { DrawFrame(p, spectrum); });
}

QIcon ToolbarPicture(UINT id) {
  return Picture([id](QPainter& p) { Draw(p, id); });
}

void SetButtonPictures(QToolBar* bar) {
  for (QAction* a : bar->actions())
    if (!a->isSeparator()) a->setIcon(ToolbarPicture(a->data().toUInt()));
}

}  // namespace korvane::shell
