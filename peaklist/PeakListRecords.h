// The record types of the peak list's type library (peak, label with tolerance, and the label matcher's two),
// registered with the runtime under the library id, version 1.0, the first time one is asked for.
#pragma once

#include "platform/com/OleAuto.h"

// The record information of one of the library's record GUIDs (one reference for the caller).
HRESULT GetPeakListRecordInfo(REFGUID recordGuid, IRecordInfo** ppRecInfo);
