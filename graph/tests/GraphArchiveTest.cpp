/*
 * Checks the stored form of plot setups, traces and graph objects byte by byte. The tests write a
 * stream by hand or number its items, load it, compare the fields, and store the object again to
 * compare the bytes. Cut streams, streams with bad references and loads into drawn objects must be
 * refused. The setup test leans on kSetupItems: the field tables and the numbered stream both
 * count along that string, so a change to the layout has to be made in all of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graph/GraphObjects.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotSetup.h"
#include "graph/NQPlotTrace.h"
#include "platform/serial/Archive.h"
#include "platform/serial/testing/ByteStrings.h"

namespace {

using namespace serial::testing;
using F = NQPlotSetupFields;

// The setup's stream item by item: d a double, w a 16-bit word, i a 32-bit flag, s a string, o the graph.
const std::string kSetupItems = "ddddwdddddwwdd" + std::string(13, 'w') + std::string(11, 'i') +
                                "diwwwiswiiiwswiiiwswiiiiiiiswswiiiwoddddwwiiwwwwwwswiiiwiw";

// Every item holding its own number (strings "s" and the number), the graph null.
Bytes NumberedSetupStream(const std::function<int(int)>& valueOf = [](int item) { return item; }) {
  Bytes out;
  // Items count from 1, as in the field tables below, hence the item - 1 into the string.
  for (int item = 1; item <= int(kSetupItems.size()); ++item) {
    // valueOf lets a caller swap the number of single items while the layout stays the same; by
    // default an item holds its own number.
    const int v = valueOf(item);
    switch (kSetupItems[item - 1]) {
      case 'd':
        out = Cat({out, Doubles({double(v)})});
        break;
      case 'w':
        out = Cat({out, Le16(uint16_t(v))});
        break;
      case 'i':
        out = Cat({out, Le32(uint32_t(v))});
        break;
      case 's':
        // The length byte 3 is right because the string items run from 45 to 89: an s and two
        // digits.
        out = Cat({out, {3}, Text("s" + std::to_string(v))});
        break;
      default:
        out = Cat({out, {0, 0}});
        break;
    }
  }
  return out;
}

// The items of each field in the stream (the later one where a field is stored twice).
const std::vector<std::pair<double F::*, int>> kDoubleItems = {
    {&F::PlotAreaX1, 1},   {&F::PlotAreaX2, 2},   {&F::PlotAreaY1, 3},   {&F::PlotAreaY2, 4},  {&F::YMax, 6},
    {&F::YMin, 7},         {&F::ZoomFactor, 10},  {&F::XMin, 13},        {&F::XMax, 14},       {&F::MinYUpperBound, 39},
    {&F::PctYDispMin, 75}, {&F::PctYDispMax, 76}, {&F::AbsYDispMin, 77}, {&F::AbsYDispMax, 78}};
// Words 21 and 22 have no row: they belong to fields stored a second time as 26 and 27, and the
// later value wins. Doubles 8 and 9 give way to 75 and 76 in the same way.
const std::vector<std::pair<uint16_t F::*, int>> kWordItems = {{&F::PlotMode, 5},
                                                               {&F::SelMode, 11},
                                                               {&F::AutoScaleMode, 12},
                                                               {&F::GraphBckgrnd, 15},
                                                               {&F::PlotBckgrnd, 16},
                                                               {&F::AxisColor, 17},
                                                               {&F::GraphTitleColor, 18},
                                                               {&F::PeakSelectColor, 19},
                                                               {&F::PeakTextColor, 20},
                                                               {&F::PlotType, 23},
                                                               {&F::PlotColor, 24},
                                                               {&F::PlotStyle, 25},
                                                               {&F::AxisLabelColor, 26},
                                                               {&F::AxisTitleColor, 27},
                                                               {&F::FocusedColor, 41},
                                                               {&F::NotFocusedColor, 42},
                                                               {&F::AxisLabelSetColor, 43},
                                                               {&F::GraphTitleSize, 46},
                                                               {&F::PlotWidth, 50},
                                                               {&F::AxisLabelSize, 52},
                                                               {&F::AxisWidth, 56},
                                                               {&F::AxisTickLabelSize, 58},
                                                               {&F::PeakLabelSize, 67},
                                                               {&F::GrAnnotationSize, 69},
                                                               {&F::GrAnnotationTextColor, 73},
                                                               {&F::CompressionMode, 79},
                                                               {&F::OverlayScaling, 80},
                                                               {&F::DataCursorType, 83},
                                                               {&F::DataCursorYLabel, 84},
                                                               {&F::DataCursorXXLabel, 85},
                                                               {&F::DataCursorWidth, 86},
                                                               {&F::DataCursorStyle, 87},
                                                               {&F::DataCursorColor, 88},
                                                               {&F::DataCursorSize, 90},
                                                               {&F::DataCursorLabelPrecision, 94},
                                                               {&F::PeakLabelStyle, 96}};
const std::vector<std::pair<int32_t F::*, int>> kFlagItems = {
    {&F::XAxisOn, 28},           {&F::LeftYAxisOn, 29},        {&F::RightYAxisOn, 30},      {&F::PlotTitleOn, 31},
    {&F::HighlightOn, 32},       {&F::SelBoxOn, 33},           {&F::PeakLabelOn, 34},       {&F::GridOn, 35},
    {&F::DataCursorOn, 36},      {&F::ZeroBaseline, 37},       {&F::UseMinYUpperBound, 38}, {&F::AxisLabelsOn, 40},
    {&F::SameSettings, 44},      {&F::GraphTitleBold, 47},     {&F::GraphTitleItal, 48},    {&F::GraphTitleUnder, 49},
    {&F::AxisLabelBold, 53},     {&F::AxisLabelItal, 54},      {&F::AxisLabelUnder, 55},    {&F::AxisTickLabelBold, 59},
    {&F::AxisTickLabelItal, 60}, {&F::AxisTickLabelUnder, 61}, {&F::LinkMode, 62},          {&F::PeakLabelBold, 63},
    {&F::PeakLabelItal, 64},     {&F::PeakLabelUnder, 65},     {&F::GrAnnotationBold, 70},  {&F::GrAnnotationItal, 71},
    {&F::GrAnnotationUnder, 72}, {&F::PeakLabelMode, 81},      {&F::OverlayAutoColor, 82},  {&F::DataCursorBold, 91},
    {&F::DataCursorItal, 92},    {&F::DataCursorUnder, 93},    {&F::PeakBoundsOn, 95}};
const std::vector<std::pair<std::string F::*, int>> kTextItems = {
    {&F::GraphTitleFont, 45}, {&F::AxisLabelFont, 51},    {&F::AxisTickLabelFont, 57},
    {&F::PeakLabelFont, 66},  {&F::GrAnnotationFont, 68}, {&F::DataCursorFont, 89}};

TEST(SetupArchive, TheNinetySixItemsLoadIntoTheirFieldsAndStoreBack) {
  // The tables name items by position, so a letter added or lost would shift the numbers after it.
  // The count is checked before anything is read.
  ASSERT_EQ(kSetupItems.size(), 96u);
  const Bytes numbered = NumberedSetupStream();
  NQPlotSetup setup;
  setup.RoundXAxis = 0;  // not in the stream: kept
  serial::Archive load(numbered.data(), numbered.size());
  setup.Serialize(load);
  ASSERT_TRUE(load.ok()) << load.error();
  // Nothing may be left over; a load that stops an item early would still have filled the fields
  // before it.
  EXPECT_EQ(load.remaining(), 0u);
  // Field and item number agree only if the item was read from its own position: item 39 must land
  // in MinYUpperBound as 39.0.
  for (auto [field, item] : kDoubleItems) EXPECT_EQ(setup.*field, item) << "item " << item;
  for (auto [field, item] : kWordItems) EXPECT_EQ(setup.*field, item) << "item " << item;
  for (auto [field, item] : kFlagItems) EXPECT_EQ(setup.*field, item) << "item " << item;
  for (auto [field, item] : kTextItems) EXPECT_EQ(setup.*field, "s" + std::to_string(item)) << "item " << item;
  EXPECT_EQ(setup.RoundXAxis, 0);
  EXPECT_EQ(setup.Graph, nullptr);

  // Stored again, the fields stored twice carry the value read last in both places.
  Bytes again;
  serial::Archive store(again);
  setup.Serialize(store);
  // The key is the earlier item, the value the later item of the same field. Item 8 was loaded as
  // 8 and then overwritten by item 75, so it is stored as 75.
  const std::map<int, int> later = {{8, 75}, {9, 76}, {21, 26}, {22, 27}};
  EXPECT_EQ(again, NumberedSetupStream([&](int item) { return later.count(item) ? later.at(item) : item; }));

  // A stream one byte short changes nothing.
  NQPlotSetup untouched;
  // The cut falls in item 96, the last word, after 95 items that can be read. The defaults survive
  // only if the fields are filled after the whole stream has been read.
  serial::Archive shortLoad(numbered.data(), numbered.size() - 1);
  untouched.Serialize(shortLoad);
  EXPECT_FALSE(shortLoad.ok());
  EXPECT_EQ(untouched.PlotAreaX1, NQPlotSetup().PlotAreaX1);
  EXPECT_EQ(untouched.GraphTitleFont, "Arial");
}

// A graph's own setup stored as an object: its class record, and the graph as a new object of its class; loading
// makes a new, empty graph that the archive holds.
TEST(SetupArchive, TheGraphIsStoredAsAnObjectAndLoadedAsANewGraph) {
  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  graph.Setup().YMax = 250;
  Bytes bytes;
  serial::Archive store(bytes);
  // Writes through the object interface, which puts the class record in front; calling Serialize
  // alone, as the test before does, writes the fields only.
  store.WriteObject(&graph.Setup());
  ASSERT_TRUE(store.ok());
  // A class met for the first time is written as FF FF, then two words, the second holding the
  // name length 11, then the name.
  const Bytes head = Cat({{0xFF, 0xFF, 100, 0, 11, 0}, Text("NQPlotSetup")});
  const Bytes graphRecord = Cat({{0xFF, 0xFF, 100, 0, 11, 0}, Text("NQPlotGraph")});
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
  // The graph's record stands somewhere behind the setup fields, so it is searched for instead of
  // being counted to.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), graphRecord.begin(), graphRecord.end()), bytes.end());

  serial::Archive load(bytes.data(), bytes.size());
  load.Register(NQPlotSetup::kArchiveClass);
  std::unique_ptr<NQPlotSetup> setup = load.ReadOwnedObject<NQPlotSetup>();
  ASSERT_TRUE(load.ok()) << load.error();
  EXPECT_EQ(load.remaining(), 0u);
  EXPECT_EQ(setup->YMax, 250.0);
  ASSERT_NE(setup->Graph, nullptr);
  EXPECT_NE(setup->Graph, &graph);
  // The setup holds a plain pointer, so the graph still belongs to the archive; ReleaseObjects
  // hands it over, and the list here then keeps it alive.
  auto loose = load.ReleaseObjects();
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0].get(), setup->Graph);
}

// A trace by hand, with no graph: loaded, its fields; stored again, the same bytes.
TEST(TraceArchive, TheStreamByHandLoadsAndStoresBack) {
  const Bytes bytes = Cat({{0, 0},  // no graph
                           Le16(2),
                           Le16(7),                         // trace index, reserved
                           Doubles({2.0, 4.0, 1.5, 0.25}),  // scale, blow factor, offset, second offset
                           Le32(1),
                           Le16(4),
                           Le16(9),
                           Le16(1),  // visible, plot type, colour, line style
                           Le32(2),
                           Doubles({10, 1, 20, 3})});  // two display points
  NQPlotTrace trace;
  serial::Archive load(bytes.data(), bytes.size());
  trace.Serialize(load);
  ASSERT_TRUE(load.ok()) << load.error();
  EXPECT_EQ(trace.TraceIndex(), 2);
  EXPECT_EQ(trace.m_nReserved, 7);
  EXPECT_EQ(trace.m_rScale, 2.0);
  EXPECT_EQ(trace.m_rBlowFactor, 4.0);
  EXPECT_EQ(trace.m_rOffset, 1.5);
  EXPECT_EQ(trace.m_rSecondOffset, 0.25);
  EXPECT_EQ(trace.IsVisible(), 1);
  EXPECT_EQ(trace.GetPlotType(), 4);
  ASSERT_EQ(trace.DisplayCount(), 2u);
  // Points are stored as X, Y pairs: 10, 1, 20, 3 gives the second point as 20 and 3.
  EXPECT_EQ(trace.DisplayX()[1], 20.0);
  EXPECT_EQ(trace.DisplayY()[1], 3.0);
  EXPECT_EQ(trace.GetDataSet(), nullptr);
  trace.BlowTrace(2.0);  // no graph: nothing to do
  Bytes again;
  serial::Archive store(again);
  trace.Serialize(store);
  EXPECT_EQ(again, bytes);

  // More points than a trace holds, a short stream, and a trace a graph draws are refused.
  Bytes tooMany = bytes;
  // The point count starts at byte 48: three words, four doubles, the visible flag and three more
  // words make 6 + 32 + 4 + 6. The bytes 01 14 read low byte first as 0x1401 = 5121.
  tooMany[48] = 0x01, tooMany[49] = 0x14;  // 5121
  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    NQPlotTrace* into;
  };
  // Shared by two cases, which works because a refused load must leave it as new.
  NQPlotTrace fresh;
  for (const Case& c :
       {Case{"5121 points", tooMany, &fresh}, Case{"short", Bytes(bytes.begin(), bytes.end() - 1), &fresh},
        Case{"drawn", bytes, graph.GetTrace(0)}}) {
    SCOPED_TRACE(c.name);
    serial::Archive bad(c.bytes.data(), c.bytes.size());
    c.into->Serialize(bad);
    EXPECT_FALSE(bad.ok());
    // The stream holds index 2 and scale 2.0; index 0 and scale 1.0 show that neither was taken
    // over.
    EXPECT_EQ(c.into->TraceIndex(), 0);
    EXPECT_EQ(c.into->m_rScale, 1.0);
  }
}

// A drawn trace stored with its graph reference loads into a new trace with its display points.
TEST(TraceArchive, ADrawnTraceStoresItsDisplayPoints) {
  NQPlotGraph graph(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  const double x[] = {1, 2, 3, 4}, y[] = {5, 7, 6, 8};
  graph.SetGraphData(x, y, 4, DBL_MAX, -DBL_MAX, 0);
  NQPlotTrace* trace = graph.GetTrace(0);
  // Asks for the display points of 0..5, which covers all four data points; the check below makes
  // sure there is something to compare.
  trace->UpdateTraceData(0, 5, 0);
  ASSERT_GT(trace->DisplayCount(), 0u);
  Bytes bytes;
  serial::Archive store(bytes);
  store.WriteObject(trace);
  ASSERT_TRUE(store.ok());
  serial::Archive load(bytes.data(), bytes.size());
  load.Register(NQPlotTrace::kArchiveClass);
  std::unique_ptr<NQPlotTrace> back = load.ReadOwnedObject<NQPlotTrace>();
  ASSERT_TRUE(load.ok()) << load.error();
  ASSERT_EQ(back->DisplayCount(), trace->DisplayCount());
  for (uint32_t i = 0; i < trace->DisplayCount(); ++i) {
    EXPECT_EQ(back->DisplayX()[i], trace->DisplayX()[i]);
    EXPECT_EQ(back->DisplayY()[i], trace->DisplayY()[i]);
  }
  EXPECT_EQ(back->GetPlotColor(), 65535);       // no kit objects
  EXPECT_EQ(load.ReleaseObjects().size(), 1u);  // the new graph
}

// Each graph object stored as an object: its stream by hand; loaded and stored again, the same bytes; every
// shorter stream refused.
TEST(GraphObjectArchive, EachFormByHandLoadsAndStoresBack) {
  // The objects get no graph, so their graph reference is stored as 0 0.
  PlotAxis axis(nullptr);
  axis.SetTitle("m/z");
  PeakLine line(nullptr, 5);
  line.SetPosition(1, 2, 3, 4);
  PeakLabel label(nullptr);
  label.SetPosition(6, 7);
  std::unique_ptr<serial::ArchiveObject> plain(GraphObject::kArchiveClass.create());
  PeakObject marker(nullptr);
  marker.m_nTraceIndex = 3;
  marker.m_bFree = 0;
  // The marker already has its lines and label after construction; the positions differ so that
  // swapped parts show in the bytes.
  marker.m_pLeftBound->SetPosition(10, 10, 0, 50);
  marker.m_pRightBound->SetPosition(20, 20, 0, 40);
  marker.m_pBaseline->SetPosition(10, 20, 1, 2);
  marker.m_pLabel->SetPosition(15, 55);
  auto record = [](const char* name) {
    return Cat({{0xFF, 0xFF, 100, 0, uint8_t(std::string(name).size()), 0}, Text(name)});
  };
  struct Case {
    const char* name;
    serial::ArchiveObject* object;
    Bytes bytes;
  };
  // Classes and objects share one numbering, from 1 in order of appearance. A later use of a class
  // is its number with the top bit set, low byte first, so 03 80 is class 3. The 2 0 before a
  // line's width names the marker as the owner of the line.
  const std::vector<Case> cases = {
      {"GraphObject", plain.get(), Cat({record("GraphObject"), {0, 0}})},
      {"PlotAxis", &axis, Cat({record("PlotAxis"), {0, 0}, Le16(14), Le16(10), Le16(3), Text("m/z")})},
      {"PeakLine", &line, Cat({record("PeakLine"), {0, 0}, Le16(5), Doubles({1, 2, 3, 4})})},
      {"PeakLabel", &label, Cat({record("PeakLabel"), {0, 0}, Doubles({6, 7})})},
      // the marker is object 2; PeakLine is class 3, its lines 4 to 6; PeakLabel class 7
      {"PeakObject", &marker,
       Cat({record("PeakObject"),
            {0, 0},
            Le16(3),
            Le32(0),
            record("PeakLine"),
            {2, 0},
            Le16(5),
            Doubles({10, 10, 0, 50}),
            {0x03, 0x80},
            {2, 0},
            Le16(5),
            Doubles({20, 20, 0, 40}),
            {0x03, 0x80},
            {2, 0},
            Le16(1),
            Doubles({10, 20, 1, 2}),
            record("PeakLabel"),
            {2, 0},
            Doubles({15, 55})})},
  };
  // The archive refers to the bytes it is given, so the buffer has to live as long as the result.
  auto loader = [](const Bytes& b) {
    auto ar = std::make_unique<serial::Archive>(b.data(), b.size());
    for (const serial::ArchiveClass* c :
         {&GraphObject::kArchiveClass, &PlotAxis::kArchiveClass, &PeakLine::kArchiveClass, &PeakLabel::kArchiveClass,
          &PeakObject::kArchiveClass})
      ar->Register(*c);
    return ar;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes;
    serial::Archive store(bytes);
    store.WriteObject(c.object);
    ASSERT_TRUE(store.ok());
    // Compared with the hand-written bytes before loading, since a round trip alone cannot tell
    // whether the layout is right.
    EXPECT_EQ(bytes, c.bytes);

    auto load = loader(bytes);
    std::unique_ptr<serial::ArchiveObject> back = load->ReadOwnedObject<serial::ArchiveObject>();
    ASSERT_TRUE(load->ok()) << load->error();
    EXPECT_EQ(&back->GetArchiveClass(), &c.object->GetArchiveClass());
    Bytes again;
    serial::Archive restore(again);
    restore.WriteObject(back.get());
    EXPECT_EQ(again, bytes);

    // Cuts at every length from 0 to one byte short. No prefix may yield an object, even where it
    // ends on the border between two items.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      const Bytes prefix(bytes.begin(), bytes.begin() + cut);  // the archive reads it in place
      auto shortLoad = loader(prefix);
      EXPECT_EQ(shortLoad->ReadOwnedObject<serial::ArchiveObject>(), nullptr);
      EXPECT_FALSE(shortLoad->ok());
    }
  }

  // The loaded marker's lines and label belong to it and name it as their owner; its peak record is cleared.
  auto load = loader(cases.back().bytes);
  std::unique_ptr<PeakObject> back = load->ReadOwnedObject<PeakObject>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->m_pRightBound->m_pOwner, back.get());
  EXPECT_EQ(back->m_pLabel->m_pOwner, back.get());
  EXPECT_EQ(back->m_pBaseline->m_nWidth, 1);
  EXPECT_EQ(back->m_pPeak, nullptr);
  // An empty list means that the lines and the label passed from the archive to the marker; had
  // they stayed, they would have two owners.
  EXPECT_TRUE(load->ReleaseObjects().empty());

  // A marker without its label, one whose baseline is its left bound again, and a marker a graph draws.
  const Bytes& full = cases.back().bytes;
  // The marker's head, its first line with the class record, the two others by class tag, the label.
  const size_t head = 16 + 2 + 2 + 4, firstLine = 14 + 2 + 2 + 32, nextLine = 2 + 2 + 2 + 32, labelBytes = 15 + 2 + 16;
  // 24 + 50 + 2 * 38 + 33 = 183 bytes. The cuts below depend on these sizes, so they are checked
  // first.
  ASSERT_EQ(full.size(), head + firstLine + 2 * nextLine + labelBytes);
  // A null reference stands where the label was. The stream is not short, so the refusal has to
  // come from a check on the label itself.
  const Bytes noLabel = Cat({Bytes(full.begin(), full.end() - labelBytes), {0, 0}});
  // The baseline entry is replaced by 4 0, a reference to object 4, the left bound. Accepting it
  // would leave one line held by two members.
  const Bytes sameLine = Cat({Bytes(full.begin(), full.begin() + head + firstLine + nextLine),
                              {4, 0},
                              Bytes(full.end() - labelBytes, full.end())});
  for (const Bytes& b : {noLabel, sameLine}) {
    auto bad = loader(b);
    EXPECT_EQ(bad->ReadOwnedObject<PeakObject>(), nullptr);
    EXPECT_FALSE(bad->ok());
  }
  NQPlotGraph graph(0, 1, 0, 1, 1, 1, 0, nullptr, 0);
  PeakObject* drawn = graph.GetPeakObject(0);
  ASSERT_TRUE(drawn && drawn->m_pLeftBound->m_hLine);
  // Remembered to show afterwards that the refused load did not replace the line drawn by the kit.
  const uint16_t kitLine = drawn->m_pLeftBound->m_hLine;
  // Skips the 16 bytes of the class record, 6 and the 10 letters of PeakObject, because Serialize
  // starts at the fields.
  serial::Archive intoDrawn(full.data() + 16, full.size() - 16);
  drawn->Serialize(intoDrawn);
  EXPECT_FALSE(intoDrawn.ok());
  EXPECT_EQ(drawn->m_pLeftBound->m_hLine, kitLine);
}

}  // namespace
