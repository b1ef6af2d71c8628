// File > Convert All Spectra: every spectrum of the data file as an ASCII listing or a JCAMP-DX file.
#include "app/document/CDataFileExporter.h"
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

namespace {

constexpr UINT ID_EXPORT_ASCII = 5092;
constexpr UINT ID_EXPORT_JCAMPDX = 5269;

// The instrument parameter whose state 2 marks negative ions.
constexpr auto kPolarityParam = static_cast<InstParamEnum>(1);

void RegisterExportStrings() {
  const std::pair<UINT, const char*> commands[] = {{ID_EXPORT_ASCII, "ASCII &Text ..."},
                                                   {ID_EXPORT_JCAMPDX, "JCAMP-DX"}};
  for (const auto& [id, text] : commands) {
    korvane::ui::CommandInfo info;
    info.id = id;
    info.menuText = text;
    korvane::ui::RegisterCommand(info);
  }
  korvane::ui::RegisterStrings(
      {{ID_EXPORT_ASCII, "Export data as ASCII text file"}, {ID_EXPORT_JCAMPDX, "Export data as JCAMP-DX text file"}});
}

}  // namespace

void CKorvaneDoc::RegisterExportCommands() {
  // The program's command and string tables are the same for every document: the first one fills them.
  [[maybe_unused]] static const bool registered = (RegisterExportStrings(), true);
  onCommand(ID_EXPORT_ASCII, [this] { OnExportASCII(); });
  onCommand(ID_EXPORT_JCAMPDX, [this] { OnExportJCAMPDX(); });
  onUpdate(ID_EXPORT_ASCII, [this](korvane::ui::CmdUI& ui) { OnUpdateExportASCII(ui); });
}

BOOL CKorvaneDoc::ConvertData(const std::string& path, bool jcamp) {
  if (!m_pAnalysis) return FALSE;
  bool ok = false;
  if (!IsDataFileOrSideFile(path)) {
    DocWaitCursor wait(host_);
    CDataFileExporter exporter(m_pAnalysis);
    exporter.m_nDataType = IsActiveTraceMS(FALSE) ? WRAPPER_MS_DATA : WRAPPER_DAD_DATA;
    if (jcamp) {
      long state = 0;
      const int polarity = GetInstrumentState(kPolarityParam, 0, state) && state == 2 ? -1 : 1;
      ok = exporter.ExportJCAMPDX(path, polarity, &host_);
    } else {
      ok = exporter.ExportASCII(path, &host_);
    }
  }
  RecordMacroLines(
      {jcamp ? "\t' Convert data file to JCAMPDX text" : "\t' Convert data file to ASCII text",
       std::string(jcamp ? "\tActiveDocument.ConvertDataToJCAMPDX " : "\tActiveDocument.ConvertDataToASCII ") +
           VbaStringLiteral(path)});
  return ok ? TRUE : FALSE;
}

BOOL CKorvaneDoc::ConvertDataToASCII(const std::string& path) { return ConvertData(path, false); }
BOOL CKorvaneDoc::ConvertDataToJCAMPDX(const std::string& path) { return ConvertData(path, true); }

void CKorvaneDoc::OnExportASCII() {
  const std::string path =
      host_.PromptSaveFile("Save Converted  ASCII Text  As...", "txt", "", "", "ASCII data files (*.txt)|*.txt||");
  if (path.empty()) return;
  if (!ConvertDataToASCII(path))
    korvane::ui::ask(StringPrintf("Unable to write %s.", path.c_str()), korvane::ui::MB_OK);
}

void CKorvaneDoc::OnExportJCAMPDX() {
  const std::string path =
      host_.PromptSaveFile("Save Converted JCAMP-DX Text  As...", "txt", "", "", "JCAMP-DX data files (*.txt)|*.txt||");
  if (path.empty()) return;
  if (!ConvertDataToJCAMPDX(path))
    korvane::ui::ask(StringPrintf("Unable to write %s.", path.c_str()), korvane::ui::MB_OK);
}

void CKorvaneDoc::OnUpdateExportASCII(korvane::ui::CmdUI& ui) { ui.Enable(!m_ResultFileKind.IsResultFile()); }
