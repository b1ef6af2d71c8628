// The ChroView object on the recording chromatogram view: its description, the view lookup, the trace rule, the
// display range, the commands it sends and the frame state.
#include "app/automation/AutoArrays.h"
#include "app/automation/KorvaneTypeLibrary.h"
#include "app/automation/ViewLookup.h"
#include "app/automation/tests/ChroViewFixture.h"
#include "platform/ui/core/MessageBox.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace autotesting;
using korvane::automation::KorvaneTypeLibrary;

// Late-bound macros reach a member by its dispatch id, and the id is the member's position in this
// list plus one: "DestinationTrace" is 1, "SplitTrace" is 41 and "CorrectBaseline2" is 51.
// Inserting a name in the middle would shift the ids after it, and a client that stored the old
// numbers would then call a different member.
TEST_F(ChroViewTest, DescriptionHoldsEveryMemberAtItsMapPosition) {
  static const char* const kMembers[] = {"DestinationTrace",
                                         "ActiveTrace",
                                         "RawDataSize",
                                         "DisplayMinX",
                                         "DisplayMaxX",
                                         "XAxisUnits",
                                         "EventFlag",
                                         "Application",
                                         "Parent",
                                         "LinkTraces",
                                         "OverlayTraces",
                                         "NumberOfSegments",
                                         "ViewMaximized",
                                         "ActiveTraceExpanded",
                                         "PeakSettings",
                                         "Name",
                                         "SmoothTrace",
                                         "GetRawData",
                                         "GetPeakData",
                                         "SaveAs",
                                         "CombineSpectra",
                                         "AddTrace",
                                         "RemoveTrace",
                                         "PrintTrace",
                                         "PrintView",
                                         "CalcSignalToNoise",
                                         "CalcBaseline",
                                         "CopyDataToClipboard",
                                         "CopyPeaksToClipboard",
                                         "CopyTraceToClipboard",
                                         "SetChromatogram",
                                         "SetExtractedChro",
                                         "FilterEvent",
                                         "DisplayAllX",
                                         "LoadUserPeakLabels",
                                         "RestoreResult",
                                         "CorrectBaseline",
                                         "FilterNoise",
                                         "DuplicateTrace",
                                         "RemoveAllTraces",
                                         "SplitTrace",
                                         "FilterSegment",
                                         "OffsetBaseline",
                                         "GetMultipleXIC",
                                         "ImportASCIIChromatogram",
                                         "SetTraceData",
                                         "PrintView2",
                                         "CopyAllPeaksToClipboard",
                                         "PasteTraceDataFromClipboard",
                                         "ExportASCIIChromatogram",
                                         "CorrectBaseline2"};
  // Guards the list itself. The loop below looks up only the names written here, so a name lost
  // from the end would otherwise go unnoticed.
  ASSERT_EQ(std::size(kMembers), 51u);
  for (size_t i = 0; i < std::size(kMembers); ++i)
    EXPECT_EQ(chro.IdOf(kMembers[i]), static_cast<DISPID>(i + 1)) << kMembers[i];

  // The dual interface is called by slot, not by id. A read-write property takes two slots, such
  // as put_LinkTraces and get_LinkTraces, which is why 51 members give 61 entries.
  const auto order = CAutoChro::DualOrder();
  ASSERT_EQ(order.size(), 61u);
  // A name that is not in the list yields 61, the end position. Two missing names therefore cannot
  // pass as neighbours, because 61 is not 61 + 1.
  const auto at = [&](std::string_view name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  // Slot order and id order differ here. By id the three run DuplicateTrace 39, RemoveAllTraces
  // 40, SplitTrace 41, while by slot SplitTrace comes before RemoveAllTraces. Sorting one list to
  // match the other would break callers bound to it.
  EXPECT_EQ(at("SplitTrace"), at("DuplicateTrace") + 1);
  EXPECT_EQ(at("RemoveAllTraces"), at("SplitTrace") + 1);
  // The put slot precedes the get slot for this property. Swapping them would make an early-bound
  // read run the write.
  EXPECT_EQ(at("put_LinkTraces") + 1, at("get_LinkTraces"));
  EXPECT_EQ(std::string(order.back()), "CorrectBaseline2");

  // The library entry repeats facts the class also states: ids, slot count, dispatch table and
  // order. The two must change together, or a client bound through the library would use slots the
  // object does not have.
  const korvane::automation::CoclassInfo* info = KorvaneTypeLibrary::FindClass("ChroView");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->clsid, CLSID_ChroView);
  EXPECT_EQ(info->dualIid, IID_IDualAutoChro);
  EXPECT_EQ(info->dualCount, 61);
  EXPECT_EQ(info->table(), &CAutoChro::Dispatch());
  EXPECT_EQ(info->dualOrder.size(), 61u);
}

// Names are put together from the document's title and a suffix, so the chain from document to
// view to peak settings can be read off them.
TEST_F(ChroViewTest, NamesItsDocumentAndPeakSettings) {
  EXPECT_EQ(chro.Get("Name").ToString(), "acq.spc - ChroView");
  EXPECT_EQ(DispatchDriver(chro.Get("Parent").pdispVal).Get("Name").ToString(), "acq.spc");
  DispatchDriver peaks(chro.Get("PeakSettings").pdispVal);
  EXPECT_EQ(peaks.Get("Name").ToString(), "acq.spc - ChroView Peak Settings");
  // Compares addresses, not names: the companion must lead back to the very object that handed it
  // out, not to a second ChroView object for the same view.
  EXPECT_EQ(peaks.Get("Parent").pdispVal, chro.Get());
  ComPtr<ISupportErrorInfo> errors;
  ASSERT_EQ(dual->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(errors.GetAddressOf())), S_OK);
  // A client asks this before it trusts the error text of a failed call. The object vouches for
  // its own dual interface and answers S_FALSE for the spectrum view's.
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDualAutoChro), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDualAutoSpec), S_FALSE);
}

// The object holds on to no particular view; it looks one up among the document's views when a
// member is called. The same object therefore answers 2, then the neutral values, then 1 from
// another view, the neutral values again, and 2 once chroView is listed again.
TEST_F(ChroViewTest, FindsTheViewAgainAfterItClosedAndReopened) {
  chroView.activeTrace = 2;
  EXPECT_EQ(chro.Get("ActiveTrace").ToLong(), 2);
  // The answers without a view. Trace, range and size give -1, but the units give 0 and a command
  // gives false. The name keeps its full form because it needs only the document.
  const auto neutral = [&] {
    EXPECT_EQ(chro.Get("ActiveTrace").ToLong(), -1);
    EXPECT_EQ(chro.Get("DisplayMinX").ToDouble(), -1.0);
    EXPECT_EQ(chro.Get("XAxisUnits").ToLong(), 0);
    EXPECT_EQ(chro.Get("RawDataSize").ToLong(), -1);
    EXPECT_FALSE(chro.Call("AddTrace").ToBool());
    EXPECT_EQ(chro.Get("Name").ToString(), "acq.spc - ChroView");
  };
  // The view closes: the object never reaches it again.
  doc->RemoveView(&chroView);
  neutral();
  // Another chromatogram view opens for the document.
  {
    doctesting::FakeChroView reopened;
    reopened.activeTrace = 1;
    reopened.graphCount = 3;
    doc->AddView(&reopened);
    EXPECT_EQ(chro.Get("ActiveTrace").ToLong(), 1);
    // Has to happen before the closing brace: the document lists views by address, and `reopened`
    // is destroyed there.
    doc->RemoveView(&reopened);
  }
  neutral();
  doc->AddView(&chroView);
  EXPECT_EQ(chro.Get("ActiveTrace").ToLong(), 2);
}

// `kept` is a second reference that carries the object through two losses: first the document is
// freed, then the Document object is released. Members must answer in both states without touching
// what is gone.
TEST_F(ChroViewTest, OutlivesItsDocumentAndDocumentObject) {
  ComPtr<IDualAutoChro> kept = dual;
  doc.reset();
  SHORT active = 0;
  EXPECT_EQ(kept->get_ActiveTrace(&active), S_OK);
  EXPECT_EQ(active, -1);
  // Starts at 1 so that the 0 below proves the member wrote its result. The call still returns
  // S_OK, so a macro sees a plain "false" rather than a runtime error.
  LONG added = 1;
  EXPECT_EQ(kept->AddTrace(&added), S_OK);
  EXPECT_EQ(added, 0);
  // The Document object goes: the kept object answers as one without a parent.
  chro = DispatchDriver();
  dual.Reset();
  // After this the fixture holds no reference to the Document object, and `kept` is the test's
  // only hold on the ChroView object.
  docObject.Reset();
  DispatchDriver alone(kept.Get());
  // With no parent to ask for a title, the name shrinks from "acq.spc - ChroView" to the bare
  // suffix.
  EXPECT_EQ(alone.Get("Name").ToString(), "ChroView");
  EXPECT_EQ(alone.Get("Parent").pdispVal, nullptr);
  EXPECT_EQ(alone.Get("DisplayMaxX").ToDouble(), -1.0);
  EXPECT_FALSE(alone.Call("SmoothTrace").ToBool());
}

// The trace rule on its own: the source, the destination a setting gives, and what a failure hides.
TEST_F(ChroViewTest, TraceRule) {
  // `active` and `newTrace` set up the view, and `setting` is the stored destination, with -1 for
  // none. In rows where `ok` is false the destination is not compared.
  struct Case {
    const char* name;
    int active, newTrace, setting;
    bool ok;
    int source, destination;
    std::vector<std::string> calls;
  };
  // With four graphs, setting 2 is shown, made active and becomes the destination. Setting 5 is
  // also asked for with ShowTrace, but there is still no such trace afterwards, so the active slot
  // stays and the result goes to source slot 1. Slot 8 from the view is refused outright.
  const Case cases[] = {
      {"replace mode", 1, -1, -1, true, 1, 1, {}},
      {"add mode", 1, 3, -1, true, 1, 3, {}},
      {"no active slot", -1, -1, -1, false, -1, -1, {}},
      {"slot shown and activated", 0, -1, 2, true, 0, 2, {"ShowTrace 2", "SetActiveTrace 2"}},
      {"slot beyond the traces", 1, -1, 5, true, 1, 1, {"ShowTrace 5"}},
      {"new slot out of range", 1, 8, -1, false, 1, 8, {}},
  };
  for (const Case& c : cases) {
    doctesting::FakeChroView view;
    view.graphCount = 4;
    view.activeTrace = c.active;
    view.newTraceIndex = c.newTrace;
    // No row expects -9, so the source has to be written even when the call fails, as in the "no
    // active slot" row with its -1.
    int source = -9, destination = -9;
    EXPECT_EQ(korvane::automation::ResolveTraces(view, c.setting, source, destination), c.ok) << c.name;
    EXPECT_EQ(source, c.source) << c.name;
    if (c.ok) {
      EXPECT_EQ(destination, c.destination) << c.name;
    }
    // Comparing the whole list also proves that the replace and add modes leave the view
    // untouched.
    EXPECT_EQ(view.calls, c.calls) << c.name;
  }
  // A failure hides a destination other than the source; success, or the source itself, stays.
  doctesting::FakeChroView view;
  view.graphCount = 4;
  // In these three calls the outcome passed in as the last argument comes back as the result, so a
  // member can finish and report in one step.
  EXPECT_FALSE(korvane::automation::FinishTraces(view, 0, 3, false));
  EXPECT_TRUE(korvane::automation::FinishTraces(view, 0, 2, true));
  EXPECT_FALSE(korvane::automation::FinishTraces(view, 1, 1, false));
  EXPECT_EQ(view.calls, std::vector<std::string>{"HideTrace 3"});
}

TEST_F(ChroViewTest, DestinationKeepsTheLastStoredSlot) {
  EXPECT_EQ(chro.Get("DestinationTrace").ToLong(), -1);
  chro.Put("DestinationTrace", Variant(int16_t(3)));
  // Values out of range are dropped without an error. The starting value -1 is among them, so a
  // stored slot can be replaced by another one but not cleared through this property.
  for (int16_t ignored : {-1, 8, 100}) chro.Put("DestinationTrace", Variant(ignored));
  EXPECT_EQ(chro.Get("DestinationTrace").ToLong(), 3);
}

TEST_F(ChroViewTest, DisplayRangeZoomsTheActiveGraphAndItsLinkedGraphs) {
  chroView.activeTrace = 0;
  chroView.ranges[0] = chroView.ranges[1] = chroView.ranges[2] = {100.0, 300.0};
  EXPECT_EQ(chro.Get("DisplayMinX").ToDouble(), 100.0);
  EXPECT_EQ(chro.Get("DisplayMaxX").ToDouble(), 300.0);
  // The new minimum 500 lies above the old maximum 300, so the other end moves along and stays 10
  // away: 500 to 510.
  chro.Put("DisplayMinX", Variant(500.0));
  EXPECT_EQ(chroView.ranges[0], (std::pair{500.0, 510.0}));
  chroView.ranges[0] = {100.0, 300.0};
  // The mirror case: 50 lies below the minimum 100, so the minimum drops to 50 - 10 = 40.
  chro.Put("DisplayMaxX", Variant(50.0));
  EXPECT_EQ(chroView.ranges[0], (std::pair{40.0, 50.0}));
  // 200 is above the current minimum 40, so only the maximum changes.
  chro.Put("DisplayMaxX", Variant(200.0));
  EXPECT_EQ(chroView.ranges[0], (std::pair{40.0, 200.0}));
  // Unlinked graphs keep their range; linked ones follow.
  EXPECT_EQ(chroView.ranges[1], (std::pair{100.0, 300.0}));
  chro.Put("LinkTraces", Variant(true));
  EXPECT_TRUE(chro.Get("LinkTraces").ToBool());
  chro.Put("DisplayMinX", Variant(150.0));
  // Linked graphs take over the whole range of the active one, not just the end that was set.
  // Graph 1 stood at 100 to 300, and moving only its minimum would have given 150 to 300.
  EXPECT_EQ(chroView.ranges[1], (std::pair{150.0, 200.0}));
  EXPECT_EQ(chroView.ranges[2], (std::pair{150.0, 200.0}));
  // A range end that is no number changes nothing.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    chro.Put("DisplayMinX", Variant(bad));
    chro.Put("DisplayMaxX", Variant(bad));
  }
  EXPECT_EQ(chroView.ranges[0], (std::pair{150.0, 200.0}));
  // No active slot: 0.0 and nothing zoomed.
  chroView.activeTrace = -1;
  // A view without an active slot answers 0.0, unlike the -1.0 given when there is no view at all.
  EXPECT_EQ(chro.Get("DisplayMinX").ToDouble(), 0.0);
  chro.Put("DisplayMinX", Variant(1.0));
  EXPECT_EQ(chroView.ranges[0], (std::pair{150.0, 200.0}));
}

TEST_F(ChroViewTest, CommandsGoToTheViewWithTheirWords) {
  const struct {
    const char* member;
    UINT id;
    // The word sent along with the command id; in this table it is 1 for PrintTrace and PrintView2
    // and 0 for the rest.
    WORD high;
  } cases[] = {{"PrintTrace", 5118, 1},           {"PrintView2", 5230, 1},
               {"PrintView", 57608, 0},           {"RemoveTrace", 28042, 0},
               {"CopyPeaksToClipboard", 5091, 0}, {"CopyAllPeaksToClipboard", 5254, 0},
               {"CopyTraceToClipboard", 5087, 0}};
  for (const auto& c : cases) {
    // Emptied for each member, so the comparison also shows that a call sends exactly one command.
    chroView.commands.clear();
    chro.Call(c.member);
    EXPECT_EQ(chroView.commands, (std::vector<std::pair<UINT, WORD>>{{c.id, c.high}})) << c.member;
  }
  chroView.commands.clear();
  EXPECT_TRUE(chro.Call("DuplicateTrace").ToBool());
  EXPECT_TRUE(chro.Call("RemoveAllTraces").ToBool());
  // The command ids run against the values: 0 sends 5054 and 1 sends 5053. The value 2 sends
  // nothing, so the list below ends after four entries.
  chro.Put("XAxisUnits", Variant(int16_t(0)));
  chro.Put("XAxisUnits", Variant(int16_t(1)));
  chro.Put("XAxisUnits", Variant(int16_t(2)));
  EXPECT_EQ(chroView.commands, (std::vector<std::pair<UINT, WORD>>{{5192, 0}, {5193, 0}, {5054, 0}, {5053, 0}}));

  // Indexed by the type a macro passes, for instance 0 for 5029 and 7 for 5258. The ids follow no
  // formula, so the order of this table is what gives each type its meaning.
  const UINT channels[] = {5029, 5024, 5079, 5078, 5077, 5076, 5075, 5258, 5259, 5260, 5261, 5262, 5263};
  for (int16_t type = 0; type <= 12; ++type) {
    chroView.commands.clear();
    EXPECT_TRUE(chro.Call("SetChromatogram", {Variant(type)}).ToBool());
    EXPECT_EQ(chroView.commands, (std::vector<std::pair<UINT, WORD>>{{channels[type], 0}})) << type;
  }
  chroView.commands.clear();
  // The nearest values outside 0 to 12 are refused before anything reaches the view.
  for (int16_t bad : {-1, 13}) EXPECT_FALSE(chro.Call("SetChromatogram", {Variant(bad)}).ToBool());
  EXPECT_TRUE(chroView.commands.empty());

  // The view reports whether it split.
  const struct {
    int16_t segments;
    bool split;
  } splits[] = {{2, true}, {4, true}, {0, false}, {1, false}, {-1, false}, {5, false}, {100, false}};
  // 2 and 4 split, while their outer neighbours 1 and 5 do not.
  for (const auto& s : splits) EXPECT_EQ(chro.Call("SplitTrace", {Variant(s.segments)}).ToBool(), s.split);
}

TEST_F(ChroViewTest, ArrangementAndFrame) {
  EXPECT_FALSE(chro.Get("ViewMaximized").ToBool());
  chro.Put("ViewMaximized", Variant(true));
  EXPECT_TRUE(chro.Get("ViewMaximized").ToBool());
  chro.Put("ViewMaximized", Variant(false));
  EXPECT_FALSE(chro.Get("ViewMaximized").ToBool());
  // Without a frame the write is ignored and the state reads as false. The call list below
  // accordingly holds a single "MaximizeFrame" although the property was set to true twice.
  chroView.hasFrame = false;
  chro.Put("ViewMaximized", Variant(true));
  EXPECT_FALSE(chro.Get("ViewMaximized").ToBool());

  chro.Put("OverlayTraces", Variant(true));
  EXPECT_TRUE(chroView.overlaid);
  EXPECT_TRUE(chro.Get("OverlayTraces").ToBool());
  chro.Put("ActiveTraceExpanded", Variant(true));
  EXPECT_TRUE(chro.Get("ActiveTraceExpanded").ToBool());
  chro.Put("ActiveTrace", Variant(int16_t(3)));
  EXPECT_EQ(chroView.activeTrace, 3);
  // Slot 9 is refused before the view is asked: the call list below has "SetActiveTrace 3" but no
  // entry for 9.
  chro.Put("ActiveTrace", Variant(int16_t(9)));
  EXPECT_EQ(chroView.activeTrace, 3);
  EXPECT_TRUE(chro.Call("AddTrace").ToBool());
  EXPECT_EQ(chroView.graphCount, 5);
  chro.Call("DisplayAllX");
  chro.Call("CopyDataToClipboard");
  chro.Call("PasteTraceDataFromClipboard");
  EXPECT_EQ(chroView.calls, (std::vector<std::string>{"MaximizeFrame", "RestoreFrame", "SetActiveTrace 3", "AddTrace",
                                                      "DisplayAllX", "CopyData", "PasteData"}));
  EXPECT_EQ(chroView.maximized, false);
  // Members record nothing themselves.
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(ChroViewTest, MembersRunUnderTheCallFlagAndRestoreIt) {
  bool inside = false;
  // The flags are sampled inside the command handler, the one moment when the member is still
  // running. After the call they are already reset.
  chroView.onCommand = [&](UINT) { inside = autoHost.InAutomationCall() && korvane::ui::AutomationMode(); };
  chro.Call("PrintTrace");
  EXPECT_TRUE(inside);
  EXPECT_FALSE(autoHost.InAutomationCall());
  EXPECT_FALSE(korvane::ui::AutomationMode());
  // After a raised error the user's next command shows its boxes again.
  korvane::automation::SetResultArrayFailure([] { return true; });
  VARIANT data;
  VariantInit(&data);
  LONG count = 0;
  // Called through the dual interface so that the error code itself can be compared. The forced
  // failure leaves the member by its error path, which has to restore both flags just as a normal
  // return does.
  EXPECT_EQ(dual->GetRawData(0.0, 0.0, &data, &count), korvane::automation::DualErrorCode(1004));
  // The hook is set through a free function and would outlast this test, making result arrays fail
  // in later ones.
  korvane::automation::SetResultArrayFailure(nullptr);
  // A failed call leaves the caller's variable empty, so there is no array to free.
  EXPECT_EQ(data.vt, VT_EMPTY);
  EXPECT_FALSE(autoHost.InAutomationCall());
  EXPECT_FALSE(korvane::ui::AutomationMode());
}

}  // namespace
