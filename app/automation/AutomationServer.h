// In-process serving of the object model: the program registers the Application and Document class objects for
// its own clients (macro runtime, tests) and names them by ProgID in the registry store, without a server path,
// so creation by ProgID works inside the program only; another process gets REGDB_E_CLASSNOTREG.
#pragma once

#include "platform/com/OleAuto.h"

namespace korvane::automation {

// Registers both class objects (multiple use) and writes "Korvane.Application" and "Korvane.Document" with their
// class ids under HKEY_CLASSES_ROOT. Registering twice changes nothing.
HRESULT RegisterAutomationClasses();
// Revokes the class objects (at program end).
void RevokeAutomationClasses();

}  // namespace korvane::automation
