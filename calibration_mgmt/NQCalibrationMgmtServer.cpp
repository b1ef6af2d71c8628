// The calibration library's class table, message texts and server exports.
#include "calibration_mgmt/CNQCalibration.h"
#include "calibration_mgmt/CNQInstrCalib.h"
#include "platform/com/MessageTable.h"
#include "platform/com/ServerModule.h"

namespace {

using korvane::com::ClassEntry;
using korvane::com::CreateObject;

// Each row ties a class id to its factory, its versioned and version-independent program ids, a
// display name and a threading model. With "Both", COM may create the objects in single-threaded
// or multithreaded apartments.
const ClassEntry kClasses[] = {
    {CLSID_NQCalibration, &CreateObject<CNQCalibration>, "NQCalibrationMgmt.NQCalibration.1",
     "NQCalibrationMgmt.NQCalibration", "NQCalibration Class", "Both"},
    {CLSID_NQInstrCalib, &CreateObject<CNQInstrCalib>, "NQCalibrationMgmt.NQInstrCalib.1",
     "NQCalibrationMgmt.NQInstrCalib", "NQInstrCalib Class", "Both"},
};
const korvane::com::ServerInfo kServer{LIBID_NQCALIBRATIONMGMTLib, "1.0", "NQCalibrationMgmt 1.0 Type Library",
                                       kClasses};

// Texts for the library's own result codes; %1 marks the place of an inserted detail. A code and
// its text are paired here only, so a changed code constant carries over by itself.
const korvane::com::MessageTable kMessages(
    "NQCalibrationMgmt", {{E_CAL_READ_ONLY, "Calibration Object is READ_ONLY[%1].\r\n"},
                          {E_CAL_MANDATORY_MISSING, "Calibration: Mandatory Parameter is missing[%1].\r\n"},
                          {S_CAL_OPTIONAL_MISSING, "Calibration: Non-Mandatory Parameter is missing[%1].\r\n"},
                          {E_CAL_MODE_MISMATCH, "Calibration: Operation Mode Parameter is missing[%1].\r\n"},
                          {E_CAL_SERIAL_MISMATCH, "Calibration: Instrument Serial Number is missing [%1].\r\n"},
                          {E_CAL_NOT_VALID, "Calibration: Not valid parameter [%1].\r\n"},
                          {E_CAL_COMPUTATION_FAILED, "Calibration: Computation failed[%1].\r\n\r\n\r\n   \r\n"}});

// Must stay below kMessages: objects in one file are constructed in order of definition and
// destroyed in reverse, so the table outlives its registration.
const korvane::com::ScopedMessageRegistration registration(kMessages);

}  // namespace

KORVANE_COM_SERVER(kServer)
