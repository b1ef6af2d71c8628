// Seeded mutations of both files the table reads: no crash, no row that could not be stored again, and a
// section rewrite either succeeds or leaves the file byte for byte.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "toolkit_client/CZTElementIO.h"

using calctest::Folder;
using calctest::ReadBytes;
using calctest::WriteBytes;

namespace {

// Applies one to eight random edits: overwrite, insert, erase, cut off, or copy a piece elsewhere.
// Cutting off at position 0 empties the text, and the loop then has to stop, since a remainder by
// a size of zero is undefined.
std::string Mutate(std::string text, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const size_t at = rng() % text.size();
    static const char kBytes[] = {' ', '\n', '\r', '\0', '[', ']', ',', ';', '=', '\t', 'C', '\xE9'};
    switch (rng() % 5) {
      case 0:
        text[at] = static_cast<char>(rng() & 0xFF);
        break;
      case 1:
        text.insert(at, 1, kBytes[rng() % sizeof(kBytes)]);
        break;
      case 2:
        text.erase(at, 1 + rng() % 40);
        break;
      case 3:
        text.resize(at);
        break;
      default:
        text.insert(at, text.substr(rng() % text.size(), rng() % 200));
        break;
    }
  }
  return text;
}

// The valid table text is made from the built-in rows, so the element table must be loaded first.
// Each round mutates the untouched originals, not the result of the round before, so damage does
// not pile up.
TEST(Mutation, TableFileAndElementFileSection) {
  calctest::ResetFolder();
  CAATableInfoList table;
  CZTElementIO io;
  ASSERT_EQ(CUserDefAAsServices::InitZTElemTable(&io, ""), 1);
  table.AddBuiltInItems(&io);
  std::string golden;
  for (int i = 0; i < table.GetListSize(); ++i) golden += CAATableInfoList::FormatIniLine(*table.GetItem(i)) + "\r\n";
  const std::string elements = ReadBytes(Folder() + "ZTElements.ini");

  std::mt19937 rng(20261213);
  for (int round = 0; round < 150; ++round) {
    WriteBytes(Folder() + "Elements2.ini", Mutate(golden, rng));
    CAATableInfoList read;
    read.ReadAAListFromIniFile("");
    EXPECT_TRUE(read.IsStorable()) << round;
    // Copied pieces can repeat rows, so the list may grow beyond the 28 built-in ones, but not
    // past 84.
    EXPECT_LE(read.GetListSize(), 28 * 3);

    const std::string mutated = Mutate(elements, rng);
    WriteBytes(Folder() + "Other.ini", mutated);
    // A return of 0 means the section was not written, and then the file must still hold exactly
    // the mutated bytes.
    if (read.WriteAAListToZTIniFile("Other.ini") == 0) {
      EXPECT_EQ(ReadBytes(Folder() + "Other.ini"), mutated);
    }
  }
}

}  // namespace
