// The processing-command frame, result lines and the processing history with its menu and close prompt.
#include "app/document/tests/DocFixture.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace {

using doctesting::DocTest;
using korvane::ui::CmdUI;
using korvane::ui::Menu;
using korvane::ui::MenuItemSpec;
using korvane::ui::MenuModel;
using korvane::ui::testing::ScriptedBoxes;
namespace fs = std::filesystem;

std::vector<double> Ys(CKorvaneDoc& doc, int trace) {
  std::vector<double> y(doc.GetSpecTraceSize(trace));
  for (size_t i = 0; i < y.size(); ++i) y[i] = doc.SpecTrace(trace).GetYVal(static_cast<int>(i));
  return y;
}

class DocFrame : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("acq")));
    host.macroLines.clear();
    specView.hints.clear();
  }
  ProcessingStep Step(int source, int destination) {
    ProcessingStep step;
    step.source = source;
    step.destination = destination;
    step.suffix = "=>SM5";
    step.macroFirst = {"\t' Smooth spectrum trace"};
    step.macroOnSuccess = {"\tActiveDocument.SpecView.SmoothTrace"};
    return step;
  }
};

TEST_F(DocFrame, AStepCopiesWorksSuffixesRedetectsAndRecords) {
  const std::vector<double> before = Ys(*doc, 0);
  std::string shortTitle = doc->GetSpecTraceShortTitle(0);
  ASSERT_TRUE(doc->RunSpecProcessing(Step(0, 2), [](std::vector<double>& x, std::vector<double>& y) {
    EXPECT_EQ(x.size(), 4u);
    for (double& v : y) v *= 2.0;
    return true;
  }));
  EXPECT_EQ(Ys(*doc, 0), before);  // the source stays
  const std::vector<double> after = Ys(*doc, 2);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_DOUBLE_EQ(after[i], 2.0 * before[i]);
  const std::string title = doc->GetSpecTraceTitle(2);
  EXPECT_EQ(title.rfind(shortTitle + "=>SM5[BP = ", 0), 0u) << title;
  EXPECT_EQ(title, doc->GetSpecTraceShortTitle(2) +
                       StringPrintf("[BP = %.1f, %.0f]", doc->GetSpecBaseX(2), doc->GetSpecMaxY(2)));
  EXPECT_DOUBLE_EQ(doc->GetSpecMaxY(2), 2.0 * doc->GetSpecMaxY(0));
  EXPECT_EQ(specView.copiedRanges, (std::vector<std::pair<int, int>>{{0, 2}}));
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{0x10000002u});
  ASSERT_EQ(doc->GetSpecHistoryTitles()->size(), 1u);
  EXPECT_EQ(doc->GetSpecHistoryTitles()->front(), title);
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Smooth spectrum trace", "\tActiveDocument.SpecView.SmoothTrace"}));
  EXPECT_EQ(host.waitDepth, 0);
  EXPECT_GT(host.waitCount, 0);
}

TEST_F(DocFrame, AFailingStepLeavesTheTraceAndRecordsOnlyTheFirstLines) {
  const std::vector<double> before = Ys(*doc, 0);
  const std::string title = doc->GetSpecTraceTitle(0);
  const std::function<bool(std::vector<double>&, std::vector<double>&)> failures[] = {
      [](std::vector<double>&, std::vector<double>& y) {
        y[0] = -1.0;
        return false;
      },
      [](std::vector<double>&, std::vector<double>& y) {
        y.push_back(1.0);  // a result of another length
        return true;
      },
  };
  for (const auto& work : failures) {
    host.macroLines.clear();
    EXPECT_FALSE(doc->RunSpecProcessing(Step(0, 0), work));
    EXPECT_EQ(Ys(*doc, 0), before);
    EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
    EXPECT_EQ(host.macroLines, std::vector<std::string>{"\t' Smooth spectrum trace"});
  }
  EXPECT_TRUE(specView.hints.empty());
  EXPECT_TRUE(doc->GetSpecHistoryTitles()->empty());
  EXPECT_EQ(host.waitDepth, 0);
}

TEST_F(DocFrame, BadIndicesEndTheStep) {
  for (auto [source, destination] : {std::pair{-1, 0}, {0, 8}, {INT_MAX, 1}, {0, -1}}) {
    bool ran = false;
    auto work = [&](std::vector<double>&, std::vector<double>&) { return ran = true; };
    EXPECT_FALSE(doc->RunSpecProcessing(Step(source, destination), work));
    EXPECT_FALSE(doc->RunChroProcessing(Step(source, destination), work));
    EXPECT_FALSE(ran);
  }
}

TEST_F(DocFrame, AChromatogramStepAppendsItsSuffixAndHintsTheChromatogramView) {
  chroView.hints.clear();
  ProcessingStep step = Step(0, 1);
  step.suffix = "=>BC";
  ASSERT_TRUE(doc->RunChroProcessing(step, [](std::vector<double>&, std::vector<double>& y) {
    for (double& v : y) v -= 1.0;
    return true;
  }));
  EXPECT_EQ(doc->GetChroTraceTitle(1), "TIC=>BC");
  EXPECT_DOUBLE_EQ(doc->GetChroMaxY(1), doc->GetChroMaxY(0) - 1.0);
  EXPECT_EQ(chroView.hints, std::vector<uint32_t>{0x20000001u});
  EXPECT_TRUE(specView.copiedRanges.empty());
  ASSERT_EQ(doc->GetChroHistoryTitles()->size(), 1u);
}

TEST_F(DocFrame, ResultLinesNameTheDocument) {
  doc->ShowResultLine("Resolution = 2000");
  EXPECT_EQ(bar.resultPane, std::vector<std::string>{"Resolution = 2000 <<acq.spc>>"});
  EXPECT_EQ(bar.CallsStartingWith("ShowOutputBar"), std::vector<std::string>{"ShowOutputBar 1 0"});
  host.outputBar = nullptr;
  doc->ShowResultLine("nowhere");  // no output bar: nothing to write to
}

TEST_F(DocFrame, AReadOnlyFilesResultLinesSaySo) {
  const std::string path = WriteSpc("acq");
  WriteBytes(dir / "acq.set", "1 2\r\n");
  fs::permissions(dir / "acq.set", fs::perms::owner_read);
  answers.push_back(true);
  ASSERT_TRUE(Open(path));
  bar.resultPane.clear();
  doc->ShowResultLine("Resolution = 2000");
  EXPECT_EQ(bar.resultPane, std::vector<std::string>{"Resolution = 2000 <<acq.spc - (Read Only)>>"});
}

class DocHistory : public DocTest {
 protected:
  void Add(CKorvaneDoc& d, const std::string& title, int trace = 0) {
    d.SpecTrace(trace).SetTraceTitle(title);
    EXPECT_TRUE(d.AddSpecTraceToHistory(trace)) << title;
  }
  std::vector<std::string> Titles(const CKorvaneDoc& d) { return *d.GetSpecHistoryTitles(); }
  void Close() {
    ASSERT_TRUE(doc->SaveModified());
    doc->OnCloseDocument();
    doc.reset();
  }
};

TEST_F(DocHistory, SwitchedOffNothingIsAddedAndTheMenuIsGreyed) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  host.historyOptions.Set(0, 0, 1);
  EXPECT_FALSE(doc->IsHistoryEnabled());
  EXPECT_TRUE(doc->AddSpecTraceToHistory(0));
  EXPECT_TRUE(doc->AddChroTraceToHistory(0));
  host.historyOptions.Set(1, 0, 1);
  doc->m_bHistoryEnabled = FALSE;
  EXPECT_TRUE(doc->AddSpecTraceToHistory(0));
  EXPECT_TRUE(Titles(*doc).empty());
  EXPECT_TRUE(doc->GetChroHistoryTitles()->empty());

  MenuModel menu(
      {MenuItemSpec(Menu::kPopupId, "Processing &History",
                    {MenuItemSpec(5168, "TempTrace1"), MenuItemSpec(0, ""), MenuItemSpec(5161, "&Remove")})});
  CmdUI ui(5168, &menu, 0);
  const std::vector<std::string> none;
  CKorvaneDoc::UpdateHistoryMenu(&none, ui);
  EXPECT_FALSE(menu.enabledAt(0));
  CKorvaneDoc::UpdateHistoryMenu(nullptr, ui);
  EXPECT_FALSE(menu.enabledAt(0));
  EXPECT_EQ(menu.popupAt(0)->count(), 3);
}

TEST_F(DocHistory, TheMenuShowsAtMostSixNumberedTitles) {
  MenuModel menu({MenuItemSpec(5100, "&Smooth"), MenuItemSpec(Menu::kPopupId, "Processing &History",
                                                              {MenuItemSpec(5168, "TempTrace1"), MenuItemSpec(0, ""),
                                                               MenuItemSpec(5161, "&Remove")})});
  menu.enableAt(1, false);
  CmdUI ui(5168, &menu, 1);
  const std::vector<std::string> seven = {"a", "b", "c", "d", "e", "f", "g"};
  CKorvaneDoc::UpdateHistoryMenu(&seven, ui);
  EXPECT_TRUE(menu.enabledAt(1));
  Menu* popup = menu.popupAt(1);
  ASSERT_EQ(popup->count(), 8);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(popup->textAt(k), StringPrintf("&%d ", k + 1) + seven[k]);
    EXPECT_EQ(popup->idAt(k), 5168u + k);
  }
  EXPECT_EQ(popup->idAt(7), 5161u);
  const std::vector<std::string> two = {"x", "y"};
  CKorvaneDoc::UpdateHistoryMenu(&two, ui);
  ASSERT_EQ(popup->count(), 4);
  EXPECT_EQ(popup->textAt(0), "&1 x");
  EXPECT_EQ(popup->textAt(1), "&2 y");
  EXPECT_EQ(popup->idAt(3), 5161u);
}

TEST_F(DocHistory, EntriesAreStoredByTitleRestoredAndRemoved) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  EXPECT_FALSE(doc->AddSpecTraceToHistory(4));  // no points
  for (int bad : {-1, 8, INT_MAX}) {
    EXPECT_FALSE(doc->AddSpecTraceToHistory(bad));
    EXPECT_FALSE(doc->AddChroTraceToHistory(bad));
  }
  Add(*doc, "first");
  doc->OnNextSpectrum();
  Add(*doc, "second");
  Add(*doc, "first");  // replaces its entry
  EXPECT_EQ(Titles(*doc), (std::vector<std::string>{"second", "first"}));

  specView.hints.clear();
  ASSERT_TRUE(doc->RestoreSpecHistoryTrace("first", -1, 3));
  EXPECT_EQ(doc->GetSpecTraceTitle(3), "first");
  EXPECT_DOUBLE_EQ(doc->SpecTrace(3).GetXVal(0), 100.5);  // the replacing entry's data
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{0x10000003u});
  const std::string kept = doc->GetSpecTraceTitle(2);
  EXPECT_FALSE(doc->RestoreSpecHistoryTrace("unknown", -1, 2));
  EXPECT_FALSE(doc->RestoreSpecHistoryTrace(nullptr, -1, 2));
  for (auto [settings, trace] : {std::pair{-1, 8}, {8, 2}, {-2, 2}, {0, INT_MAX}})
    EXPECT_FALSE(doc->RestoreSpecHistoryTrace("first", settings, trace));
  EXPECT_EQ(doc->GetSpecTraceTitle(2), kept);

  doc->ChroTrace(0).SetTraceTitle("tic");
  ASSERT_TRUE(doc->AddChroTraceToHistory(0));
  ASSERT_TRUE(doc->RestoreChroHistoryTrace("TIC", 0, 5));  // titles match without regard to case
  EXPECT_EQ(doc->GetChroTraceSize(5), 3);

  doc->RemoveSpecHistory("unknown");
  doc->RemoveSpecHistory("second");
  EXPECT_EQ(Titles(*doc), std::vector<std::string>{"first"});
  doc->RemoveSpecHistory(nullptr);
  EXPECT_TRUE(Titles(*doc).empty());
}

TEST_F(DocHistory, ASeventeenthEntryIsRefusedAndTheUserToldOnce) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  for (int i = 1; i <= 16; ++i) Add(*doc, "t" + std::to_string(i));
  ScriptedBoxes boxes;
  boxes.expect(kTraceListFullMessage);
  doc->SpecTrace(0).SetTraceTitle("t17");
  EXPECT_FALSE(doc->AddSpecTraceToHistory(0));
  doc->SpecTrace(0).SetTraceTitle("t18");
  EXPECT_FALSE(doc->AddSpecTraceToHistory(0));
  Add(*doc, "t3");  // a known title still updates
  EXPECT_EQ(Titles(*doc).size(), 16u);
}

TEST_F(DocHistory, RestoringWithoutAFileEngineLeavesTheTraceWithoutCalibration) {
  CKorvaneDoc& d = NewDoc();
  const double x[] = {1000.0, 1500.0, 2000.0};
  const double y[] = {1.0, 9.0, 2.0};
  MALDITofCalEngine engine;
  vantortest::SetLinearInstrument(engine);
  engine.ComputeDefaultCal();
  d.SpecTrace(0).UpdateTraceData(x, y, 3, &engine, nullptr, 1.0, "cal[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  std::string context;
  ASSERT_TRUE(d.SpecTrace(0).GetCalibContext(context));
  ASSERT_TRUE(d.AddSpecTraceToHistory(0));
  ASSERT_TRUE(d.RestoreSpecHistoryTrace(d.GetSpecTraceTitle(0).c_str(), 0, 1));
  EXPECT_EQ(d.GetSpecCalEngine(1, 0), nullptr);
  EXPECT_EQ(d.GetSpecTraceSize(1), 3);
}

TEST_F(DocHistory, TheClosePromptDecidesSavePurgeOrCancel) {
  const std::string path = WriteSpc("acq");
  struct Case {
    const char* what;
    int answer;
    bool dontShow;
    bool closes;
    int action, show;
    bool kept;
  };
  const Case cases[] = {
      {"cancel", 2, false, false, 0, 1, false},
      {"save", 6, false, true, 1, 1, true},
      {"purge, don't show again", 7, true, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.historyOptions.Set(1, 0, 1);
    ASSERT_TRUE(Open(path));
    Add(*doc, "step");
    dialogs.historyAnswers = {{c.answer, c.dontShow}};
    dialogs.historyPrompts.clear();
    EXPECT_EQ(doc->SaveModified() != 0, c.closes);
    EXPECT_EQ(dialogs.historyPrompts, std::vector<std::string>{path});
    EXPECT_EQ(host.historyOptions.actionOnClose, c.action);
    EXPECT_EQ(host.historyOptions.showDialog, c.show);
    if (!c.closes) {
      EXPECT_NE(doc->GetAnalysis(), nullptr);
      doc->RemoveSpecHistory(nullptr);
      ASSERT_TRUE(doc->SaveModified());
    }
    doc->OnCloseDocument();
    host.historyOptions.Set(1, 0, 0);
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(Titles(*doc), c.kept ? std::vector<std::string>{"step"} : std::vector<std::string>{});
    doc->RemoveSpecHistory(nullptr);
    Close();
  }
}

TEST_F(DocHistory, WithoutThePromptOrUnderAnAutomationClientNothingIsAsked) {
  const std::string path = WriteSpc("acq");
  struct Case {
    const char* what;
    bool client;
    int action;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"prompt off, save", false, 1, {"new", "old"}},
      {"client, save: storage as it was", true, 1, {"old"}},
      {"client, purge", true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.automationClient = false;
    host.historyOptions.Set(1, 1, 0);
    ASSERT_TRUE(Open(path));
    doc->RemoveSpecHistory(nullptr);
    Add(*doc, "old");
    Close();

    host.automationClient = c.client;
    host.historyOptions.Set(1, c.action, c.client ? 1 : 0);
    ASSERT_TRUE(Open(path));
    Add(*doc, "new");
    Close();
    EXPECT_TRUE(dialogs.historyPrompts.empty());

    host.automationClient = false;
    host.historyOptions.Set(1, 1, 0);
    ASSERT_TRUE(Open(path));
    std::vector<std::string> titles = Titles(*doc);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, c.after);
  }
}

TEST_F(DocHistory, SavingKeepsStepsTakenAfterHistoryWasSwitchedOn) {
  const std::string path = WriteSpc("acq");
  host.historyOptions.Set(1, 1, 0);
  ASSERT_TRUE(Open(path));
  Add(*doc, "stored");
  Close();

  host.historyOptions.Set(0, 1, 0);  // off at the open: nothing loaded
  ASSERT_TRUE(Open(path));
  EXPECT_TRUE(Titles(*doc).empty());
  host.historyOptions.Set(1, 1, 0);
  Add(*doc, "later");
  Close();

  ASSERT_TRUE(Open(path));
  std::vector<std::string> titles = Titles(*doc);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"later", "stored"}));
}

// The open leaves the history file unread: a close that comes first must still keep or purge what it holds.
TEST_F(DocHistory, AStoredHistoryNeverLookedAtIsKeptOrPurgedByTheClose) {
  const std::string path = WriteSpc("acq");
  for (const int action : {1, 0}) {
    SCOPED_TRACE(action);
    host.historyOptions.Set(1, 1, 0);
    ASSERT_TRUE(Open(path));
    doc->RemoveSpecHistory(nullptr);
    Add(*doc, "stored");
    Close();

    host.historyOptions.Set(1, action, 0);
    ASSERT_TRUE(Open(path));
    Close();

    host.historyOptions.Set(1, 1, 0);
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(Titles(*doc), action ? std::vector<std::string>{"stored"} : std::vector<std::string>{});
    Close();
  }
}

TEST_F(DocHistory, AReadOnlyFileLoadsItsHistoryForBrowsing) {
  const std::string path = WriteSpc("acq");
  host.historyOptions.Set(1, 1, 0);
  ASSERT_TRUE(Open(path));
  Add(*doc, "stored");
  Close();

  WriteBytes(dir / "acq.set", "1 2\r\n");
  fs::permissions(dir / "acq.set", fs::perms::owner_read);
  answers.push_back(true);
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(Titles(*doc), std::vector<std::string>{"stored"});
  ASSERT_TRUE(doc->RestoreSpecHistoryTrace("stored", -1, 1));
  EXPECT_EQ(doc->GetSpecTraceTitle(1), "stored");
}

}  // namespace
