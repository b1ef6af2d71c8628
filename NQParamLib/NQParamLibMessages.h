// The module's message table (language 1033): the texts of the parameter set's codes, %1 the parameter name.
// It is registered with the runtime when the module loads, so error texts of these codes can be looked up.
#pragma once

#include "platform/com/MessageTable.h"

const korvane::com::MessageTable& NQParamLibMessages();
