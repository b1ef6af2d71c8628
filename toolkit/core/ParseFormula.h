// The one formula parser of the toolkit: symbols with counts, isotope symbols ("13C"), parenthesised groups
// with multipliers and, when both delimiters are non-zero, superatom names between them ("|Gly|2").
#pragma once

#include <string>

#include "toolkit/core/CFormulaData.h"

class CElementIO;

// On failure `result` holds what was filled before the failure and must not be used.
bool ParseFormula(CElementIO& table, const std::string& text, char openDelimiter, char closeDelimiter,
                  CFormulaData& result);
// Each symbol written "%s%d " with count x factor.
std::string FormatScaledFormula(const CFormulaData& formula, int32_t factor);
