// CZTFormulaParser: parses a formula text against a CZTElementIO into a CZTFormulaData.
#pragma once

class CZTElementIO;
class CZTFormulaData;

class CZTFormulaParser {
 public:
  // Superatom names between the delimiters are expanded when both are non-zero ("|Gly|2").
  static bool Parse(const CZTElementIO& table, const char* formula, char openDelimiter, char closeDelimiter,
                    CZTFormulaData& result);

 protected:
  CZTFormulaParser() = default;
  virtual ~CZTFormulaParser() = default;
};
