// The "Sample Info" and "Instrument Setting" panes and the sample values behind them.
#include "app/document/CKorvaneDoc.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "platform/core/Crt.h"

std::string CKorvaneDoc::GetSampleInfoText(int n) {
  std::string text;
  const std::string version = GetSoftwareVersion();
  if (!version.empty()) text += "Version: " + version + "\n";
  text += "Acquisition Time: " + GetAcqDateTime() + "\n";
  std::string comment;
  if (!m_strResultComments.empty()) {
    comment = m_strResultComments;
    m_strResultComments.clear();
  } else {
    GetComments(comment);
  }
  text += "Comments: " + comment + "\n";
  if (const std::string id = GetSampleID(n); !id.empty()) text += "Sample ID: " + id + "\n";
  if (const std::string rack = GetRackNumber(n); !rack.empty()) text += "Rack Number: " + rack + "\n";
  if (const std::string vial = GetVialNumber(n); !vial.empty()) text += "Vial Number: " + vial + "\n";
  if (const double volume = GetInjectionVolume(n); !(volume < 0.0))
    text += "Injection Volume: " + StringPrintf("%.2f\n", volume);
  if (const double amount = GetSampleAmount(n); !(amount < 0.0))
    text += "Sample Amount: " + StringPrintf("%.2f\n", amount);

  // The processing record of the trace in the active graph of the active view. Another file's view says nothing
  // about this file's traces: this file's spectrum view stands in for it.
  korvane::ui::View* view = host_.ActiveView();
  SpecViewPort* spec = nullptr;
  ChroViewPort* chro = nullptr;
  if (view && view->GetDocument() == this) {
    spec = dynamic_cast<SpecViewPort*>(view);
    chro = dynamic_cast<ChroViewPort*>(view);
  } else if (view) {
    spec = FindSpecView();
  }
  const CTrace* trace = nullptr;
  if (spec) {
    const int i = spec->GetActiveTraceIndex(FALSE);
    if (IsTraceIndex(i)) trace = &m_SpecTraces[i];
  } else if (chro) {
    const int i = chro->GetActiveTraceIndex(FALSE);
    if (IsTraceIndex(i)) trace = &m_ChroTraces[i];
  }
  if (trace) {
    std::string record;
    if (trace->m_history.Export(&record) && !record.empty()) text += "\nAdditional Info:\n" + record;
  }
  return text;
}

void CKorvaneDoc::GetInstrumentSettingsText(unsigned n, std::string& text) const {
  text.clear();
  if (!m_pAnalysis) return;
  if (m_pAnalysis->GetStorageType() == 5)
    m_pAnalysis->GetInstrumentSettingsText(n, text);
  else
    m_pAnalysis->GetConfigString(n, text);
}

void CKorvaneDoc::UpdateInstrumentSettingsPane(unsigned n) {
  if (DocOutputBar* bar = host_.OutputBar()) {
    host_.SetStatusText("Updating Instrument Settings ...");
    std::string text;
    GetInstrumentSettingsText(n, text);
    bar->SetInstrumentSettingText(text);
    host_.SetStatusText("");
  }
  UpdateSampleInfoPane(static_cast<int>(n));
}

void CKorvaneDoc::UpdateSampleInfoPane(int n) {
  if (DocOutputBar* bar = host_.OutputBar()) {
    host_.SetStatusText("Updating Sample Information ...");
    bar->SetSampleInfoText(GetSampleInfoText(n));
    host_.SetStatusText("");
  }
}

void CKorvaneDoc::GetComments(std::string& text) const {
  if (!m_pAnalysis) return;
  m_pAnalysis->GetCommentString(text);
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    text.erase(end == std::string::npos ? 0 : end + 1);
  }
}

std::string CKorvaneDoc::GetSoftwareVersion() const {
  std::string text;
  if (m_pAnalysis) m_pAnalysis->GetSoftwareVersion(text);
  return text;
}

std::string CKorvaneDoc::GetAcqDateTime() const {
  std::string text;
  if (m_pAnalysis) m_pAnalysis->GetFileDateTime(text, nullptr);
  return text;
}

std::string CKorvaneDoc::GetSampleID(int n) const {
  std::string text;
  if (m_pAnalysis) m_pAnalysis->GetSampleID(text, n);
  return text;
}

int CKorvaneDoc::GetSampleType(int n) const { return m_pAnalysis ? m_pAnalysis->GetSampleType(n) : 0; }
double CKorvaneDoc::GetDilutionFactor(int n) const { return m_pAnalysis ? m_pAnalysis->GetDiluteFactor(n) : 0.0; }
double CKorvaneDoc::GetSampleAmount(int n) const { return m_pAnalysis ? m_pAnalysis->GetSampleAmount(n) : 0.0; }
double CKorvaneDoc::GetISTDAmount(int n) const { return m_pAnalysis ? m_pAnalysis->GetISTDAmount(n) : 0.0; }
double CKorvaneDoc::GetInjectionVolume(int n) const { return m_pAnalysis ? m_pAnalysis->GetInjectionVolume(n) : 0.0; }

std::string CKorvaneDoc::GetVialNumber(int n) const {
  std::string text;
  if (m_pAnalysis) m_pAnalysis->GetVialPos(text, n);
  return text;
}

std::string CKorvaneDoc::GetRackNumber(int n) const {
  std::string text;
  if (m_pAnalysis) m_pAnalysis->GetRackPos(text, n);
  return text;
}
