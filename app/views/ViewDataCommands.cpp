// The plot views' data commands: a trace to and from the clipboard and ASCII files, the mass list, and the items
// offered only with the application's new features.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/views/TracePlotView.h"
#include "app/views/ViewEnvironment.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "graph/NQPlotGraph.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::views {

// The item is removed by its position, so this works only while the update comes from a menu that
// is being shown. An update without a menu, or with a negative index, has nothing to take out and
// enables the item whatever the setting.
void RemoveWithoutNewFeatures(korvane::ui::CmdUI& ui) {
  if (Environment().newFeaturesEnabled == 0 && ui.menu() && ui.index() >= 0)
    ui.menu()->removeAt(ui.index());
  else
    ui.Enable(true);
}

}  // namespace korvane::views

namespace {

// What differs between the chromatogram and the spectrum view's data commands.
struct DataTexts {
  // Each view kind has one set. The import and export statements end in a space because the quoted
  // path is appended to them. The copy statement is recorded as it stands, and the paste statement
  // is in kPasteStatement.
  const char* copyComment;
  const char* copyStatement;
  const char* pasteComment;
  const char* pasteFailed;
  const char* importComment;
  const char* importStatement;
  const char* exportComment;
  const char* exportStatement;
  const char* exportFailed;
};

// The initializers are positional and all of one type, so a text added or moved here must follow
// the order of the DataTexts fields; the compiler would accept a swap.
constexpr DataTexts kChroTexts{
    "\t' Copy chromatogram raw data to clipboard",      "\tActiveDocument.ChroView.CopyDataToClipboard",
    "\t' Paste chromatogram trace data from clipboard", "Failed to paste chromatogram trace data from clipboard.",
    "\t' Import Chromatogram from ASCII text file",     "\tActiveDocument.ChroView.ImportASCIIChromatogram ",
    "\t' Export Chromatogram into ASCII text file",     "\tActiveDocument.ChroView.ExportASCIIChromatogram ",
    "Failed to write Chromatogram data into ASCii file"};
constexpr DataTexts kSpecTexts{"\t' Copy spectrum raw data to clipboard",
                               "\tActiveDocument.SpecView.CopyDataToClipboard",
                               "\t' Paste Spectrum trace data from clipboard",
                               "Failed to paste spectrum trace data from clipboard.",
                               "\t' Import spectrum from ASCII text file",
                               "\tActiveDocument.SpecView.ImportASCIISpectrum ",
                               "\t' Export spectrum data to ASCII text file",
                               "\tActiveDocument.SpecView.ExportASCIISpectrum ",
                               "Fail to write file"};

// Indexed by the trace kind the document calls take: 0 for spectra, 1 for chromatograms.
constexpr const char* kPasteStatement[] = {"\tActiveDocument.SpecView.PasteTraceDataFromClipboard",
                                           "\tActiveDocument.ChroView.PasteTraceDataFromClipboard"};

}  // namespace

// Works on the active slot and passes FALSE, so copying does not ask for a new trace.
void TracePlotView::OnEditCopyData() {
  const int a = GetActiveTraceIndex(FALSE);
  if (!IsSlot(a)) return;
  const DataTexts& texts = spectrum_ ? kSpecTexts : kChroTexts;
  CKorvaneDoc* doc = Doc();
  if (doc && graphs_[static_cast<size_t>(a)]) {
    // The displayed range limits the copy. With a graph zoomed to 100 to 200, those two values go
    // to the document as the bounds.
    double x1 = 0.0, x2 = 0.0;
    graphs_[static_cast<size_t>(a)]->GetCurXRange(&x1, &x2);
    doc->CopyTraceDataToClipboard(spectrum_ ? 0 : 1, a, x1, x2);
  }
  RecordLines(texts.copyComment, texts.copyStatement);
}

void TracePlotView::OnEditPasteData() {
  CKorvaneDoc* doc = Doc();
  if (!doc) return;
  const DataTexts& texts = spectrum_ ? kSpecTexts : kChroTexts;
  // Pasting takes the same document call as importing a file: a first argument of 1 and the name
  // "ClipBoard" stand where ImportASCIITrace passes 0 and a path.
  const bool pasted = doc->ImportASCIITrace(1, spectrum_ ? 0 : 1, "ClipBoard") != FALSE;
  if (!pasted) korvane::ui::ask(texts.pasteFailed);
  // The spectrum view records its lines also after a failed paste.
  if (pasted || spectrum_) RecordLines(texts.pasteComment, kPasteStatement[spectrum_ ? 0 : 1]);
}

// Asks for an existing text file and hands it to the document. The macro lines are recorded only
// after the import succeeded, so a recorded macro holds no cancelled or failed import.
void TracePlotView::ImportASCIITrace() {
  CKorvaneDoc* doc = Doc();
  if (!doc) return;
  DocFileDialogRequest request;
  request.open = true;
  request.filter = "Txt files (*.txt)|*.txt||";
  request.mustExist = true;
  const std::vector<std::string> chosen = doc->host().RunFileDialog(request);
  // A cancelled dialog ends here silently, with no message and no macro lines.
  if (chosen.empty() || chosen.front().empty()) return;
  // Refers into `chosen`, which therefore has to live until the lines are recorded.
  const std::string& path = chosen.front();
  if (!doc->ImportASCIITrace(0, spectrum_ ? 0 : 1, path)) {
    korvane::ui::ask("Failed to import the ASCII spectrum");
    return;
  }
  const DataTexts& texts = spectrum_ ? kSpecTexts : kChroTexts;
  // The path is known only now, so the statement is built here from the fixed text and the quoted
  // path, and goes through RecordMacroLines instead of RecordLines.
  RecordMacroLines({texts.importComment, texts.importStatement + VbaStringLiteral(path)});
}

// Mirrors ImportASCIITrace: choose a file, let the document do the work, then record. A failure
// shows the view kind's own message and records nothing.
void TracePlotView::ExportASCIITrace() {
  CKorvaneDoc* doc = Doc();
  if (!doc) return;
  // Declared outside the block because it must outlive the dialog's request and result, which end
  // with the block together with the wait cursor.
  std::string path;
  {
    DocWaitCursor wait(doc->host());
    DocFileDialogRequest request;
    request.open = false;
    request.filter = "Text files (*.txt)|*.txt||";
    request.defaultExtension = "txt";
    request.fileName = "*.txt";
    request.overwritePrompt = true;
    const std::vector<std::string> chosen = doc->host().RunFileDialog(request);
    if (chosen.empty() || chosen.front().empty()) return;
    path = chosen.front();
  }
  const DataTexts& texts = spectrum_ ? kSpecTexts : kChroTexts;
  if (!doc->ExportASCIITrace(spectrum_ ? 0 : 1, path)) {
    korvane::ui::ask(texts.exportFailed);
    return;
  }
  RecordMacroLines({texts.exportComment, texts.exportStatement + VbaStringLiteral(path)});
}

// Needs spectrum_ to be set already, since it decides which commands are registered. The handlers
// look up the document and the active slot each time they run and keep neither.
void TracePlotView::RegisterDataCommands() {
  onCommand(kCopyDataCommand, [this] { OnEditCopyData(); });
  onCommand(kPasteDataCommand, [this] { OnEditPasteData(); });
  // Paste is offered only with a document and while the clipboard holds text.
  onUpdate(kPasteDataCommand, [this](korvane::ui::CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    ui.Enable(doc && doc->host().ClipboardHasText());
  });
  onCommand(kImportASCIICommand, [this] { ImportASCIITrace(); });
  // Each view answers only its own kind's export command: 5244 in the spectrum view, 5243 in the
  // chromatogram view.
  onCommand(spectrum_ ? kExportASCIISpectrumCommand : kExportASCIIChromatogramCommand, [this] { ExportASCIITrace(); });
  onUpdate(kExportJCAMPDXCommand, [](korvane::ui::CmdUI& ui) { korvane::views::RemoveWithoutNewFeatures(ui); });
  // Another graph was selected: the output window follows the active trace.
  onCommand(NQPlotGraph::kGraphSelected, [this] { UpdateOutputPeakList(); });
  // The document saves the active trace as a result; tandem files keep none, nor do MALDI compound files of
  // chromatograms or flat MALDI files of spectra.
  onUpdate(korvane::ui::ID_FILE_SAVE_AS, [this](korvane::ui::CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    if (!doc) {
      ui.Enable(false);
      return;
    }
    const unsigned kind = doc->GetStorageType();
    VXAnalysisWrapper* analysis = doc->GetAnalysis();
    // The null check comes first because the file name is read through the same pointer. Without
    // an analysis the file counts as not read-only, and the other conditions decide.
    const bool readOnly = analysis && analysis->IsFileReadOnly(analysis->GetCurDocFileName().c_str());
    // Storage type 5 disables the item in the chromatogram view but not by itself in the spectrum
    // view, 6 does the reverse, and 8 disables it in both. The active trace must also be of this
    // view's kind, which the TRUE or FALSE argument selects.
    ui.Enable(kind != (spectrum_ ? 6u : 5u) && kind != 8 && doc->IsActiveTraceMS(spectrum_ ? FALSE : TRUE) &&
              !readOnly);
  });
  // Commands for both views belong above this return; what follows is registered in the spectrum
  // view alone.
  if (!spectrum_) return;
  onCommand(kCopyMassListCommand, [this] {
    const int a = GetActiveTraceIndex(FALSE);
    CKorvaneDoc* doc = Doc();
    if (!IsSlot(a) || !doc || !graphs_[static_cast<size_t>(a)]) return;
    double x1 = 0.0, x2 = 0.0;
    // Takes GetXRange, not the displayed range from GetCurXRange that OnEditCopyData uses; the
    // recorded statement accordingly speaks of all masses.
    graphs_[static_cast<size_t>(a)]->GetXRange(&x1, &x2);
    doc->CopyMassListToClipboard(a, x1, x2);
    RecordLines("\t' Copy Mass list to clipboard", "\tActiveDocument.SpecView.CopyAllMassesToClipboard");
  });
}
