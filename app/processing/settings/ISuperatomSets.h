// The program's super-atom sets as the elemental-composition settings and dialogs need them; the application
// implements it over its element table.
#pragma once

class CZTElementIO;

class ISuperatomSets {
 public:
  virtual ~ISuperatomSets() = default;
  // Loads set `kind` (1 amino acids, 2 DNA, 3 RNA, 4 carbohydrates) into the element table; false when it cannot
  // be read.
  virtual bool LoadSuperatomSet(int kind) = 0;
  // The element table, null when there is none.
  virtual CZTElementIO* ElementTable() = 0;
};
