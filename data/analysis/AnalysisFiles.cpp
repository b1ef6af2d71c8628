/*
 * Sorts data files into kinds by their extension, derives the paths of the files that belong
 * beside them, and reads and writes those small texts. Paths are split and joined as plain
 * strings; where the disk is touched they first go through ResolvePathNoCase. The readers share
 * ReadLines, which appends to the caller's string, so a caller that wants one file's text alone
 * passes an empty string. No state is kept between calls, and a failed read, save or folder
 * creation comes back as 0 or false.
 */
#include "data/analysis/AnalysisFiles.h"

#include "peakutil/VXTextFile.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "platform/core/WholeFile.h"
#include "platform/storage/StructuredStorage.h"

#include <strings.h>

#include <charconv>
#include <cstring>

namespace {

// Side texts are small; anything beyond this is not a side file of ours.
constexpr size_t kMaxTextFile = 64u << 20;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The result keeps its leading dot, which the comparisons below count on (".spc", not "spc"); a
// name without an extension gives an empty string.
std::string Extension(const char* path) {
  char ext[_MAX_EXT] = {};
  _splitpath(path, nullptr, nullptr, nullptr, ext);
  return ext;
}

bool ExtensionIs(const std::string& ext, const char* wanted) { return strcasecmp(ext.c_str(), wanted) == 0; }
// One prefix covers a family of extensions: ".rs" accepts ".rs", ".rsd" and ".RS1" alike.
bool ExtensionStarts(const std::string& ext, const char* prefix) {
  return strncasecmp(ext.c_str(), prefix, strlen(prefix)) == 0;
}

std::string SideFilePath(const char* path, const char* extension) {
  if (extension == nullptr || *extension == '\0') return path;
  return ReplaceExtension(path, extension);
}

// The file's lines in text mode, each cut at an embedded NUL as the runtime's string would.
bool ReadLines(const std::string& path, std::string& text, const std::string& separator) {
  // The file is read completely before `text` is touched, so a failed read leaves the caller's
  // text as it was.
  std::string content;
  if (VXTextFile::ReadTextFile(ResolvePathNoCase(path), content, kMaxTextFile) != VXTextFile::Result::Ok) return false;
  size_t start = 0;
  while (start < content.size()) {
    // A last line without LF still gets its separator, and a closing LF starts no extra empty
    // line: "a\nb" and "a\nb\n" both append a and b, each followed by the separator. An empty file
    // appends nothing and still succeeds.
    size_t end = content.find('\n', start);
    const size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    // Only this line is searched: a search to the end of the text would make the read quadratic.
    const void* nul = std::memchr(content.data() + start, '\0', end - start);
    text.append(content, start, (nul ? static_cast<const char*>(nul) - content.data() : end) - start);
    text += separator;
    start = next;
  }
  return true;
}

// One "%lG" conversion: white space, then the longest number. False when no number starts there.
bool ScanDouble(const char*& p, const char* end, double& value) {
  CNumberRules rules;
  rules.inRange = true;  // a constant beyond a double is no constant
  // `p` moves only after a successful conversion, so the next call goes on right behind the number
  // just read.
  const char* stop = ParseCNumber(p, end, value, rules);
  if (!stop) return false;
  p = stop;
  return true;
}

}  // namespace

unsigned GetAnalysisFileType(const char* path) {
  if (path == nullptr || *path == '\0') return ANALYSIS_UNKNOWN;
  const std::string ext = Extension(path);
  // This test must stay ahead of the prefix tests, since ".rcd" and ".rsd" also start with ".rc"
  // and ".rs". When they are not compound files they fall through to the result kinds, while such
  // a ".dat" ends as unknown.
  if ((ExtensionIs(ext, ".dat") || ExtensionIs(ext, ".rsd") || ExtensionIs(ext, ".rcd")) &&
      StgIsStorageFile(ResolvePathNoCase(path)) == STG_OK)
    return ANALYSIS_COMPOUND;
  if (ExtensionIs(ext, ".spc")) return ANALYSIS_SPC;
  if (ExtensionStarts(ext, ".rc")) return ANALYSIS_RESULT_CHRO;
  if (ExtensionStarts(ext, ".rs")) return ANALYSIS_RESULT_SPEC;
  if (ExtensionStarts(ext, ".ms")) return ANALYSIS_MALDI_FLAT;
  if (ExtensionIs(ext, ".dral")) return ANALYSIS_DRAL;
  if (ExtensionIs(ext, ".t2d")) return ANALYSIS_T2D;
  return ANALYSIS_UNKNOWN;
}

// The extension is joined on as given: "run.spc" with ".txt" gives "run.txt", but with "txt" it
// gives "runtxt".
std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {};
  _splitpath(path.c_str(), drive, dir, name, nullptr);
  return StringPrintf("%s%s%s%s", drive, dir, name, extension.c_str());
}

bool MakeConvertedFileName(const std::string& path, const std::string& extension, std::string& out) {
  if (path.empty() || extension.empty()) return false;
  // Only the file name is searched, so a dotted folder cannot take the place of the extension.
  const size_t nameStart = path.size() - FileNamePart(path).size();
  size_t at = std::string::npos;
  // The order of this list outranks the position in the name: "a.ms.spc" converted to "dat" is cut
  // at ".spc" and gives "a.ms.dat". Whatever follows the match is dropped, so "run.ms1" gives
  // "run.dat".
  for (const char* ext : {".spc", ".ms"}) {
    const size_t length = strlen(ext);
    for (size_t i = nameStart; i + length <= path.size() && at == std::string::npos; ++i)
      if (strncasecmp(path.c_str() + i, ext, length) == 0) at = i;
    if (at != std::string::npos) break;
  }
  // Position 0 means that nothing would be left before the new extension. With a folder in front
  // the match lies further on, so "d/.spc" is accepted and gives "d/.dat".
  if (at == std::string::npos || at == 0) return false;
  out = path.substr(0, at) + "." + extension;
  return true;
}

std::string FileNamePart(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FolderPart(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string CalibrationFilePath(const std::string& dataPath) {
  const std::string folder = FolderPart(dataPath);
  const std::string name = FileNamePart(dataPath);
  // Unlike ReplaceExtension this cuts at the first dot, so "d/run.a.t2d" and "d/run.b.t2d" share
  // "d/run.cal". Without a dot, find gives npos and the whole name is kept.
  return folder + name.substr(0, name.find('.')) + ".cal";
}

bool CreateFolderPath(const std::string& folder) {
  size_t pos = 0;
  while (pos < folder.size() && !IsSeparator(folder[pos])) ++pos;  // the first part is never made
  // `pos` stands on a separator at the start of each round. "C:\a\b" makes "C:\a" and then
  // "C:\a\b", parents first, because CreateDirectoryA makes one level only.
  while (pos < folder.size()) {
    size_t next = pos + 1;
    while (next < folder.size() && !IsSeparator(folder[next])) ++next;
    // An empty part, from a doubled or trailing separator, is passed over.
    if (next > pos + 1) {
      const std::string part = ResolvePathNoCase(folder.substr(0, next));
      if (GetFileAttributesA(part.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(part.c_str(), nullptr))
        return false;
    }
    pos = next;
  }
  return true;
}

int ReadTextFileWithExt(const char* path, const char* extension, const char* separator, std::string& text) {
  if (path == nullptr || *path == '\0' || separator == nullptr || *separator == '\0') return 0;
  return ReadLines(SideFilePath(path, extension), text, separator) ? 1 : 0;
}

int WriteTextFileWithExt(const char* path, const char* extension, const std::string& text) {
  if (path == nullptr || *path == '\0') return 0;
  return WriteFileAtomically(ResolvePathNoCase(SideFilePath(path, extension)), text).Ok() ? 1 : 0;
}

int ReadTextFile(const char* path, std::string& text) {
  if (path == nullptr || *path == '\0') return 0;
  return ReadLines(path, text, "\r\n") ? 1 : 0;
}

int ReadCalibrationConstants(const char* path, double* constants) {
  if (path == nullptr || *path == '\0' || constants == nullptr) return 0;
  std::string lines;
  if (!ReadLines(path, lines, "\n")) return 0;
  if (lines.empty()) return 1;
  const char* p = lines.c_str();
  // ReadLines ends each line with the "\n" asked for above, so with non-empty text the search
  // always finds one, and the second number cannot be taken from the next line.
  const char* end = p + lines.find('\n');
  double value = 0.0;
  if (ScanDouble(p, end, value)) {
    constants[0] = value;
    // The second number is tried only after the first: "1.5 abc" sets constants[0] and leaves
    // constants[1] alone, and a line without a leading number changes neither. The result is 1 in
    // all these cases, so callers set their defaults beforehand.
    if (ScanDouble(p, end, value)) constants[1] = value;
  }
  return 1;
}

int WriteTextFile(const char* path, const char* text) {
  if (path == nullptr || *path == '\0' || text == nullptr) return 0;
  return VXTextFile::WriteTextFile(ResolvePathNoCase(path), text) == VXTextFile::Result::Ok ? 1 : 0;
}
