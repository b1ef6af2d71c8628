// In-process serving of the object model: the program registers the Application and Document class objects for
// its own clients (macro runtime, tests) and names them by ProgID in the registry store, without a server path,
// so creation by ProgID works inside the program only; another process gets REGDB_E_CLASSNOTREG.
#pragma once

#include "platform/com/OleAuto.h"

#include <string>

namespace korvane::automation {

// Registers both class objects (multiple use) and writes "Korvane.Application" and "Korvane.Document" with their
// class ids under HKEY_CLASSES_ROOT. Registering twice changes nothing.
HRESULT RegisterAutomationClasses();
// Revokes the class objects (at program end).
void RevokeAutomationClasses();

// The macro runtime's CreateObject/GetObject: a new object of one of the program's own classes by its ProgID (any
// case), made through the registered class object. Any other name, or the classes not registered, gives null and
// error 429.
IDispatch* CreateProgramObject(const std::u16string& progId, int& err);

}  // namespace korvane::automation
