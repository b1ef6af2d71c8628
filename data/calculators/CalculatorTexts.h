// The texts of the string ids that the calculators' operations return instead of showing a message.
#pragma once

#include <vector>

enum ECalculatorTextId {
  IDS_ILLEGAL_SEQUENCE_CAPTION = 26175,
  IDS_ILLEGAL_SEQUENCE = 26176,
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
  IDS_NO_ION_SERIES = 0x7F10,
  IDS_REF_FILE_NOT_SAVED = 0x7F11,
  IDS_NO_ELEMENT_TABLE = 0x7F12,
  IDS_BAD_FORMULA = 0x7F13,
  IDS_BAD_FORMULA_AB = 0x7F14,
  IDS_FIELD_BLANK = 0x7F15,
  IDS_SYMBOL_USED = 0x7F16,
  IDS_DELETE_AA = 0x7F17,
  IDS_AA_TABLE_NOT_SAVED = 0x7F18,
  IDS_FIELD_NOT_STORABLE = 0x7F19,
  IDS_SEQUENCE_TOO_LARGE = 0x7F1A,
};

// The text of an id, or "" for an unknown one.
const char* CalculatorText(int id);
// Every id CalculatorText knows, in table order.
std::vector<int> CalculatorTextIds();
