#include "data/records/ui/QtPrintSurface.h"

#include "platform/ui/core/MessageBox.h"

#include <QFontMetrics>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The page count of the PDF's page tree.
int PdfPageCount(const std::string& pdf) {
  const size_t at = pdf.find("/Count ");
  return at == std::string::npos ? -1 : std::atoi(pdf.c_str() + at + 7);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(QtPrintSurfaceTest, MetricsAreThePrintersAndTheFixedPitchFaceIsFixed) {
  QTemporaryDir dir;
  auto surface = QtPrintSurface::Choose("metrics", nullptr, dir.filePath("m.pdf").toStdString());
  ASSERT_TRUE(surface);
  ASSERT_TRUE(surface->SelectFont("Courier New", 10, false));
  const int width = surface->AverageCharWidth(), height = surface->LineHeight();
  EXPECT_GT(width, 0);
  EXPECT_GT(height, width);
  // 10 points on a high-resolution printer: far more device units than screen pixels.
  EXPECT_GT(height, 40);
  EXPECT_GT(surface->PageWidth(), 80 * width);
  EXPECT_GT(surface->PageHeight(), surface->PageWidth());
  ASSERT_TRUE(surface->SelectFont("Courier New", 20, true));
  EXPECT_GT(surface->AverageCharWidth(), width);
  surface->RestoreFont();
  EXPECT_EQ(surface->AverageCharWidth(), width);
  EXPECT_FALSE(surface->SelectFont("", 10, false));
}

TEST(QtPrintSurfaceTest, PagesOfTextMakeAPdfWithOnePagePerStartedPage) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("text.pdf").toStdString();
  auto surface = QtPrintSurface::Choose("Korvane: text", nullptr, path);
  ASSERT_TRUE(surface);
  ASSERT_TRUE(surface->SelectFont("Courier New", 10, false));
  ASSERT_TRUE(surface->StartDoc("Korvane: text"));
  EXPECT_FALSE(surface->StartDoc("again"));  // one document at a time
  for (int page = 0; page < 3; ++page) {
    surface->StartPage();
    surface->TextOut(0, surface->LineHeight(), "Sequence: H - PEPTIDE - OH");
    surface->EndPage();
  }
  surface->EndDoc();
  EXPECT_TRUE(surface->ok());
  const std::string pdf = ReadAll(path);
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfPageCount(pdf), 3);
}

TEST(QtPrintSurfaceTest, TheRecordPrintOutsDrawOnIt) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("record.pdf").toStdString();
  auto surface = QtPrintSurface::Choose("record", nullptr, path);
  ASSERT_TRUE(surface);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "Line\t" + std::to_string(i) + "\n";
  ASSERT_TRUE(PrintTextPages(*surface, text, "Korvane: record", 20, "/tmp/run.msm"));
  EXPECT_TRUE(surface->ok());
  const std::string pdf = ReadAll(path);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_GT(PdfPageCount(pdf), 1);  // 200 lines need more than one page
}

TEST(QtPrintSurfaceTest, AutomationPrintsWithoutADialog) {
  // Without a printer installed the default printer may not open; only the choice itself is asserted.
  korvane::ui::SetAutomationMode(true);
  auto surface = QtPrintSurface::Choose("auto");
  korvane::ui::SetAutomationMode(false);
  EXPECT_TRUE(surface);
}

}  // namespace
