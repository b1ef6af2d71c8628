// The program's command line: the files to open (canonical absolute paths, in order), "/p file" (print and end),
// "/regserver" (register the desktop entry and file types, then end), and the embedding and automation switches,
// which this system does not serve.
#pragma once

#include <string>
#include <vector>

namespace korvane::shell {

struct CommandLine {
  std::vector<std::string> files;
  bool print = false;      // "/p": print the files, then end
  bool regserver = false;  // an argument equal to "/regserver" (any case)
  bool server = false;     // "/Embedding" or "/Automation"
  std::vector<std::string> unknownSwitches;
};

// Parses argv[1..]. A switch is "-name" or "/name" (no further "/") that is not an existing file; files are made absolute and
// canonical (a file that does not exist keeps its absolute form, so opening it reports it).
CommandLine ParseCommandLine(int argc, const char* const* argv);

// A file as the program keeps it: its canonical absolute path (the absolute path when it does not exist).
std::string CanonicalPath(const std::string& path);

// The file-name globs the templates' extension lists stand for: "*" in a pattern is any one character.
std::vector<std::string> TemplateGlobs(const std::vector<std::string>& extensionLists);

// Writes "korvane.desktop" into <dataHome>/applications and the file types into <dataHome>/mime/packages/korvane.xml.
// False with `error` set when a file cannot be written.
bool RegisterDesktopEntry(const std::string& dataHome, const std::string& program,
                          const std::vector<std::string>& globs, std::string& error);
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();

}  // namespace korvane::shell
