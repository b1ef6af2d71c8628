// The facade's life and the rules every operation routes by.
#include "data/analysis/VXAnalysisWrapper.h"

#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisBase.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/MALDITofCalEngine.h"

// Routes calls to one of three back-ends by the storage type in the facade's header copy.
// RouteType turns that type into the one to serve, and Generic, Maldi and T2D hand out their
// back-end only when it matches, so a null answer tells the caller to try the next one or return a
// neutral value. The MALDI helpers build on this: the spectrum's settings text gives the
// instrument mode, and the mode picks the calibration engine.
VXAnalysisWrapper::VXAnalysisWrapper() = default;

VXAnalysisWrapper::~VXAnalysisWrapper() {
  // The cached streams belong to the MALDI back-end's file; they go with it.
  m_settingsStream = nullptr;
  m_specLabelStream = nullptr;
  m_productStorage = nullptr;
  m_lentT2DEngine.reset();
  m_analysis.reset();
  m_vantor.reset();
  m_t2d.reset();
}

unsigned VXAnalysisWrapper::RouteType() const {
  const unsigned type = m_header.dataType;
  if (type == ANALYSIS_MALDI_COMPOUND && m_analysis && !m_vantor) return ANALYSIS_ESI_COMPOUND;
  return type;
}

bool VXAnalysisWrapper::IsDad(WrapperDataType data) const {
  return data == WRAPPER_DAD_DATA && m_analysis && RouteType() == ANALYSIS_ESI_COMPOUND;
}

VXAnalysisBase* VXAnalysisWrapper::Generic(uint32_t set) const {
  return wrapper_routes::Has(set, RouteType()) ? m_analysis.get() : nullptr;
}

VXVantorAnalysis* VXAnalysisWrapper::Maldi() const {
  return RouteType() == ANALYSIS_MALDI_COMPOUND ? m_vantor.get() : nullptr;
}

VXT2DAnalysis* VXAnalysisWrapper::T2D() const { return RouteType() == ANALYSIS_T2D ? m_t2d.get() : nullptr; }

bool VXAnalysisWrapper::AutoZeroApplies() const {
  // Reads the header type rather than RouteType, which would turn converted type-5 data into type
  // 4 and lose the shift.
  const unsigned type = m_header.dataType;
  return type == ANALYSIS_MALDI_COMPOUND || type == ANALYSIS_MALDI_FLAT;
}

bool VXAnalysisWrapper::CurrentMaldiSettings(std::string& text) const {
  text.clear();
  VXVantorAnalysis* maldi = Maldi();
  return maldi && maldi->ReadRawSpectrumBicEntry(m_curMaldiSpectrum, &text);
}

int VXAnalysisWrapper::MaldiInstrumentMode() const {
  std::string settings;
  int mode = 0;
  // An unreadable spectrum and a missing entry both give mode 0, so NewMaldiEngine then builds a
  // time-of-flight engine.
  if (!CurrentMaldiSettings(settings) ||
      !VXPersistUtils::GetEntry(settings.c_str(), "ControlPanel\\OperationMode", mode))
    return 0;
  return mode;
}

VXAnalysisCalEngine* VXAnalysisWrapper::NewMaldiEngine(const std::string& context) const {
  std::unique_ptr<VXAnalysisCalEngine> engine;
  switch (MaldiInstrumentMode()) {
    case 0:
    case 1:
    case 3:
      engine = std::make_unique<MALDITofCalEngine>();
      break;
    case 2:
      engine = std::make_unique<CPSDCalEngine>();
      break;
    default:
      return nullptr;
  }
  if (!engine->ReadCalContext(context)) return nullptr;
  // Ownership passes to the caller here; on a refused context the unique_ptr has already freed the
  // engine.
  return engine.release();
}

void VXAnalysisWrapper::AttachGeneric(std::unique_ptr<VXAnalysisBase> analysis) {
  m_analysis = std::move(analysis);
  // Routing depends on this copy; a null analysis leaves the earlier header as it was.
  if (m_analysis) m_analysis->GetStorageHeader(&m_header);
}

void VXAnalysisWrapper::ParseSettingsText(const std::string& text, VXStringMap& map) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    const size_t stop = end == std::string::npos ? text.size() : end;
    // In "a=1\r\nb=x=y" the LF after the CR makes an empty piece, skipped here; the map gets a
    // with "1" and b with "x=y".
    if (stop > pos) {
      const std::string line = text.substr(pos, stop - pos);
      const size_t eq = line.find('=');
      if (eq == std::string::npos)
        map[line] = std::string();
      else
        map[line.substr(0, eq)] = line.substr(eq + 1);
    }
    pos = stop + 1;
  }
}
