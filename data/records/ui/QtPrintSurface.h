// The printer behind the record and calculator print-outs: a VXPrintSurface over a QPrinter, drawing with a
// painter that lives from StartDoc to EndDoc. Fonts are chosen by face name; fontconfig supplies the metric twin
// of a face the system lacks.
#pragma once

#include "data/records/VXPrintSurface.h"

#include <QFont>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

class QtPrintSurface : public VXPrintSurface {
 public:
  explicit QtPrintSurface(QPrinter& printer);
  ~QtPrintSurface() override;
  QtPrintSurface(const QtPrintSurface&) = delete;
  QtPrintSurface& operator=(const QtPrintSurface&) = delete;

  // A surface over the printer the user picks (see korvane::ui::ChoosePrinter); null when the dialog was cancelled.
  static std::unique_ptr<QtPrintSurface> Choose(const std::string& docName, QWidget* parent = nullptr,
                                                const std::string& outputPdf = {}, bool pageChoice = true);

  bool SelectFont(const std::string& face, int points, bool bold) override;
  void RestoreFont() override;
  int LineHeight() override;
  int AverageCharWidth() override;
  int PageWidth() override;
  int PageHeight() override;
  bool StartDoc(const std::string& name) override;
  void EndDoc() override;
  void StartPage() override;
  void EndPage() override;
  void TextOut(int x, int y, const std::string& text) override;
  bool SelectFontStyle(const std::string& face, int points, int weight, bool italic) override;
  bool DrawBitmapFile(int x, int y, const std::string& path, int& width, int& height) override;
  bool Succeeded() const override { return ok_; }

  // The painter between StartDoc and EndDoc, for pages that draw more than text; the printable area in device
  // units.
  QPainter& painter() { return painter_; }
  QPrinter& printer() { return printer_; }

  // False once a page could not be started or the document could not be finished.
  bool ok() const { return ok_; }

 private:
  QFont CurrentFont() const;

  QPrinter& printer_;
  QPainter painter_;
  std::vector<QFont> fonts_;  // selected fonts, the current one last
  int pagesStarted_ = 0;
  bool ok_ = true;
};
