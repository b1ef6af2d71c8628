/*
 * These tests drive the process-wide amino-acid table `g_AATableInfoList` through its life: filled
 * from built-in rows or a table file, searched, written out as text lines, and merged into one
 * section of an element file. State passes between steps only through that global and the files in
 * the test folder, so each test starts by emptying the table. Most expectations on files are exact
 * to the byte, blanks and line ends included. Changing a field order, a padding width or a row's
 * place in the table therefore breaks several tests at once.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "toolkit_client/CZTElementData.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTSuperatomIniFile.h"

using calctest::Folder;
using calctest::ReadBytes;
using calctest::WriteBytes;

namespace {

class AATable : public ::testing::Test {
 protected:
  // The table outlives a test and a filled one is not built again, so without `DeleteAll` a test
  // would see the rows of the one before it.
  void SetUp() override {
    calctest::ResetFolder();
    g_AATableInfoList.DeleteAll();
  }
  void TearDown() override { g_AATableInfoList.DeleteAll(); }
  static std::string Path(const char* name) { return Folder() + name; }
};

// The position here is the table row, and the tests use it as a literal index: 4 is plain
// cysteine, 7 Gly, 9 Ile, 10 Leu, 20 Psr, and 24 to 27 are the modified cysteines.
const char* const kNames[28] = {"Ala", "Arg", "Asn", "Asp", "Cys", "Glu", "Gln", "Gly", "His", "Ile",
                                "Leu", "Lys", "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val",
                                "Psr", "Pth", "Pty", "Mto", "Cam", "Cbd", "Cbx", "Cpe"};

TEST_F(AATable, BuiltInRowsLookupsAndCysteineForms) {
  ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  ASSERT_EQ(g_AATableInfoList.GetListSize(), 28);
  for (int i = 0; i < 28; ++i) {
    std::string name;
    ASSERT_TRUE(g_AATableInfoList.GetAAName(i, name));
    EXPECT_EQ(name, kNames[i]) << i;
  }
  double mono = 0, aver = 0;
  ASSERT_TRUE(g_AATableInfoList.GetMonoisotopicMass(0, mono));
  EXPECT_DOUBLE_EQ(mono, 71.03711);
  ASSERT_TRUE(g_AATableInfoList.GetAverMass(0, aver));
  EXPECT_NEAR(aver, 71.079, 0.002);

  // Lookup by symbol minds case: 'c' finds nothing, and 's' further down gives row 20, not
  // serine's. Lookup by name or formula ignores case.
  EXPECT_EQ(g_AATableInfoList.FindItem('C'), 4);
  for (char c : {'c', 'B', 'X', 'Z', ' ', '1'}) EXPECT_EQ(g_AATableInfoList.FindItem(c), -1) << c;
  EXPECT_EQ(g_AATableInfoList.FindItem(std::string("ala")), 0);
  // Leucine in row 10 has the same formula as isoleucine in row 9, so this also fixes that the
  // first match is returned.
  EXPECT_EQ(g_AATableInfoList.FindItemByFormula("c6h11no"), 9);
  EXPECT_EQ(g_AATableInfoList.FindItem('s'), 20);

  // Choosing a form moves the letter 'C' to that form's row and sets the symbol of row 4 to 0, so
  // a search for 'C' no longer stops at plain cysteine.
  CIonFragmCalcServices::UpdateCystineModFormulaAtIdx(3);  // Cbd
  EXPECT_EQ(g_AATableInfoList.FindItem('C'), 25);
  // Starts as a non-zero letter, so the 0 expected below must have been written by `GetSymbol`.
  char symbol = 'x';
  ASSERT_TRUE(g_AATableInfoList.GetSymbol(4, symbol));
  EXPECT_EQ(symbol, 0);
  CIonFragmCalcServices::UpdateCystineModFormulaAtIdx(9);  // out of range: plain cysteine
  EXPECT_EQ(g_AATableInfoList.FindItem('C'), 4);
  CIonFragmCalcServices::UpdateCystineModFormulaAtIdx(-1);
  EXPECT_EQ(g_AATableInfoList.FindItem('C'), 4);

  // Ile carries both branches, Leu one, Gly's "H" side chain none; an AB flag row keeps -1.0.
  double a = 0, b = 0;
  // The expected masses agree with sums rounded to five decimals: a CH3 branch is 12 + 3 *
  // 1.007825 = 15.023475, expected as 15.02348.
  ASSERT_TRUE(g_AATableInfoList.GetSidechainABMassMono(9, a, b));
  EXPECT_DOUBLE_EQ(a, 29.03913);
  EXPECT_DOUBLE_EQ(b, 15.02348);
  ASSERT_TRUE(g_AATableInfoList.GetSidechainABMassMono(10, a, b));
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, -1.0);
  ASSERT_TRUE(g_AATableInfoList.GetSidechainABMassAver(7, a, b));
  EXPECT_EQ(a, -1.0);
  EXPECT_EQ(b, -1.0);
  ASSERT_TRUE(g_AATableInfoList.GetSidechainMassMono(7, mono));
  EXPECT_DOUBLE_EQ(mono, 1.00783);

  // Indexes outside the table change nothing.
  for (int bad : {-1, 28}) {
    EXPECT_FALSE(g_AATableInfoList.GetMonoisotopicMass(bad, mono));
    EXPECT_FALSE(g_AATableInfoList.SetSymbol(bad, 'Q'));
    EXPECT_FALSE(g_AATableInfoList.DeleteItem(bad));
    EXPECT_FALSE(g_AATableInfoList.SetValues(bad, 'Q', "Q", "C", "H", 0, "", 0, 1, "", ""));
  }
  EXPECT_EQ(g_AATableInfoList.GetListSize(), 28);
  // Once filled, the table is not built again.
  EXPECT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  // A second build added to the first would give 56 rows.
  EXPECT_EQ(g_AATableInfoList.GetListSize(), 28);
}

TEST_F(AATable, TableFileLinesRoundTrip) {
  ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  ASSERT_EQ(g_AATableInfoList.WriteAAListToIniFile(""), 1);
  const std::string text = ReadBytes(Path("Elements2.ini"));
  // The inner search finds the end of line one and the outer one, starting 2 bytes later, the end
  // of line two; the last + 2 takes in its CR LF. The comparison thus covers exactly two lines of
  // ten fields, with <<None>> holding the place of an empty one so that the field count stays
  // fixed.
  EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
            "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.050025 0 1\r\n"
            "R Arg C6H12N4O (112,100,87,73,70,59) C4H10N3 C3H8N3 <<None>> 129.114025 50 0\r\n");
  EXPECT_NE(text.find("\r\nC Cpe C10H12N2OS <<None>> C8H8NS C7H6NS <<None>> 181.281440 0 0\r\n"), std::string::npos);

  // The copy has to be taken before `DeleteAll`, as it is the only record of the rows to compare
  // with.
  CAATableInfoList before = g_AATableInfoList;
  g_AATableInfoList.DeleteAll();
  ASSERT_EQ(g_AATableInfoList.ReadAAListFromIniFile(""), 1);
  ASSERT_EQ(g_AATableInfoList.GetListSize(), 28);
  for (int i = 0; i < 28; ++i) {
    const CAATableInfoItem& x = *before.GetItem(i);
    const CAATableInfoItem& y = *g_AATableInfoList.GetItem(i);
    // The file carries the letter 'C' for rows 24 to 27 whatever symbol they had in memory, so the
    // choice of a cysteine form does not survive a round trip.
    EXPECT_EQ(y.GetSymbol(), i >= 24 ? 'C' : x.GetSymbol()) << i;
    EXPECT_EQ(y.GetAAName(), x.GetAAName());
    EXPECT_EQ(y.GetSidechainBFormula(), x.GetSidechainBFormula());
    EXPECT_EQ(y.GetRelatedIons(), x.GetRelatedIons());
    // The residue mass is not among the ten fields, so equality here means the reader weighed the
    // formula again.
    EXPECT_EQ(y.GetMonoisotopicMass(), x.GetMonoisotopicMass());
    EXPECT_EQ(y.GetSidechainAAver(), x.GetSidechainAAver());
    // This mass does travel through the file, with six decimals, so exact equality holds only for
    // values that need no more than six.
    EXPECT_EQ(y.GetImmoniumIonMass(), x.GetImmoniumIonMass());
    EXPECT_EQ(y.GetComponentFlag(), x.GetComponentFlag());
    EXPECT_EQ(y.GetABSidechainsExistFlag(), x.GetABSidechainsExistFlag());
  }
}

// Lines of the table file as the reader finds them: which become rows, and how many.
TEST_F(AATable, TableFileReaderTakesWholeLinesOnly) {
  const std::string ala = "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.050025 0 1";
  // A malformed line is dropped alone, and a good line after it still counts. A double blank is
  // not taken as one separator, so that line yields no row. The NUL case passes its length, 50,
  // because a string built from the bare literal would end at the NUL.
  struct Case {
    const char* what;
    std::string text;
    int rows;
  } cases[] = {
      {"empty", "", 0},
      {"one row, no line end", ala, 1},
      {"final line end", ala + "\r\n", 1},
      {"LF only with empty lines", "\n" + ala + "\n\n" + ala + "\n\n", 2},
      {"nine fields", "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.05 0\n", 0},
      {"eleven fields", ala + " 7\n", 0},
      {"long field", "A " + std::string(10000, 'x') + " C3H5NO <<None>> CH3 <<None>> <<None>> 1 0 1\n" + ala, 1},
      {"NUL in a formula", std::string("A Ala C3H\0NO <<None>> CH3 <<None>> <<None>> 1 0 1\n", 50) + ala, 1},
      {"comma in a name", "A A,a C3H5NO <<None>> CH3 <<None>> <<None>> 1 0 1\n", 0},
      {"double blank", "A Ala  C3H5NO <<None>> CH3 <<None>> <<None>> 1 0 1\n", 0},
  };
  for (const Case& c : cases) {
    g_AATableInfoList.DeleteAll();
    WriteBytes(Path("Elements2.ini"), c.text);
    // The result is 0 even where rows were loaded, while the 28-row file above gives 1, so a
    // caller cannot take 0 to mean an empty table.
    EXPECT_EQ(g_AATableInfoList.ReadAAListFromIniFile(""), 0) << c.what;
    EXPECT_EQ(g_AATableInfoList.GetListSize(), c.rows) << c.what;
  }

  // Non-numbers in the numeric fields read as 0; the formulas are still weighed.
  g_AATableInfoList.DeleteAll();
  WriteBytes(Path("Elements2.ini"), "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> abc x1 -z\n");
  g_AATableInfoList.ReadAAListFromIniFile("");
  ASSERT_EQ(g_AATableInfoList.GetListSize(), 1);
  EXPECT_EQ(g_AATableInfoList.GetItem(0)->GetImmoniumIonMass(), 0.0);
  EXPECT_EQ(g_AATableInfoList.GetItem(0)->GetComponentFlag(), 0);
  EXPECT_DOUBLE_EQ(g_AATableInfoList.GetItem(0)->GetMonoisotopicMass(), 71.03711);
}

TEST_F(AATable, FileRowsReplaceOrPrecedeTheBuiltInRows) {
  std::string rows;
  // Thirty rows, more than the 28 built in, stand as the whole table, which is why 'R' is not
  // found afterwards.
  for (int i = 0; i < 30; ++i) rows += "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.050025 0 1\r\n";
  WriteBytes(Path("Elements2.ini"), rows);
  ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  EXPECT_EQ(g_AATableInfoList.GetListSize(), 30);
  EXPECT_EQ(g_AATableInfoList.FindItem('R'), -1);

  g_AATableInfoList.DeleteAll();
  // Five rows are too few to replace the table, so the built-in ones follow them: 5 + 28 = 33. The
  // file's arginine comes first and is the one a search finds.
  WriteBytes(Path("Elements2.ini"),
             "R Xrg C6H12N4O <<None>> C4H10N3 C3H8N3 <<None>> 1 0 0\n"
             "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.050025 0 1\n"
             "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.050025 0 1\n"
             "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.050025 0 1\n"
             "A Ala C3H5NO <<None>> CH3 <<None>> <<None>> 44.050025 0 1\n");
  ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  EXPECT_EQ(g_AATableInfoList.GetListSize(), 33);
  std::string name;
  g_AATableInfoList.GetAAName(g_AATableInfoList.FindItem('R'), name);
  EXPECT_EQ(name, "Xrg");  // the file's row wins

  // Over the bounded read's cap: not read, the built-in rows are used.
  g_AATableInfoList.DeleteAll();
  // `truncate` lengthens the file to 104857600 bytes and keeps its start, so the five good rows
  // are still there; 28 rows and not 33 shows that none of them was used.
  ASSERT_EQ(truncate(Path("Elements2.ini").c_str(), 100 << 20), 0);
  ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  EXPECT_EQ(g_AATableInfoList.GetListSize(), 28);
}

TEST_F(AATable, SectionRewriteKeepsEveryOtherByte) {
  ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  EXPECT_EQ(CAATableInfoList::FormatSuperatomLine(*g_AATableInfoList.GetItem(0)),
            "A=Ala," + std::string(11, ' ') + "C3H5NO," + std::string(15, ' ') + "2");
  EXPECT_EQ(CAATableInfoList::FormatSuperatomLine(*g_AATableInfoList.GetItem(24)).substr(0, 6), "C=Cam,");

  std::string table;
  for (int i = 0; i < 28; ++i) table += CAATableInfoList::FormatSuperatomLine(*g_AATableInfoList.GetItem(i)) + "\n";
  table += "\n";
  const std::string original = ReadBytes(ZT_ELEMENTS_INI);
  // 14 is the length of the header with its line feed, so `body` is the first byte after it.
  // `next` is the bracket of the following section, the + 1 stepping over the line feed, and
  // everything between the two is replaced.
  const size_t body = original.find("[Amino Acids]\n") + 14;
  const size_t next = original.find("\n[", body) + 1;

  // The header is matched ignoring case and inner blanks but kept as it was written. Only the
  // first of two equal sections is replaced, and a missing one is added at the end after closing
  // an unfinished line. "[r" has no closing bracket, so it does not end the section and is
  // replaced along with the "s" below it. New lines take the line ends the file already uses.
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"shipped file", original, original.substr(0, body) + table + original.substr(next)},
      {"section last, no line end", "[X]\na=1\n[amino acids]", "[X]\na=1\n[amino acids]\n" + table},
      {"section twice", "[Amino Acids]\nq\n[Amino Acids]\nr\n", "[Amino Acids]\n" + table + "[Amino Acids]\nr\n"},
      {"section missing", "[X]\na=1", "[X]\na=1\n[Amino Acids]\n" + table},
      {"a line of the section opening a bracket", "[Amino Acids]\nq\n[r\ns\n", "[Amino Acids]\n" + table},
      {"CR LF file", "[ Amino Acids ]\r\nold\r\n\r\n[Y]\r\n",
       "[ Amino Acids ]\r\n" +
           [&] {
             std::string crlf;
             for (char c : table) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
           }() +
           "[Y]\r\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("ZTElements.ini"), c.before);
    ASSERT_EQ(g_AATableInfoList.WriteAAListToZTIniFile(""), 1) << c.what;
    EXPECT_EQ(ReadBytes(Path("ZTElements.ini")), c.after) << c.what;
  }

  WriteBytes(Path("ZTElements.ini"), original);
  ASSERT_EQ(g_AATableInfoList.WriteAAListToZTIniFile(""), 1);
  CZTElementIO io;
  ASSERT_TRUE(CZTElementIniFile::Read(Path("ZTElements.ini").c_str(), "Element Table", io));
  // Of 28 lines, the shared cysteine key costs four and keys differing only in case another four:
  // 28 - 4 - 4 = 20.
  ASSERT_TRUE(CZTSuperatomIniFile::Read(Path("ZTElements.ini").c_str(), "Amino Acids", io));
  // The five cysteine lines share the key "C" and "s" meets "S" (keys ignore case): 20 distinct superatoms.
  EXPECT_EQ(io.GetSuperatomCount(), 20);
  CZTElementData arg;
  ASSERT_TRUE(io.GetSuperatom("R", arg));
  EXPECT_EQ(arg.GetFormula(), "C6H12N4O");
}

TEST_F(AATable, FailedSavesLeaveBothFilesUnchanged) {
  ASSERT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 1);
  const std::string elements = ReadBytes(Path("ZTElements.ini"));
  // A short marker, so that even a file emptied by a refused save would show up in the comparison
  // below.
  WriteBytes(Path("Elements2.ini"), "old");

  // A row that cannot be stored refuses the whole table.
  struct Bad {
    // Each entry breaks one rule, mostly with a character that has a meaning in one of the two
    // line formats: blanks split the fields of the table file, '=' ends a key, ',' separates
    // values and '[' opens a section. Empty related ions and branches are not the fault in any
    // entry, but an empty name or side chain is.
    char symbol;
    const char* name;
    const char* residue;
    const char* sidechain;
    const char* related;
  } bad[] = {{'Q', "Q q", "C3H5NO", "CH3", ""},       {'Q', "Qq", "C3H5NO", "", ""},
             {'Q', "", "C3H5NO", "CH3", ""},          {'Q', "Qq", "C3,H5", "CH3", ""},
             {'Q', "Qq;", "C3H5NO", "CH3", ""},       {'[', "Qq", "C3H5NO", "CH3", ""},
             {'=', "Qq", "C3H5NO", "CH3", ""},        {' ', "Qq", "C3H5NO", "CH3", ""},
             {'Q', "Qq", "C3H5NO", "CH3", "(1,\t2)"}, {'Q', "Qq", "C3H5NO", "CH3\n", ""}};
  for (const Bad& b : bad) {
    // The bad row goes into a copy, so the global table stays storable for the checks after the
    // loop. The 28 good rows in the copy must not be written either.
    CAATableInfoList list = g_AATableInfoList;
    CAATableInfoItem item;
    item.SetValues(b.symbol, b.name, b.residue, b.sidechain, 1.0, b.related, 0, 1, "", "");
    EXPECT_FALSE(CAATableInfoList::IsStorableItem(item)) << b.name;
    list.AddItem(item);
    EXPECT_EQ(list.WriteAAListToIniFile(""), 0) << b.name;
    EXPECT_EQ(list.WriteAAListToZTIniFile(""), 0) << b.name;
  }
  EXPECT_EQ(ReadBytes(Path("Elements2.ini")), "old");
  EXPECT_EQ(ReadBytes(Path("ZTElements.ini")), elements);

  // A read-only element file, a folder of that name, no element file.
  // (Read-only under any user, root included.)
  chmod(Path("ZTElements.ini").c_str(), 0444);
  // Root may open a 0444 file for writing, so a failing open alone would not give this result
  // under every user.
  EXPECT_EQ(g_AATableInfoList.WriteAAListToZTIniFile(""), 0);
  EXPECT_EQ(ReadBytes(Path("ZTElements.ini")), elements);
  // Made writable again so that only the table file is read-only in the next check.
  chmod(Path("ZTElements.ini").c_str(), 0644);
  chmod(Path("Elements2.ini").c_str(), 0444);
  EXPECT_EQ(g_AATableInfoList.WriteAAListToIniFile(""), 0);
  EXPECT_EQ(ReadBytes(Path("Elements2.ini")), "old");
  chmod(Path("Elements2.ini").c_str(), 0644);
  std::filesystem::create_directory(Path("Other.ini"));
  EXPECT_EQ(g_AATableInfoList.WriteAAListToZTIniFile("Other.ini"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Path("Other.ini")));
  // The rewrite needs an existing file whose other sections it can keep, so a missing one is
  // refused and not created.
  EXPECT_EQ(g_AATableInfoList.WriteAAListToZTIniFile("Missing.ini"), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("Missing.ini")));

  // The file names are matched ignoring case.
  std::filesystem::rename(Path("ZTElements.ini"), Path("ztelements.INI"));
  // Only the table-file save is called, yet the checks are on the element file: it must hold the
  // Cpe line under its changed spelling, with no second file appearing under the usual one.
  EXPECT_EQ(g_AATableInfoList.WriteAAListToIniFile(""), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("ZTElements.ini")));
  EXPECT_NE(ReadBytes(Path("ztelements.INI")).find("\nC=Cpe,"), std::string::npos);
}

}  // namespace
