// What the configuration print-outs need of a printer: a document of pages, a fixed-pitch font, and text placed
// at device positions. The desktop layer implements it over its printer; tests record the calls.
#pragma once

#include <functional>
#include <string>

class VXPrintSurface {
 public:
  virtual ~VXPrintSurface() = default;
  // Selects the font; false when it cannot be created. RestoreFont puts the previous one back.
  virtual bool SelectFont(const std::string& face, int points, bool bold) = 0;
  virtual void RestoreFont() = 0;
  // The selected font's height plus its external leading, in device units.
  virtual int LineHeight() = 0;
  // The selected font's average character width, in device units.
  virtual int AverageCharWidth() = 0;
  // The printable area, in device units.
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  virtual bool StartDoc(const std::string& name) = 0;
  virtual void EndDoc() = 0;
  virtual void StartPage() = 0;
  virtual void EndPage() = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // A font by weight (400 normal, 700 bold) and slant; by default SelectFont's bold choice.
  virtual bool SelectFontStyle(const std::string& face, int points, int weight, bool italic) {
    return SelectFont(face, points, weight >= 700);
  }
  // Draws a bitmap file at its own pixel size with its top-left corner at (x, y) and gives that size; false (and
  // nothing drawn) when the file does not load.
  virtual bool DrawBitmapFile(int x, int y, const std::string& path, int& width, int& height) { return false; }
  // False once the printer refused a page or the finished document.
  virtual bool Succeeded() const { return true; }
};

// The box a print-out that did not reach the printer shows.
inline constexpr char kPrintFailedText[] = "Unable to print: the printer did not accept the document.";

// One label/value line of the record texts: indent 0..3 tabs (another indent drops the label too), the label,
// tabs by the label's length (five below 6 characters, one fewer per 6 more, at least one), the value, "\n".
void AppendDisplayLine(unsigned indent, std::string& out, const std::string& label, const std::string& value);

// The login name behind "Printed on", at most 99 characters; a source set for tests replaces the system's.
std::string PrintUserName();
void SetPrintUserName(std::function<std::string()> source);

// Tabs become blanks up to the next multiple of 6 columns (at least one); a zero byte ends the line.
std::string ExpandPrintTabs(const std::string& line);

// Prints a text of lines as one document: the font "Courier New" at 10 points, the left margin at the page
// width / marginDivisor, an optional "File Name: " line, tabs expanded to 6-column stops, empty lines dropped,
// pages begun two line heights from the top. True when at least one line was printed.
bool PrintTextPages(VXPrintSurface& printer, const std::string& text, const std::string& docTitle, int marginDivisor,
                    const std::string& fileName);
