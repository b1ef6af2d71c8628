// A chromatogram view's first look at its document.
#pragma once

#include "platform/core/WinTypes.h"

class CKorvaneDoc;

// The document's user labels and every chromatogram trace brought into a view's x unit (time, else spectrum
// numbers). The labels go first, as they convert over trace 0's axes in the unit it still shows.
void ShowChroInXAxisUnit(CKorvaneDoc& doc, BOOL time);
