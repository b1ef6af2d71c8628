// Instrument configurations for the MS method dialogs' tests, built parameter by parameter.
#pragma once

#include "data/records/CInstrumentConfig.h"
#include "data/records/ui/logic/MsMethodEditDlg.h"

#include <memory>
#include <string>
#include <vector>

namespace msmtest {

// Adds a floating-point parameter that has a value and can be set, with its limits and current
// reading. The configuration takes ownership; the returned pointer is for further changes and must
// not be deleted.
inline CEsiExprParam* AddDouble(CInstrumentConfig& c, uint32_t id, const std::string& name, double lo, double hi,
                                double get) {
  auto p = std::make_unique<CEsiExprParam>(id, OSPREY_DATA_TYPE_FLOAT_64);
  p->GetName() = name;
  p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
  p->StoreFloat(OSPREY_PARAM_CLASS_MIN, lo);
  p->StoreFloat(OSPREY_PARAM_CLASS_MAX, hi);
  p->StoreFloat(OSPREY_PARAM_CLASS_GET, get);
  // The address is taken before the move, because the unique_ptr is null afterwards.
  CEsiExprParam* raw = p.get();
  c.AddParameter(std::move(p));
  return raw;
}

// Integer counterpart of AddDouble, stored as a 32-bit integer unless another type is given.
inline CEsiExprParam* AddInt(CInstrumentConfig& c, uint32_t id, const std::string& name, int64_t lo, int64_t hi,
                             int64_t get, uint32_t type = OSPREY_DATA_TYPE_INT32) {
  auto p = std::make_unique<CEsiExprParam>(id, type);
  p->GetName() = name;
  p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
  // StoreInt is given unsigned 64-bit values, so a negative number is passed as its two's
  // complement pattern.
  p->StoreInt(OSPREY_PARAM_CLASS_MIN, static_cast<uint64_t>(lo));
  p->StoreInt(OSPREY_PARAM_CLASS_MAX, static_cast<uint64_t>(hi));
  p->StoreInt(OSPREY_PARAM_CLASS_GET, static_cast<uint64_t>(get));
  CEsiExprParam* raw = p.get();
  c.AddParameter(std::move(p));
  return raw;
}

// Every parameter the settings dialog shows or stores, with wide ranges; masses 100..2000 in an analyzer range of
// 50..(8011 when `withMaxMass`).
inline void FillSettingsConfig(CInstrumentConfig& c, bool withMaxMass = true) {
  // Fields without a case of their own get their id divided by 1000, so 6001 reads 6.001 and a
  // mix-up between two fields shows in the value.
  for (const auto& f : MsInstrumentSettingsDlg::kFields) {
    if (f.param == 8007)
      AddInt(c, 8007, "Count Threshold", 0, 1000, 7);
    else if (f.param == 8005)
      AddDouble(c, 8005, "First Mass", 0, 100000, 100);
    else if (f.param == 8006)
      AddDouble(c, 8006, "Last Mass", 0, 100000, 2000);
    else
      AddDouble(c, f.param, "P" + std::to_string(f.param), -10000, 10000, f.param / 1000.0);
  }
  AddDouble(c, 8009, "Min Analyzer Mass", 0, 100000, 50);
  if (withMaxMass) AddDouble(c, 8011, "Max Analyzer Mass", 0, 100000, 30000);
  AddInt(c, 9001, "Accumulate", 1, 2, 1);
  AddInt(c, 8026, "Centroid", 0, 1, 0);
  AddInt(c, 5002, "Polarity", 1, 2, 1);
  // The dialog tests rely on this 1.5 as the reading of the peak detection parameters before an
  // edit.
  for (uint32_t id : {8024u, 8034u, 8020u, 8028u, 8035u, 8036u, 8029u}) AddDouble(c, id, "P", 0, 100000, 1.5);
  for (uint32_t id : {8021u, 8022u, 8023u, 8025u, 8027u}) AddInt(c, id, "P", 0, 1000, 3);
}

// A ".bic" file with every parameter an imported configuration needs, less `omit`.
inline bool WriteBic(const std::string& path, uint32_t omit = 0) {
  // The full configuration is only a source. The required parameters are copied from it into a
  // second one, and that is what gets saved.
  CInstrumentConfig c;
  FillSettingsConfig(c);
  CInstrumentConfig out;
  for (uint32_t id : MsMethodEditDlg::kRequiredBicParameters) {
    if (id == omit) continue;
    CEsiExprParam* p = nullptr;
    // The parameter is copied because the source keeps ownership of its own. A required id that
    // the source lacks is made up with the value 1.
    if (c.AccessParameter(id, p) && p)
      out.AddParameter(std::make_unique<CEsiExprParam>(*p));
    else
      AddDouble(out, id, "P" + std::to_string(id), 0, 100000, 1);
  }
  return out.SaveConfiguration(path.c_str(), CFG_FILE_TYPE_BIC) != FALSE;
}

}  // namespace msmtest
