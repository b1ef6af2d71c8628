// The exports of the ZTControls server library: DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer over the class table.
#include "toolkit/server/ZTClassTable.h"

KORVANE_COM_SERVER(ZTServerInfo())
