// The instrument records and methods as the data library reads them from files: the input's first byte picks
// the reader. 0: an MS method ".msm"; 1: an LC method ".lcm" (a compound file); 2: the LC method's text form;
// 3: the object-directory file with every object set behind it; 4 and up: the stored images of the instrument
// configuration (the body of a ".bic"), its parameters, the object collection and the acquisition records.
#include "data/records/AcqSampleTable.h"
#include "data/records/CAcquParameter.h"
#include "data/records/CAcquisitionSetup.h"
#include "data/records/CCalibrationInfo.h"
#include "data/records/CEsiExprParam.h"
#include "data/records/CInstrumentConfig.h"
#include "data/records/COxelCalibrationError.h"
#include "data/records/COxelExperimentConditions.h"
#include "data/records/COxelFile.h"
#include "data/records/LcMethod.h"
#include "data/records/VXMapIterator.h"
#include "data/records/VXMsMethod.h"
#include "data/records/VXRDataMessages.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

namespace {

template <class Record>
void Unflatten(const uint8_t* p, size_t n) {
  const uint8_t* end = Record().unflatten(p, n);
  if (end && (end < p || end > p + n)) std::abort();  // a reader must stop inside the bytes given
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane::fuzz;
  if (size < 1) return 0;
  static const bool quiet = [] {
    VXRDataMessages::SetMessageHandler([](int, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const uint8_t kind = data[0];
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  switch (kind % 14) {
    case 0: {
      VXMsMethod method("GenericMsMethod", 0);
      try {
        method.ReadMethod(PutFile("input.msm", AsText(p, n)));
        UINT version = 0, word2 = 0;
        method.GetVersionInfo(version, word2);
        const std::vector<uint8_t> again = method.FileImage();
        (void)again;
      } catch (int) {
      }
      break;
    }
    case 1: {
      LcMethod method;
      method.Restore(PutFile("input.lcm", AsText(p, n)), 1);
      break;
    }
    case 2:
      try {
        LcMethod method{std::string(AsText(p, n))};
        (void)method;
      } catch (int) {
      }
      break;
    case 3: {
      COxelFile file;
      file.readFile(PutFile("input.oxl", AsText(p, n)));
      int sets = 0;
      for (COxelDirectoryEntry* e = file.getFirstDirEntry(); e && sets < 256; e = file.getNextDirEntry(), ++sets) {
        COxelObjSet set;
        file.getFileObj(e, set);
      }
      break;
    }
    case 4: Unflatten<CInstrumentConfig>(p, n); break;
    case 5: Unflatten<CEsiExprParam>(p, n); break;
    case 6: {
      const uint8_t* end = VXMapIterator().UnFlatten(p, n);
      if (end && (end < p || end > p + n)) std::abort();
      break;
    }
    case 7: Unflatten<COxelExperimentConditions>(p, n); break;
    case 8: Unflatten<CCalibrationInfo>(p, n); break;
    case 9: Unflatten<CAcquisitionSetup>(p, n); break;
    case 10: Unflatten<CAcquParameter>(p, n); break;
    case 11: Unflatten<COxelCalibrationError>(p, n); break;
    case 12: Unflatten<AcqSampleInfo>(p, n); break;
    default: Unflatten<AcqSampleTable>(p, n); break;
  }
  return 0;
}
