// Opening: the reader list that picks the back-end, the read-only test, and the file-level operations.
#include "data/analysis/AnalysisComponents.h"
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisDral.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/records/VXRDataMessages.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "platform/core/ReadOnly.h"
#include "platform/core/WholeFile.h"
#include "platform/storage/StructuredStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

namespace {

constexpr int IDS_READ_ONLY_QUESTION = 0;
constexpr char kReadOnlyQuestion[] =
    "The data file, %s, is read-only. \nChanges to calibration, graphic and processing settings will not be "
    "saved.\nDo you wish to open the file as read-only?";
constexpr char kFailedToOpen[] = "Failed to open %s";

std::string LowerExtension(const std::string& path) {
  char ext[_MAX_EXT] = {};
  _splitpath(path.c_str(), nullptr, nullptr, nullptr, ext);
  std::string out = ext;
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool IsCompoundExtension(const std::string& ext) { return ext == ".dat" || ext == ".rcd" || ext == ".rsd"; }

// The attributes of a file found without regard to case; INVALID_FILE_ATTRIBUTES when absent.
DWORD SideFileAttributes(const std::string& path) {
  const DWORD asWritten = GetFileAttributesA(path.c_str());
  return asWritten != INVALID_FILE_ATTRIBUTES ? asWritten : GetFileAttributesA(ResolvePathNoCase(path).c_str());
}

// Whether the folder holding `path` may be written, by the one read-only rule (IsReadOnlyPath).
bool FolderWritable(const std::string& path) {
  std::string folder = FolderPart(path);
  if (folder.empty()) folder = '.';
  const std::string resolved = ResolvePathNoCase(folder);
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return !IsReadOnlyPath(resolved);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// Copies a file through a temporary file beside the target, so a failed copy leaves an existing target as it
// was. The copy keeps the source's permission bits when the target is new.
bool CopyWhole(const std::string& source, const std::string& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  AtomicFile out;
  bool ok = out.Create(target, st.st_mode & 0777).Ok();
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = out.Write(std::string_view(buffer, static_cast<size_t>(n))).Ok();
  }
  ::close(in);
  return ok && out.Commit().Ok();
}

// The data type a compound file's header names, read from the file opened read-only, which stays open in
// `opened`; ANALYSIS_UNKNOWN when it cannot be read. Throws int 1 when the file is not a compound file.
unsigned CompoundDataType(const std::string& path, std::unique_ptr<VXStorage>& opened) {
  auto storage = std::make_unique<VXStorage>();
  try {
    // Held so that it can be made writable in place: the run is read through this open.
    if (!storage->Open(path, 1, true)) return ANALYSIS_UNKNOWN;
  } catch (int code) {
    if (code == 1) throw;
    return ANALYSIS_UNKNOWN;
  } catch (...) {
    return ANALYSIS_UNKNOWN;
  }
  opened = std::move(storage);
  VXStream* header = opened->OpenStream("header", 1);
  unsigned char bytes[_MainHeaderStruct::kSize];
  if (!header || header->GetSize64() < sizeof bytes || !header->Read(bytes, sizeof bytes)) return ANALYSIS_UNKNOWN;
  serial::ByteReader in(bytes, sizeof bytes);
  _MainHeaderStruct parsed;
  ReadLayout(in, parsed);
  return in.ok() ? parsed.dataType : ANALYSIS_UNKNOWN;
}

}  // namespace

long VXAnalysisWrapper::OpenAnalysis(const char* path, int readOnly) {
  if (m_analysis || m_vantor || m_t2d) return 0;  // one file per facade
  const std::string file = path ? path : "";
  m_openFailure = WrapperOpenFailure::kNone;
  m_fileInfo.m_path = file;

  const auto fail = [&](WrapperOpenFailure why) -> long {
    m_analysis.reset();
    m_vantor.reset();
    m_t2d.reset();
    m_openFailure = why;
    VXRDataMessages::Show(0, StringPrintf(kFailedToOpen, file.c_str()));
    return 0;
  };

  std::string ext, resolved;
  std::unique_ptr<VXStorage> probe;
  unsigned compoundType = ANALYSIS_UNKNOWN;
  bool compound = false;
  try {
    ext = LowerExtension(file);
    compound = IsCompoundExtension(ext) && !file.empty();
    if (compound) {
      // The file as named first; its name in another case only when that is not a compound file.
      resolved = file;
      try {
        compoundType = CompoundDataType(resolved, probe);
      } catch (int) {
        resolved = ResolvePathNoCase(file);
        compound = resolved != file;  // else not a compound file
        try {
          if (compound) compoundType = CompoundDataType(resolved, probe);
        } catch (int) {
          compound = false;
        }
      }
    }
  } catch (const std::exception&) {
    return fail(WrapperOpenFailure::kOpenFailed);
  }
  // The probe has shown whether the file is a compound file: the read-only test need not look again.
  const int fileReadOnly = compound ? ReadOnlyOfKind(file, ANALYSIS_COMPOUND) : IsFileReadOnly(nullptr);
  if (fileReadOnly && !readOnly) {
    if (!VXRDataMessages::Ask(IDS_READ_ONLY_QUESTION, StringPrintf(kReadOnlyQuestion, file.c_str()))) {
      m_openFailure = WrapperOpenFailure::kDeclined;
      return 0;
    }
    readOnly = 1;
  }

  try {
    if (compound) {
      // An electrospray run is never the MALDI back-end's: trying it would open the file for writing and write
      // its header back when the try fails.
      if (compoundType != ANALYSIS_ESI_COMPOUND) {
        probe.reset();
        m_vantor = std::make_unique<VXVantorAnalysis>();
        if (m_vantor->OpenAnalysis(file, readOnly)) {
          m_vantor->GetStorageHeader(&m_header);
          return 1;
        }
        m_vantor.reset();
      }
      auto storage = std::make_unique<VXAnalysisStorage>();
      // The run is read through the file the probe opened, made writable unless read-only was asked for; a file
      // that cannot be is closed and opened anew.
      if (probe && resolved == file && (readOnly || probe->ReopenForWriting())) storage->TakeStorage(std::move(probe));
      probe.reset();
      const long result = storage->OpenAnalysis(file.c_str(), readOnly);
      if (!result) return fail(WrapperOpenFailure::kOpenFailed);
      AttachGeneric(std::move(storage));
      return result;
    }
    if (ext == ".t2d") {
      m_t2d = std::make_unique<VXT2DAnalysis>();
      if (!m_t2d->OpenAnalysis(file.c_str())) {
        m_t2d.reset();
        const bool available =
            analysiscom::CreateRunningComponent<INQSpectrumFileReader>(CLSID_NQSpectrumFileReader) != nullptr;
        return fail(available ? WrapperOpenFailure::kOpenFailed : WrapperOpenFailure::kBackEndUnavailable);
      }
      m_header = _MainHeaderStruct();
      m_header.dataType = ANALYSIS_T2D;
      return 1;
    }
    std::unique_ptr<VXAnalysisBase> analysis;
    if (ext == ".dral") {
      analysis = std::make_unique<VXAnalysisDral>();
    } else if (GetAnalysisFileType(file.c_str()) != ANALYSIS_UNKNOWN) {
      analysis = std::make_unique<VXAnalysisData>();
    } else {
      return fail(WrapperOpenFailure::kUnknownKind);
    }
    // These back-ends keep their settings in side files and are opened for writing.
    const long result = analysis->OpenAnalysis(file.c_str(), 0);
    if (!result) {
      analysis.reset();
      const bool available =
          ext != ".dral" || (analysiscom::CreateRunningComponent<IDralSpectrumReader>(CLSID_DralSpectrumReader) &&
                             analysiscom::CreateRunningComponent<IDralChroReader>(CLSID_DralChroReader));
      return fail(available ? WrapperOpenFailure::kOpenFailed : WrapperOpenFailure::kBackEndUnavailable);
    }
    AttachGeneric(std::move(analysis));
    return result;
  } catch (const std::exception&) {
    // Component errors of any back-end end here.
    return fail(WrapperOpenFailure::kOpenFailed);
  }
}

int VXAnalysisWrapper::IsFileReadOnly(const char* path) {
  if (m_readOnlyTested) return m_readOnly;
  const std::string file = path ? path : m_fileInfo.m_path;
  const unsigned type = m_header.dataType;
  return ReadOnlyOfKind(file, type == ANALYSIS_UNKNOWN ? GetAnalysisFileType(file.c_str()) : type);
}

int VXAnalysisWrapper::ReadOnlyOfKind(const std::string& file, unsigned type) {
  if (m_readOnlyTested) return m_readOnly;
  int answer = 0;
  if (type == ANALYSIS_ESI_COMPOUND || type == ANALYSIS_MALDI_COMPOUND || type == ANALYSIS_COMPOUND) {
    const DWORD attributes = m_knownAttributes != INVALID_FILE_ATTRIBUTES && file == m_knownPath
                                 ? m_knownAttributes
                                 : SideFileAttributes(file);
    answer = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
  } else {
    bool found = false;
    for (const char* ext : {".CAL", ".SET"}) {
      if (answer) break;
      // TOF/TOF data keep one calibration file per spectrum; the first spectrum's stands for them all.
      const bool perSpectrum = type == ANALYSIS_T2D && std::string(ext) == ".CAL";
      const std::string side = ReplaceExtension(file, perSpectrum ? StringPrintf("-1%s", ext) : std::string(ext));
      const DWORD attributes = SideFileAttributes(side);
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      found = true;
      answer = (attributes & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
    }
    if (!found) answer = FolderWritable(file) ? 0 : 1;
  }
  m_readOnlyTested = 1;
  m_readOnly = answer;
  return answer;
}

CFileInfo* VXAnalysisWrapper::GetFileInfo() {
  if (VXAnalysisBase* a = Generic(wrapper_routes::kGeneric)) return a->GetFileInfo();
  const unsigned type = RouteType();
  if (type == ANALYSIS_MALDI_COMPOUND || type == ANALYSIS_T2D) return &m_fileInfo;
  return nullptr;
}

int VXAnalysisWrapper::SaveAs(const char* newPath) {
  const unsigned type = RouteType();
  if (!newPath || !*newPath || type < ANALYSIS_RESULT_CHRO || type > ANALYSIS_MALDI_FLAT) return 0;
  std::string source;
  if (type == ANALYSIS_MALDI_COMPOUND)
    source = m_fileInfo.m_path;
  else if (m_analysis)
    source = m_analysis->GetFileInfo()->m_path;
  if (source.empty()) return 0;
  char ext[_MAX_EXT] = {};
  _splitpath(source.c_str(), nullptr, nullptr, nullptr, ext);
  const std::string target = ReplaceExtension(newPath, ext);
  const std::string resolved = ResolvePathNoCase(source);
  if (SameFile(resolved, target) || !CopyWhole(resolved, target)) return 0;
  // Side files that exist travel with the data; the settings of compound files live inside them.
  for (const char* side : {".cgm", ".bic", ".msm", ".sec", ".set", ".cal", ".lbs", ".lbc"}) {
    const std::string from = ResolvePathNoCase(ReplaceExtension(source, side));
    const DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    CopyWhole(from, ReplaceExtension(newPath, side));
  }
  return 1;
}

int VXAnalysisWrapper::Convert(const std::string& fileName, const int& options, int flag) {
  VXAnalysisBase* a = Generic(wrapper_routes::kConvert);
  return a ? a->Convert(fileName, options, flag) : 0;
}

#define WRAPPER_SUMMARY_SETTER(Name)                                                 \
  void VXAnalysisWrapper::Name(const std::string& text) {                            \
    if (VXAnalysisBase* a = Generic(wrapper_routes::kSummarySetters)) a->Name(text); \
  }
WRAPPER_SUMMARY_SETTER(SetStorageTitle)
WRAPPER_SUMMARY_SETTER(SetSampleName)
WRAPPER_SUMMARY_SETTER(SetAuthor)
WRAPPER_SUMMARY_SETTER(SetSampleType)
WRAPPER_SUMMARY_SETTER(SetComments)
WRAPPER_SUMMARY_SETTER(SetLastSavedBy)
WRAPPER_SUMMARY_SETTER(SetCreateAppName)
WRAPPER_SUMMARY_SETTER(SetCompanyName)
WRAPPER_SUMMARY_SETTER(SetManagerName)
#undef WRAPPER_SUMMARY_SETTER

unsigned VXAnalysisWrapper::GetInstrConfigType() {
  if (VXAnalysisBase* a = Generic(wrapper_routes::kInstrConfigType)) return a->GetInstrConfigType();
  return Maldi() ? 2u : 0u;
}

unsigned long VXAnalysisWrapper::GetNumSegments() { return m_analysis ? m_analysis->GetNumSegments() : 0; }

int VXAnalysisWrapper::GetSpectrumRange(unsigned segment, unsigned& first, unsigned& last) {
  first = last = 0;
  return m_analysis ? m_analysis->GetSpectrumRange(segment, first, last) : 0;
}
