// Desktop services: clipboard text (cp1252), file dialogs from the program's filter strings, printing through
// QPrinter, the wait cursor and the beep.
#pragma once

#include "platform/core/WinTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
class QRect;
class QWidget;

namespace korvane::ui {

// Clipboard text: cp1252 in and out.
bool SetClipboardText(const std::string& cp1252);
std::optional<std::string> GetClipboardText();
bool ClipboardHasText();

// A filter in the program's form, "Label files (*.lbs)|*.lbs|All files (*.*)|*.*||", as Qt name filters.
std::vector<std::string> ParseFilter(const std::string& filter);

struct FileDialogRequest {
  bool open = true;              // Open, else Save As
  std::string filter;            // the program's form
  std::string defaultExtension;  // without the dot; appended on save when the name has none
  std::string fileName;          // initial name
  std::string folder;            // start folder; none: the current folder
  std::string title;
  bool mustExist = true;        // open: the file must exist
  bool overwritePrompt = true;  // save: ask before replacing
  bool multiple = false;        // open: several files
  QWidget* extra = nullptr;     // extra controls shown below the dialog's own
  // With `onAccept`, the dialog's own OK (labelled `acceptLabel` when given) hands its selection there and the
  // dialog stays open; its Cancel is hidden, and the extra controls end it (done() on their window).
  std::function<void(const std::vector<std::string>& paths)> onAccept;
  std::string acceptLabel;
};

// The chosen paths (empty when cancelled). Tests script answers with SetFileDialogScript.
std::vector<std::string> RunFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);
void SetFileDialogScript(std::function<std::vector<std::string>(const FileDialogRequest&)> script);

// Printing. A job prints pages with a painter over the page rectangle (device pixels).
struct PrintJob {
  std::string name;
  std::function<void(QPainter& painter, const QRect& page, int pageNumber)> printPage;
  int pages = 1;
};
// The printer a print goes to: with `outputPdf` the PDF file; in automation mode the default printer; otherwise the
// print dialog's choice (printing to a file stays offered). `pageChoice` off hides the page range and selection.
// The application's printer, named `docName`, or null when the dialog was cancelled.
QPrinter* ChoosePrinter(const std::string& docName, QWidget* parent = nullptr, const std::string& outputPdf = {},
                        bool pageChoice = true);
// Prints the job on the printer ChoosePrinter gives. False when cancelled or the printer fails.
bool Print(const PrintJob& job, QWidget* parent = nullptr, const std::string& outputPdf = {});
// The page-setup dialog over the application's printer settings; false when cancelled.
bool PageSetup(QWidget* parent = nullptr);

// The wait cursor for a scope.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Cursor shapes the views use over their regions.
enum class CursorShape { arrow, ibeam, wait, cross, sizeWE, sizeNS, sizeAll, hand, forbidden };
void SetCursorShape(QWidget* widget, CursorShape shape);

// MessageBeep: recorded (types in order) when recording, else the system beep.
void MessageBeep(UINT type = 0);
void RecordBeeps(bool on);
std::vector<UINT> RecordedBeeps();

// Keeps a position inside a rectangle (cursor confinement by clamping).
struct ClipRect {
  int left, top, right, bottom;
};
void ClampToRect(int& x, int& y, const ClipRect& rect);

}  // namespace korvane::ui
