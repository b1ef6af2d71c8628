// What the configuration print-outs need of a printer: a document of pages, a fixed-pitch font, and text placed
// at device positions. The desktop layer implements it over its printer; tests record the calls.
#pragma once

#include <string>

class VXPrintSurface {
 public:
  virtual ~VXPrintSurface() = default;
  // Selects the font; false when it cannot be created. RestoreFont puts the previous one back.
  virtual bool SelectFont(const std::string& face, int points, bool bold) = 0;
  virtual void RestoreFont() = 0;
  // The selected font's height plus its external leading, in device units.
  virtual int LineHeight() = 0;
  // The printable area, in device units.
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  virtual bool StartDoc(const std::string& name) = 0;
  virtual void EndDoc() = 0;
  virtual void StartPage() = 0;
  virtual void EndPage() = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;
};

// Tabs become blanks up to the next multiple of 6 columns (at least one); a zero byte ends the line.
std::string ExpandPrintTabs(const std::string& line);

// Prints a text of lines as one document: the font "Courier New" at 10 points, the left margin at the page
// width / marginDivisor, an optional "File Name: " line, tabs expanded to 6-column stops, empty lines dropped,
// pages begun two line heights from the top. True when at least one line was printed.
bool PrintTextPages(VXPrintSurface& printer, const std::string& text, const std::string& docTitle, int marginDivisor,
                    const std::string& fileName);
