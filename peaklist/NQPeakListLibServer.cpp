// The module's class table and its four server exports (class objects, unloading, registration).
#include "peaklist/CNQPeakList.h"
#include "platform/com/ServerModule.h"

namespace {

using korvane::com::ClassEntry;
using korvane::com::CreateObject;

const ClassEntry kClasses[] = {
    {CLSID_NQPeakList, &CreateObject<CNQPeakList>, "NQPeakListLib.NQPeakList.1", "NQPeakListLib.NQPeakList",
     "NQPeakList Class", "Both"},
};
const korvane::com::ServerInfo kServer{LIBID_NQPEAKLISTLIBLib, "1.0", "NQPeakListLib 1.0 Type Library", kClasses};

}  // namespace

KORVANE_COM_SERVER(kServer)
