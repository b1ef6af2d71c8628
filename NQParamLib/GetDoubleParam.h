// Reads a named parameter of a parameter set as a double.
#pragma once

#include "NQParamLib/INQParameterSet.h"

// Any null argument: E_POINTER. The set's read failure or the conversion's failure is returned as it is.
HRESULT GetDoubleParam(INQParameterSet* set, BSTR* name, double* out);
