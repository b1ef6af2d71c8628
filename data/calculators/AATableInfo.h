// The amino-acid table: one row per residue type, with the masses of its residue, side chain and side-chain
// branches weighed through the toolkit's element table. One process-wide instance, g_AATableInfoList.
#pragma once

#include <string>
#include <vector>

class CZTElementIO;

// Component flag bits.
enum : long {
  AA_LOSES_H2O = 0x01,
  AA_LOSES_NH3 = 0x02,
  AA_LOSES_H3PO4 = 0x04,
  AA_LOSES_SOCH4 = 0x08,
  AA_B_PLUS_H2O = 0x10,
  AA_CHARGE_SITE = 0x20,
};

class CAATableInfoItem {
 public:
  CAATableInfoItem() = default;
  CAATableInfoItem(char symbol, const std::string& name, const std::string& residueComposition,
                   const std::string& sidechainFormula, double immoniumIonMass, const std::string& relatedIons,
                   long componentFlag, int abSidechainsExistFlag, const std::string& sidechainAFormula,
                   const std::string& sidechainBFormula);

  // Sets every field and weighs the formulas through a freshly loaded element table.
  void SetValues(char symbol, const std::string& name, const std::string& residueComposition,
                 const std::string& sidechainFormula, double immoniumIonMass, const std::string& relatedIons,
                 long componentFlag, int abSidechainsExistFlag, const std::string& sidechainAFormula,
                 const std::string& sidechainBFormula);
  // The same over a table the caller loaded once for many rows; null: the load failed, so the name and
  // formulas keep their previous values and the masses stay unset.
  void SetValues(const CZTElementIO* table, char symbol, const std::string& name, const std::string& residueComposition,
                 const std::string& sidechainFormula, double immoniumIonMass, const std::string& relatedIons,
                 long componentFlag, int abSidechainsExistFlag, const std::string& sidechainAFormula,
                 const std::string& sidechainBFormula);

  char GetSymbol() const { return m_symbol; }
  void SetSymbol(char symbol) { m_symbol = symbol; }
  std::string GetAAName() const { return m_name; }
  std::string GetResidueComposition() const { return m_residue; }
  std::string GetSidechainFormula() const { return m_sidechain; }
  std::string GetSidechainAFormula() const { return m_sidechainA; }
  std::string GetSidechainBFormula() const { return m_sidechainB; }
  std::string GetRelatedIons() const { return m_relatedIons; }
  double GetAverMass() const { return m_averMass; }
  double GetMonoisotopicMass() const { return m_monoMass; }
  double GetSidechainMassAver() const { return m_sidechainAver; }
  double GetSidechainMassMono() const { return m_sidechainMono; }
  double GetSidechainAAver() const { return m_sidechainAAver; }
  double GetSidechainAMono() const { return m_sidechainAMono; }
  double GetSidechainBAver() const { return m_sidechainBAver; }
  double GetSidechainBMono() const { return m_sidechainBMono; }
  double GetImmoniumIonMass() const { return m_immoniumMass; }
  long GetComponentFlag() const { return m_componentFlag; }
  int GetABSidechainsExistFlag() const { return m_abSidechainsExistFlag; }

 private:
  char m_symbol = 0;
  std::string m_name;
  std::string m_residue;
  double m_averMass = 0;
  double m_monoMass = 0;
  std::string m_sidechain;
  double m_sidechainAver = 0;
  double m_sidechainMono = 0;
  std::string m_sidechainA;
  double m_sidechainAMono = 0;
  double m_sidechainAAver = 0;
  std::string m_sidechainB;
  double m_sidechainBMono = 0;
  double m_sidechainBAver = 0;
  double m_immoniumMass = 0;
  std::string m_relatedIons;
  long m_componentFlag = 0;
  int m_abSidechainsExistFlag = 0;
};

class CAATableInfoList {
 public:
  int GetListSize() const { return static_cast<int>(m_items.size()); }
  int FindItem(char symbol) const;
  int FindItem(const std::string& name) const;
  int FindItemByFormula(const std::string& formula) const;
  bool AddItem(const CAATableInfoItem& item);
  bool DeleteItem(int index);
  bool DeleteAll();
  const CAATableInfoItem* GetItem(int index) const;

  bool GetSymbol(int index, char& symbol) const;
  bool GetAAName(int index, std::string& text) const;
  bool GetResidueComposition(int index, std::string& text) const;
  bool GetSidechainFormula(int index, std::string& text) const;
  bool GetSidechainAFormula(int index, std::string& text) const;
  bool GetSidechainBFormula(int index, std::string& text) const;
  bool GetRelatedIons(int index, std::string& text) const;
  bool GetAverMass(int index, double& mass) const;
  bool GetMonoisotopicMass(int index, double& mass) const;
  bool GetSidechainMassAver(int index, double& mass) const;
  bool GetSidechainMassMono(int index, double& mass) const;
  bool GetImmoniumIonMass(int index, double& mass) const;
  bool GetSidechainABMassAver(int index, double& a, double& b) const;
  bool GetSidechainABMassMono(int index, double& a, double& b) const;
  bool GetComponentFlag(int index, long& flag) const;
  bool SetSymbol(int index, char symbol);
  bool SetValues(int index, char symbol, const std::string& name, const std::string& residueComposition,
                 const std::string& sidechainFormula, double immoniumIonMass, const std::string& relatedIons,
                 long componentFlag, int abSidechainsExistFlag, const std::string& sidechainAFormula,
                 const std::string& sidechainBFormula);

  // Whether a row can be stored in both files: no blank, tab or control character in any field, no ',' or ';'
  // in the name and formulas, name, residue and side-chain formulas present, symbol not '[', ';' or '='.
  static bool IsStorableItem(const CAATableInfoItem& item);
  bool IsStorable() const;

  // Appends the rows of "Elements2.ini" (program folder) that are whole; 1 when the table then holds 28 or more.
  // 0 without reading when `elementFile` (empty: "ZTElements.ini") cannot be loaded.
  int ReadAAListFromIniFile(const std::string& elementFile);
  // Writes "Elements2.ini" and then the "Amino Acids" section; 0 (both files unchanged) for a table that is not
  // storable or when "Elements2.ini" cannot be written.
  int WriteAAListToIniFile(const std::string& elementFile);
  // Replaces the lines of section "Amino Acids" with one superatom line per row (appending the section when the
  // file has none); every other byte stays. 0 with the file unchanged when it cannot be read or replaced.
  int WriteAAListToZTIniFile(const std::string& elementFile);

  // Rows edited since the files were last written: set by the editor, cleared by a successful
  // WriteAAListToIniFile, so a close after a failed write tries again.
  void MarkChanged() { m_changed = true; }
  bool IsChanged() const { return m_changed; }

  // Appends the 28 built-in rows weighed over `table` (null: without masses).
  void AddBuiltInItems(const CZTElementIO* table);

  // The line of a row in "Elements2.ini" (without line end) and in the "Amino Acids" section.
  static std::string FormatIniLine(const CAATableInfoItem& item);
  static std::string FormatSuperatomLine(const CAATableInfoItem& item);

  static const char* const kTableFile;  // "Elements2.ini"
  static const char* const kNone;       // "<<None>>"
  static const char* const kCystineFormulas[5];
  static const char* const kCystineNames[5];

 private:
  std::vector<CAATableInfoItem> m_items;
  bool m_changed = false;
};

extern CAATableInfoList g_AATableInfoList;
