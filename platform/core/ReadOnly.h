// The one read-only rule of Korvane's own saves and opens.
#pragma once

#include <string>

// A file or folder is read-only when its owner's write bit is clear (the attribute file calls report as
// FILE_ATTRIBUTE_READONLY). The answer is the same under every user, root included (for whom access(W_OK) always
// succeeds), and nothing is created to find out. False when the path does not exist. Either separator.
bool IsReadOnlyPath(const std::string& path);
