// GUID text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and new random GUIDs.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>
#include <string_view>

// Upper-case hex, with braces.
std::string StringFromGUID(const GUID& guid);
// Accepts either case, with or without the braces; FALSE (and *guid untouched) for anything else.
BOOL GUIDFromString(std::string_view text, GUID* guid);
// A random (version 4) GUID from the system's random source.
GUID NewGuid();
