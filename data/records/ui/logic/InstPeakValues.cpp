/*
 * Moves a fixed set of numbered parameters between an instrument configuration and an
 * InstPeakValues, and lets the user edit them in between. Read fills the struct, with a fallback
 * for each missing value; EditInstPeakValues copies it into row 0 of a temporary peak table for
 * the dialog and back again; Write stores it. Neither Read nor the edit changes the configuration.
 */
#include "data/records/ui/logic/InstPeakValues.h"

#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/logic/VXSegmentedPeakSetupDlg.h"
#include "platform/ui/core/MessageBox.h"

bool InstHasParameter(const CInstrumentConfig& config, uint32_t id) {
  CEsiExprParam* p = nullptr;
  return config.AccessParameter(id, p) && p;
}

// Assigns value only on success, so a caller can preset a default and ignore the result, as
// MsInstrumentSettingsDlg::Apply does for the mass limits.
bool InstGetValue(const CInstrumentConfig& config, uint32_t id, double& value) {
  CEsiExprParam* p = nullptr;
  double v = 0;
  if (!config.AccessParameter(id, p) || !p || !p->GetValue(&v)) return false;
  value = v;
  return true;
}

bool InstGetValue(const CInstrumentConfig& config, uint32_t id, int32_t& value) {
  CEsiExprParam* p = nullptr;
  int32_t v = 0;
  if (!config.AccessParameter(id, p) || !p || !p->GetValue(&v)) return false;
  value = v;
  return true;
}

namespace {
template <class T>
T Get(const CInstrumentConfig& c, uint32_t id, T fallback) {
  // The type of v picks the double or the int32_t overload of InstGetValue.
  T v{};
  return InstGetValue(c, id, v) ? v : fallback;
}

bool Settable(const CInstrumentConfig& c, uint32_t id) {
  CEsiExprParam* p = nullptr;
  return c.AccessParameter(id, p) && p && p->CanBeSet();
}

// A parameter that is absent or not settable counts as success, so it does not stop the chain in
// Write; false means that SetInstParameter refused the value.
template <class T>
bool Set(CInstrumentConfig& c, uint32_t id, T value) {
  if (!Settable(c, id)) return true;  // nothing to write to
  return c.SetInstParameter(id, value) != FALSE;
}
}  // namespace

InstPeakValues InstPeakValues::Read(const CInstrumentConfig& c) {
  InstPeakValues v;
  v.relThreshold = Get(c, 8024, 0.0);
  v.absThreshold = Get(c, 8034, 0.0);
  v.pctCentroid = Get(c, 8020, 0.0);
  v.filterWidth = Get<int32_t>(c, 8021, 0);
  v.minPeakWidth = Get<int32_t>(c, 8022, 0);
  v.maxPeakWidth = Get<int32_t>(c, 8023, 0);
  v.integration = Get<int32_t>(c, 8025, 0);
  v.filterIncrement = Get<int32_t>(c, 8027, 1);
  v.minPeakArea = Get(c, 8028, 0.0);
  v.pctPeakArea = Get(c, 8035, 0.0);
  v.resolution = Get(c, 8036, 0.0);
  v.noiseThreshold = Get(c, 8029, 0.0);
  return v;
}

// The && chain stops at the first refusal and leaves the earlier values written, so a caller that
// needs all or nothing has to try on a copy first.
bool InstPeakValues::Write(CInstrumentConfig& c) const {
  // The minimum and percent peak area and the resolution are shown for reference only: the configuration keeps
  // its own.
  return Set(c, 8024, relThreshold) && Set(c, 8034, absThreshold) && Set(c, 8020, pctCentroid) &&
         Set<int32_t>(c, 8021, filterWidth) && Set<int32_t>(c, 8022, minPeakWidth) &&
         Set<int32_t>(c, 8023, maxPeakWidth) && Set<int32_t>(c, 8025, integration) &&
         Set<int32_t>(c, 8027, filterIncrement) && Set(c, 8029, noiseThreshold);
}

bool EditInstPeakValues(InstPeakValues& v, const PeakSetupRunner& run) {
  // Declared before dlg, which holds a pointer to it, so it outlives the dialog.
  VXPeakTableList list;
  if (list.GetNumDetectionSettings() == 0) list.AddDetectionSetting(-1);
  list.SetDetectionSetting(0, 0.0, 0.0, v.relThreshold, v.absThreshold, 0, v.filterWidth, v.filterIncrement,
                           v.minPeakArea, v.pctPeakArea, v.minPeakWidth, v.maxPeakWidth, 1, v.noiseThreshold,
                           v.integration, v.pctCentroid, 1, 40, 0.05, 0.99);
  list.SetResolution(v.resolution);
  list.ForceSettingChange(0);
  list.SetMassProcessing(1);

  VXSegmentedPeakSetupDlg dlg;
  dlg.m_pSourceLists[0] = &list;
  dlg.m_title = "Instrument Peak Detection Setup";
  dlg.m_fixedTitle = TRUE;
  dlg.m_lockRanges = TRUE;
  dlg.m_disableLinkOption = TRUE;
  dlg.m_disableApply = TRUE;
  // An empty run falls back to the dialog's own DoModal.
  if ((run ? run(dlg) : dlg.DoModal()) != korvane::ui::IDOK || !list.SettingsChanged()) return false;

  // GetDetectionSetting fills these too, but InstPeakValues has no place for them, so they are
  // dropped.
  double x1, x2, relMin, relMax;
  int filterType, autoWidth, maxCharge, maxIsotope;
  list.GetDetectionSetting(0, x1, x2, v.relThreshold, v.absThreshold, filterType, v.filterWidth, v.filterIncrement,
                           v.minPeakArea, v.pctPeakArea, v.minPeakWidth, v.maxPeakWidth, autoWidth, v.noiseThreshold,
                           v.integration, v.pctCentroid, maxCharge, maxIsotope, relMin, relMax);
  v.resolution = list.GetResolution();
  return true;
}
