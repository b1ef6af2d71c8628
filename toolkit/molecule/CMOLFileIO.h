// Reads one connection table from MDL molfile text (a V2000 connection table, alone or inside a "$CTAB" block)
// and computes its formula and masses with the element table. There is no writer.
#pragma once

#include <memory>
#include <string>

class CAtom;
class CBond;
class CConnectionTable;
class CElementIO;

class CMOLFileIO {
 public:
  // The whole text; lines end with "\n". Null for an empty text, a text that never reaches a counts line, or any
  // format error (the partly built table is destroyed). A text cut short still gives what was read.
  static std::unique_ptr<CConnectionTable> ReadConnectionTable(CElementIO& elements, const std::string& text);
  // Why the last read on this thread failed (empty after a success); internal, for diagnostics and tests.
  static const std::string& LastError();

  static std::unique_ptr<CAtom> ReadAtom(const char* line);
  // A bond record between existing atoms of the table (1-based numbers); null otherwise.
  static std::unique_ptr<CBond> ReadBond(CConnectionTable& table, const char* line);
  // Applies one property line. Returns false on a format or atom-number error; *isEnd tells the "END" line.
  static bool DecodeProperty(CConnectionTable& table, const char* line, bool* isEnd);
};
