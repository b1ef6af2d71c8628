// The signal-processing server's class table, message texts and exports. Later classes add their rows here.
#include "NQSpl/CNQ2DTransform.h"
#include "NQSpl/CNQAutoCalibrate.h"
#include "NQSpl/CNQBaselineCorrection.h"
#include "NQSpl/CNQCorrelate.h"
#include "NQSpl/CNQFittingTools.h"
#include "NQSpl/CNQFlagPeaks.h"
#include "NQSpl/CNQFourierTransform.h"
#include "NQSpl/CNQLCMSPrecursorPicker.h"
#include "NQSpl/CNQLabelPeak.h"
#include "NQSpl/CNQNoiseTools.h"
#include "NQSpl/CNQPeakDetect.h"
#include "NQSpl/CNQPrecursorPicker.h"
#include "NQSpl/CNQPrecursorPickerMultiPkLists.h"
#include "NQSpl/CNQProcessMgr.h"
#include "NQSpl/CNQSellory.h"
#include "NQSpl/CNQSpecAccum.h"
#include "NQSpl/CNQSplineFit.h"
#include "NQSpl/CNQVectorMath.h"
#include "NQSpl/INQSpl.h"
#include "platform/com/MessageTable.h"
#include "platform/com/ServerModule.h"

namespace {

using korvane::com::ClassEntry;
using korvane::com::CreateObject;

// One row per class: "NQSPL.<Class>.2", its version-independent form, "<Class> Class", free-threaded ("Both"),
// no Version key.
constexpr ClassEntry SplClass(const CLSID& clsid, korvane::com::CreateFunction create, const char* progId,
                              const char* viProgId, const char* description) {
  // The braces fill what differs from class to class and the threading model; the other members
  // keep the defaults ClassEntry gives them until a later line changes them.
  ClassEntry e{clsid, create, progId, viProgId, description, "Both"};
  e.versionKey = false;
  return e;
}

// The multi-list picker's script differs: no CurVer, Programmable or TypeLib key, and "both" in lower case.
constexpr ClassEntry MultiListPickerClass() {
  // Starting from SplClass keeps versionKey false here as well, so a change to the common row
  // reaches this class too, unless a line below overrides it.
  ClassEntry e = SplClass(CLSID_NQPrecursorPickerMultiPkLists, &CreateObject<CNQPrecursorPickerMultiPkLists>,
                          "NQSPL.NQPrecursorPickerMultiPkLists.2", "NQSPL.NQPrecursorPickerMultiPkLists",
                          "NQPrecursorPickerMultiPkLists Class");
  // In COM this model lets an object be created directly in either kind of apartment; here only
  // the spelling written to the registry differs from the other rows.
  e.threadingModel = "both";
  // CurVer sits under the version-independent ProgID and names the current versioned one, so
  // without it the registry does not lead from the plain name to the ".2" name.
  e.curVerKey = false;
  e.programmableKey = false;
  e.typeLibKey = false;
  return e;
}

// Each row ties a CLSID to the CreateObject instance that builds its class, so the two have to be
// changed together. CLSID_NQVectorMath is the row whose ProgIDs do not follow the class name:
// scripts reach CNQVectorMath as NQVectorArithmetic, and renaming those strings would break them.
const ClassEntry kClasses[] = {
    SplClass(CLSID_NQNoiseTools, &CreateObject<CNQNoiseTools>, "NQSPL.NQNoiseTools.2", "NQSPL.NQNoiseTools",
             "NQNoiseTools Class"),
    SplClass(CLSID_NQFittingTools, &CreateObject<CNQFittingTools>, "NQSPL.NQFittingTools.2", "NQSPL.NQFittingTools",
             "NQFittingTools Class"),
    SplClass(CLSID_NQBaselineCorrection, &CreateObject<CNQBaselineCorrection>, "NQSPL.NQBaselineCorrection.2",
             "NQSPL.NQBaselineCorrection", "NQBaselineCorrection Class"),
    SplClass(CLSID_NQAutoCalibrate, &CreateObject<CNQAutoCalibrate>, "NQSPL.NQAutoCalibrate.2", "NQSPL.NQAutoCalibrate",
             "NQAutoCalibrate Class"),
    SplClass(CLSID_NQ2DTransform, &CreateObject<CNQ2DTransform>, "NQSPL.NQ2DTransform.2", "NQSPL.NQ2DTransform",
             "NQ2DTransform Class"),
    SplClass(CLSID_NQCorrelate, &CreateObject<CNQCorrelate>, "NQSPL.NQCorrelate.2", "NQSPL.NQCorrelate",
             "NQCorrelate Class"),
    SplClass(CLSID_NQFourierTransform, &CreateObject<CNQFourierTransform>, "NQSPL.NQFourierTransform.2",
             "NQSPL.NQFourierTransform", "NQFourierTransform Class"),
    SplClass(CLSID_NQVectorMath, &CreateObject<CNQVectorMath>, "NQSPL.NQVectorArithmetic.2", "NQSPL.NQVectorArithmetic",
             "NQVectorArithmetic Class"),
    SplClass(CLSID_NQSplineFit, &CreateObject<CNQSplineFit>, "NQSPL.NQSplineFit.2", "NQSPL.NQSplineFit",
             "NQSplineFit Class"),
    SplClass(CLSID_NQPeakDetect, &CreateObject<CNQPeakDetect>, "NQSPL.NQPeakDetect.2", "NQSPL.NQPeakDetect",
             "NQPeakDetect Class"),
    SplClass(CLSID_NQLabelPeak, &CreateObject<CNQLabelPeak>, "NQSPL.NQLabelPeak.2", "NQSPL.NQLabelPeak",
             "NQLabelPeak Class"),
    SplClass(CLSID_NQFlagPeaks, &CreateObject<CNQFlagPeaks>, "NQSPL.NQFlagPeaks.2", "NQSPL.NQFlagPeaks",
             "NQFlagPeaks Class"),
    SplClass(CLSID_NQSpecAccum, &CreateObject<CNQSpecAccum>, "NQSPL.NQSpecAccum.2", "NQSPL.NQSpecAccum",
             "NQSpecAccum Class"),
    SplClass(CLSID_NQPrecursorPicker, &CreateObject<CNQPrecursorPicker>, "NQSPL.NQPrecursorPicker.2",
             "NQSPL.NQPrecursorPicker", "NQPrecursorPicker Class"),
    MultiListPickerClass(),
    SplClass(CLSID_NQLCMSPrecursorPicker, &CreateObject<CNQLCMSPrecursorPicker>, "NQSPL.NQLCMSPrecursorPicker.2",
             "NQSPL.NQLCMSPrecursorPicker", "NQLCMSPrecursorPicker Class"),
    SplClass(CLSID_NQSellory, &CreateObject<CNQSellory>, "NQSPL.NQSellory.2", "NQSPL.NQSellory", "NQSellory Class"),
    SplClass(CLSID_NQProcessMgr, &CreateObject<CNQProcessMgr>, "NQSPL.NQProcessMgr.2", "NQSPL.NQProcessMgr",
             "NQProcessMgr Class"),
};
// The class array is passed whole with no count beside it, so a new row in kClasses needs no
// change here.
const korvane::com::ServerInfo kServer{LIBID_NQSPLLib, "2.0", "NQSPL 2.0 Type Library", kClasses};

// The table pairs result codes with the texts shown for them, and the message texts end in CR LF,
// as system message texts do. The SPL_S_MESSAGE_TABLE_END row closes the list, so new codes go
// above it.
const korvane::com::MessageTable kMessages(
    "NQSPL",
    {{SPL_E_INIT_FAILED, "Vandrel SPL failed to initialize.\r\n"},
     {SPL_E_INCONSISTENT_ALG_CODE, "Inconsistent algorithm code.\r\n"},
     {SPL_E_NO_PEAKS_IN_PEAKLIST, "No peaks in the peak list.\r\n"},
     {SPL_E_PARAM_NOT_POSITIVE, "Parameter must be greater than 0.\r\n"},
     {SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES, "Number of tolerance values is not equal to number of mass values.\r\n"},
     {SPL_E_ALL_MASSES_SAME_PEAK, "All initial mass data came from the same peak.\r\n"},
     {SPL_E_BAD_ICATPKTYPE_PARAM,
      "The parameter which specifies identification of ICAT pairs vs Singlets has not been set correctly.\r\n"},
     {SPL_E_INVALIDARGTYPE, "Invalid argument type.\r\n"},
     {SPL_E_NOT_IMPLEMENTED, "No implementation yet.\r\n"},
     {SPL_E_NO_PASSING_ODEALG_PEAKS, "Peak selection with Optimization/Dynamic Exclusion yielded no peaks.\r\n"},
     {SPL_S_MESSAGE_TABLE_END, ""}});

// Objects in one source file are built in the order of their definitions and destroyed in reverse,
// so the registration receives a finished kMessages and is gone before the table is. Moved above
// kMessages, it would be given a table that is not built yet.
const korvane::com::ScopedMessageRegistration registration(kMessages);

}  // namespace

// This stands outside the unnamed namespace because names in there have internal linkage, which
// does not suit exports. It has to follow kServer, which it uses.
KORVANE_COM_SERVER(kServer)
