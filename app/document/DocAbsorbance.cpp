// Extracted absorbance chromatograms into chromatogram slots.
#include "app/document/CExtractedAbsorbanceChroBuilder.h"
#include "app/document/CKorvaneDoc.h"
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

BOOL CKorvaneDoc::SetExtractedAbsorbanceChro(int type, int src, int dst, const double* a, const double* b, int count,
                                             BOOL individual) {
  if (!m_pAnalysis || count <= 0 || !a || !b || !IsTraceIndex(src) || !IsTraceIndex(dst)) return FALSE;
  // Diode-array reads fall back to the mass data in files without it: refused here.
  if (m_pAnalysis->GetStorageType() != ANALYSIS_ESI_COMPOUND || m_pAnalysis->GetNumSpectra(WRAPPER_DAD_DATA) == 0)
    return FALSE;
  std::vector<double> low(count), high(count);
  for (int k = 0; k < count; ++k) {
    // With type 1, a and b are the limits themselves; otherwise a is the centre and b the half
    // width, so 254 and 4 give 250 to 258.
    low[k] = type == 1 ? a[k] : a[k] - b[k];
    high[k] = type == 1 ? b[k] : a[k] + b[k];
  }
  DocWaitCursor wait(host_);
  CExtractedAbsorbanceChroBuilder builder(m_pAnalysis);
  // A failed build leaves the slots untouched. A buffer failure is shown to the user; when the
  // buffers were sized, the FALSE comes back without a message.
  if (!builder.Build(low.data(), high.data(), count, individual != FALSE)) {
    if (builder.Failure() != FileBuffers::kSized)
      korvane::ui::ask(FileBuffersFailure(builder.Failure()), korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // One label per range, ending in a space that separates it from the next: "250.0:258.0 " for
  // limits, or centre and half width joined by the plus-minus sign (0xB1), at the document's mass
  // precision.
  std::vector<std::string> parts;
  const int p = m_nMassPrecision;
  for (int k = 0; k < count; ++k)
    parts.push_back(StringPrintf(type == 1 ? "%.*f:%.*f " : "%.*f\xB1%.*f ", p, a[k], p, b[k]));
  // Holds pointers into the builder's vectors, not copies, so the builder must stay alive and
  // unchanged until FillExtractedSlots returns.
  BuiltChromatograms chromatograms;
  chromatograms.time = builder.m_pTimes.data();
  chromatograms.scan = builder.m_pSpecNums.data();
  chromatograms.events = builder.m_pEvents.data();
  for (const std::vector<double>& c : builder.m_ppChros) chromatograms.values.push_back(c.data());
  chromatograms.maxima = builder.m_pMaxima;
  chromatograms.count = static_cast<long>(builder.m_nPoints);
  FillExtractedSlots(chromatograms, src, dst, individual, "XAC ", parts, TRACE_CHROMATOGRAM | TRACE_ABSORBANCE, 0,
                     true);
  return TRUE;
}
