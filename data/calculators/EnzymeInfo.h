// The enzymes of the protein calculator: their cleavage rules in the "/K/R- \P" notation, the one process-wide
// list with its eight built-in enzymes, and the user's file "EnzymesInfo.ini" in the program folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

// A parsed rule: four residue sets in the order the rule names them.
class CEnzymeSpecificity {
 public:
  enum ESet { eCleaveBefore = 0, eNotBefore = 1, eCleaveAfter = 2, eNotAfter = 3 };

  // Fills the sets of an empty rule; 0, or the id of the failure (IDS_ENZYME_RULE_SYNTAX,
  // IDS_ENZYME_RULE_INTERMIXED) with the sets holding what was read before it.
  static int ParseRule(const std::string& text, CEnzymeSpecificity& rule);

  void AddResidue(char letter, int set);
  void RemoveAll();
  const std::string& GetSet(int set) const { return m_sets[set & 3]; }

  // Kind 0 for a cleave-before letter, else kind 2 for a cleave-after letter; else false with kind 4.
  bool IsCleavageResidue(char letter, int& kind) const;
  bool IsBlockingFollowing(char letter) const;
  bool IsBlockingPreceding(char letter) const;

  // The cut sites of a sequence: cutAfter[i] is true when a cut lies between positions i and i + 1.
  std::vector<bool> CutSites(const std::string& sequence) const;

  bool operator==(const CEnzymeSpecificity&) const = default;

 private:
  std::string m_sets[4];
};

class CEnzymeInfoItem {
 public:
  CEnzymeInfoItem() = default;
  CEnzymeInfoItem(const std::string& name, const std::string& specificity, const std::string& description,
                  const CEnzymeSpecificity* rule = nullptr);
  CEnzymeInfoItem(const CEnzymeInfoItem& other);
  CEnzymeInfoItem& operator=(const CEnzymeInfoItem& other);
  CEnzymeInfoItem(CEnzymeInfoItem&&) = default;
  CEnzymeInfoItem& operator=(CEnzymeInfoItem&&) = default;

  const std::string& GetName() const { return m_name; }
  const std::string& GetSpecificity() const { return m_specificity; }
  const std::string& GetDescription() const { return m_description; }
  const CEnzymeSpecificity* GetRule() const { return m_rule.get(); }
  void SetRule(const CEnzymeSpecificity* rule);
  void SetTexts(const std::string& name, const std::string& specificity, const std::string& description);

 private:
  std::string m_name;
  std::string m_specificity;
  std::string m_description;
  std::unique_ptr<CEnzymeSpecificity> m_rule;
};

class CEnzymeInfoList {
 public:
  int GetSize() const { return static_cast<int>(m_items.size()); }
  // The first enzyme of that name, case ignored; -1 when none.
  int FindEnzyme(const std::string& name) const;
  void AddEnzyme(const CEnzymeInfoItem& item);
  void AddEnzyme(const std::string& name, const std::string& specificity, const std::string& description,
                 const CEnzymeSpecificity* rule);
  bool DeleteEnzyme(int index);
  void DeleteAll();
  bool GetEnzymeName(int index, std::string& out) const;
  bool GetSpecificity(int index, std::string& out) const;
  bool GetDescription(int index, std::string& out) const;
  // False when the enzyme has no parsed rule yet or the index is out of range.
  bool GetSpecificityRule(int index, CEnzymeSpecificity& out) const;
  void SetSpecificityRule(int index, const CEnzymeSpecificity& rule);
  // A null rule discards the cached one; an index out of range changes nothing.
  void SetEnzyme(int index, const std::string& name, const std::string& specificity, const std::string& description,
                 const CEnzymeSpecificity* rule);

  // Whether every field can be written to the file: no double quote, CR, LF or NUL.
  static bool IsStorableItem(const CEnzymeInfoItem& item);
  static bool IsStorableText(const std::string& text);
  bool IsStorable() const;

  // Appends the whole records of the file in the program folder; true when the list then holds 6 or more.
  bool ReadEnzymesFromFile(const std::string& fileName);
  // Writes every enzyme as one line of three quoted fields; false, with the file unchanged, for a list that
  // cannot be stored or when the file cannot be written.
  bool WriteEnzymesToFile(const std::string& fileName) const;

  void AddBuiltInEnzymes();

  static const char* const kFileName;  // "EnzymesInfo.ini"

 private:
  std::vector<CEnzymeInfoItem> m_items;
};

extern CEnzymeInfoList g_EnzymeInfoList;
