// The test programs' toolkit server (registered in a private registry) and temporary program folder.
#pragma once

#include <string>

namespace calctest {

// The temporary program folder, ending with '/'.
const std::string& Folder();
// Puts a fresh copy of the toolkit's element file into the program folder and removes "Elements2.ini".
void ResetFolder();
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace calctest
