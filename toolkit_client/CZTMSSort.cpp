#include "toolkit_client/CZTMSSort.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSSort::Sort(ZTMSSortType type, CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSSort>(
      CLSID_ZTMSSort, [&](IZTMSSort* p, IDispatch* d) { return p->Sort(static_cast<SortType>(type), d); }, ms));
}
