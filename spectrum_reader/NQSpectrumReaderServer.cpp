// The spectrum reader library's class table and server exports.
#include "spectrum_reader/CNQSpectrumFileReader.h"
#include "platform/com/ServerModule.h"

namespace {

// Ties the class id to its factory and to the versioned and version-independent program ids.
// "Both" lets COM create the object in either kind of apartment.
const korvane::com::ClassEntry kClasses[] = {
    {CLSID_NQSpectrumFileReader, &korvane::com::CreateObject<CNQSpectrumFileReader>,
     "NQSpectrumReader.NQSpectrumFileReader.1", "NQSpectrumReader.NQSpectrumFileReader", "NQSpectrumFileReader Class",
     "Both"},
};
const korvane::com::ServerInfo kServer{LIBID_NQSPECTRUMREADERLib, "1.0", "NQSpectrumReader 1.0 Type Library", kClasses};

}  // namespace

KORVANE_COM_SERVER(kServer)
