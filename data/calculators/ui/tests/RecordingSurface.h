// A print surface that records every call, with metrics chosen by the test: a character is one unit wide, so a
// page width w gives w - w / 20 characters per line.
#pragma once

#include "data/records/VXPrintSurface.h"

#include <string>
#include <vector>

namespace calctest {

class RecordingSurface : public VXPrintSurface {
 public:
  RecordingSurface(int pageWidth, int pageHeight, int lineHeight = 10)
      : width_(pageWidth), height_(pageHeight), lineHeight_(lineHeight) {}

  struct Text {
    int page, x, y;
    std::string text;
  };
  std::vector<std::string> calls;
  std::vector<Text> texts;
  int pages = 0, openPages = 0;
  bool failFont = false;
  bool failDoc = false;   // StartDoc refuses
  bool failPage = false;  // the printer refuses a page: the print-out goes on, Succeeded says no

  bool SelectFont(const std::string& face, int points, bool bold) override {
    calls.push_back("font " + face + " " + std::to_string(points) + (bold ? " bold" : ""));
    return !failFont;
  }
  void RestoreFont() override { calls.push_back("restore font"); }
  int LineHeight() override { return lineHeight_; }
  int AverageCharWidth() override { return 1; }
  int PageWidth() override { return width_; }
  int PageHeight() override { return height_; }
  bool StartDoc(const std::string& name) override {
    calls.push_back("doc " + name);
    return !failDoc;
  }
  void EndDoc() override { calls.push_back("end doc"); }
  void StartPage() override {
    ++pages;
    ++openPages;
    calls.push_back("page");
  }
  void EndPage() override {
    --openPages;
    calls.push_back("end page");
  }
  void TextOut(int x, int y, const std::string& text) override { texts.push_back(Text{pages, x, y, text}); }
  bool Succeeded() const override { return !failPage; }

 private:
  int width_, height_, lineHeight_;
};

}  // namespace calctest
