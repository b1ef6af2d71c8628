/*
 * Lists the COM classes this server can create, each with its class id, create function, ProgIDs
 * and the flags that decide its registry entries. Four constexpr helpers fill the records for
 * plain classes, controls, the molecule plot and property pages, and kClasses collects them. Plain
 * classes get CreateObject for their C++ type; controls and pages get an instantiation of
 * ZTCreateCompanionObject, which carries the class id as a template argument because a create
 * function receives none. ZTServerInfo joins the list with the type library's id and version, and
 * the exports that serve or register classes pass it on.
 */
#include "toolkit/server/ZTClassTable.h"

#include "toolkit/ZTControlsIds.h"
#include "toolkit/server/ZTAtom.h"
#include "toolkit/server/ZTBond.h"
#include "toolkit/server/ZTCTCombiner.h"
#include "toolkit/server/ZTCompanion.h"
#include "toolkit/server/ZTCanonicalizer.h"
#include "toolkit/server/ZTConnectionTable.h"
#include "toolkit/server/ZTElementData.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTElementIniFile.h"
#include "toolkit/server/ZTElementalComposition.h"
#include "toolkit/server/ZTElementalParameters.h"
#include "toolkit/server/ZTElementalResult.h"
#include "toolkit/server/ZTElementalResults.h"
#include "toolkit/server/ZTFormulaData.h"
#include "toolkit/server/ZTFormulaParser.h"
#include "toolkit/server/ZTFragmenter.h"
#include "toolkit/server/ZTIsoCluster.h"
#include "toolkit/server/ZTMOLFileIO.h"
#include "toolkit/server/ZTMassSpectrum.h"
#include "toolkit/server/ZTMSAdd.h"
#include "toolkit/server/ZTMSBoolean.h"
#include "toolkit/server/ZTMSSubtract.h"
#include "toolkit/server/ZTMSMerge.h"
#include "toolkit/server/ZTMSNormalize.h"
#include "toolkit/server/ZTMSScale.h"
#include "toolkit/server/ZTMSSort.h"
#include "toolkit/server/ZTMSLargestPeaks.h"
#include "toolkit/server/ZTMSLogMass.h"
#include "toolkit/server/ZTMSLossConvert.h"
#include "toolkit/server/ZTMSMassAdjust.h"
#include "toolkit/server/ZTMSMassWeight.h"
#include "toolkit/server/ZTMSPolymerMetrics.h"
#include "toolkit/server/ZTMSReduce.h"
#include "toolkit/server/ZTMSCompare.h"
#include "toolkit/server/ZTMSCreateContinuum.h"
#include "toolkit/server/ZTMSClusterTarget.h"
#include "toolkit/server/ZTMSDeisotope.h"
#include "toolkit/server/ZTMSPeakDetect.h"
#include "toolkit/server/ZTRingFinder.h"
#include "toolkit/server/ZTSuperatomIniFile.h"

using korvane::com::ClassEntry;
using korvane::com::CreateObject;

namespace {

// An apartment-threaded class; `typeLibraryKey` classes also name the type library under their class id and
// their version-independent ProgID names the class id.
constexpr ClassEntry Entry(const CLSID& clsid, korvane::com::CreateFunction create, const char* progId,
                           const char* viProgId, const char* description, bool typeLibraryKey) {
  // Gives only the first five members; the remaining ones, the threading model among them, start
  // from ClassEntry's own defaults, and the lines below set three of them.
  ClassEntry e{clsid, create, progId, viProgId, description};
  // One argument drives this flag and viClsid, so the two are on or off together: ZTAtom passes
  // false and gets neither, ZTElementIniFile passes true and gets both.
  e.typeLibKey = typeLibraryKey;
  // Off whatever typeLibraryKey says, so even the classes that name the type library ask for no
  // version key.
  e.versionKey = false;
  e.viClsid = typeLibraryKey;
  return e;
}

// A display control of the companion library: free-threaded for the data plot, apartment for the others.
constexpr ClassEntry Control(const CLSID& clsid, korvane::com::CreateFunction create, const char* progId,
                             const char* viProgId, const char* description, const char* threading,
                             const char* viDescription = nullptr) {
  // Threading is the sixth member and is spelled out at each call, since the controls differ:
  // ZTDataPlot passes Both, while ZTPeriodicTable and ZTIsotopeList pass Apartment. The flags
  // typeLibKey, versionKey, viClsid and progIdUnderClsid are not touched here, so a control keeps
  // ClassEntry's defaults for them, unlike a page.
  ClassEntry e{clsid, create, progId, viProgId, description, threading};
  // Set for controls alone; Entry and Page leave this flag at its default.
  e.control = true;
  // On for every record this helper returns; MoleculePlot clears it again afterwards, so a change
  // to this line does not reach that class.
  e.insertableProgId = true;
  // Stays null unless the caller gives a text of its own. In kClasses only ZTDataPlot does: its
  // versioned ProgID has "ZTDataPlot Class" and its version-independent one "ZTControls ZTDataPlot
  // Class".
  e.viDescription = viDescription;
  return e;
}

// The molecule plot: a control of the companion whose versioned ProgID is not marked Insertable.
constexpr ClassEntry MoleculePlot() {
  // Goes through Control so that the plot follows a later change to the settings the controls
  // share. It passes no seventh argument, so its viDescription is null.
  ClassEntry e =
      Control(CLSID_ZTMoleculePlot, &ZTCreateCompanionObject<CLSID_ZTMoleculePlot>, "ZTControls.ZTMoleculePlot.1",
              "ZTControls.ZTMoleculePlot", "ZTMoleculePlot Class", "Apartment");
  // Has to come after the call, because Control has just set the flag to true; the control flag
  // itself stays on.
  e.insertableProgId = false;
  return e;
}

// A property page of the companion library: its ProgID keys only, no type library.
constexpr ClassEntry Page(const CLSID& clsid, korvane::com::CreateFunction create, const char* progId,
                          const char* viProgId, const char* description) {
  // Names no threading model, so a page takes ClassEntry's default, as the classes made by Entry
  // do.
  ClassEntry e{clsid, create, progId, viProgId, description};
  // A page switches off four flags, where Entry with typeLibraryKey false switches off three; the
  // additional one is progIdUnderClsid. Setting all four here keeps pages independent of
  // ClassEntry's defaults for them.
  e.typeLibKey = false;
  e.versionKey = false;
  // With this off the version-independent ProgID does not name the class id, the same as for an
  // Entry class that passes false.
  e.viClsid = false;
  // Cleared for pages alone; the other helpers leave this flag at its default.
  e.progIdUnderClsid = false;
  return e;
}

// In the order of the server's object map; classes of the toolkit that are not built here are left out.
const ClassEntry kClasses[] = {
    Control(CLSID_ZTDataPlot, &ZTCreateCompanionObject<CLSID_ZTDataPlot>, "ZTControls.ZTDataPlot.1",
            "ZTControls.ZTDataPlot", "ZTDataPlot Class", "Both", "ZTControls ZTDataPlot Class"),
    Page(CLSID_TitlePage, &ZTCreateCompanionObject<CLSID_TitlePage>, "ZTControls.TitlePage.1", "ZTControls.TitlePage",
         "ZTControls ZTDataPlot Title Page Class"),
    Page(CLSID_XAxisPage, &ZTCreateCompanionObject<CLSID_XAxisPage>, "ZTControls.XAxisPage.1", "ZTControls.XAxisPage",
         "ZTControls ZTDataPlot X Axis Page Class"),
    Page(CLSID_YAxisPage, &ZTCreateCompanionObject<CLSID_YAxisPage>, "ZTControls.YAxisPage.1", "ZTControls.YAxisPage",
         "ZTControls ZTDataPlot Y Axis Page Class"),
    Control(CLSID_ZTPeriodicTable, &ZTCreateCompanionObject<CLSID_ZTPeriodicTable>, "ZTControls.ZTPeriodicTable.1",
            "ZTControls.ZTPeriodicTable", "ZTPeriodicTable Class", "Apartment"),
    Control(CLSID_ZTIsotopeList, &ZTCreateCompanionObject<CLSID_ZTIsotopeList>, "ZTControls.ZTIsotopeList.1",
            "ZTControls.ZTIsotopeList", "ZTIsotopeList Class", "Apartment"),
    Entry(CLSID_ZTMassSpectrum, &CreateObject<ZTMassSpectrum>, "ZTControls.ZTMassSpectrum.1",
          "ZTControls.ZTMassSpectrum", "ZTMassSpectrum Class", false),
    Entry(CLSID_ZTMSMerge, &CreateObject<ZTMSMerge>, "ZTControls.ZTMSMerge.1", "ZTControls.ZTMSMerge",
          "ZTMSMerge Class", false),
    Entry(CLSID_ZTMSNormalize, &CreateObject<ZTMSNormalize>, "ZTControls.ZTMSNormalize.1", "ZTControls.ZTMSNormalize",
          "ZTMSNormalize Class", false),
    Entry(CLSID_ZTMSScale, &CreateObject<ZTMSScale>, "ZTControls.ZTMSScale.1", "ZTControls.ZTMSScale",
          "ZTMSScale Class", false),
    Entry(CLSID_ZTMSLogMass, &CreateObject<ZTMSLogMass>, "ZTControls.ZTMSLogMass.1", "ZTControls.ZTMSLogMass",
          "ZTMSLogMass Class", false),
    Entry(CLSID_ZTMSLossConvert, &CreateObject<ZTMSLossConvert>, "ZTControls.ZTMSLossConvert.1",
          "ZTControls.ZTMSLossConvert", "ZTMSLossConvert Class", false),
    Entry(CLSID_ZTMSMassWeight, &CreateObject<ZTMSMassWeight>, "ZTControls.ZTMSMassWeight.1",
          "ZTControls.ZTMSMassWeight", "ZTMSMassWeight Class", false),
    Entry(CLSID_ZTMSCompare, &CreateObject<ZTMSCompare>, "ZTControls.ZTMSCompare.1", "ZTControls.ZTMSCompare",
          "ZTMSCompare Class", false),
    Entry(CLSID_ZTMSLargestPeaks, &CreateObject<ZTMSLargestPeaks>, "ZTControls.ZTMSLargestPeaks.1",
          "ZTControls.ZTMSLargestPeaks", "ZTMSLargestPeaks Class", false),
    Entry(CLSID_ZTMSSort, &CreateObject<ZTMSSort>, "ZTControls.ZTMSSort.1", "ZTControls.ZTMSSort", "ZTMSSort Class",
          false),
    Entry(CLSID_ZTMSReduce, &CreateObject<ZTMSReduce>, "ZTControls.ZTMSReduce.1", "ZTControls.ZTMSReduce",
          "ZTMSReduce Class", false),
    Entry(CLSID_ZTMSCreateContinuum, &CreateObject<ZTMSCreateContinuum>, "ZTControls.ZTMSCreateContinuum.1",
          "ZTControls.ZTMSCreateContinuum", "ZTMSCreateContinuum Class", false),
    Entry(CLSID_ZTElementData, &CreateObject<ZTElementData>, "ZTControls.ZTElementData.1", "ZTControls.ZTElementData",
          "ZTElementData Class", false),
    Entry(CLSID_ZTFormulaData, &CreateObject<ZTFormulaData>, "ZTControls.ZTFormulaData.1", "ZTControls.ZTFormulaData",
          "ZTFormulaData Class", false),
    Entry(CLSID_ZTElementIO, &CreateObject<ZTElementIO>, "ZTControls.ZTElementIO.1", "ZTControls.ZTElementIO",
          "ZTElementIO Class", false),
    Entry(CLSID_ZTFormulaParser, &CreateObject<ZTFormulaParser>, "ZTControls.ZTFormulaParser.1",
          "ZTControls.ZTFormulaParser", "ZTFormulaParser Class", false),
    Entry(CLSID_ZTIsoCluster, &CreateObject<ZTIsoCluster>, "ZTControls.ZTIsoCluster.1", "ZTControls.ZTIsoCluster",
          "ZTIsoCluster Class", false),
    Entry(CLSID_ZTMSDeisotope, &CreateObject<ZTMSDeisotope>, "ZTControls.ZTMSDeisotope.1", "ZTControls.ZTMSDeisotope",
          "ZTMSDeisotope Class", false),
    Entry(CLSID_ZTMSAdd, &CreateObject<ZTMSAdd>, "ZTControls.ZTMSAdd.1", "ZTControls.ZTMSAdd", "ZTMSAdd Class", false),
    Entry(CLSID_ZTMSSubtract, &CreateObject<ZTMSSubtract>, "ZTControls.ZTMSSubtract.1", "ZTControls.ZTMSSubtract",
          "ZTMSSubtract Class", false),
    Entry(CLSID_ZTMSBoolean, &CreateObject<ZTMSBoolean>, "ZTControls.ZTMSBoolean.1", "ZTControls.ZTMSBoolean",
          "ZTMSBoolean Class", false),
    Entry(CLSID_ZTElementalParameters, &CreateObject<ZTElementalParameters>, "ZTControls.ZTElementalParameters.1",
          "ZTControls.ZTElementalParameters", "ZTElementalParameters Class", false),
    Entry(CLSID_ZTElementalComposition, &CreateObject<ZTElementalComposition>, "ZTControls.ZTElementalComposition.1",
          "ZTControls.ZTElementalComposition", "ZTElementalComposition Class", false),
    Entry(CLSID_ZTMSClusterTarget, &CreateObject<ZTMSClusterTarget>, "ZTControls.ZTMSClusterTarget.1",
          "ZTControls.ZTMSClusterTarget", "ZTMSClusterTarget Class", false),
    Entry(CLSID_ZTMSMassAdjust, &CreateObject<ZTMSMassAdjust>, "ZTControls.ZTMSMassAdjust.1",
          "ZTControls.ZTMSMassAdjust", "ZTMSMassAdjust Class", false),
    Entry(CLSID_ZTAtom, &CreateObject<ZTAtom>, "ZTControls.ZTAtom.1", "ZTControls.ZTAtom", "ZTAtom Class", false),
    Entry(CLSID_ZTBond, &CreateObject<ZTBond>, "ZTControls.ZTBond.1", "ZTControls.ZTBond", "ZTBond Class", false),
    Entry(CLSID_ZTConnectionTable, &CreateObject<ZTConnectionTable>, "ZTControls.ZTConnectionTable.1",
          "ZTControls.ZTConnectionTable", "ZTConnectionTable Class", false),
    Entry(CLSID_ZTMOLFileIO, &CreateObject<ZTMOLFileIO>, "ZTControls.ZTMOLFileIO.1", "ZTControls.ZTMOLFileIO",
          "ZTMOLFileIO Class", false),
    MoleculePlot(),
    Entry(CLSID_ZTCanonicalizer, &CreateObject<ZTCanonicalizer>, "ZTControls.ZTCanonicalizer.1",
          "ZTControls.ZTCanonicalizer", "ZTCanonicalizer Class", false),
    Entry(CLSID_ZTFragmenter, &CreateObject<ZTFragmenter>, "ZTControls.ZTFragmenter.1", "ZTControls.ZTFragmenter",
          "ZTFragmenter Class", false),
    Entry(CLSID_ZTRingFinder, &CreateObject<ZTRingFinder>, "ZTControls.ZTRingFinder.1", "ZTControls.ZTRingFinder",
          "ZTRingFinder Class", false),
    Entry(CLSID_ZTCTCombiner, &CreateObject<ZTCTCombiner>, "ZTControls.ZTCTCombiner.1", "ZTControls.ZTCTCombiner",
          "ZTCTCombiner Class", false),
    Entry(CLSID_ZTElementIniFile, &CreateObject<ZTElementIniFile>, "ZTControls.ZTElementIniFile.1",
          "ZTControls.ZTElementIniFile", "ZTElementIniFile Class", true),
    Entry(CLSID_ZTSuperatomIniFile, &CreateObject<ZTSuperatomIniFile>, "ZTControls.ZTSuperatomIniFile.1",
          "ZTControls.ZTSuperatomIniFile", "ZTSuperatomIniFile Class", true),
    Entry(CLSID_ZTMSPolymerMetrics, &CreateObject<ZTMSPolymerMetrics>, "ZTControls.ZTMSPolymerMetrics.1",
          "ZTControls.ZTMSPolymerMetrics", "ZTMSPolymerMetrics Class", true),
    Entry(CLSID_ZTMSPeakDetect, &CreateObject<ZTMSPeakDetect>, "ZTControls.ZTMSPeakDetect.1",
          "ZTControls.ZTMSPeakDetect", "ZTMSPeakDetect Class", true),
    Entry(CLSID_ZTElementalResults, &CreateObject<ZTElementalResults>, "ZTControls.ZTElementalResults.1",
          "ZTControls.ZTElementalResults", "ZTElementalResults Class", false),
    Entry(CLSID_ZTElementalResult, &CreateObject<ZTElementalResult>, "ZTControls.ZTElementalResult.1",
          "ZTControls.ZTElementalResult", "ZTElementalResult Class", false),
};

}  // namespace

// Gives the module's exports one description of the server. DllRegisterServer and the companion
// loader also pass its address to ServerModulePath to find this library's file, so it has to
// return the static object itself and not a copy.
const korvane::com::ServerInfo& ZTServerInfo() {
  // Built on the first call; later calls, from other threads too, get the same object. It takes
  // kClasses as a whole, so a class added to that list needs no change here, only its header, its
  // class id and a create function.
  static const korvane::com::ServerInfo info{LIBID_ZTCONTROLSLib, "1.0", "ZTControls 1.0 Type Library", kClasses};
  return info;
}
