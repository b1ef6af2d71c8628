#include "app/processing/settings/CAutoRecalSettings.h"

#include "app/processing/settings/HolderIo.h"
#include "platform/core/Crt.h"

#include <algorithm>

using korvane::processing::FiniteAtof;
using korvane::processing::SettingsSink;
using korvane::processing::SettingsSource;
using korvane::processing::SettingText;
using korvane::processing::SubSection;

namespace {
constexpr const char* kRefMassSection = "AutoRecalRefMasses";

// A stored reference line: name, mass, composition, charge and type code, tab-separated. Missing fields give
// empty texts and zeros.
CRefMassInfo ParseRefMass(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos || fields.size() == 5) break;
    start = tab + 1;
  }
  fields.resize(5);
  CRefMassInfo r;
  r.name = fields[0];
  r.mass = FiniteAtof(fields[1], 0.0);
  r.composition = fields[2];
  r.charge = CrtAtol(fields[3].c_str());
  r.type = static_cast<char>(CrtAtol(fields[4].c_str()));
  return r;
}
}  // namespace

bool CAutoRecalSettings::AddRefMass(const CRefMassInfo& reference) {
  if (static_cast<int>(refMasses.size()) >= kMaxRefMasses) return false;
  refMasses.push_back(reference);
  return true;
}

void CAutoRecalSettings::Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const {
  const SettingsSink out{app, section, writeToProfile, list};
  out.Text("AutoRecalRefFile", refFile);
  out.Int("AutoRecalWeightType", weightType);
  out.Int("AutoRecalMassWindowType", massWindowType);
  out.Int("AutoRecalIntenThresType", intenThresType);
  out.Double("AutoRecalIntenThreshold", intenThreshold);
  out.Double("AutoMinNumPeaks", minNumPeaks);  // stored as a floating-point text ("3.")
  out.Double("AutoRecalMassWindow", massWindow);
  out.Double("AutoRecalRejectError", rejectError);

  const std::string sub = SubSection(section, kRefMassSection);
  const SettingsSink masses{app, sub.c_str(), writeToProfile, list};
  const int count = std::min(static_cast<int>(refMasses.size()), kMaxRefMasses);
  masses.Int("NumberOfMasses", count);
  for (int i = 0; i < count; ++i) {
    const CRefMassInfo& r = refMasses[static_cast<size_t>(i)];
    // Fields are cleaned one by one: a tab inside a name would shift the fields read back.
    masses.Record(StringPrintf("%s-%d", "RefMass", i).c_str(),
                  StringPrintf("%s\t%lf\t%s\t%d\t%d", SettingText(r.name).c_str(), r.mass,
                               SettingText(r.composition).c_str(), r.charge, static_cast<int>(r.type)));
  }
}

void CAutoRecalSettings::Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map) {
  const SettingsSource in{app, section, flags, map};
  refFile = in.Text("AutoRecalRefFile", "");
  weightType = in.Int("AutoRecalWeightType", 0);
  massWindowType = in.Int("AutoRecalMassWindowType", 0);
  intenThresType = in.Int("AutoRecalIntenThresType", 0);
  intenThreshold = in.Double("AutoRecalIntenThreshold", "5.0");
  minNumPeaks = CrtAtol(in.Text("AutoMinNumPeaks", "1").c_str());
  massWindow = in.Double("AutoRecalMassWindow", "0.2");
  rejectError = in.Double("AutoRecalRejectError", "0.5");

  const std::string sub = SubSection(section, kRefMassSection);
  const SettingsSource masses{app, sub.c_str(), flags, map};
  const int count = std::min(masses.Int("NumberOfMasses", 0), kMaxRefMasses);
  refMasses.clear();
  for (int i = 0; i < count; ++i) {
    const std::string line = masses.Text(StringPrintf("%s-%d", "RefMass", i).c_str(), "");
    if (!line.empty()) refMasses.push_back(ParseRefMass(line));
  }
}
