/*
 * Looks up an item's record in its detector by the stored index.
 */
#include "toolkit/server/ZTMSPeakInformationItem.h"

#include "toolkit/server/ZTMSPeakDetect.h"

ZTMSPeakInformationItem::ZTMSPeakInformationItem(ZTMSPeakDetect* owner, int32_t index)
    : m_owner(owner), m_detector(owner), m_index(index) {}

const PeakRecord* ZTMSPeakInformationItem::Record() const {
  const auto& records = m_detector->Detector().Records();
  // With three records, index 2 is found and 3 gives null. The pointer refers into the detector's
  // own storage, so use it at once.
  return m_index >= 0 && static_cast<size_t>(m_index) < records.size() ? &records[static_cast<size_t>(m_index)]
                                                                       : nullptr;
}
