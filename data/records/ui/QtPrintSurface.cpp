#include "data/records/ui/QtPrintSurface.h"

#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPrinter>

using korvane::ui::ToQt;

QtPrintSurface::QtPrintSurface(QPrinter& printer) : printer_(printer) {}

QtPrintSurface::~QtPrintSurface() {
  if (painter_.isActive()) painter_.end();
}

std::unique_ptr<QtPrintSurface> QtPrintSurface::Choose(const std::string& docName, QWidget* parent,
                                                       const std::string& outputPdf, bool pageChoice) {
  QPrinter* printer = korvane::ui::ChoosePrinter(docName, parent, outputPdf, pageChoice);
  if (!printer) return nullptr;
  return std::make_unique<QtPrintSurface>(*printer);
}

QFont QtPrintSurface::CurrentFont() const { return fonts_.empty() ? QFont() : fonts_.back(); }

bool QtPrintSurface::SelectFont(const std::string& face, int points, bool bold) {
  if (face.empty() || points <= 0) return false;
  QFont font(ToQt(face), points, bold ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::TypeWriter);
  fonts_.push_back(font);
  if (painter_.isActive()) painter_.setFont(font);
  return true;
}

bool QtPrintSurface::SelectFontStyle(const std::string& face, int points, int weight, bool italic) {
  if (face.empty() || points <= 0) return false;
  QFont font(ToQt(face), points, weight >= 700 ? QFont::Bold : QFont::Normal, italic);
  fonts_.push_back(font);
  if (painter_.isActive()) painter_.setFont(font);
  return true;
}

// Any image file Qt reads; one larger than the reader's allocation limit does not load.
bool QtPrintSurface::DrawBitmapFile(int x, int y, const std::string& path, int& width, int& height) {
  if (!painter_.isActive()) return false;
  QImageReader reader(ToQt(path));
  const QImage image = reader.read();
  if (image.isNull()) return false;
  width = image.width();
  height = image.height();
  painter_.drawImage(QRect(x, y, width, height), image);
  return true;
}

void QtPrintSurface::RestoreFont() {
  if (!fonts_.empty()) fonts_.pop_back();
  if (painter_.isActive()) painter_.setFont(CurrentFont());
}

// Metrics are taken on the printer, so they are in its device units whether or not a document is open.
int QtPrintSurface::LineHeight() { return QFontMetrics(CurrentFont(), &printer_).lineSpacing(); }

int QtPrintSurface::AverageCharWidth() { return QFontMetrics(CurrentFont(), &printer_).averageCharWidth(); }

int QtPrintSurface::PageWidth() { return printer_.pageLayout().paintRectPixels(printer_.resolution()).width(); }

int QtPrintSurface::PageHeight() { return printer_.pageLayout().paintRectPixels(printer_.resolution()).height(); }

bool QtPrintSurface::StartDoc(const std::string& name) {
  if (painter_.isActive()) return false;
  printer_.setDocName(ToQt(name));
  if (!painter_.begin(&printer_)) return false;
  painter_.setFont(CurrentFont());
  pagesStarted_ = 0;
  ok_ = true;
  return true;
}

void QtPrintSurface::EndDoc() {
  if (painter_.isActive() && !painter_.end()) ok_ = false;
}

// The painter opens the first page itself; every later page is a new one.
void QtPrintSurface::StartPage() {
  if (!painter_.isActive()) return;
  if (pagesStarted_++ > 0 && !printer_.newPage()) ok_ = false;
}

void QtPrintSurface::EndPage() {}

// Positions name the top of the text cell, as the print-outs lay lines out by line height.
void QtPrintSurface::TextOut(int x, int y, const std::string& text) {
  if (!painter_.isActive()) return;
  painter_.drawText(x, y + painter_.fontMetrics().ascent(), ToQt(text));
}
