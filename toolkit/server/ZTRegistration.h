// Registry entries of the server's classes and its type library under HKEY_CLASSES_ROOT.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

// Writes the entries of every class of the table with `libraryPath` as the server; the first failure is returned.
HRESULT ZTRegisterServer(const std::string& libraryPath);
// Removes the class entries; the type library stays registered. Always S_OK.
HRESULT ZTUnregisterServer();
