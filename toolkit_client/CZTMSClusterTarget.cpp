/*
 * Scores a measured spectrum against the isotope pattern of one ion. The work is a single
 * CallOnce: its lambda sets the table, resolution and tolerance, runs the match and then reads the
 * two figures from the same object.
 */
#include "toolkit_client/CZTMSClusterTarget.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

using ztclient::InText;
using ztclient::ToVariantBool;

bool CZTMSClusterTarget::Target(const CZTElementIO& table, const char* formula, const char* adduct, LONG chargeState,
                                const CZTMassSpectrum& ms, bool resolutionInDa, double resolution, bool toleranceInDa,
                                double tolerance, float& score, float& intensity, bool accountForElectrons) {
  score = intensity = 0.0f;
  // An empty formula or a spectrum without points ends here, before any toolkit object is asked
  // for.
  if (!formula || !*formula || ms.GetCount() < 1) return false;
  HRESULT hr = ztclient::CallOnce<IZTMSClusterTarget>(
      CLSID_ZTMSClusterTarget,
      [&](IZTMSClusterTarget* p, IDispatch* t, IDispatch* s) {
        p->put_ElementIO(t);
        p->SetResolution(ToVariantBool(resolutionInDa), resolution);
        p->SetTolerance(ToVariantBool(toleranceInDa), tolerance);
        InText f(formula), a(adduct);
        HRESULT r = p->Target(f, a, chargeState, ToVariantBool(accountForElectrons), s);
        if (SUCCEEDED(r)) {
          FLOAT v = 0.0f;
          // Each output is assigned only if its own getter succeeds, so a failed intensity read
          // leaves 0 and not the score still held in `v`. The return value depends on Target
          // alone.
          if (SUCCEEDED(p->get_MatchScore(&v))) score = v;
          if (SUCCEEDED(p->get_MatchIntensity(&v))) intensity = v;
        }
        return r;
      },
      table, ms);
  return SUCCEEDED(hr);
}
