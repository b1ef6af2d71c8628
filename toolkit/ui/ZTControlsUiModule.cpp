// The entry points the ZTControls server calls when it loads this companion library: creation of the display
// controls and their pages by class id, and the count of live objects for DllCanUnloadNow.
#include "platform/com/ServerModule.h"
#include "toolkit/ZTControlsIds.h"
#include "toolkit/ui/ZTDataPlot.h"
#include "toolkit/ui/ZTDataPlotPages.h"
#include "toolkit/ui/ZTIsotopeList.h"
#include "toolkit/ui/ZTMoleculePlot.h"
#include "toolkit/ui/ZTPeriodicTable.h"

extern "C" __attribute__((visibility("default"))) HRESULT ZTControlsUiCreate(REFCLSID clsid, IUnknown* outer,
                                                                             REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid == CLSID_ZTDataPlot) return korvane::com::CreateObject<zt::ui::CZTDataPlot>(outer, riid, ppv);
  if (clsid == CLSID_TitlePage) return korvane::com::CreateObject<CTitlePage>(outer, riid, ppv);
  if (clsid == CLSID_XAxisPage) return korvane::com::CreateObject<CXAxisPage>(outer, riid, ppv);
  if (clsid == CLSID_YAxisPage) return korvane::com::CreateObject<CYAxisPage>(outer, riid, ppv);
  if (clsid == CLSID_ZTPeriodicTable) return korvane::com::CreateObject<zt::ui::CZTPeriodicTable>(outer, riid, ppv);
  if (clsid == CLSID_ZTIsotopeList) return korvane::com::CreateObject<zt::ui::CZTIsotopeList>(outer, riid, ppv);
  if (clsid == CLSID_ZTMoleculePlot) return korvane::com::CreateObject<zt::ui::CZTMoleculePlot>(outer, riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __attribute__((visibility("default"))) HRESULT ZTControlsUiCanUnloadNow() {
  return korvane::com::ServerCanUnloadNow();
}
