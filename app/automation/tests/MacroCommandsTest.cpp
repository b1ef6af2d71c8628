/*
 * Tests the commands that record, run, list and assign macros, the settings for the macros run at
 * file open and close, and the dialogs in front of them. Dialogs are answered through runDialog or
 * a headless script, and message boxes through ScriptedBoxes. A fixture test calls Start to bring
 * up the host, then the project, then the module text; a macro line such as Application.Ping ends
 * up as a call on the fake app object, where it can be counted. The settings tests work on the
 * object alone or with a temporary registry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/automation/CAutoMacroSettings.h"
#include "app/automation/MacroCommands.h"
#include "app/automation/MacroDialogs.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"
#include "platform/vba/testing/FakeDispatch.h"
#include "platform/core/testing/TempFolder.h"

namespace {

using namespace korvane::automation;
using korvane::ui::CmdUI;
using korvane::ui::DialogBase;
using korvane::ui::IDCANCEL;
using korvane::ui::IDOK;
using korvane::ui::Notify;
using korvane::ui::testing::ScriptedBoxes;
using korvane::vba::testing::FakeDispatch;

class MacroCommandsTest : public ::testing::Test {
 protected:
  MacroCommandsTest() {
    dir_ = korvane::testing::MakeTempFolder("korvane-macros");
    setenv("KORVANE_MACRO_DIR", dir_.c_str(), 1);
    RegisterMacroCommands();
  }
  ~MacroCommandsTest() override {
    // Shutdown comes first, while global and app still exist, since the runtime was given global
    // as its global object. The macro folder goes last.
    macros.Shutdown();
    unsetenv("KORVANE_MACRO_DIR");
    std::filesystem::remove_all(dir_);
  }
  // A started program: the host, the project, and `text` as module "Macros".
  void Start(const std::string& text = {}) {
    // InitVBA must precede OpenProject, and both must precede the module text. A failed ASSERT
    // here returns from Start only; the test body goes on.
    ASSERT_TRUE(macros.InitVBA(nullptr));
    ASSERT_TRUE(macros.OpenProject());
    // Without text no module is added here; a recording still ends up in one named Macros, as
    // ADescriptionCannotTurnIntoStatements shows.
    if (!text.empty()) SetMacros(text);
    macros.host().Runtime()->SetGlobalObject(global.Get());
    global->KnowsOnly({"Application"});
    global->SetChild("Application", app.Get());
  }
  void SetMacros(const std::string& text) {
    korvane::vba::MacroRuntime* rt = macros.host().Runtime();
    if (rt->FindModule("Macros") < 0) rt->AddModule("Macros");
    rt->SetModuleText(static_cast<size_t>(rt->FindModule("Macros")), text);
  }
  const std::string& Module() { return macros.host().Runtime()->ModuleText(0); }
  std::optional<bool> Enabled(UINT id) {
    // OnCmdMsg with a CmdUI asks how the item should look; with nullptr, as in the tests below, it
    // runs the command. An empty result means that no state was set, which is different from
    // disabled.
    CmdUI ui(id);
    macros.OnCmdMsg(id, &ui);
    return ui.enabled();
  }

  std::string dir_;
  korvane::ui::testing::TempRegistry registry;
  MacroCommands macros;
  korvane::com::ComPtr<FakeDispatch> global = FakeDispatch::Create("global"), app = FakeDispatch::Create("app");
};

// The Record Macro dialog answered by a script: the entries typed, then OK or Cancel.
std::function<int(DialogBase&)> RecordDialog(std::vector<std::pair<std::string, int>> answers,
                                             std::vector<std::string>* proposed = nullptr) {
  // A std::function may be copied, so the remaining answers sit behind a shared pointer and every
  // copy takes from the same queue.
  auto left = std::make_shared<std::vector<std::pair<std::string, int>>>(std::move(answers));
  return [left, proposed](DialogBase& d) {
    auto& dialog = dynamic_cast<CRecordMacroDlg&>(d);
    if (proposed) proposed->push_back(dialog.GetName() + "|" + dialog.GetDescription());
    // An exhausted script cancels, which also ends the loop that asks again after a taken name.
    if (left->empty()) return static_cast<int>(IDCANCEL);
    auto [name, answer] = left->front();
    left->erase(left->begin());
    if (!name.empty()) dialog.SetName(name);
    return answer;
  };
}

TEST_F(MacroCommandsTest, RecordNewMacroProposesFreeNamesAndWritesTheDescriptionLines) {
  Start("Sub Macro2()\nEnd Sub\n");
  std::vector<std::string> proposed;
  // The first proposal is Macro1; Cancel records nothing and leaves the recorder idle.
  macros.runDialog = RecordDialog({{"", IDCANCEL}}, &proposed);
  macros.OnRecordNewMacro();
  EXPECT_EQ(macros.project()->m_nRecordState, 0);
  // Macro2 exists, so the next command proposes Macro3.
  macros.runDialog = RecordDialog({{"", IDOK}}, &proposed);
  macros.OnRecordNewMacro();
  // The proposal counter moves on even after Cancel: Macro1 is still free the second time, but the
  // search continues at Macro2, finds it taken and stops at Macro3.
  ASSERT_EQ(proposed.size(), 2u);
  EXPECT_EQ(proposed[0].substr(0, proposed[0].find('|')), "Macro1");
  EXPECT_EQ(proposed[1].substr(0, proposed[1].find('|')), "Macro3");
  EXPECT_EQ(proposed[1].rfind("Macro3|Korvane Macro Recorded ", 0), 0u) << proposed[1];
  EXPECT_EQ(macros.project()->m_nRecordState, 2);
  EXPECT_EQ(Enabled(ID_RECORD_NEW_MACRO), false);
  EXPECT_EQ(Enabled(ID_STOP_MACRO_RECORDING), true);
  // A line sent during recording lands in the macro; the one sent after the stop is dropped, as
  // the module text below shows.
  macros.RecordMacroLine("\tApplication.Ping");
  macros.OnStopMacroRecording();
  EXPECT_EQ(Enabled(ID_RECORD_NEW_MACRO), true);
  EXPECT_EQ(Enabled(ID_STOP_MACRO_RECORDING), false);
  macros.RecordMacroLine("\tApplication.Lost");
  const std::string date = proposed[1].substr(proposed[1].find('|') + 1);
  EXPECT_EQ(Module(), "Sub Macro2()\nEnd Sub\n\nSub Macro3()\n\t' " + date + "\n\t'\n\tApplication.Ping\nEnd Sub\n");
  EXPECT_EQ(macros.RunMacroByName("Macros.Macro3"), TRUE);
  EXPECT_EQ(app->Calls().size(), 1u);
}

TEST_F(MacroCommandsTest, ATakenNameAsksAgainAndBadNamesStartNothing) {
  Start("Sub Taken()\nEnd Sub\n");
  {
    // The already-exists message, then the dialog again with the user's entries.
    ScriptedBoxes boxes;
    // Names are compared without case, as is usual in Visual Basic: the module has Taken and the
    // user types taken.
    boxes.expect("Macro \"taken\" already exists...please choose another name.");
    std::vector<std::string> seen;
    macros.runDialog = RecordDialog({{"taken", IDOK}, {"", IDCANCEL}}, &seen);
    macros.OnRecordNewMacro();
    // The mask 0xF0 keeps the icon bits of the box type and drops the button bits.
    EXPECT_EQ(boxes.shown().at(0).type & 0xF0, korvane::ui::MB_ICONINFORMATION);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].substr(0, seen[1].find('|')), "taken");
  }
  // The names are empty, start with a digit, hold a space, are a keyword, are too long, or contain
  // a quote, a line break or bytes outside ASCII. After each the recorder must be idle and the
  // module unchanged, so a refused start leaves no half-made Sub.
  for (const std::string& bad :
       {std::string(), std::string("1x"), std::string("a b"), std::string("Sub"), std::string(300, 'a'),
        std::string("a\"b"), std::string("a\nb"), std::string("\xE9t\xE9")}) {
    ScriptedBoxes boxes;
    boxes.expect("Error trying to record macro \"" + bad + "\".");
    macros.runDialog = [bad](DialogBase& d) {
      auto& dialog = dynamic_cast<CRecordMacroDlg&>(d);
      dialog.SetName(bad);
      return static_cast<int>(IDOK);
    };
    // An empty name is "Macros." which exists as no procedure: the start itself refuses it.
    macros.OnRecordNewMacro();
    EXPECT_EQ(macros.project()->m_nRecordState, 0) << bad;
    EXPECT_EQ(Module(), "Sub Taken()\nEnd Sub\n") << bad;
  }
}

TEST_F(MacroCommandsTest, ADescriptionCannotTurnIntoStatements) {
  Start();
  macros.runDialog = [](DialogBase& d) {
    auto& dialog = dynamic_cast<CRecordMacroDlg&>(d);
    // Carriage return, line feed and tab each become one space, so the line break leaves two. Kept
    // as it is, the break would end the comment line and Application.Ping would stand as a
    // statement; the empty call list after the run shows that it does not. The 10000 further
    // characters must survive uncut.
    dialog.SetDescription("first\r\nApplication.Ping\tx" + std::string(10000, 'd'));
    return static_cast<int>(IDOK);
  };
  macros.OnRecordNewMacro();
  ASSERT_EQ(macros.project()->m_nRecordState, 2);
  macros.OnStopMacroRecording();
  EXPECT_EQ(Module(), "Sub Macro1()\n\t' first  Application.Ping x" + std::string(10000, 'd') + "\n\t'\nEnd Sub\n");
  EXPECT_EQ(macros.RunMacroByName("Macros.Macro1"), TRUE);
  EXPECT_TRUE(app->Calls().empty());
}

TEST_F(MacroCommandsTest, AHundredTakenNamesProposeTheLastAndTheCounterIsNeverReset) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += StringPrintf("Sub Macro%d()\nEnd Sub\n", i);
  Start(text);
  std::vector<std::string> seen;
  ScriptedBoxes boxes;
  // The search gives up after 100 numbers and proposes the last one, Macro100, although it is
  // taken, so the usual message follows. The counter then stands at 101, which is free, and the
  // next command proposes Macro101.
  boxes.expect("Macro \"Macro100\" already exists...please choose another name.");
  macros.runDialog = RecordDialog({{"", IDOK}, {"", IDCANCEL}}, &seen);
  macros.OnRecordNewMacro();
  EXPECT_EQ(seen.at(0).substr(0, seen[0].find('|')), "Macro100");
  EXPECT_EQ(macros.nextProposal(), 101);
  macros.runDialog = RecordDialog({}, &seen);
  macros.OnRecordNewMacro();
  EXPECT_EQ(seen.back().substr(0, seen.back().find('|')), "Macro101");
}

TEST_F(MacroCommandsTest, UpdateRulesWithAndWithoutTheProject) {
  bool active = false;
  macros.hasActiveDocument = [&] { return active; };
  // Without the project the three rules leave the items as they are.
  for (UINT id : {ID_MACROS, ID_RECORD_NEW_MACRO, ID_STOP_MACRO_RECORDING}) EXPECT_EQ(Enabled(id), std::nullopt) << id;
  Start("Sub A()\nEnd Sub\n");
  EXPECT_EQ(Enabled(ID_MACROS), false);
  active = true;
  EXPECT_EQ(Enabled(ID_MACROS), true);
  EXPECT_EQ(Enabled(ID_RECORD_NEW_MACRO), true);
  EXPECT_EQ(Enabled(ID_STOP_MACRO_RECORDING), false);
  // ID_RUN_MACRO1 + 2 belongs to m_strMacroButton[2], the third button, which is disabled until
  // that slot holds a name.
  EXPECT_EQ(Enabled(ID_RUN_MACRO1 + 2), false);
  macros.m_strMacroButton[2] = "Macros.A";
  EXPECT_EQ(Enabled(ID_RUN_MACRO1 + 2), true);
  // Texts, prompts and accelerators.
  const korvane::ui::CommandInfo* editor = korvane::ui::FindCommand(ID_VISUAL_BASIC_EDITOR);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->shortcut, "Alt+F11");
  EXPECT_EQ(korvane::ui::FindCommand(ID_MACROS)->shortcut, "Alt+F8");
  EXPECT_EQ(korvane::ui::FindCommand(ID_AUTOMATIC_MACROS)->menuText, "A&utomatic Macros ...");
  EXPECT_EQ(korvane::ui::LoadString(ID_AUTOMATIC_MACROS), "Setup Automaitc macros\nAutomatic Macros");
  // Without an editor to show: its error.
  ScriptedBoxes boxes;
  boxes.expect("Error displaying VBA IDE...");
  EXPECT_TRUE(macros.OnCmdMsg(ID_VISUAL_BASIC_EDITOR, nullptr));
  EXPECT_EQ(boxes.shown().at(0).type & 0xF0, korvane::ui::MB_ICONEXCLAMATION);
}

TEST_F(MacroCommandsTest, MacroButtonsRunTheirMacrosAndNameThemInTheirTips) {
  Start("Sub Ping()\nApplication.Ping\nEnd Sub\nSub Bad()\nDim a\na = 1 / 0\nEnd Sub\nPrivate Sub Hidden()\nEnd Sub\n");
  macros.m_strMacroButton[0] = "Macros.Ping";
  macros.m_strMacroButton[1] = "Macros.Bad";
  macros.m_strMacroButton[3] = "Macros.Gone";
  macros.m_strMacroButton[4] = "Macros.Hidden";
  std::string tip;
  EXPECT_TRUE(macros.OnMacroToolTip(ID_RUN_MACRO1, tip));
  EXPECT_EQ(tip, "Run Macros.Ping");
  // An unassigned button still gets a tip, made from its number as a word; ID_ASSIGN_MACRO, which
  // is no macro button, gets none.
  EXPECT_TRUE(macros.OnMacroToolTip(ID_RUN_MACRO1 + 2, tip));
  EXPECT_EQ(tip, "Run Macro Three");
  EXPECT_FALSE(macros.OnMacroToolTip(ID_ASSIGN_MACRO, tip));

  EXPECT_TRUE(macros.OnCmdMsg(ID_RUN_MACRO1, nullptr));
  EXPECT_EQ(app->Calls().size(), 1u);
  struct Row {
    int index;
    std::vector<std::string> boxes;
    BOOL ran;
  };
  // A slot without a name is explained in a box, while the indexes -1 and 10, just outside the ten
  // slots, fail silently. A macro that stops with an error gives two boxes: the runtime's, then
  // the command's. An assigned Private macro does run.
  const Row rows[] = {
      {2, {"No macro has been assigned to this button..."}, FALSE},
      {1,
       {"Run-time error 11: Division by zero\nin Macros.Bad, line 6", "Error trying to run macro \"Macros.Bad\"."},
       FALSE},
      {-1, {}, FALSE},
      {10, {}, FALSE},
      {4, {}, TRUE},
  };
  for (const Row& row : rows) {
    ScriptedBoxes boxes;
    for (const std::string& b : row.boxes) boxes.expect(b);
    EXPECT_EQ(macros.RunAssignedMacro(row.index), row.ran) << row.index;
  }
  // Gone macros drop off their buttons; Private ones stay, as they exist.
  macros.ValidateAssignedMacros();
  std::vector<std::string> names;
  macros.GetAssignedMacroNames(names);
  // All ten slots are returned, blanks included, so a place in the list is the button index.
  // Macros.Bad stays because the check is about existence, not about whether it runs to its end.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Macros.Ping", "Macros.Bad", "", "", "Macros.Hidden", "", "", "", "", ""}));
}

TEST_F(MacroCommandsTest, ListingNeedsTheHostAndTheProject) {
  // The old entry shows the difference: without a host the list is left alone, with a host but no
  // project it is emptied. Both calls answer false.
  std::vector<std::string> names{"kept"};
  EXPECT_FALSE(macros.GetAllMacroNames(names));
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  ASSERT_TRUE(macros.InitVBA(nullptr));
  EXPECT_FALSE(macros.GetAllMacroNames(names));
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(macros.OpenProject());
  SetMacros("Sub A()\nEnd Sub\nPrivate Sub B()\nEnd Sub\nSub C()\nEnd Sub\n");
  EXPECT_TRUE(macros.GetAllMacroNames(names));
  // Names come back with their module in front, and the Private macro B is left out, though a
  // button may hold a Private one.
  EXPECT_EQ(names, (std::vector<std::string>{"Macros.A", "Macros.C"}));
  // The close saves the project; the next start lists the same macros.
  macros.CloseVBAProject();
  EXPECT_EQ(macros.project(), nullptr);
  EXPECT_FALSE(macros.GetAllMacroNames(names));
  ASSERT_TRUE(macros.OpenProject());
  EXPECT_TRUE(macros.GetAllMacroNames(names));
  EXPECT_EQ(names, (std::vector<std::string>{"Macros.A", "Macros.C"}));
}

TEST(AutoMacroSettings, ValidateSwitchesOffMissingAndEmptyMacros) {
  struct Row {
    const char *open, *close;
    int openOn, closeOn;
    std::vector<std::string> listed;
    bool answer;
    std::string openAfter, closeAfter;
    bool openOnAfter, closeOnAfter;
  };
  // A name that is not in the list is cleared and switched off, and the answer is then false. In
  // the second row only M.B is listed, so open becomes empty and off while the close name stays.
  // The fourth row has no names to lose and answers true, although both switches go off.
  const Row rows[] = {
      {"M.A", "M.B", 1, 1, {"M.A", "M.B"}, true, "M.A", "M.B", true, true},
      {"M.A", "M.B", 1, 0, {"M.B"}, false, "", "M.B", false, false},
      {"m.a", "", 1, 1, {"M.A"}, false, "", "", false, false},  // exact case
      {"", "", 1, 1, {}, true, "", "", false, false},           // an empty project switches both off
      {"M.A", "M.B", 0, 1, {"M.A"}, false, "M.A", "", false, false},
  };
  for (const Row& row : rows) {
    CAutoMacroSettings s;
    s.SetOpenMacro(row.open);
    s.SetCloseMacro(row.close);
    s.SetOpenOn(row.openOn);
    s.SetCloseOn(row.closeOn);
    EXPECT_EQ(s.Validate(row.listed), row.answer) << row.open;
    EXPECT_EQ(std::string(s.GetOpenMacro()), row.openAfter) << row.open;
    EXPECT_EQ(std::string(s.GetCloseMacro()), row.closeAfter) << row.open;
    EXPECT_EQ(s.IsOpenOn(), row.openOnAfter) << row.open;
    EXPECT_EQ(s.IsCloseOn(), row.closeOnAfter) << row.open;
  }
  // Getters without entries; a setter appends when its entry is missing.
  CAutoMacroSettings s;
  EXPECT_EQ(s.GetOpenMacro(), nullptr);
  EXPECT_EQ(s.GetCloseMacro(), nullptr);
  // Entries are kept by position, open before close. On an object with no entries the close name
  // becomes the first one and the open getter returns it, so set the open name first or call Read.
  s.SetCloseMacro("M.X");
  EXPECT_STREQ(s.GetOpenMacro(), "M.X");
}

TEST(AutoMacroSettings, TheProfileRoundTripsInKeyOrderAndOddValuesAreTolerated) {
  korvane::ui::testing::TempRegistry registry;
  AppProfile profile("Dunmere", "Korvane");
  CAutoMacroSettings s;
  s.Read(profile);
  EXPECT_STREQ(s.GetOpenMacro(), "");
  EXPECT_STREQ(s.GetCloseMacro(), "");
  EXPECT_FALSE(s.IsOpenOn());
  s.SetOpenMacro("Macros.Open");
  s.SetOpenOn(1);
  s.SetCloseMacro(std::string(10000, 'c').c_str());
  s.Write(profile);
  CAutoMacroSettings back;
  back.Read(profile);
  EXPECT_STREQ(back.GetOpenMacro(), "Macros.Open");
  EXPECT_TRUE(back.IsOpenOn());
  EXPECT_EQ(std::string(back.GetCloseMacro()), std::string(10000, 'c'));
  EXPECT_FALSE(back.IsCloseOn());
  // Switches 2 and -1 are on; a switch stored as text reads as off; a name stored as a number reads as empty.
  profile.WriteProfileInt("MainFrame", "AutoMacroOpenOn", 2);
  profile.WriteProfileInt("MainFrame", "AutoMacroCloseOn", -1);
  back.Read(profile);
  EXPECT_TRUE(back.IsOpenOn());
  EXPECT_TRUE(back.IsCloseOn());
  profile.WriteProfileString("MainFrame", "AutoMacroOpenOn", "1");
  profile.WriteProfileInt("MainFrame", "AutoMacroOpen", 5);
  back.Read(profile);
  EXPECT_FALSE(back.IsOpenOn());
  EXPECT_STREQ(back.GetOpenMacro(), "");
}

TEST(AutoMacroSettings, NothingIsWrittenBeforeTheyWereRead) {
  korvane::ui::testing::TempRegistry registry;
  AppProfile profile("Dunmere", "Korvane");
  profile.WriteProfileString("MainFrame", "AutoMacroOpen", "Macros.Open");
  profile.WriteProfileInt("MainFrame", "AutoMacroOpenOn", 1);
  CAutoMacroSettings unread;
  // An object that was neither read nor set must not replace stored settings with blanks. The
  // default unset comes back only if the value does not exist, so the last line shows that no
  // empty AutoMacroClose was added.
  unread.Write(profile);
  EXPECT_EQ(profile.GetProfileString("MainFrame", "AutoMacroOpen", "?"), "Macros.Open");
  EXPECT_EQ(profile.GetProfileInt("MainFrame", "AutoMacroOpenOn", 0), 1);
  EXPECT_EQ(profile.GetProfileString("MainFrame", "AutoMacroClose", "unset"), "unset");
}

TEST(AssignMacroDialog, ButtonsFindTheirMacrosIgnoringCaseAndDeassignClosesAsOk) {
  const std::vector<std::string> listed{"Macros.Alpha", "Macros.Beta"};
  const auto lister = [&](std::vector<std::string>& names) {
    names = listed;
    return true;
  };
  using D = CAssignMacroDlg;
  {
    D d(lister);
    d.SetButtonMacro(0, "macros.BETA");
    d.SetButtonMacro(1, "Macros.Renamed");
    // The script plays the user: setCurSel moves a selection and notify tells the dialog to act on
    // it. Choosing a button shows its macro in the second list; choosing a macro assigns it to the
    // button selected at that moment, here the third.
    d.setHeadlessScript([](DialogBase& b) {
      auto& c = b.controls();
      EXPECT_EQ(c.itemCount(D::IDC_MACRO_BUTTON), 10);
      EXPECT_EQ(c.itemText(D::IDC_MACRO_BUTTON, 2), "Macro 3");
      EXPECT_EQ(c.curSel(D::IDC_MACRO_BUTTON), -1);
      c.setCurSel(D::IDC_MACRO_BUTTON, 0);
      b.notify(D::IDC_MACRO_BUTTON, Notify::selChange);
      EXPECT_EQ(c.curSel(D::IDC_MACRO_TO_RUN), 1);
      c.setCurSel(D::IDC_MACRO_BUTTON, 1);
      b.notify(D::IDC_MACRO_BUTTON, Notify::selChange);
      // Macros.Renamed is not listed, so nothing is selected, and the name is gone once the dialog
      // ends.
      EXPECT_EQ(c.curSel(D::IDC_MACRO_TO_RUN), -1);
      c.setCurSel(D::IDC_MACRO_BUTTON, 2);
      c.setCurSel(D::IDC_MACRO_TO_RUN, 0);
      b.notify(D::IDC_MACRO_TO_RUN, Notify::selChange);
      b.notify(IDOK, Notify::clicked);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    std::string name;
    d.GetButtonMacro(0, name);
    EXPECT_EQ(name, "macros.BETA");  // kept as stored until assigned again
    d.GetButtonMacro(1, name);
    EXPECT_EQ(name, "");
    d.GetButtonMacro(2, name);
    EXPECT_EQ(name, "Macros.Alpha");
  }
  {
    // De-assign with no button selected changes nothing and ends as OK.
    D d(lister);
    d.SetButtonMacro(0, "Macros.Alpha");
    d.setHeadlessScript([](DialogBase& b) { b.notify(D::IDC_DEASSIGN, Notify::clicked); });
    EXPECT_EQ(d.DoModal(), IDOK);
    std::string name;
    d.GetButtonMacro(0, name);
    EXPECT_EQ(name, "Macros.Alpha");
  }
  {
    // A lister that fails keeps the dialog from opening: the script is not run, and DoModal gives
    // 0, which is neither OK nor Cancel.
    D d([](std::vector<std::string>&) { return false; });
    bool scripted = false;
    d.setHeadlessScript([&](DialogBase&) { scripted = true; });
    EXPECT_EQ(d.DoModal(), 0);
    EXPECT_FALSE(scripted);
  }
}

TEST_F(MacroCommandsTest, AssignCopiesBackOnlyOnOk) {
  Start("Sub Alpha()\nEnd Sub\n");
  macros.m_strMacroButton[0] = "Macros.Alpha";
  for (int answer : {IDCANCEL, IDOK}) {
    macros.runDialog = [answer](DialogBase& d) {
      d.setHeadlessScript([answer](DialogBase& b) {
        b.controls().setCurSel(CAssignMacroDlg::IDC_MACRO_BUTTON, 0);
        if (answer == IDOK)
          b.notify(CAssignMacroDlg::IDC_DEASSIGN, Notify::clicked);
        else
          b.notify(IDCANCEL, Notify::clicked);
      });
      return d.DoModal();
    };
    macros.OnAssignMacro();
    EXPECT_EQ(macros.m_strMacroButton[0], answer == IDOK ? "" : "Macros.Alpha");
  }
}

TEST_F(MacroCommandsTest, AutomaticMacroSetupOpensUnlistedMacrosUntickedAndStoresTheChoice) {
  Start("Sub Opened()\nEnd Sub\nSub Closed()\nEnd Sub\n");
  CAutoMacroSettings& s = *macros.autoMacroSettings();
  // Macros.Gone is switched on but not in the project, so the dialog opens with that box clear and
  // its list disabled. Pressing OK without a change then stores the empty name and the off switch.
  s.SetOpenMacro("Macros.Gone");
  s.SetOpenOn(1);
  s.SetCloseMacro("Macros.Closed");
  s.SetCloseOn(1);
  using D = CAutoMacroSetupDlg;
  macros.runDialog = [](DialogBase& d) {
    d.setHeadlessScript([](DialogBase& b) {
      auto& c = b.controls();
      EXPECT_EQ(c.itemCount(D::IDC_FILE_OPEN_MACRO), 2);
      EXPECT_EQ(c.check(D::IDC_FILE_OPEN_ON), 0);
      EXPECT_FALSE(c.isEnabled(D::IDC_FILE_OPEN_MACRO));
      EXPECT_EQ(c.check(D::IDC_FILE_CLOSE_ON), 1);
      EXPECT_EQ(c.curSel(D::IDC_FILE_CLOSE_MACRO), 1);
      EXPECT_TRUE(c.isEnabled(D::IDC_FILE_CLOSE_MACRO));
      b.notify(IDOK, Notify::clicked);
    });
    return d.DoModal();
  };
  macros.OnAutomaticMacros();
  EXPECT_FALSE(s.IsOpenOn());
  EXPECT_STREQ(s.GetOpenMacro(), "");
  EXPECT_TRUE(s.IsCloseOn());
  EXPECT_STREQ(s.GetCloseMacro(), "Macros.Closed");
  // Ticking the boxes enables their lists.
  macros.runDialog = [](DialogBase& d) {
    d.setHeadlessScript([](DialogBase& b) {
      auto& c = b.controls();
      c.setCheck(D::IDC_FILE_OPEN_ON, 1);
      b.notify(D::IDC_FILE_OPEN_ON, Notify::clicked);
      EXPECT_TRUE(c.isEnabled(D::IDC_FILE_OPEN_MACRO));
      c.setCurSel(D::IDC_FILE_OPEN_MACRO, 0);
      c.setCheck(D::IDC_FILE_CLOSE_ON, 0);
      b.notify(D::IDC_FILE_CLOSE_ON, Notify::clicked);
      EXPECT_FALSE(c.isEnabled(D::IDC_FILE_CLOSE_MACRO));
      b.notify(IDOK, Notify::clicked);
    });
    return d.DoModal();
  };
  macros.OnAutomaticMacros();
  EXPECT_TRUE(s.IsOpenOn());
  EXPECT_STREQ(s.GetOpenMacro(), "Macros.Opened");
  EXPECT_FALSE(s.IsCloseOn());
}

TEST_F(MacroCommandsTest, AnAutomaticMacroDoesNotStartItselfAgain) {
  Start("Sub OnOpen()\nApplication.OpenFile\nEnd Sub\n");
  CAutoMacroSettings& s = *macros.autoMacroSettings();
  s.SetOpenMacro("Macros.OnOpen");
  s.SetCloseMacro("");
  EXPECT_FALSE(macros.RunFileOpenMacro());  // switched off
  s.SetOpenOn(1);
  int opens = 0;
  // A macro that opens a file could start the open macro again and again. The handler makes that
  // nested call itself while the outer run is active and must get false; opens staying at 1 shows
  // that the macro body ran once.
  app->On("OpenFile", [&](FakeDispatch&, DISPPARAMS*, VARIANT*, EXCEPINFO*) {
    ++opens;
    EXPECT_FALSE(macros.RunFileOpenMacro());  // the file opens, its macro does not start again
    return S_OK;
  });
  EXPECT_TRUE(macros.RunFileOpenMacro());
  EXPECT_EQ(opens, 1);
  // Switched on with an empty name: FALSE without a message.
  s.SetCloseOn(1);
  EXPECT_FALSE(macros.RunFileCloseMacro());
}

TEST(MacroDialogs, HelpGoesToEachDialogsTopic) {
  std::vector<UINT> topics;
  // The default help handler is static and holds a reference to the local topics, so it is reset
  // before this test ends.
  DialogBase::SetDefaultHelp([&](UINT topic) { topics.push_back(topic); });
  CRecordMacroDlg record;
  CAssignMacroDlg assign([](std::vector<std::string>&) { return true; });
  CAutoMacroSetupDlg setup;
  record.OnHelp();
  assign.OnHelp();
  setup.OnHelp();
  DialogBase::SetDefaultHelp(nullptr);
  EXPECT_EQ(topics, (std::vector<UINT>{0x20000 + 225, 0x20000 + 226, 0x20000 + 249}));
}

}  // namespace
