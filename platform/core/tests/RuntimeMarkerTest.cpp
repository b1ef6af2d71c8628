/*
 * Checks the marker file through which a running program makes its process id known to others.
 * Writing creates the private folder and the file, reading returns an id only if the file is a
 * regular one naming a live process, and removing leaves another process's marker alone. The tests
 * plant files, links and folders where the marker belongs, so they share one path and clear it
 * between cases. The last test redirects the environment variables that choose the folder and puts
 * them back at the end.
 */
#include "platform/core/RuntimeMarker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kName = "MarkerTest";

// Looks the variable up on every call, so it has to be set: a string cannot be built from a null
// pointer.
std::string MarkerFile() { return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/Korvane/" + kName; }

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The child is waited for before its id is returned. Until then it would remain as a zombie, which
// still answers a signal check as if it were alive.
pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace

TEST(RuntimeMarker, WrittenReadAndRemovedByItsOwnProcessOnly) {
  ASSERT_TRUE(WriteRuntimeMarker(kName));
  const fs::path folder = fs::path(MarkerFile()).parent_path();
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(LiveRuntimeMarker(kName), ::getpid());

  // Another process's marker is not ours to remove.
  WriteText(MarkerFile(), "1\n");
  RemoveRuntimeMarker(kName);
  EXPECT_TRUE(fs::exists(MarkerFile()));
  // Writing replaces a marker that names another process, after which removal works again because
  // the id is our own.
  ASSERT_TRUE(WriteRuntimeMarker(kName));
  RemoveRuntimeMarker(kName);
  EXPECT_FALSE(fs::exists(MarkerFile()));
  EXPECT_EQ(LiveRuntimeMarker(kName), std::nullopt);
}

TEST(RuntimeMarker, MarkersThatProveNothingAreIgnored) {
  ASSERT_TRUE(WriteRuntimeMarker(kName));  // makes the folder
  // This file names a live process, so following the link made to it below would give a valid id.
  // Getting none shows that the link itself was refused.
  const std::string other = fs::path(MarkerFile()).parent_path() / "elsewhere";
  WriteText(other, std::to_string(::getpid()));
  struct Case {
    const char* what;
    std::string text;
  };
  // Some cases target lenient parsing: "12x" would pass as 12 if reading stopped at the first
  // letter, and 4294967296 is 2^32, which becomes 0 when cut to 32 bits.
  for (const Case& c :
       {Case{"empty", ""}, Case{"not a number", "abc"}, Case{"negative", "-5"}, Case{"trailing text", "12x"},
        // Ids a signal check would read as "the caller's group" or "every process", so they look alive.
        Case{"zero", "0"}, Case{"minus one", "-1"}, Case{"beyond a process id", "4294967296"},
        Case{"huge", std::string(100000, '7')}, Case{"ended process", std::to_string(EndedProcessId())}}) {
    fs::remove(MarkerFile());
    WriteText(MarkerFile(), c.text);
    EXPECT_EQ(LiveRuntimeMarker(kName), std::nullopt) << c.what;
  }
  fs::remove(MarkerFile());
  fs::create_symlink(other, MarkerFile());
  EXPECT_EQ(LiveRuntimeMarker(kName), std::nullopt) << "a link";
  fs::remove(MarkerFile());
  fs::create_directory(MarkerFile());
  EXPECT_EQ(LiveRuntimeMarker(kName), std::nullopt) << "a folder";
  fs::remove(MarkerFile());
}

TEST(RuntimeMarker, AFolderOthersCanReachIsNotUsed) {
  // Kept as a copy, since the pointer from getenv may no longer be valid once setenv has changed
  // the variable.
  const std::string saved = std::getenv("XDG_RUNTIME_DIR");
  const fs::path open = fs::path(saved) / "open";
  fs::create_directories(open / "Korvane");
  fs::permissions(open / "Korvane", fs::perms::all);
  ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  EXPECT_EQ(UserRuntimeFolder(), "");
  EXPECT_FALSE(WriteRuntimeMarker(kName));
  // A link to a private folder is still a link.
  fs::remove_all(open / "Korvane");
  fs::create_directory(open / "real");
  // With owner-only rights on the target, permissions cannot be the reason for the refusal; only
  // the link is left.
  fs::permissions(open / "real", fs::perms::owner_all);
  fs::create_directory_symlink(open / "real", open / "Korvane");
  EXPECT_EQ(UserRuntimeFolder(), "");
  // Without a runtime folder the temporary folder holds a private one.
  ::unsetenv("XDG_RUNTIME_DIR");
  const char* savedTemp = std::getenv("TMPDIR");
  const std::string keptTemp = savedTemp ? savedTemp : "";
  ::setenv("TMPDIR", open.c_str(), 1);
  // The user id in the name keeps users apart who share one temporary folder.
  EXPECT_EQ(UserRuntimeFolder(), (open / ("korvane-" + std::to_string(::getuid()))).string());
  // An unset variable is unset again, not left behind as an empty one.
  savedTemp ? ::setenv("TMPDIR", keptTemp.c_str(), 1) : ::unsetenv("TMPDIR");
  ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}
