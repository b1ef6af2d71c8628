/*
 * Supplies the small helpers shared by the calibration dialogs: hook calls, path splitting, the
 * lookup of a missing reference file, the reference-list texts and the string table. The hook
 * calls fall back to a built-in answer when no hook is set. The lookup joins a folder and a bare
 * name without adding a separator, so it relies on ProgramFolder() ending its result in '/'. Row
 * texts and columns share one order, mass, type, name, charge and composition, and have to change
 * together. Nothing here keeps state, apart from the strings handed to the program's table.
 */
#include "data/calibration/ui/logic/CalDlgSupport.h"

#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/StringTable.h"

#include <filesystem>
#include <system_error>

namespace vxcaldlg {

int RunRefMassEditor(const RefMassRunner& runner, CRefMassDlg& editor) {
  return runner ? runner(editor) : editor.DoModal();
}

std::string RunFileDialog(const FileDialog& dialog, const FileRequest& request) {
  return dialog ? dialog(request) : std::string();
}

// On Linux /proc/self/exe links to the running executable, so the result does not depend on the
// current directory. If the link can't be read the folder is empty, and a name appended to it
// becomes a relative path.
std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::string folder = exe.parent_path().string();
  // An executable directly under the root has the parent "/", which already ends in the separator
  // and must not get a second one.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Both separators count, so a path saved on Windows works too: "C:\refs\a.ref" gives "a.ref". A
// path that ends in a separator gives an empty name.
std::string BareName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

namespace {
bool IsFile(const std::string& path) {
  // The error_code overload reports an unreadable path as "no file" instead of throwing. A folder
  // is not a regular file and fails as well.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
}  // namespace

// True means the file is missing and there is a message to show. When the file exists, message and
// replacement keep whatever the caller had in them.
bool CheckRefFileExists(const std::string& name, const std::string& programFolder, std::string& message,
                        std::string& replacement) {
  if (IsFile(name)) return false;
  message = name + " can not be found. ";
  replacement = programFolder + BareName(name);
  if (IsFile(replacement))
    message += "Reset it to " + replacement;
  else
    replacement.clear();
  return true;
}

// The flag matters for a type letter other than 'r' and 'a': an empty letter reads "Average" when
// resolvedOnlyR is set and "Resolved" when it is not. The caller's array must have room for five
// strings.
void RefRowTexts(const CRefMassInfo& ref, bool resolvedOnlyR, std::string out[5]) {
  // "%lf" prints six decimals, so 1046.542 shows as "1046.542000".
  out[0] = StringPrintf("%lf", ref.mass);
  if (resolvedOnlyR)
    out[1] = ref.type == 'r' ? "Resolved" : "Average";
  else
    out[1] = ref.type == 'a' ? "Average" : "Resolved";
  out[2] = ref.name;
  out[3] = StringPrintf("%d", ref.charge);
  out[4] = ref.composition;
}

void InsertRefColumns(korvane::ui::Controls& controls, int listId) {
  controls.insertColumn(listId, 0, "Reference Mass", 95);
  controls.insertColumn(listId, 1, "Type", 70);
  controls.insertColumn(listId, 2, "Name", 122);
  controls.insertColumn(listId, 3, "Charge", 50);
  controls.insertColumn(listId, 4, "Elemental Comp ", 100);
}

// The tolerance and weight texts follow the order of their enums, but the intensity texts do not:
// 26208 is relative intensity (enum value 1) and 26209 relative area (value 0), so an id can't be
// formed by adding the unit to 26208.
bool RegisterCalibrationDialogStrings() {
  return korvane::ui::RegisterStrings({
      {26200, "Entry"},
      {26201, "Mirror Ratio"},
      {26202, "Max Stitch Mass"},
      {26203, "Reference Mass"},
      {26204, "Peak Mass"},
      {26205, "Mirror Ratio"},
      {26206, "Error (m/z)"},
      {26207, "Error (ppm)"},
      {26208, "% Relative intensity"},
      {26209, "% Relative area"},
      {26210, "m/z"},
      {26211, "ppm"},
      {26212, "(None)"},
      {26213, "Inverse width"},
      {26214, "Height"},
      {26215, "Reference Files (*.ref)"},
      {26216, "*.ref"},
      {26217, "Reference file is corrupted or invalid. Please choose another file before proceeding."},
      {26218,
       "This peak mass does not have the same calibration constants as the peaks you've already selected.  Please "
       "choose from the same trace or clear the current entries first."},
      {26219, "Matching peaks against reference file."},
      {26220,
       "Calibration can't be performed, because no matches exist. At least one peak and reference match must exist "
       "in order to calibrate."},
      {26221, "Solving for a new calibration."},
      {26222, "PSD Processing"},
      {26223, "PSD Calibration"},
      {26224, "Plotting recalibrated spectrum."},
      {26225, "Applying calibration and replotting the spectrum."},
      {26226, "The latest calibration is not saved. Do you want to save the latest calibration?"},
      {26247, "Replotting the composite spectrum and applying new precursor mass to disk."},
      {26248, "The new precursor mass setting is not saved. Do you want to save the new precursor mass?"},
      {26249,
       "No calibration information is available for the selected spectrum: the spectrum is either a result spectrum "
       "or a composite that you have accessed from Processing History. Before calibrating, regenerate the composite "
       "or select a segment spectrum."},
      {26251,
       "Currently active trace has different calibration constants than the trace, from which the reference peaks "
       "have been selected.  Please return to the original trace or clear the current reference entries first."},
      {26252, "No peaks matching the search criteria have been found."},
      {26257, "&OK"},
      {26258, "&Close"},
      {26259, "Select or Create Reference Peak Information"},
      {26260, "Edit/Create Reference Peak Information"},
      {26261, "Reference peak information has been changed. Do you want to save it?"},
      {26262, "Theoretical mass must be greater than 0."},
  });
}

}  // namespace vxcaldlg
