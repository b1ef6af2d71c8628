// Preference files: both blocks and the traces' peak settings saved to and restored from settings files, the data
// file's own settings and the profile; the default settings file by instrument line when a file opens; the ten
// layout commands with their dialogs, macro lines and messages.
#include "app/document/DocRules.h"
#include "app/document/tests/DocFixture.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryHive.h"
#include "platform/core/WholeFile.h"

#include <algorithm>
#include <filesystem>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;
using wrapperfixture::MaldiSettings;
using wrapperfixture::WriteMaldiCompound;

std::string Slurp(const std::string& path) {
  std::string bytes;
  ReadRegularFile(path, 64 << 20, bytes);
  return bytes;
}

// The settings lines of a file as "\n"-joined text: the container writes its CR LF lines in text mode.
std::string Lines(const std::string& bytes) {
  std::string text;
  for (char c : bytes)
    if (c != '\r') text += c;
  return text;
}

bool HasLine(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

bool HasHint(const std::vector<uint32_t>& hints, uint32_t hint) {
  return std::find(hints.begin(), hints.end(), hint) != hints.end();
}

class DocPreferences : public DocTest {
 protected:
  void TearDown() override {
    SetCurrentAppProfile(nullptr);
    DocTest::TearDown();
  }
  // The profile, for the tests that look at it (every changed value is a write of the store).
  void UseProfile() { SetCurrentAppProfile(&profile); }
  // A program folder whose "Settings" holds the given files (relative name, text).
  std::string ProgramWith(const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string folder = (dir / "program");
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : files) Put("program/" + name, text);
    host.programFolder = folder;
    return folder;
  }
  AppProfile profile{"Korvane Test", "Korvane"};
};

TEST_F(DocPreferences, BothGroupsAndTheTracePeakSettingsTravelThroughASettingsFile) {
  UseProfile();  // the traces write their sections only where the program has a profile
  CKorvaneDoc& doc = NewDoc();
  doc.m_ChroSettings.SmoothFilterWidth = 11;
  doc.m_SpecSettings.PlotSetup.PlotColor = 4;
  const std::string file = (dir / "all.set");
  ASSERT_TRUE(doc.SavePreferences(file, TRUE, TRUE));
  const std::string text = Lines(Slurp(file));
  EXPECT_EQ(text.rfind("Version\\Version=3.1\nChroView\\BackgroundColor=", 0), 0u);
  EXPECT_TRUE(HasLine(text, "ChroView\\SmoothFilterWidth=11"));
  EXPECT_TRUE(HasLine(text, "SpecView\\PlotColor=4"));
  // Chromatogram block, spectrum block, then the trace sections.
  EXPECT_LT(text.find("ChroView\\KPXBaselinePeakWidth="), text.find("SpecView\\BackgroundColor="));
  EXPECT_LT(text.find("SpecView\\ProteinFragmDlgSettings"), text.find("ChroView\\PeakSettingsTrace-0\\"));
  EXPECT_LT(text.find("ChroView\\PeakSettingsTrace-7\\"), text.find("SpecView\\PeakSettingsTrace-0\\"));
  // A named file leaves the profile alone.
  EXPECT_EQ(profile.GetProfileInt("ChroView", "SmoothFilterWidth", -1), static_cast<UINT>(-1));

  CKorvaneDoc& other = NewDoc();  // the first document is gone
  ASSERT_TRUE(other.RestorePreferences(file, TRUE, TRUE, FALSE, TRUE, TRUE));
  EXPECT_EQ(other.m_ChroSettings.SmoothFilterWidth, 11);
  EXPECT_EQ(other.m_SpecSettings.PlotSetup.PlotColor, 4);
  EXPECT_EQ(host.recentSettingFiles, std::vector<std::string>{file});
  EXPECT_EQ(specView.applyViewSetupCount, 1);
  EXPECT_EQ(chroView.applyViewSetupCount, 1);
  EXPECT_TRUE(HasHint(specView.hints, 0x10000008u));
  EXPECT_TRUE(HasHint(chroView.hints, 0x20000008u));
}

TEST_F(DocPreferences, TheGroupsNotSavedComeBackAtTheirDefaults) {
  CKorvaneDoc& doc = NewDoc();
  doc.m_ChroSettings.PlotSetup.AxisColor = 3;
  doc.m_ChroSettings.SmoothFilterWidth = 11;
  const std::string processing = (dir / "p.set");
  const std::string graphic = (dir / "g.set");
  ASSERT_TRUE(doc.SavePreferences(processing, FALSE, TRUE));
  ASSERT_TRUE(doc.SavePreferences(graphic, TRUE, FALSE));
  EXPECT_EQ(Slurp(graphic).find("PeakSettingsTrace"), std::string::npos);
  EXPECT_EQ(Slurp(processing).find("ChroView\\AxisColor"), std::string::npos);

  // Processing only, restored with both groups: every graphic key takes its default.
  ASSERT_TRUE(doc.RestorePreferences(processing, TRUE, TRUE, FALSE, FALSE, FALSE));
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.AxisColor, 18);
  EXPECT_EQ(doc.m_ChroSettings.SmoothFilterWidth, 11);
  // A graphic file restored as processing settings: every processing key takes its default.
  doc.m_ChroSettings.PlotSetup.AxisColor = 3;
  ASSERT_TRUE(doc.RestorePreferences(graphic, FALSE, TRUE, FALSE, FALSE, FALSE));
  EXPECT_EQ(doc.m_ChroSettings.SmoothFilterWidth, 5);
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.AxisColor, 3);
  EXPECT_EQ(specView.applyViewSetupCount, 0);
}

TEST_F(DocPreferences, QuietModeStillWritesBothBlocksButLeavesTheViewSetups) {
  UseProfile();
  ASSERT_TRUE(Open(WriteSpc("quiet")));
  doc->m_ChroSettings.SmoothFilterWidth = 13;
  chroView.xAxisTime = TRUE;
  host.quietMode = true;
  ASSERT_TRUE(doc->SavePreferences("", TRUE, TRUE));
  EXPECT_EQ(doc->m_ChroSettings.XAxisUnit, 1);  // the view's unit was not copied
  EXPECT_EQ(profile.GetProfileInt("ChroView", "SmoothFilterWidth", -1), 13u);

  ASSERT_TRUE(Open(WriteSpc("quiet")));  // the same file: its own settings hold the blocks
  EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, 13);
}

// Saving to the profile writes several hundred values; the registry saves its file once for all of them.
TEST_F(DocPreferences, AProfileSaveWritesTheStoreOnce) {
  UseProfile();
  ASSERT_TRUE(Open(WriteSpc("once")));
  const std::string hive = registry.path() + "/HKEY_CURRENT_USER.txt";
  const uint64_t before = RegistryHive::Generation(Slurp(hive));
  doc->m_ChroSettings.SmoothFilterWidth = 11;
  ASSERT_TRUE(doc->SavePreferences("", TRUE, TRUE));
  EXPECT_EQ(RegistryHive::Generation(Slurp(hive)), before + 1);
  RegistryResetCache();
  EXPECT_EQ(profile.GetProfileInt("ChroView", "SmoothFilterWidth", -1), 11u);
  EXPECT_EQ(profile.GetProfileInt("SpecView", "AxisColor", -1), 18u);
}

TEST_F(DocPreferences, MissingEmptyOrFolderSettingsFilesChangeNothing) {
  CKorvaneDoc& doc = NewDoc();
  doc.m_ChroSettings.SmoothFilterWidth = 11;
  for (const std::string& file : {(dir / "none.set"), Put("empty.set", ""), dir.Path()}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(doc.RestorePreferences(file, TRUE, TRUE, FALSE, TRUE, TRUE));
    EXPECT_EQ(doc.m_ChroSettings.SmoothFilterWidth, 11);
  }
  EXPECT_TRUE(host.recentSettingFiles.empty());
  EXPECT_FALSE(doc.SavePreferences((dir / "no-folder/x.set"), TRUE, TRUE));
  EXPECT_FALSE(doc.SavePreferences("", TRUE, TRUE));  // no data file of its own
}

TEST_F(DocPreferences, TheDefaultFileFollowsStorageTypeTandemDataAndMode) {
  struct Case {
    unsigned type;
    BOOL tandem;
    int mode;
    const char* file;
  };
  const Case cases[] = {
      {0, FALSE, 1, "Settings/Osprey/Osprey.set"},
      {3, FALSE, 2, "Settings/Osprey/Osprey.set"},
      {7, TRUE, 1, "Settings/Osprey/Osprey.set"},
      {5, FALSE, 1, "Settings/Vantor/VantorReflector.set"},
      {6, FALSE, 2, "Settings/Vantor/VantorPSD.set"},
      {5, FALSE, 0, "Settings/Vantor/VantorLinear.set"},
      {5, TRUE, 1, "Settings/Kestrel/KestrelReflector.set"},
      {8, FALSE, 3, "Settings/Kestrel/KestrelMSMS.set"},
      {6, TRUE, 3, "Settings/Kestrel/KestrelMSMS.set"},
      {8, FALSE, 2, "Settings/Kestrel/KestrelLinear.set"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CKorvaneDoc::DefaultSettingsFile(c.type, c.tandem, c.mode), c.file) << c.type << " " << c.mode;
}

TEST_F(DocPreferences, OpeningAFileWithoutSettingsRestoresItsInstrumentsDefaultFile) {
  ProgramWith({{"Settings/Vantor/VantorPSD.set", "Version\\Version=3.1\r\nChroView\\SmoothFilterWidth=21\r\n"},
               {"Settings/Kestrel/KestrelMSMS.set", "Version\\Version=3.1\r\nChroView\\SmoothFilterWidth=23\r\n"},
               {"Settings/osprey/OSPREY.set", "Version\\Version=3.1\r\nChroView\\SmoothFilterWidth=25\r\n"}});
  struct Case {
    std::string path;
    int width;
    std::string file;
  };
  const Case cases[] = {
      {WriteMaldiCompound("psd", 1, MaldiSettings(2)), 21, "Settings/Vantor/VantorPSD.set"},
      {WriteMaldiCompound("msms", 1, MaldiSettings(3)), 23, "Settings/Kestrel/KestrelMSMS.set"},
      {WriteSpc("esi"), 25, "Settings/osprey/OSPREY.set"},  // found whatever the case of its name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host.recentSettingFiles.clear();
    ASSERT_TRUE(Open(c.path));
    EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, c.width);
    ASSERT_EQ(host.recentSettingFiles.size(), 1u);
    EXPECT_EQ(host.recentSettingFiles[0], host.programFolder + "/" + c.file);
  }
}

TEST_F(DocPreferences, TheFileOpenChoiceDecidesBetweenOwnDefaultAndNamedSettings) {
  ProgramWith({{"Settings/Osprey/Osprey.set", "Version\\Version=3.1\r\nChroView\\SmoothFilterWidth=25\r\n"}});
  UseProfile();
  profile.WriteProfileInt("ChroView", "SmoothFilterWidth", 9);
  const std::string named = Put("named.set", "Version\\Version=3.1\r\nChroView\\SmoothFilterWidth=31\r\n");
  struct Case {
    bool own;
    int preference;
    std::string file;
    int width;
  };
  const Case cases[] = {
      {true, 2, named, 25},   // the switch on: the data file's (none), then the default file
      {false, 1, named, 25},  // the instrument's default file
      {false, 2, named, 31},  // the named file
      {false, 2, "", 9},      // no name: the profile's settings stay
      {false, 2, (dir / "gone.set"), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    host.useOwnSettings = c.own;
    host.setFilePreference = c.preference;
    host.fileOpenSETFile = c.file;
    ASSERT_TRUE(Open(WriteSpc("acq")));
    EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, c.width);
  }
}

TEST_F(DocPreferences, TheLayoutCommandsAskSaveRestoreRecordAndReport) {
  ProgramWith({{"Settings/DefaultWhite.set", "Version\\Version=3.1\r\nChroView\\BackgroundColor=15\r\n"},
               {"Settings/DefaultBlack.set", "Version\\Version=3.1\r\nChroView\\BackgroundColor=0\r\n"}});
  CKorvaneDoc& doc = NewDoc();
  host.defaultSETPath = dir.Path();
  const std::string file = (dir / "odd \"name\".set");
  const std::string literal = VbaStringLiteral(file);
  struct Case {
    UINT id;
    bool open;
    const char* title;
    std::vector<std::string> macro;
  };
  const Case cases[] = {
      {5037,
       false,
       "Save Graphic & Processing Settings as",
       {"\t' Save graphic and processing settings", "\tActiveDocument.SavePreferences " + literal}},
      {5150, false, "Save Graphic Settings as", {}},
      {5147, false, "Save Processing Settings as", {}},
      {5039,
       true,
       "Restore Graphic & Processing Settings from",
       {"\t' Restore graphic and processing settings", "\tActiveDocument.RestorePreferences " + literal}},
      {5146,
       true,
       "Restore Processing Settings from",
       {"\t' Restore Processing Settings",
        "\tActiveDocument.RestorePreferences2 " + literal + ", kvProcessingSettingsOnly"}},
      {5149,
       true,
       "Restore Graphic Settings from",
       {"\tActiveDocument.RestorePreferences2 " + literal + ", kvGraphicSettingsOnly"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    host.macroLines.clear();
    host.fileDialogs.clear();
    host.fileDialogAnswers.push_back({file});
    doc.OnCmdMsg(c.id, nullptr);
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    const DocFileDialogRequest& r = host.fileDialogs[0];
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.open, c.open);
    EXPECT_EQ(r.filter, "Preference Setting Files (*.set)|*.set||");
    EXPECT_EQ(r.defaultExtension, "set");
    EXPECT_EQ(r.folder, c.open ? dir.Path() : std::string());
    EXPECT_EQ(host.macroLines, c.macro);
    // Cancel does nothing.
    host.macroLines.clear();
    doc.OnCmdMsg(c.id, nullptr);
    EXPECT_TRUE(host.macroLines.empty());
  }
  // Saved processing settings and restores of the processing group join the recent files.
  EXPECT_EQ(host.recentSettingFiles, (std::vector<std::string>{file, file, file}));

  // Failures: a save says so (5037 still records), a restore of a missing file records nothing but 5039's lines.
  const std::string bad = (dir / "missing/x.set");
  for (UINT id : {5037u, 5150u, 5147u}) {
    host.macroLines.clear();
    host.fileDialogAnswers.push_back({bad});
    ScriptedBoxes boxes;
    boxes.expect("Unable to save preference file\nPlease make sure the file is not read-only.");
    doc.OnCmdMsg(id, nullptr);
    EXPECT_EQ(host.macroLines.size(), id == 5037u ? 2u : 0u);
  }
  for (UINT id : {5039u, 5146u, 5149u}) {
    host.macroLines.clear();
    host.fileDialogAnswers.push_back({bad});
    doc.OnCmdMsg(id, nullptr);
    EXPECT_EQ(host.macroLines.size(), id == 5039u ? 2u : 0u);
  }

  // The presets and the reverts need no dialog.
  host.fileDialogs.clear();
  host.macroLines.clear();
  doc.OnCmdMsg(5122, nullptr);
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.GraphBckgrnd, 15);
  doc.OnCmdMsg(5123, nullptr);
  EXPECT_EQ(doc.m_ChroSettings.PlotSetup.GraphBckgrnd, 0);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Set backgound color to default white",
                                                       "\tActiveDocument.SetGraphicDefault kvBackgroundColorWhite",
                                                       "\t' Set backgound color to default black",
                                                       "\tActiveDocument.SetGraphicDefault kvBackgroundColorBlack"}));
  host.macroLines.clear();
  doc.OnCmdMsg(5130, nullptr);
  doc.OnCmdMsg(5131, nullptr);
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_TRUE(host.fileDialogs.empty());
}

TEST_F(DocPreferences, RevertRestoresWhatTheDataFileLastSaved) {
  ASSERT_TRUE(Open(WriteSpc("rev")));
  doc->m_ChroSettings.PlotSetup.AxisColor = 2;
  doc->m_ChroSettings.SmoothFilterWidth = 15;
  ASSERT_TRUE(doc->SavePreferences("", TRUE, TRUE));
  doc->m_ChroSettings.PlotSetup.AxisColor = 7;
  doc->m_ChroSettings.SmoothFilterWidth = 3;
  doc->OnCmdMsg(5130, nullptr);  // graphic only
  EXPECT_EQ(doc->m_ChroSettings.PlotSetup.AxisColor, 2);
  EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, 3);
  doc->OnCmdMsg(5131, nullptr);
  EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, 15);
}

}  // namespace
