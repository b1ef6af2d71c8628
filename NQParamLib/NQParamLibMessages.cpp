/*
 * Builds the table that maps the set's result codes to message texts and registers it during
 * static initialization. The registration object fetches the table through the accessor function,
 * so the table is complete before it is registered.
 */
#include "NQParamLib/NQParamLibMessages.h"

#include "NQParamLib/INQParameterSet.h"

const korvane::com::MessageTable& NQParamLibMessages() {
  static const korvane::com::MessageTable table(
      "NQParamLib", {{E_READ_ONLY, "Parameter is read-only [%1].\r\n"},
                     {E_PARAMETER_CONFLICT, "Parameters conflict [%1].\r\n"},
                     {E_PARAMETER_NOT_FOUND, "Parameter not found [%1].\r\n"},
                     {E_INVALID_PARAMETER_VALUE, "Invalid parameter value [%1].\r\n"},
                     {E_VARIANT_TYPE_IS_VT_EMPTY, "Variant parameter type not specified[%1].\r\n"},
                     {E_OUTPUT_NOT_INITIALIZED, "Variant output parameter not initialized [%1].\r\n"},
                     {S_PARAMETER_OVERWRITTEN, "Parameter value overwritten [%1].\r\n"},
                     {S_PARAMETER_FIELD_EMPTY, "Parameter field empty [%1].\r\n"}});
  return table;
}

namespace {

// The table finishes construction before this object does, so at unload it is destroyed after it
// and the registration never refers to a dead table.
const korvane::com::ScopedMessageRegistration g_registration(NQParamLibMessages());

}  // namespace
