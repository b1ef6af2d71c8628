/*
 * Checks how CFileDirectory splits paths, finds files and makes folders, and how GenericFile
 * reports the result of making a folder branch. The splitting tests work on text alone, while the
 * tests that need real files or folders use a TempFolder of their own. Paths come in with slashes,
 * backslashes or both, since both count as separators here. Two tests move the current directory
 * of the whole process and put it back at their end.
 */
#include <sys/stat.h>

#include <filesystem>

#include "TestSupport.h"
#include "VXUtil/src/CFileDirectory.h"
#include "VXUtil/src/GenericFile.h"
#include "VXUtil/src/VXUtilDefs.h"

namespace {

bool IsFolder(const std::string& path) { return std::filesystem::is_directory(path); }

TEST(CFileDirectory, SplitsPathsIntoTheirParts) {
  // The directory keeps its trailing separator, the extension comes back with its dot and in lower
  // case (.DAT gives .dat), and the other parts keep their case. An extension starts at the last
  // dot after the last separator, so a.b.c gives a.b and .c, while the dot in my.folder gives
  // none.
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
    const char* withoutExt;
  } cases[] = {
      {"c:\\data\\run1.dat", "run1", "c:\\data\\", ".dat", "c:\\data\\run1"},
      {"run1.dat", "run1", "", ".dat", "run1"},
      {"c:\\data\\", "", "c:\\data\\", "", "c:\\data\\"},
      {"a.b.c", "a.b", "", ".c", "a.b"},
      {"C:\\A\\RUN1.DAT", "RUN1", "C:\\A\\", ".dat", "C:\\A\\RUN1"},
      {"/home/u/my.folder/trace", "trace", "/home/u/my.folder/", "", "/home/u/my.folder/trace"},
      {"/mixed\\seps/x.y.Z", "x.y", "/mixed\\seps/", ".z", "/mixed\\seps/x.y"},
      {"/données/spectre été.T2D", "spectre été", "/données/", ".t2d", "/données/spectre été"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CFileDirectory::GetFileNameFromPath(c.path), c.name);
    EXPECT_EQ(CFileDirectory::GetDirFromPath(c.path), c.dir);
    EXPECT_EQ(CFileDirectory::GetFileExtFromPath(c.path), c.ext);
    EXPECT_EQ(CFileDirectory::GetFilenameWithoutExt(c.path), c.withoutExt);
  }
}

TEST(CFileDirectory, KeepsPartsLongerThanTheRuntimeBuffers) {
  // The folder is 302 characters long with its separators and the name 280, both beyond the
  // 256-character _MAX_DIR and _MAX_FNAME of the Windows runtime, so a cut part would show as a
  // mismatch.
  const std::string folder = "/" + std::string(300, 'f') + "/";
  const std::string name = std::string(280, 'n');
  EXPECT_EQ(CFileDirectory::GetDirFromPath(folder + name + ".ext"), folder);
  EXPECT_EQ(CFileDirectory::GetFileNameFromPath(folder + name + ".ext"), name);
}

TEST(CFileDirectory, FindsFilesFoldersAndWildcardMatches) {
  TempFolder tmp;
  WriteFile(tmp / "run1.dat", "x");
  EXPECT_EQ(CFileDirectory::IsValidFileName(tmp / "run1.dat"), TRUE);
  EXPECT_EQ(CFileDirectory::IsValidFileName(tmp.path()), TRUE);
  EXPECT_EQ(CFileDirectory::IsValidFileName(tmp / "missing.dat"), FALSE);
  // A pattern is valid when an entry matches it: *.dat and run?.dat both find run1.dat, *.txt
  // finds nothing.
  EXPECT_EQ(CFileDirectory::IsValidFileName(tmp / "*.dat"), TRUE);
  EXPECT_EQ(CFileDirectory::IsValidFileName(tmp / "run?.dat"), TRUE);
  EXPECT_EQ(CFileDirectory::IsValidFileName(tmp / "*.txt"), FALSE);
  EXPECT_EQ(CFileDirectory::IsValidFileName(tmp.path() + "\\run1.dat"), TRUE);
}

TEST(CFileDirectory, ReadOnlyFlagIsZeroExactlyForReadOnlyOrMissingFiles) {
  TempFolder tmp;
  const std::string writable = tmp / "w.dat";
  const std::string readOnly = tmp / "r.dat";
  WriteFile(writable, "x");
  WriteFile(readOnly, "x");
  ::chmod(readOnly.c_str(), 0444);
  // The flag is input and output at once. A writable file keeps a nonzero flag (5 stays 5) and
  // turns 0 into 2; a read-only or missing file gives 0 whatever came in.
  struct Case {
    std::string path;
    ULONG in;
    ULONG out;
  } cases[] = {
      {writable, 5, 5}, {writable, 0, 2}, {readOnly, 5, 0}, {readOnly, 0, 0}, {tmp / "missing", 7, 0},
  };
  for (const Case& c : cases) {
    ULONG flag = c.in;
    CFileDirectory::SetFileReadOnlyFlag(c.path.c_str(), flag);
    EXPECT_EQ(flag, c.out) << c.path << " " << c.in;
  }
}

TEST(CFileDirectory, CreateDirMakesEveryMissingLevelOfAnAbsolutePath) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp / "a");
  // The mixed, doubled and trailing separators still yield a/b/c, and the level a that exists
  // already is no error.
  EXPECT_EQ(CFileDirectory::CreateDir((tmp.path() + "/a\\b//c/").c_str()), TRUE);
  EXPECT_TRUE(IsFolder(tmp / "a/b/c"));
  // TRUE does not prove that a folder was made: the empty path returns it too.
  EXPECT_EQ(CFileDirectory::CreateDir("nothing-to-split"), TRUE);
  EXPECT_EQ(CFileDirectory::CreateDir(""), TRUE);
}

TEST(CFileDirectory, CreateDirFailsBelowAFileAndKeepsWhatItMade) {
  TempFolder tmp;
  WriteFile(tmp / "file", "x");
  EXPECT_EQ(CFileDirectory::CreateDir((tmp / "x/file/c").c_str()), TRUE);  // a missing x is simply created
  // Here file is a regular file, so nothing can go below it. Under new the same name is free and
  // becomes a folder.
  EXPECT_EQ(CFileDirectory::CreateDir((tmp / "file/c").c_str()), FALSE);
  EXPECT_EQ(CFileDirectory::CreateDir((tmp / "new/file/c").c_str()), TRUE);
  EXPECT_TRUE(IsFolder(tmp / "new/file/c"));
}

TEST(CFileDirectory, SetCurrentDirectoryUsesTheFolderOfTheGivenPath) {
  TempFolder tmp;
  const auto before = std::filesystem::current_path();
  CFileDirectory::SetCurrentDirectoryA((tmp / "ignored-name.dat").c_str());
  // The system reports the current directory with links resolved, so the expected path has to be
  // made canonical first.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(tmp.path()));
  CFileDirectory::SetCurrentDirectoryA("/no/such/folder/x");  // not reported, nothing changes
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(tmp.path()));
  std::filesystem::current_path(before);
}

TEST(GenericFile, CreateDirBranchResults) {
  TempFolder tmp;
  WriteFile(tmp / "file", "x");
  // DIR_BRANCH_EXISTS doubles as the success result: it is returned for a folder already there
  // and, in the tests below, for one just made.
  EXPECT_EQ(GenericFile::CreateDirBranch(tmp.path().c_str()), GenericFile::DIR_BRANCH_EXISTS);
  EXPECT_EQ(GenericFile::CreateDirBranch(""), GenericFile::DIR_BRANCH_BAD_PATH);
  EXPECT_EQ(GenericFile::CreateDirBranch(nullptr), GenericFile::DIR_BRANCH_BAD_PATH);
  EXPECT_EQ(GenericFile::CreateDirBranch("q:\\"), GenericFile::DIR_BRANCH_BAD_PATH);
  EXPECT_EQ(GenericFile::CreateDirBranch("\\\\server"), GenericFile::DIR_BRANCH_CREATE_FAILED);
  EXPECT_EQ(GenericFile::CreateDirBranch((tmp / "file/below").c_str()), GenericFile::DIR_BRANCH_CREATE_FAILED);
  EXPECT_EQ(GenericFile::CreateDirBranch(("/" + std::string(300, 'x')).c_str()), GenericFile::DIR_BRANCH_BAD_PATH);
  EXPECT_EQ(GenericFile::CLASS_INDEX, 3);
}

TEST(GenericFile, CreateDirBranchMakesEveryLevelIgnoringATrailingSeparator) {
  TempFolder tmp;
  EXPECT_EQ(GenericFile::CreateDirBranch((tmp.path() + "\\a.b\\c\\").c_str()), GenericFile::DIR_BRANCH_EXISTS);
  EXPECT_TRUE(IsFolder(tmp / "a.b/c"));
  EXPECT_EQ(GenericFile::CreateDirBranch((tmp / "été/ß").c_str()), GenericFile::DIR_BRANCH_EXISTS);
  EXPECT_TRUE(IsFolder(tmp / "été/ß"));
}

// A relative path names folders below the current one: its first level is a folder to make, not a root.
TEST(GenericFile, CreateDirBranchMakesRelativePathsInTheCurrentFolder) {
  TempFolder tmp;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  struct Case {
    const char* path;
    const char* made;
  } cases[] = {{"ab", "ab"}, {"x/y", "x/y"}, {".\\rel\\sub", "rel/sub"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GenericFile::CreateDirBranch(c.path), GenericFile::DIR_BRANCH_EXISTS) << c.path;
    EXPECT_TRUE(IsFolder(tmp / c.made)) << c.path;
  }
  std::filesystem::current_path(before);
}

TEST(VXUtilConstants, HaveTheirStoredValues) {
  // The doubles are compared exactly, so MATH_PI must keep its nine decimals; a more precise value
  // would fail here.
  EXPECT_EQ(MATH_PI, 3.141592654);
  EXPECT_EQ(NUMERIC_EPS, 1e-15);
  EXPECT_EQ(ZERO64, 0.0);
  EXPECT_STREQ(_TBS, "\\");
  EXPECT_STREQ(_TCR, "\n");
  EXPECT_STREQ(_TBLANK, "");
}

}  // namespace
