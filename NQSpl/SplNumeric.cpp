/*
 * Adapts the numeric kernels to HRESULTs and adds a singularity test for a finished LU
 * decomposition. LUDecompose works in place, so a caller that wants IsNumericallySingular must
 * copy the original matrix beforehand.
 */
#include "NQSpl/SplNumeric.h"

#include "platform/spl/LuDecomposition.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace nqspl {

HRESULT LUDecompose(spl::IndexMatrix<double>& a, long n, spl::IndexVector<long>& pivot, double* parity) {
  double p = 1;
  try {
    if (!spl::luDecompose(a, n, pivot, p)) return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (parity) *parity = p;
  return S_OK;
}

void LUBackSubstitute(const spl::IndexMatrix<double>& a, long n, const spl::IndexVector<long>& pivot,
                      spl::IndexVector<double>& b) {
  spl::luBackSubstitute(a, n, pivot, b);
}

bool IsNumericallySingular(const spl::IndexMatrix<double>& original, const spl::IndexMatrix<double>& lu, long n,
                           const spl::IndexVector<long>& pivot) {
  // Slot 0 stays unused, as rows count from 1.
  std::vector<double> scale(static_cast<size_t>(n + 1), 0.0);
  for (long i = 1; i <= n; ++i) {
    double big = 0;
    for (long j = 1; j <= n; ++j) big = std::max(big, std::fabs(original(i, j)));
    scale[i] = big > 0 ? 1.0 / big : 0.0;
  }
  // The rows are exchanged in the order the decomposition exchanged them, so scale[j] follows row j.
  for (long j = 1; j <= n; ++j) {
    std::swap(scale[j], scale[pivot[j]]);
    // A row with largest element 1e6 and pivot 1e-7 gives 1e-7 * 1e-6 = 1e-13, which counts as
    // singular. The negated comparison also catches a NaN pivot, and an all-zero row has scale 0
    // and is caught too.
    if (!(std::fabs(lu(j, j)) * scale[j] >= 1e-12)) return true;
  }
  return false;
}

HRESULT ToHResult(spl::SvdStatus status) {
  switch (status) {
    case spl::SvdStatus::Ok:
      return S_OK;
    case spl::SvdStatus::OutOfMemory:
      return E_OUTOFMEMORY;
    case spl::SvdStatus::NoConvergence:
      break;
  }
  return E_FAIL;
}

}  // namespace nqspl
