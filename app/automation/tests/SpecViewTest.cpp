// The SpecView object on the recording spectrum view: its description, the view lookup, the spectra, the trace rule,
// the display range and the commands it sends.
#include "app/automation/KorvaneTypeLibrary.h"
#include "app/automation/tests/SpecViewFixture.h"

#include <algorithm>
#include <string>

namespace {

using namespace autotesting;
using korvane::automation::KorvaneTypeLibrary;

// Checks the object's description from three sides: the dispatch id of each name, the slot order
// of the dual interface, and the class record in the type library. Ids and slots are separate
// numberings, so a member added in one place has to be placed in the other too.
TEST_F(SpecViewTest, DescriptionHoldsEveryMemberAtItsMapPosition) {
  // The order is the contract: the entry at index i must have dispatch id i + 1, so
  // DestinationTrace is 1 and GetPeakData2 is 77. Inserting a name in the middle shifts the ids
  // after it, and scripts or clients bound to the numbers would call another member.
  static const char* const kMembers[] = {
      "DestinationTrace",
      "ActiveTrace",
      "RawDataSize",
      "ActiveSpectrum",
      "TotalSpectrum",
      "DisplayMinX",
      "DisplayMaxX",
      "Application",
      "Parent",
      "LinkTraces",
      "OverlayTraces",
      "AutoCalibrationOn",
      "AutoTDCSaturationCorrectionOn",
      "ViewMaximized",
      "ActiveTraceExpanded",
      "SpecRecalibrated",
      "PeakSettings",
      "Name",
      "SmoothTrace",
      "GetRawData",
      "GetPeakData",
      "SaveAs",
      "SetSpectrumNext",
      "SetSpectrumPrevious",
      "SetSpectrumAt",
      "AddTrace",
      "RemoveTrace",
      "PrintTrace",
      "PrintView",
      "CalcSignalToNoise",
      "CalcBaseline",
      "CalcResolution",
      "CentroidSpectrum",
      "CopyDataToClipboard",
      "CopyPeaksToClipboard",
      "CopyTraceToClipboard",
      "GetTIC",
      "GetBasePeak",
      "DisplayAllX",
      "ImportCalibration",
      "ApplyCalibration",
      "MultiChargeDeconv",
      "Calibrate",
      "AutoCalibration",
      "LoadUserPeakLabels",
      "RestoreResult",
      "DeisotopeSpectrum",
      "CorrectBaseline",
      "FilterNoise",
      "SingleChargeSpecConversion",
      "DuplicateTrace",
      "SplitTrace",
      "RemoveAllTraces",
      "CalculateElementComposition",
      "ExportCalibration",
      "CalculateIsotopeDistribution",
      "TruncateSpectrum",
      "OffsetBaseline",
      "RevertCalibration",
      "CalculateCentroid",
      "FilterPeaks",
      "GaussFitPeaks",
      "DoCalibration",
      "ImportASCIISpectrum",
      "SetTraceData",
      "PrintView2",
      "CalculateElementComposition2",
      "CopyAllMassesToClipboard",
      "CopyAllPeaksToClipboard",
      "PasteTraceDataFromClipboard",
      "ExportASCIISpectrum",
      "CorrectBaseline2",
      "IsCentroidData",
      "CalculateIsotopeDistribution2",
      "SpectrumType",
      "PeakDeconvolution",
      "GetPeakData2",
  };
  // Guards the table itself: a name dropped from the end would otherwise just shorten the loop and
  // go unnoticed.
  ASSERT_EQ(std::size(kMembers), 77u);
  for (size_t i = 0; i < std::size(kMembers); ++i)
    EXPECT_EQ(spec.IdOf(kMembers[i]), static_cast<DISPID>(i + 1)) << kMembers[i];

  // The dual interface: properties, methods 19..64, the two late getters, then the rest.
  const auto order = CAutoSpec::DualOrder();
  // There are more slots than members because a settable property takes two, one put_ and one
  // get_. The 18 properties fill slots 0 to 28, which is why SmoothTrace, member 19, sits at 29.
  ASSERT_EQ(order.size(), 88u);
  // Gives the slot of a name, or order.size() when it is absent, so a missing name shows up as 88
  // and fails the comparisons below.
  const auto at = [&](std::string_view name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_EQ(at("put_DestinationTrace"), 0);
  EXPECT_EQ(at("get_Name"), 28);
  EXPECT_EQ(at("SmoothTrace"), 29);
  // Members 19 to 64 follow one another without a gap: 29 + (64 - 19) = 74.
  EXPECT_EQ(at("ImportASCIISpectrum"), 74);
  // The getters of members 73 and 75 come before SetTraceData, member 65, so from here on a slot
  // can't be worked out from the dispatch id.
  EXPECT_EQ(at("get_IsCentroidData"), 75);
  EXPECT_EQ(at("get_SpectrumType"), 76);
  EXPECT_EQ(at("SetTraceData"), 77);
  // The setter comes directly before its getter. Swapping the two would change the vtable layout
  // for clients that call through the dual interface.
  EXPECT_EQ(at("put_AutoCalibrationOn") + 1, at("get_AutoCalibrationOn"));
  EXPECT_EQ(std::string(order.back()), "GetPeakData2");
  // Every entry of the dual order names a member of the table.
  for (const char* name : order) {
    std::string member(name);
    // Accessors share the id of their property, so the four-character prefix is cut off before the
    // lookup. Methods such as GetRawData have no underscore there and keep their full name.
    if (member.rfind("get_", 0) == 0 || member.rfind("put_", 0) == 0) member = member.substr(4);
    EXPECT_NE(spec.IdOf(member), DISPID_UNKNOWN) << name;
  }

  const korvane::automation::CoclassInfo* info = KorvaneTypeLibrary::FindClass("SpecView");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->clsid, CLSID_SpecView);
  EXPECT_EQ(info->dualIid, IID_IDualAutoSpec);
  EXPECT_EQ(info->dualCount, 88);
  // Compares addresses: the library must point to the very table that CAutoSpec dispatches
  // through, not to an equal copy.
  EXPECT_EQ(info->table(), &CAutoSpec::Dispatch());
  EXPECT_EQ(info->dualOrder.size(), 88u);
}

// Covers the object's place in the tree: its name is built from the document's name, Parent leads
// up to the document, and PeakSettings leads down to an object that points back here.
TEST_F(SpecViewTest, NamesItsDocumentAndPeakSettings) {
  EXPECT_EQ(spec.Get("Name").ToString(), "acq.spc - SpecView");
  EXPECT_EQ(DispatchDriver(spec.Get("Parent").pdispVal).Get("Name").ToString(), "acq.spc");
  DispatchDriver peaks(spec.Get("PeakSettings").pdispVal);
  // The pointers must be identical, so the child hands out this same object as its parent and not
  // a second SpecView.
  EXPECT_EQ(peaks.Get("Parent").pdispVal, spec.Get());
  ComPtr<ISupportErrorInfo> errors;
  ASSERT_EQ(specDual->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(errors.GetAddressOf())), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDualAutoSpec), S_OK);
  // S_FALSE is the answer for an interface the object gives no rich errors for. The chromatogram
  // interface serves as the foreign one here.
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDualAutoChro), S_FALSE);
}

// The object stays usable while its view is gone. View-bound reads give -1, operations give false,
// and members that need only the document carry on.
TEST_F(SpecViewTest, AnswersWithoutItsViewAndFindsItAgain) {
  specView.activeTrace = 1;
  EXPECT_EQ(spec.Get("ActiveTrace").ToLong(), 1);
  // Takes the view from the document while the SpecView object stays alive, so each member below
  // has to cope with a lookup that finds nothing.
  doc->RemoveView(&specView);
  EXPECT_EQ(spec.Get("ActiveTrace").ToLong(), -1);
  EXPECT_EQ(spec.Get("ActiveSpectrum").ToLong(), -1);
  EXPECT_EQ(spec.Get("TotalSpectrum").ToLong(), -1);
  EXPECT_EQ(spec.Get("DisplayMinX").ToDouble(), -1.0);
  EXPECT_EQ(spec.Get("RawDataSize").ToLong(), -1);
  EXPECT_FALSE(Ok("AddTrace"));
  EXPECT_FALSE(Ok("SmoothTrace"));
  EXPECT_EQ(spec.Call("CalculateCentroid", {100.0, 200.0}).ToDouble(), -1.0);
  // The name comes through the document, so it doesn't change when the view goes.
  EXPECT_EQ(spec.Get("Name").ToString(), "acq.spc - SpecView");
  spec.Call("FilterPeaks");
  // FilterPeaks returns nothing to check, so the untouched list of label updates is the evidence
  // that it did nothing.
  EXPECT_TRUE(specView.peakLabelUpdates.empty());
  // The spectrum members go to the document without a view lookup; with no view the spectrum goes into slot 0.
  const long before = doc->GetSpectrumIndex(1);
  EXPECT_TRUE(Ok("SetSpectrumNext"));
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.SetSpectrumNext");
  EXPECT_EQ(doc->GetSpectrumIndex(1), before + 1);
  EXPECT_TRUE(Ok("SetSpectrumPrevious"));
  EXPECT_EQ(doc->GetSpectrumIndex(1), before);

  // The same object answers from the view again, with the trace set at the start. It must
  // therefore look the view up afresh and can't remember that it was missing.
  doc->AddView(&specView);
  EXPECT_EQ(spec.Get("ActiveTrace").ToLong(), 1);
}

// A script may hold the SpecView object longer than the document object. Its members must then
// return their fallback values and not reach for the document.
TEST_F(SpecViewTest, OutlivesItsDocumentObject) {
  // Taken before the fixture's references are dropped, so that this one keeps the object alive.
  ComPtr<IDualAutoSpec> kept = specDual;
  spec = DispatchDriver();
  specDual.Reset();
  chro = DispatchDriver();
  dual.Reset();
  docObject.Reset();
  DispatchDriver alone(kept.Get());
  // With no document to name, only the fixed part of "acq.spc - SpecView" is left.
  EXPECT_EQ(alone.Get("Name").ToString(), "SpecView");
  EXPECT_EQ(alone.Get("Parent").pdispVal, nullptr);
  EXPECT_FALSE(alone.Call("SetSpectrumNext").ToBool());
  EXPECT_FALSE(alone.Call("SetSpectrumAt", {int16_t(1)}).ToBool());
  EXPECT_FALSE(alone.Get("SpecRecalibrated").ToBool());
  EXPECT_EQ(alone.Get("DisplayMaxX").ToDouble(), -1.0);
}

// Scripts count spectra from 1 to TotalSpectrum, here 3. SetSpectrumAt reports a bad number with
// false, while putting ActiveSpectrum ignores it silently.
TEST_F(SpecViewTest, MovesThroughTheSpectraCountedFromOne) {
  ASSERT_EQ(spec.Get("TotalSpectrum").ToLong(), 3);
  ASSERT_TRUE(Ok("SetSpectrumAt", {int16_t(2)}));
  EXPECT_EQ(spec.Get("ActiveSpectrum").ToLong(), 2);
  EXPECT_TRUE(host.macroLines.empty()) << "SetSpectrumAt records nothing";
  // Numbers outside 1..TotalSpectrum change nothing.
  for (int16_t outside : {int16_t(0), int16_t(-1), int16_t(4), int16_t(32767)}) {
    EXPECT_FALSE(Ok("SetSpectrumAt", {outside})) << outside;
    // The put has no result, so reading back 2 is the only sign that the number was refused.
    spec.Put("ActiveSpectrum", Variant(outside));
    EXPECT_EQ(spec.Get("ActiveSpectrum").ToLong(), 2) << outside;
  }
  spec.Put("ActiveSpectrum", Variant(int16_t(3)));
  EXPECT_EQ(spec.Get("ActiveSpectrum").ToLong(), 3);
  // Steps from 3 to 2 and, unlike SetSpectrumAt, records a macro line.
  EXPECT_TRUE(Ok("SetSpectrumPrevious"));
  EXPECT_EQ(spec.Get("ActiveSpectrum").ToLong(), 2);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.SetSpectrumPrevious");
}

// The destination starts at -1, for none chosen. A put outside the slots is ignored without an
// error, and since -1 is among the ignored values, a script can't clear the destination this way.
TEST_F(SpecViewTest, DestinationKeepsTheLastStoredSlot) {
  EXPECT_EQ(spec.Get("DestinationTrace").ToLong(), -1);
  spec.Put("DestinationTrace", Variant(int16_t(3)));
  for (int16_t ignored : {-1, 8, 100}) spec.Put("DestinationTrace", Variant(ignored));
  EXPECT_EQ(spec.Get("DestinationTrace").ToLong(), 3);
}

// The trace rule through a member: a failed operation hides the destination it showed and reactivates the source;
// a slot the view cannot show leaves the work in place.
TEST_F(SpecViewTest, ProcessingFollowsTheTraceRule) {
  specView.strictGraphs = true;
  specView.graphCount = 4;
  specView.activeTrace = 0;
  const std::string before = doc->GetSpecTraceTitle(0);
  spec.Put("DestinationTrace", Variant(int16_t(2)));
  // Cleared after the put, so the list compared below holds only what the operation itself asked
  // of the view.
  specView.calls.clear();
  // The range runs backwards, from 2000 to 100, which makes the operation fail after the
  // destination has already been shown.
  EXPECT_FALSE(Ok("TruncateSpectrum", {2000.0, 100.0}));
  // The order matters: the destination is shown and activated before the work, then hidden, and
  // the source becomes active again last. The script is left on trace 0, where it started.
  EXPECT_EQ(specView.calls,
            (std::vector<std::string>{"ShowTrace 2", "SetActiveTrace 2", "HideTrace 2", "SetActiveTrace 0"}));
  EXPECT_EQ(specView.activeTrace, 0);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), before);

  // Three on a view of two graphs: the slot cannot be shown, the active trace is the destination.
  specView.graphCount = 2;
  // The put accepts 3 although the view has only two graphs; whether the slot can be shown is
  // settled when an operation runs.
  spec.Put("DestinationTrace", Variant(int16_t(3)));
  specView.calls.clear();
  ASSERT_TRUE(Ok("CentroidSpectrum"));
  EXPECT_EQ(specView.calls, std::vector<std::string>{"ShowTrace 3"});
  // The changed title of slot 0 shows that the result replaced the source trace.
  EXPECT_NE(doc->GetSpecTraceTitle(0), before);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.CentroidSpectrum");
}

TEST_F(SpecViewTest, FilterNoiseRefusesUnknownFiltersBeforeOpeningATrace) {
  specView.newTraceIndex = 3;  // add mode: the rule would open a trace
  for (int16_t type : {int16_t(-1), int16_t(4), int16_t(7)}) {
    // Emptied for each type, so an entry can only come from the call that follows. Checking the
    // filter type first means a refused call leaves no empty trace behind.
    specView.newTraceAsked.clear();
    EXPECT_FALSE(Ok("FilterNoise", {type})) << type;
    EXPECT_TRUE(specView.newTraceAsked.empty()) << type;
  }
}

TEST_F(SpecViewTest, DisplayRangeZoomsTheActiveGraph) {
  specView.activeTrace = 0;
  specView.ranges[0] = {100.0, 300.0};
  EXPECT_EQ(spec.Get("DisplayMinX").ToDouble(), 100.0);
  EXPECT_EQ(spec.Get("DisplayMaxX").ToDouble(), 300.0);
  // The new minimum lies above the old maximum of 300, so the maximum is moved to 10 above it: 500
  // to 510.
  spec.Put("DisplayMinX", Variant(500.0));
  EXPECT_EQ(specView.ranges[0], (std::pair{500.0, 510.0}));
  specView.ranges[0] = {100.0, 300.0};
  // The mirror case: 50 lies below the old minimum of 100, so the minimum moves to 10 below it: 40
  // to 50.
  spec.Put("DisplayMaxX", Variant(50.0));
  EXPECT_EQ(specView.ranges[0], (std::pair{40.0, 50.0}));
  // NaN compares false with any bound, so it needs a refusal of its own; the range must stay as it
  // was.
  spec.Put("DisplayMaxX", Variant(std::nan("")));
  EXPECT_EQ(specView.ranges[0], (std::pair{40.0, 50.0}));
  // A slot with no graph reads 0.0.
  specView.activeTrace = 6;
  // This differs from the -1.0 read when there is no view at all.
  EXPECT_EQ(spec.Get("DisplayMinX").ToDouble(), 0.0);
}

// Splits the members by route: the first ten arrive as command messages with an id and a
// notification word, the later ones as direct calls on the view.
TEST_F(SpecViewTest, CommandsGoToTheViewWithTheirWords) {
  spec.Call("PrintTrace");
  spec.Call("PrintView");
  spec.Call("PrintView2");
  spec.Call("RemoveTrace");
  EXPECT_TRUE(Ok("DuplicateTrace"));
  EXPECT_TRUE(Ok("RemoveAllTraces"));
  spec.Call("CopyPeaksToClipboard");
  spec.Call("CopyAllPeaksToClipboard");
  spec.Call("CopyAllMassesToClipboard");
  spec.Call("CopyTraceToClipboard");
  // The order is that of the calls above. PrintTrace and PrintView2 carry the word 1 and the
  // others 0, so both halves of the pair are compared.
  EXPECT_EQ(specView.commands, (std::vector<std::pair<UINT, WORD>>{{5118, 1},
                                                                   {57608, 0},
                                                                   {5230, 1},
                                                                   {28042, 0},
                                                                   {5192, 0},
                                                                   {5193, 0},
                                                                   {5091, 0},
                                                                   {5254, 0},
                                                                   {5255, 0},
                                                                   {5087, 0}}));
  spec.Call("CopyDataToClipboard");
  spec.Call("PasteTraceDataFromClipboard");
  spec.Call("DisplayAllX");
  EXPECT_TRUE(Ok("AddTrace"));
  EXPECT_TRUE(Ok("SplitTrace", {int16_t(2)}));
  // The request still reaches the view, as "SplitTrace 1" in the list below shows. The false comes
  // from the view's answer and not from a check made beforehand.
  EXPECT_FALSE(Ok("SplitTrace", {int16_t(1)})) << "the view does not act";
  spec.Put("LinkTraces", Variant(true));
  EXPECT_TRUE(spec.Get("LinkTraces").ToBool());
  spec.Put("ViewMaximized", Variant(true));
  EXPECT_TRUE(spec.Get("ViewMaximized").ToBool());
  spec.Put("ActiveTraceExpanded", Variant(true));
  EXPECT_TRUE(spec.Get("ActiveTraceExpanded").ToBool());
  spec.Put("OverlayTraces", Variant(true));
  EXPECT_TRUE(spec.Get("OverlayTraces").ToBool());
  spec.Call("FilterPeaks");
  // The labels are refreshed for the eight slots 0 to 7, not just for the four graphs the fixture
  // sets up.
  EXPECT_EQ(specView.peakLabelUpdates, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(specView.calls,
            (std::vector<std::string>{"CopyData", "PasteData", "DisplayAllX", "AddTrace", "SplitTrace 2",
                                      "SplitTrace 1", "LinkTraces 1", "MaximizeFrame"}));
}

// The property writes straight to the document's settings. Switching it on calibrates nothing, so
// SpecRecalibrated stays false.
TEST_F(SpecViewTest, AutoCalibrationOnIsAPlainStore) {
  spec.Put("AutoCalibrationOn", Variant(true));
  EXPECT_TRUE(doc->m_SpecSettings.AutoRecalOn);
  EXPECT_TRUE(spec.Get("AutoCalibrationOn").ToBool());
  EXPECT_FALSE(spec.Get("SpecRecalibrated").ToBool());
  doc->RemoveView(&specView);
  spec.Put("AutoCalibrationOn", Variant(false));
  EXPECT_FALSE(doc->m_SpecSettings.AutoRecalOn) << "a plain store, also with the view closed";
  doc->AddView(&specView);
}

}  // namespace
