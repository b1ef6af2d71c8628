// The texts of the string ids that the calculators' operations return instead of showing a message.
#pragma once

enum ECalculatorTextId {
  IDS_ENZYME_RULE_SYNTAX = 26390,
  IDS_ENZYME_RULE_INTERMIXED = 26391,
  IDS_ENZYME_NOT_FOUND = 26401,
  IDS_MASSES_NOT_COMPUTED = 26403,
  IDS_FROM_TO_FORMAT = 26404,
  IDS_NO_PEAKS = 26415,
  IDS_ONE_LABEL_COLUMN = 26416,
  // The program's own texts, outside the string table's range.
  IDS_ROWS_NOT_ADJACENT = 0x7F01,
  IDS_TOO_MANY_ROWS = 0x7F02,
};

// The text of an id, or "" for an unknown one.
const char* CalculatorText(int id);
