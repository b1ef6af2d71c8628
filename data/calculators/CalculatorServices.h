// Element-table and terminal-group services shared by the amino-acid table, the fragment-ion engine and both
// calculators: the program folder, the toolkit's element table with the user amino acids, five-decimal formula
// masses and the masses of the groups the engine adds and removes.
#pragma once

#include <string>

class CZTElementIO;
class CSequenceInfo;

// A text as one settings line may carry it: CR, LF and other control characters dropped, blanks kept.
std::string SettingsLineText(const std::string& text);

// The groups whose masses every element-table load refreshes.
enum EGroupMass { eGroupCO = 0, eGroupNH3, eGroupN, eGroupH3PO4, eGroupSOCH4, eGroupMassCount };

class CUserDefAAsServices {
 public:
  // The program folder, ending with '/'; by default the running program's.
  static int GetAppPath(std::string& path);
  static void SetAppPath(const std::string& folder);
  // The file `name` in the program folder, matched ignoring case; the name as given when nothing matches.
  static std::string ProgramFile(const std::string& name);

  // Loads `file` (empty: "ZTElements.ini") from the program folder: with the default file the element rows and
  // then the "Amino Acids" superatoms, with a named file only its superatoms. Nonzero when everything asked for
  // was read. Every call refreshes the group masses from what was loaded.
  static int InitZTElemTable(CZTElementIO* table, const std::string& file);
  // Masses of a formula rounded to five decimals; 0, 0 and result 0 without a table or for a bad formula.
  static int CalculateMasses(const CZTElementIO* table, const std::string& formula, double& average,
                             double& monoisotopic);

  // 0 until the first element-table load.
  static double GetGroupMassAver(EGroupMass group);
  static double GetGroupMassMono(EGroupMass group);
  static bool GroupMassesSet();

  static const char* const kElementFile;  // "ZTElements.ini"
};

class CIonFragmCalcServices {
 public:
  // Fills the amino-acid table when it is empty: from "Elements2.ini", else (after the file's rows) the built-in
  // rows. 0 when the element table could not be loaded: the rows are appended but carry no masses.
  static int InitAATableInfoList();
  // Gives 'C' to the cysteine form `index` (ECystines; outside 0-4 taken as 0) and 0 to the other four.
  static void UpdateCystineModFormulaAtIdx(int index);
  // Terminal-group masses for the N-terminal index 0-4 and the C-terminal index 0-1. False, with the masses
  // untouched, for an index outside its range or when the element table cannot be loaded. The pyroGlu flag is
  // 1 for N-terminal index 2 after a successful load, else 0.
  static bool GetNCtermsAtIndeces(int nTermIndex, double* nTermAver, double* nTermMono, int cTermIndex,
                                  double* cTermAver, double* cTermMono, int* pyroGlu);
  // The same from one element-table load, with the hydrogen and hydroxyl groups the chosen ones replace;
  // each as {average, monoisotopic}.
  static bool GetTerminalGroupMasses(int nTermIndex, int cTermIndex, double nTerm[2], double cTerm[2],
                                     double hydrogen[2], double hydroxyl[2]);

  // One Fragment command after the options were checked: weighs the terminal groups, sets the cysteine form
  // (-1 taken as 0), takes the mass kind (-1 taken as monoisotopic), derives the charge limit from the
  // multiple-charge options and calculates. False when refused; `info` says why.
  static bool InduceFragmentation(CSequenceInfo& info, const std::string& sequence, long options, int nTermIndex,
                                  int cTermIndex, int cystinesIndex, int massIndex, int calcMultiCharge,
                                  int maxChargeSet, int maxCharge);
};
