// The free functions every analysis back-end shares: the file-kind detection, the side-file paths and the
// text-file helpers of the side files (settings, peak labels, calibration). Paths take '\\' or '/'; side files
// are found without regard to case, and a writer replaces an existing file whatever the case of its name.
// Saves go to a temporary file that then replaces the target.
#pragma once

#include <string>

// AnalysisDataType values.
enum : unsigned {
  ANALYSIS_UNKNOWN = 0,
  ANALYSIS_RESULT_CHRO = 1,
  ANALYSIS_RESULT_SPEC = 2,
  ANALYSIS_SPC = 3,
  ANALYSIS_ESI_COMPOUND = 4,
  ANALYSIS_MALDI_COMPOUND = 5,
  ANALYSIS_MALDI_FLAT = 6,
  ANALYSIS_DRAL = 7,
  ANALYSIS_T2D = 8,
  ANALYSIS_COMPOUND = 16,
};

// The English month names, January first, of every date text the back-ends show ("%.3s" gives the short form).
inline constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};

// The kind of a data file from its extension (and, for ".dat", ".rsd" and ".rcd", whether it is a compound file).
unsigned GetAnalysisFileType(const char* path);

// Drive, folder and base name of `path` followed by `extension` (which carries its dot).
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The name a flat spectrum file is converted to: the path up to the file name's first ".spc" or ".ms" (any case;
// ".spc" is looked for first) followed by "." and `extension`. False when neither is found (or it starts the path),
// or for an empty path or extension.
bool MakeConvertedFileName(const std::string& path, const std::string& extension, std::string& out);
// The file-name part of a path (after the last '\\' or '/').
std::string FileNamePart(const std::string& path);
// The folder part of a path with its trailing separator (empty when there is none).
std::string FolderPart(const std::string& path);
// The calibration side file: folder and the file name up to its first '.', then ".cal".
std::string CalibrationFilePath(const std::string& dataPath);
// Makes every missing folder of `folder`, part by part at '\\' or '/'; the first part (a drive, or the empty
// text before a leading '/') is never made. False when a folder cannot be made.
bool CreateFolderPath(const std::string& folder);

// Appends every line of the file (the path itself, or its drive, folder and base name with `extension` when
// that is not empty) to `text`, each followed by `separator`. 0 for an empty path or separator, or a file that
// does not open.
int ReadTextFileWithExt(const char* path, const char* extension, const char* separator, std::string& text);
// Replaces the file named as above with the text's bytes exactly. 0 for an empty path or a failed save; an
// empty text leaves an empty file.
int WriteTextFileWithExt(const char* path, const char* extension, const std::string& text);
// Appends every line of the file followed by CR LF.
int ReadTextFile(const char* path, std::string& text);
// Reads the first line as two numbers ("%lG %lG"); an empty file leaves the array as it was and gives 1.
int ReadCalibrationConstants(const char* path, double* constants);
// Replaces the file with the text in text mode (each LF stored as CR LF).
int WriteTextFile(const char* path, const char* text);
