// A chromatogram view's unit brought into its document.
#pragma once

#include "platform/core/WinTypes.h"

class CKorvaneDoc;

// The document's user labels and every chromatogram trace brought into a view's x unit (time, else spectrum
// numbers), with each trace's peak-detection segments when asked. Only what is in the other unit converts: a
// unit set again (a settings restore sets it whatever it was) leaves labels, segments and x values as they are.
// The labels go first, as they convert over trace 0's axes in the unit it still shows.
void ShowChroInXAxisUnit(CKorvaneDoc& doc, BOOL time, bool convertSegments = false);
