#include "app/document/DocChroAxis.h"

#include "app/document/CKorvaneDoc.h"

void ShowChroInXAxisUnit(CKorvaneDoc& doc, BOOL time, bool convertSegments) {
  const int inScan = time ? 0 : 1;
  if (doc.ChroTrace(0).GetArraySize() > 0 && doc.ChroTrace(0).IsXAxisUnitsInScan() != inScan)
    doc.ConvertChroUserLabels(time, doc.GetChroUserLabels());
  for (int i = 0; i < CKorvaneDoc::kTraceCount; ++i) {
    if (doc.ChroTrace(i).IsXAxisUnitsInScan() == inScan) continue;
    // The segments convert over the trace's x values while they are still in the old unit.
    if (convertSegments) doc.ConvertChroPeakDetectSegments(time, i);
    doc.ChangeChroXAxisUnits(time, i);
  }
}
