// The settings blocks as a whole: saved into and restored from settings files, the data file's own settings and the
// application profile; the default settings file chosen by instrument line when a file opens; the layout commands.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/document/DocSettingsBlocks.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryBatch.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/MessageBox.h"

namespace {

// Each id is used twice, for the command's menu text and for its handler in
// RegisterPreferenceCommands; a new command needs both entries.
constexpr UINT ID_SAVE_LAYOUT = 5037;
constexpr UINT ID_RESTORE_LAYOUT = 5039;
constexpr UINT ID_WHITE_BACKGROUND = 5122;
constexpr UINT ID_DARK_BACKGROUND = 5123;
constexpr UINT ID_REVERT_GRAPHIC_SETTINGS = 5130;
constexpr UINT ID_REVERT_ALL_SETTINGS = 5131;
constexpr UINT ID_RESTORE_PROCESSING_SETTINGS = 5146;
constexpr UINT ID_SAVE_PROCESSING_SETTINGS = 5147;
constexpr UINT ID_RESTORE_GRAPHIC_SETTINGS = 5149;
constexpr UINT ID_SAVE_GRAPHIC_SETTINGS = 5150;

constexpr const char* kSaveFailed = "Unable to save preference file\nPlease make sure the file is not read-only.";
// Label and pattern are separated by a bar and the list ends with two, as in MFC file dialogs.
constexpr const char* kSettingsFilter = "Preference Setting Files (*.set)|*.set||";

void RegisterPreferenceStrings() {
  const std::pair<UINT, const char*> commands[] = {
      {ID_SAVE_LAYOUT, "Save Graphic/Processing Settings As ...  "},
      {ID_RESTORE_LAYOUT, "Restore Graphic/Processing Settings ..."},
      {ID_RESTORE_PROCESSING_SETTINGS, "Restore Processing Settings ..."},
      {ID_SAVE_PROCESSING_SETTINGS, "Save Processing Settings As ..."},
      {ID_RESTORE_GRAPHIC_SETTINGS, "Restore Graphic Settings ..."},
      {ID_SAVE_GRAPHIC_SETTINGS, "Save Graphic Settings As ..."},
      {ID_WHITE_BACKGROUND, "&White Background"},
      {ID_DARK_BACKGROUND, "&Dark Background"},
      {ID_REVERT_GRAPHIC_SETTINGS, "&Revert to Last Saved Graphic Setting"},
      {ID_REVERT_ALL_SETTINGS, "Revert to Last Saved Graphic/Processing Settings"}};
  for (const auto& [id, text] : commands) {
    korvane::ui::CommandInfo info;
    info.id = id;
    info.menuText = text;
    korvane::ui::RegisterCommand(info);
  }
}

// Gathers what the block writers need. The list is only pointed to, so it has to outlive the
// returned object.
korvane::document::SettingsIo SaveIo(const char* section, BOOL toProfile, VXStringList* list) {
  korvane::document::SettingsIo io;
  io.app = CurrentAppProfile();
  io.section = section;
  io.toProfile = toProfile;
  io.list = list;
  return io;
}

}  // namespace

// ---- the two blocks ----

void CKorvaneDoc::SaveChroSettings(BOOL toProfile, BOOL graphic, BOOL processing, VXStringList* list) {
  // The section name has to be the one RestoreChroSettings uses, or the saved values are not found
  // again. The graphic and processing parts are independent of each other and share the section.
  const korvane::document::SettingsIo io = SaveIo("ChroView", toProfile, list);
  if (graphic) korvane::document::WriteGraphicSettings(m_ChroSettings.PlotSetup, io);
  if (processing) korvane::document::WriteChroProcessing(m_ChroSettings, io);
}

void CKorvaneDoc::SaveSpecSettings(BOOL toProfile, BOOL graphic, BOOL processing, VXStringList* list) {
  const korvane::document::SettingsIo io = SaveIo("SpecView", toProfile, list);
  if (graphic) korvane::document::WriteGraphicSettings(m_SpecSettings.PlotSetup, io);
  if (processing) korvane::document::WriteSpecProcessing(m_SpecSettings, io);
}

// The flags tell the readers whether to take values from the profile or from the map. Both are
// supplied in either case, and the map is borrowed for the duration of the call.
void CKorvaneDoc::RestoreChroSettings(unsigned flags, BOOL graphic, BOOL processing, const VXStringMap& map) {
  korvane::document::SettingsIo io;
  io.app = CurrentAppProfile();
  io.section = "ChroView";
  io.flags = flags;
  io.map = &map;
  if (graphic) korvane::document::ReadGraphicSettings(m_ChroSettings.PlotSetup, io, false);
  if (processing) korvane::document::ReadChroProcessing(m_ChroSettings, io);
}

void CKorvaneDoc::RestoreSpecSettings(unsigned flags, BOOL graphic, BOOL processing, const VXStringMap& map) {
  korvane::document::SettingsIo io;
  io.app = CurrentAppProfile();
  io.section = "SpecView";
  io.flags = flags;
  io.map = &map;
  // Without an open data file the storage type is 0.
  io.storageType = m_pAnalysis ? static_cast<int>(m_pAnalysis->GetStorageType()) : 0;
  io.superatoms = host_.SuperatomSets();
  if (graphic) {
    korvane::document::ReadGraphicSettings(m_SpecSettings.PlotSetup, io, true);
    // Follows the value just read, so it has to come after ReadGraphicSettings.
    m_SpecSettings.GlobalSettingsFlag = m_SpecSettings.PlotSetup.SameSettings;
  }
  if (!processing) return;
  korvane::document::ReadSpecProcessing(m_SpecSettings, io);
  // The resolving power: the trace's own detector (choice 0) takes it from spectrum trace 0's peak settings.
  if (host_.PeakDetectType() != 0) {
    // Here the element composition's resolution is the source, so it must already have been read
    // by ReadSpecProcessing. In the other branch it is overwritten instead, and both fields end up
    // equal either way.
    m_SpecSettings.TargetResolvingPower = m_SpecSettings.ElemComp.resolution;
  } else {
    VXPeakTableList settings;
    m_SpecTraces[0].GetPeakTableList(settings);
    m_SpecSettings.ElemComp.resolution = settings.GetResolution();
    m_SpecSettings.TargetResolvingPower = settings.GetResolution();
  }
}

// ---- preference files ----

BOOL CKorvaneDoc::SavePreferences(const std::string& file, BOOL graphic, BOOL processing) {
  const BOOL toProfile = file.empty();
  // Several hundred profile values: the registry saves its file once, at the end.
  RegistryBatch batch;
  VXStringList list;
  // Without a display the views' setups stay as they are, but both blocks are still written: skipping them would
  // leave the data file's settings with the version line and the trace sections only.
  if (!host_.QuietMode()) {
    // Takes over what the person changed in the views, so it has to run before the blocks are
    // written. The axis unit is 0 for time and 1 for spectrum numbers, which RestorePreferences
    // turns back into a flag.
    if (ChroViewPort* chro = FindChroView()) {
      m_ChroSettings.XAxisUnit = chro->IsXAxisTime() ? 0 : 1;
      chro->GetActiveGraphSetup(m_ChroSettings.PlotSetup);
    }
    if (SpecViewPort* spec = FindSpecView()) spec->GetActiveGraphSetup(m_SpecSettings.PlotSetup);
  }
  SaveChroSettings(toProfile, graphic, processing, &list);
  SaveSpecSettings(toProfile, graphic, processing, &list);
  if (processing) {
    // Stored under the trace index, and restored by the same index.
    for (int i = 0; i < kTraceCount; ++i) m_ChroTraces[i].PersistPeakTableSettings("ChroView", i, &list, toProfile);
    for (int i = 0; i < kTraceCount; ++i) m_SpecTraces[i].PersistPeakTableSettings("SpecView", i, &list, toProfile);
  }
  if (m_pAnalysis) return m_pAnalysis->SaveSettingsData(list, file) ? TRUE : FALSE;
  if (file.empty()) return FALSE;
  // The wrapper serves only as a writer here and is gone when the method returns.
  VXAnalysisWrapper container;  // a named file needs no open data file
  return container.SaveSettingsData(list, file) ? TRUE : FALSE;
}

// Loads settings from one of three sources: the profile, a named file, or the data file's own
// settings when the name is empty. The blocks are restored first, then the traces' peak settings,
// and the views last, so that they show the finished state. Without updateViews no redraw is
// requested here.
BOOL CKorvaneDoc::RestorePreferences(const std::string& file, BOOL graphic, BOOL processing, BOOL fromProfile,
                                     BOOL updateViews, BOOL applyViewSetup) {
  VXStringMap map;
  unsigned flags = PERSIST_FROM_PROFILE;
  if (!fromProfile) {
    flags = PERSIST_FROM_TEXT;
    int read = 0;
    if (m_pAnalysis) {
      read = m_pAnalysis->RestoreSettingsData(&map, file, m_pAnalysis->IsFileReadOnly(nullptr));
    } else if (!file.empty()) {
      VXAnalysisWrapper container;
      read = container.RestoreSettingsData(&map, file, 0);
    }
    // Leaves before any setting is touched: a source that cannot be read, or no name and no data
    // file, keeps the current state. A restore from the profile does not come through here and
    // returns TRUE.
    if (!read) return FALSE;
  }
  // Each view brings its frame forward as it is updated; the window the person works in comes back in front.
  korvane::ui::View* working = updateViews ? host_.ActiveView() : nullptr;
  RestoreSpecSettings(flags, graphic, processing, map);
  RestoreChroSettings(flags, graphic, processing, map);
  if (processing) {
    // A trace that holds data redetects its peaks as it takes the settings.
    for (int i = 0; i < kTraceCount; ++i)
      m_ChroTraces[i].RestorePeakTableSettings("ChroView", map, i, flags, m_pChroUserLabels, 1.0);
    // GetBinSize is asked only with a data file open; otherwise a bin size of 1 is used.
    const double binSize = m_pAnalysis ? GetBinSize() : 1.0;
    for (int i = 0; i < kTraceCount; ++i) {
      m_SpecTraces[i].RestorePeakTableSettings("SpecView", map, i, flags, m_pSpecUserLabels, binSize);
      // Asked after the restore, because the answer is to reflect the settings the trace has just
      // taken.
      if (m_SpecTraces[i].DoesPkDetectUseResolution() == 1) CreateSpecDefaultSegment(i);
    }
  }
  if (SpecViewPort* spec = FindSpecView()) {
    // The setup is applied before the update, so the redraw already uses it. It needs graphic as
    // well: a processing-only restore leaves the view setup alone even when applyViewSetup is set.
    if (graphic && applyViewSetup) spec->ApplyViewSetup();
    if (updateViews) UpdateAllViews(nullptr, HINT_SPECTRUM + HINT_ALL_TRACES);
  }
  if (ChroViewPort* chro = FindChroView()) {
    // Runs for every restore, also one without graphic or processing settings, and passes on the
    // current unit.
    chro->SetXAxisUnits(m_ChroSettings.XAxisUnit == 0 ? TRUE : FALSE);
    if (graphic && applyViewSetup) chro->ApplyViewSetup();
    if (updateViews) UpdateAllViews(nullptr, HINT_CHROMATOGRAM + HINT_ALL_TRACES);
  }
  if (working && working->frame()) working->frame()->activateFrame();
  // The recent list receives named files restored with processing settings; a graphic-only restore
  // or an empty name adds nothing.
  if (!file.empty() && processing) host_.AddToRecentSettingFileList(file);
  return TRUE;
}

// Chooses by storage type first: 8, or 5 and 6 with tandem data, use the first group; 5 and 6
// otherwise use the second; any other type gets the last file whatever its mode. Within a group an
// unlisted mode falls back to the linear file. Type 5 without tandem in mode 2 gives the PSD file,
// but type 8 in mode 2 gives the linear one. The path is relative to the program folder.
std::string CKorvaneDoc::DefaultSettingsFile(unsigned storageType, BOOL tandemTOF, int instrumentMode) {
  const bool maldi = storageType == 5 || storageType == 6;
  if (storageType == 8 || (maldi && tandemTOF)) {
    if (instrumentMode == 1) return "Settings/Kestrel/KestrelReflector.set";
    if (instrumentMode == 3) return "Settings/Kestrel/KestrelMSMS.set";
    return "Settings/Kestrel/KestrelLinear.set";
  }
  if (maldi) {
    if (instrumentMode == 1) return "Settings/Vantor/VantorReflector.set";
    if (instrumentMode == 2) return "Settings/Vantor/VantorPSD.set";
    return "Settings/Vantor/VantorLinear.set";
  }
  return "Settings/Osprey/Osprey.set";
}

// Loads the profile first, so the document has settings even if no later source can be read.
// Choice 0 then tries the data file's own settings and falls through to the instrument's default
// file if that fails; choice 1 goes straight to the default file; any other choice asks for a file
// and stops there, even if none is named. The views are not updated by any of these calls.
void CKorvaneDoc::RestoreInstrumentSettingsFile() {
  RestorePreferences("", TRUE, TRUE, TRUE, FALSE, FALSE);
  const int choice = host_.UseOwnSettings() ? 0 : host_.SETFilePreference();
  if (choice == 0) {
    if (RestorePreferences("", TRUE, TRUE, FALSE, FALSE, FALSE)) return;
  } else if (choice != 1) {
    // An empty name would read the data file's own settings instead: keep the profile's.
    const std::string named = host_.FileOpenSETFile();
    if (!named.empty()) RestorePreferences(named, TRUE, TRUE, FALSE, FALSE, FALSE);
    return;
  }
  const unsigned type = m_pAnalysis ? m_pAnalysis->GetStorageType() : 0;
  // The tandem question is put only for types 5 and 6, the only ones for which DefaultSettingsFile
  // looks at the answer.
  const BOOL tandem = (type == 5 || type == 6) && IsTOFTOFData();
  const int mode = m_pAnalysis ? GetInstrumentMode() : 0;
  std::string folder = host_.ProgramFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Most installations have no default file for the instrument: its absence is known without reading.
  bool exists = false;
  const std::string defaults = ResolvePathNoCase(folder + DefaultSettingsFile(type, tandem, mode), exists);
  if (exists) RestorePreferences(defaults, TRUE, TRUE, FALSE, FALSE, FALSE);
}

// ---- the layout commands ----

void CKorvaneDoc::RegisterPreferenceCommands() {
  // The program's command and string tables are the same for every document: the first one fills them.
  [[maybe_unused]] static const bool registered = (RegisterPreferenceStrings(), true);
  // The handlers capture this document, so they are registered for each document, unlike the
  // shared strings above.
  onCommand(ID_SAVE_LAYOUT, [this] { OnSaveLayout(); });
  onCommand(ID_RESTORE_LAYOUT, [this] { OnRestoreLayout(); });
  onCommand(ID_RESTORE_PROCESSING_SETTINGS, [this] { OnRestoreProcessingSettings(); });
  onCommand(ID_SAVE_PROCESSING_SETTINGS, [this] { OnSaveProcessingSettings(); });
  onCommand(ID_RESTORE_GRAPHIC_SETTINGS, [this] { OnRestoreGraphicSettings(); });
  onCommand(ID_SAVE_GRAPHIC_SETTINGS, [this] { OnSaveGraphicSettings(); });
  onCommand(ID_WHITE_BACKGROUND, [this] { OnWhiteBackground(); });
  onCommand(ID_DARK_BACKGROUND, [this] { OnDarkBackground(); });
  onCommand(ID_REVERT_GRAPHIC_SETTINGS, [this] { OnRevertGraphicSettings(); });
  onCommand(ID_REVERT_ALL_SETTINGS, [this] { OnRevertAllSettings(); });
}

// Returns an empty string when the dialog yields no path, and the callers take that as cancel.
// This matters because an empty name passed on to SavePreferences or RestorePreferences would mean
// the profile or the data file's own settings.
std::string CKorvaneDoc::AskSettingsFile(bool open, const std::string& title) {
  DocFileDialogRequest request;
  request.open = open;
  request.filter = kSettingsFilter;
  request.defaultExtension = "set";
  request.title = title;
  request.mustExist = open;
  request.overwritePrompt = !open;
  // Only the open dialog is given a starting folder.
  if (open) request.folder = host_.DefaultSETPath();
  const std::vector<std::string> paths = host_.RunFileDialog(request);
  return paths.empty() ? std::string() : paths.front();
}

void CKorvaneDoc::OnSaveLayout() {
  const std::string file = AskSettingsFile(false, "Save Graphic & Processing Settings as");
  if (file.empty()) return;
  if (!SavePreferences(file, TRUE, TRUE)) korvane::ui::ask(kSaveFailed, korvane::ui::MB_OK);
  RecordMacroLines(
      {"\t' Save graphic and processing settings", "\tActiveDocument.SavePreferences " + VbaStringLiteral(file)});
}

void CKorvaneDoc::OnRestoreLayout() {
  const std::string file = AskSettingsFile(true, "Restore Graphic & Processing Settings from");
  if (file.empty()) return;
  {
    // The inner block ends the wait cursor before the macro lines are recorded.
    DocWaitCursor wait(host_);
    RestorePreferences(file, TRUE, TRUE, FALSE, TRUE, TRUE);
  }
  RecordMacroLines(
      {"\t' Restore graphic and processing settings", "\tActiveDocument.RestorePreferences " + VbaStringLiteral(file)});
}

void CKorvaneDoc::OnRestoreProcessingSettings() {
  const std::string file = AskSettingsFile(true, "Restore Processing Settings from");
  if (file.empty()) return;
  DocWaitCursor wait(host_);
  // A failed restore records no macro line, so a replayed macro does not repeat it.
  if (!RestorePreferences(file, FALSE, TRUE, FALSE, TRUE, TRUE)) return;
  RecordMacroLines({"\t' Restore Processing Settings",
                    "\tActiveDocument.RestorePreferences2 " + VbaStringLiteral(file) + ", kvProcessingSettingsOnly"});
}

void CKorvaneDoc::OnSaveProcessingSettings() {
  const std::string file = AskSettingsFile(false, "Save Processing Settings as");
  if (file.empty()) return;
  if (SavePreferences(file, FALSE, TRUE))
    host_.AddToRecentSettingFileList(file);
  else
    korvane::ui::ask(kSaveFailed, korvane::ui::MB_OK);
}

void CKorvaneDoc::OnRestoreGraphicSettings() {
  const std::string file = AskSettingsFile(true, "Restore Graphic Settings from");
  if (file.empty()) return;
  DocWaitCursor wait(host_);
  // With processing off, the traces' peak settings are not restored and no peaks are redetected.
  if (!RestorePreferences(file, TRUE, FALSE, FALSE, TRUE, TRUE)) return;
  RecordMacroLine("\tActiveDocument.RestorePreferences2 " + VbaStringLiteral(file) + ", kvGraphicSettingsOnly");
}

void CKorvaneDoc::OnSaveGraphicSettings() {
  const std::string file = AskSettingsFile(false, "Save Graphic Settings as");
  if (file.empty()) return;
  if (!SavePreferences(file, TRUE, FALSE)) korvane::ui::ask(kSaveFailed, korvane::ui::MB_OK);
}

// Restores the graphic settings as a whole from a file in the program folder, so more than the
// background colour can change. Processing settings stay as they are.
BOOL CKorvaneDoc::RestoreBackground(const char* file) {
  std::string folder = host_.ProgramFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  DocWaitCursor wait(host_);
  return RestorePreferences(ResolvePathNoCase(folder + file), TRUE, FALSE, FALSE, TRUE, TRUE);
}

void CKorvaneDoc::OnWhiteBackground() {
  RestoreBackground("Settings/DefaultWhite.set");
  RecordMacroLines(
      {"\t' Set backgound color to default white", "\tActiveDocument.SetGraphicDefault kvBackgroundColorWhite"});
}

void CKorvaneDoc::OnDarkBackground() {
  RestoreBackground("Settings/DefaultBlack.set");
  RecordMacroLines(
      {"\t' Set backgound color to default black", "\tActiveDocument.SetGraphicDefault kvBackgroundColorBlack"});
}

void CKorvaneDoc::OnRevertGraphicSettings() {
  DocWaitCursor wait(host_);
  // The empty name with fromProfile off selects the data file's own settings, not the profile.
  // Without an open data file nothing changes.
  RestorePreferences("", TRUE, FALSE, FALSE, TRUE, TRUE);
}

void CKorvaneDoc::OnRevertAllSettings() {
  DocWaitCursor wait(host_);
  // Differs from the graphic revert in also restoring processing settings, so traces that hold
  // data redetect their peaks.
  RestorePreferences("", TRUE, TRUE, FALSE, TRUE, TRUE);
}
