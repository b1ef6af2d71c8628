/*
 * Loads the element table, turns formulas into five-decimal masses and starts a fragment
 * calculation from the dialog's option indexes. InitZTElemTable is the root: it fills the caller's
 * table and, from the same data, the group masses that the file keeps as shared state.
 * GetTerminalGroupMasses loads a fresh table on each call, GetNCtermsAtIndeces narrows its result,
 * and InduceFragmentation passes those masses to the sequence object. The cysteine choice is not
 * an argument of that calculation: it goes through the global amino-acid list, so it has to be set
 * before calculating.
 */
#include "data/calculators/CalculatorServices.h"

#include <unistd.h>

#include <array>
#include <filesystem>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorEnums.h"
#include "data/calculators/SequenceInfo.h"
#include "platform/core/Crt.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTFormulaData.h"
#include "toolkit_client/CZTFormulaParser.h"
#include "toolkit_client/CZTSuperatomIniFile.h"

const char* const CUserDefAAsServices::kElementFile = "ZTElements.ini";

namespace {

struct GroupMass {
  double aver = 0;
  double mono = 0;
};
// Indexed by EGroupMass, like kGroupFormulas below; a new group needs its enumerator and its
// formula at the same position.
std::array<GroupMass, eGroupMassCount> g_groupMasses;
bool g_groupMassesSet = false;
const char* const kGroupFormulas[eGroupMassCount] = {"CO", "NH3", "N", "H3PO4", "SOCH4"};

// The static is initialized on the first call only, and the reference lets SetAppPath replace it
// for later calls. If the link to the executable cannot be read, the folder becomes "./". The
// trailing '/' is kept because callers append file names directly.
std::string& AppFolder() {
  static std::string folder = [] {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string dir = ec ? std::string(".") : exe.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
  }();
  return folder;
}

}  // namespace

int CUserDefAAsServices::GetAppPath(std::string& path) {
  path = AppFolder();
  return 1;
}

void CUserDefAAsServices::SetAppPath(const std::string& folder) {
  std::string dir = folder.empty() ? std::string("./") : folder;
  if (dir.back() != '/') dir += '/';
  AppFolder() = dir;
}

std::string CUserDefAAsServices::ProgramFile(const std::string& name) {
  const std::string& folder = AppFolder();
  // The last character is the '/' that AppFolder keeps, so it is cut off to pass the bare folder.
  if (auto found = FindFileNoCase(folder.substr(0, folder.size() - 1), name)) return *found;
  return folder + name;
}

int CUserDefAAsServices::InitZTElemTable(CZTElementIO* table, const std::string& file) {
  int result = 0;
  if (table) {
    const std::string path = ProgramFile(file.empty() ? kElementFile : file);
    bool elementsRead = true;
    // A named file brings no element rows, so the caller's table must already hold the elements
    // its formulas use.
    if (file.empty()) elementsRead = CZTElementIniFile::Read(path.c_str(), "Element Table", *table);
    // Without element rows no formula can be weighed, so a table of superatoms alone does not count as loaded.
    result = elementsRead && CZTSuperatomIniFile::Read(path.c_str(), "Amino Acids", *table) ? 1 : 0;
  }
  // Runs after a failed load or with a null table too: CalculateMasses then writes zeros, so
  // masses from an earlier load do not survive.
  for (int g = 0; g < eGroupMassCount; ++g)
    CalculateMasses(table, kGroupFormulas[g], g_groupMasses[g].aver, g_groupMasses[g].mono);
  g_groupMassesSet = true;
  // One group without a positive mass clears the flag for the whole set.
  for (const GroupMass& m : g_groupMasses) g_groupMassesSet = g_groupMassesSet && m.mono > 0 && m.aver > 0;
  return result;
}

int CUserDefAAsServices::CalculateMasses(const CZTElementIO* table, const std::string& formula, double& average,
                                         double& monoisotopic) {
  // Zeroed before the checks, so a caller that ignores the result still reads 0 and not an old
  // value.
  average = 0;
  monoisotopic = 0;
  if (!table || formula.empty()) return 0;
  CZTFormulaData data;
  if (!CZTFormulaParser::Parse(*table, formula.c_str(), 0, 0, data)) return 0;
  // Five decimals through text, so every mass of the calculators carries at most five.
  average = CrtAtof(StringPrintf("%.5lf", data.GetChemicalMass()).c_str());
  // For example, 17.026549 is printed as "17.02655" and read back as that number.
  monoisotopic = CrtAtof(StringPrintf("%.5lf", data.GetMonoisotopicMass()).c_str());
  return 1;
}

double CUserDefAAsServices::GetGroupMassAver(EGroupMass group) {
  return group >= 0 && group < eGroupMassCount ? g_groupMasses[group].aver : 0.0;
}

double CUserDefAAsServices::GetGroupMassMono(EGroupMass group) {
  return group >= 0 && group < eGroupMassCount ? g_groupMasses[group].mono : 0.0;
}

bool CUserDefAAsServices::GroupMassesSet() { return g_groupMassesSet; }

int CIonFragmCalcServices::InitAATableInfoList() {
  // A filled table returns before any load, so this path does not refresh the group masses.
  if (g_AATableInfoList.GetListSize() > 0) return 1;
  CZTElementIO table;
  const bool loaded = CUserDefAAsServices::InitZTElemTable(&table, "") != 0;
  if (loaded && g_AATableInfoList.ReadAAListFromIniFile("") == 1) return 1;
  g_AATableInfoList.AddBuiltInItems(loaded ? &table : nullptr);
  return loaded ? 1 : 0;
}

// All five forms are cleared before one is chosen, so two forms set here cannot both answer to
// 'C'.
void CIonFragmCalcServices::UpdateCystineModFormulaAtIdx(int index) {
  for (const char* formula : CAATableInfoList::kCystineFormulas)
    g_AATableInfoList.SetSymbol(g_AATableInfoList.FindItemByFormula(formula), 0);
  if (index < eCys || index > eCpe) index = eCys;
  g_AATableInfoList.SetSymbol(g_AATableInfoList.FindItemByFormula(CAATableInfoList::kCystineFormulas[index]), 'C');
}

namespace {
// The order follows ENTerm and ECTerm. Entry 0 of each array also serves as the plain hydrogen or
// hydroxyl group, so it must stay first.
const char* const kNTerms[] = {"H", "C2OH3", "C5O2NH6", "CONH2", "C7H6NS"};
const char* const kCTerms[] = {"OH", "NH2"};
}  // namespace

bool CIonFragmCalcServices::GetTerminalGroupMasses(int nTermIndex, int cTermIndex, double nTerm[2], double cTerm[2],
                                                   double hydrogen[2], double hydroxyl[2]) {
  if (nTermIndex < 0 || nTermIndex > 4 || cTermIndex < 0 || cTermIndex > 1) return false;
  CZTElementIO table;
  if (!CUserDefAAsServices::InitZTElemTable(&table, "")) return false;
  CUserDefAAsServices::CalculateMasses(&table, kNTerms[nTermIndex], nTerm[0], nTerm[1]);
  CUserDefAAsServices::CalculateMasses(&table, kCTerms[cTermIndex], cTerm[0], cTerm[1]);
  if (hydrogen) CUserDefAAsServices::CalculateMasses(&table, kNTerms[0], hydrogen[0], hydrogen[1]);
  if (hydroxyl) CUserDefAAsServices::CalculateMasses(&table, kCTerms[0], hydroxyl[0], hydroxyl[1]);
  return true;
}

bool CIonFragmCalcServices::GetNCtermsAtIndeces(int nTermIndex, double* nTermAver, double* nTermMono, int cTermIndex,
                                                double* cTermAver, double* cTermMono, int* pyroGlu) {
  if (pyroGlu) *pyroGlu = 0;
  // Local arrays take the masses, so the caller's values change only after success; each output
  // pointer may be null.
  double n[2], c[2];
  if (!GetTerminalGroupMasses(nTermIndex, cTermIndex, n, c, nullptr, nullptr)) return false;
  if (pyroGlu) *pyroGlu = nTermIndex == eNTermPyroGlu ? 1 : 0;
  if (nTermAver) *nTermAver = n[0];
  if (nTermMono) *nTermMono = n[1];
  if (cTermAver) *cTermAver = c[0];
  if (cTermMono) *cTermMono = c[1];
  return true;
}

bool CIonFragmCalcServices::InduceFragmentation(CSequenceInfo& info, const std::string& sequence, long options,
                                                int nTermIndex, int cTermIndex, int cystinesIndex, int massIndex,
                                                int calcMultiCharge, int maxChargeSet, int maxCharge) {
  // Checked here although the mass lookup checks it again: that lookup returns false for a bad
  // index and for a failed load alike, and the two need different refusal codes.
  if (nTermIndex < eNTermH || nTermIndex > eNTermPTC || cTermIndex < eCTermFreeAcid || cTermIndex > eCTermAmide)
    return info.RefuseCalculation(eCalcBadTerminal);
  double nAver = 0, nMono = 0, cAver = 0, cMono = 0;
  int pyroGlu = 0;
  if (!GetNCtermsAtIndeces(nTermIndex, &nAver, &nMono, cTermIndex, &cAver, &cMono, &pyroGlu))
    return info.RefuseCalculation(eCalcNoMassData);
  UpdateCystineModFormulaAtIdx(cystinesIndex);
  const EMass mass = massIndex == eMassAverage ? eMassAverage : eMassMonoisotopic;
  // Without multiple charges the limit is 1. With them, it is 0 when no maximum was set, 1 for a
  // maximum of 0, and otherwise the maximum itself, so 3 gives 3.
  int limit = 1;
  if (calcMultiCharge) limit = !maxChargeSet ? 0 : (maxCharge == 0 ? 1 : maxCharge);
  return info.CalculateFragmentation(sequence, options, nAver, nMono, cAver, cMono, mass, pyroGlu, limit);
}

std::string SettingsLineText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 text, are kept even where char is
    // signed. "A\tB\r\n" becomes "AB".
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) out += c;
  }
  return out;
}
