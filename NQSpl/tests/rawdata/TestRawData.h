// An in-memory raw-data service for the server's tests, registered under the service's class id in the tests'
// private registry. The test program links the library too, so these controls reach the instance that
// CoCreateInstance loads.
#pragma once

#include "NQSpl/INQRawData.h"

extern "C" {
// The next call of the named operation ("Init", "CreateSpectrum", "CreateRawData", "LockData", "UnlockData",
// "CopyAsType") fails with hr and changes nothing.
__attribute__((visibility("default"))) void TestRawDataFailNext(const char* operation, HRESULT hr);
// Accesses opened by LockData or CreateRawData and not yet ended by UnlockData, over all objects.
__attribute__((visibility("default"))) LONG TestRawDataOpenAccesses();
// Calls of each operation since the last reset.
__attribute__((visibility("default"))) LONG TestRawDataCalls(const char* operation);
__attribute__((visibility("default"))) void TestRawDataReset();
// A raw-data object of count samples 0, 1, 2 ... whose IsReadOnly answers readOnlyAnswer as it is.
__attribute__((visibility("default"))) HRESULT TestRawDataMake(LONG type, LONG count, BOOL readOnlyAnswer,
                                                               INQRawData** out);
}
