/*
 * Takes paths apart as text and asks the file system about them or creates folders. The getters
 * all rest on SplitPath, so a change to where it cuts reaches each of them and, through
 * GetDirFromPath, the switch of the current folder. IsValidFileName and CreateDir cut the path on
 * their own. No state is kept between calls.
 */
#include "VXUtil/src/CFileDirectory.h"

#include <dirent.h>

#include <cctype>
#include <vector>

#include "platform/core/File.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows-style wildcard match of one name: '*' any run, '?' one character; "*.*" also matches names without a dot.
bool WildcardMatch(const char* pattern, const char* name) {
  // Only the latest '*' is remembered; on a mismatch it takes in one more character and matching
  // resumes behind it. For "*ab" and "aab", 'b' fails on the second 'a', the star takes the first
  // 'a', and "ab" then fits. Letters must agree in case.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (*pattern == '*') {
      starPattern = pattern++;
      starName = name;
    } else if (starPattern) {
      pattern = starPattern + 1;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // A ".*" left over at the end of the name counts as matched, so "*.*" accepts "README".
  if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0') return true;
  return *pattern == '\0';
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void CFileDirectory::SplitPath(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                               std::string* ext) {
  size_t pos = 0;
  std::string d;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    d = path.substr(0, 2);
    pos = 2;
  }
  size_t lastSep = std::string::npos;
  for (size_t i = pos; i < path.size(); ++i)
    if (IsSeparator(path[i])) lastSep = i;
  const size_t nameStart = lastSep == std::string::npos ? pos : lastSep + 1;
  // A dot in a folder name is no extension: "a.b/c" has none. A leading dot does count, so ".cfg"
  // is all extension with an empty name.
  const size_t lastDot = path.rfind('.');
  const size_t extStart = (lastDot != std::string::npos && lastDot >= nameStart) ? lastDot : path.size();
  if (drive) *drive = d;
  if (dir) *dir = path.substr(pos, nameStart - pos);
  if (fname) *fname = path.substr(nameStart, extStart - nameStart);
  if (ext) *ext = path.substr(extStart);
}

// The extension is left off: "a/b.txt" gives "b".
std::string CFileDirectory::GetFileNameFromPath(const std::string& path) {
  std::string fname;
  SplitPath(path, nullptr, nullptr, &fname, nullptr);
  return fname;
}

std::string CFileDirectory::GetDirFromPath(const std::string& path) {
  std::string drive, dir;
  SplitPath(path, &drive, &dir, nullptr, nullptr);
  return drive + dir;
}

// Keeps the dot and lowers ASCII letters only: "A.TXT" gives ".txt".
std::string CFileDirectory::GetFileExtFromPath(const std::string& path) {
  std::string ext;
  SplitPath(path, nullptr, nullptr, nullptr, &ext);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string CFileDirectory::GetFilenameWithoutExt(const std::string& path) {
  std::string drive, dir, fname;
  SplitPath(path, &drive, &dir, &fname, nullptr);
  return drive + dir + fname;
}

int CFileDirectory::IsValidFileName(const std::string& path) {
  const std::string native = ::NativePath(path.c_str());
  const size_t sep = native.rfind('/');
  const std::string name = sep == std::string::npos ? native : native.substr(sep + 1);
  if (name.find_first_of("*?") == std::string::npos) return PathExists(native) ? TRUE : FALSE;
  // "x*" is searched in the current folder, "/x*" in the root.
  const std::string folder = sep == std::string::npos ? "." : (sep == 0 ? "/" : native.substr(0, sep));
  DIR* d = ::opendir(folder.c_str());
  if (!d) return FALSE;
  int found = FALSE;
  while (const dirent* entry = ::readdir(d)) {
    if (WildcardMatch(name.c_str(), entry->d_name)) {
      found = TRUE;
      break;
    }
  }
  ::closedir(d);
  return found;
}

int CFileDirectory::CreateDir(const char* path) {
  const std::string p = path ? path : "";
  // An absolute path keeps its root; splitting would otherwise rebuild it relative to the current folder.
  const bool absolute = !p.empty() && IsSeparator(p[0]);
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : p) {
    if (IsSeparator(c)) {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  // An empty path, or one of separators only, has nothing to create and succeeds.
  if (pieces.empty()) return TRUE;

  std::string running;
  size_t first = 0;
  if (absolute) {
    // Starting empty makes the first step "/a". For "C:\a\b" it starts as "C:" and goes on to
    // "C:/a" and "C:/a/b".
    running = "";
  } else {
    running = pieces[0];  // the root (normally a drive) is never examined or created
    first = 1;
  }
  for (size_t i = first; i < pieces.size(); ++i) {
    running += "/" + pieces[i];
    if (PathExists(running)) continue;
    // Folders made in earlier rounds stay when a later one fails.
    if (!CreateDirectoryA(running.c_str(), nullptr)) return FALSE;
  }
  return TRUE;
}

void CFileDirectory::SetFileReadOnlyFlag(const char* path, ULONG& flag) {
  // The all-ones error value has the read-only bit set: a missing file counts as read-only.
  const DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    flag = 0;
  else if (flag == 0)
    flag = 2;
}

// The last part is taken for a file name and dropped: "data/run" switches to "data/", but
// "data/run/" to "data/run/".
void CFileDirectory::SetCurrentDirectoryA(const char* path) {
  if (!path) return;
  ::SetCurrentDirectoryA(GetDirFromPath(path).c_str());  // failure is not reported
}
