// The macro project file: a compound file whose root holds an empty stream "Contents" and the storage "apc" with
// the stream "Project" (UTF-8 lines ending CR LF: "KorvaneMacroProject 1", "Name=<project>", one "Module=<name>" per
// module in order) and the streams "M1".."Mn" with the modules' text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/WinTypes.h"
#include "platform/storage/StorageDevice.h"

namespace korvane::vba {

struct ProjectContents {
  std::string name;
  std::vector<std::pair<std::string, std::string>> modules;  // name, UTF-8 text
};

// A file that is there but is no project of ours (another program's, damaged, truncated).
inline constexpr HRESULT kNotAProjectFile = static_cast<HRESULT>(0x800300FBu);  // STG_E_INVALIDHEADER

// Writes a whole new file beside `path` and puts it in place only once it is complete and committed, so a failed
// save leaves the old file as it was. `wrapDevice` lets tests put a failing store under the new file.
HRESULT WriteProjectFile(
    const std::string& path, const ProjectContents& contents,
    const std::function<std::unique_ptr<StorageDevice>(std::unique_ptr<StorageDevice>)>& wrapDevice = {});
// STG_E_FILENOTFOUND when there is no file, kNotAProjectFile when it is not a readable project, another STG_E_
// code when it cannot be opened.
HRESULT ReadProjectFile(const std::string& path, ProjectContents& out);

}  // namespace korvane::vba
