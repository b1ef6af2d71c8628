// The module's class table and its four server exports (class objects, unloading, registration).
#include "NQParamLib/CNQParameterSet.h"
#include "platform/com/ServerModule.h"

namespace {

using korvane::com::ClassEntry;
using korvane::com::CreateObject;

const ClassEntry kClasses[] = {
    {CLSID_NQParameterSet, &CreateObject<CNQParameterSet>, "NQParamLib.NQParameterSet.1", "NQParamLib.NQParameterSet",
     "NQParameterSet Class", "Free"},
};
const korvane::com::ServerInfo kServer{LIBID_NQPARAMLIBLib, "1.0", "NQParamLib 1.0 Type Library", kClasses};

}  // namespace

KORVANE_COM_SERVER(kServer)
