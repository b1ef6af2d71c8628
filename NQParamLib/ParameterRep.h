// One parameter of a set: its value and six companion fields. The value's type, fixed at insertion, is the type
// every later value, default and limit is converted to.
#pragma once

#include "platform/com/OleAuto.h"

#include <array>

class ParameterRep {
 public:
  ParameterRep();
  ~ParameterRep();
  ParameterRep(const ParameterRep&) = delete;
  ParameterRep& operator=(const ParameterRep&) = delete;

  // All seven fields become copies of other's, or, when a copy fails, none changes and the failure is returned.
  HRESULT CopyFrom(const ParameterRep& other);
  void Swap(ParameterRep& other);

  // Value and default become dereferencing copies of v; the other fields stay empty.
  HRESULT Init(const VARIANT* v);
  HRESULT PutValue(const VARIANT* newVal);
  HRESULT PutDefault(const VARIANT* newVal);
  HRESULT PutInfo(const VARIANT* newVal);
  HRESULT PutLimits(const VARIANT* pMin, const VARIANT* pMax, const VARIANT* pStringList, const VARIANT* pValueList);
  // The default converted to the value's type; S_PARAMETER_FIELD_EMPTY when there is no default.
  HRESULT RestoreDefault();

  VARIANT value, deflt, min, max, stringList, valueList, info;

 private:
  std::array<VARIANT*, 7> Fields() { return {&value, &deflt, &min, &max, &stringList, &valueList, &info}; }
  std::array<const VARIANT*, 7> Fields() const { return {&value, &deflt, &min, &max, &stringList, &valueList, &info}; }
};

// Copies a field into a caller's VARIANT: E_POINTER for a null output, S_PARAMETER_FIELD_EMPTY (output untouched)
// for an empty field, E_OUTPUT_NOT_INITIALIZED when the output cannot be cleared.
HRESULT GetParameterField(const VARIANT& field, VARIANT* out);
