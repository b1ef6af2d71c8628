/*
 * Builds and searches the text of calibration contexts, cuts strings into pieces and converts
 * arrays of masses. Both numeric AddCalEntry forms turn the number into text and hand it to the
 * text form, where cutting and cleaning take place; the numeric GetCalEntry forms parse what the
 * std::string form found. Nothing is stored here: the text belongs to the caller, and
 * MassesToTimes relies on the derived engine's MassToTime.
 */
#include "data/calibration/VXAnalysisCalEngine.h"

#include "data/calibration/CalText.h"
#include "platform/core/Crt.h"

#include <cmath>
#include <cstring>

// A derived destructor calls this one, so it needs a body although the class declares it pure.
VXAnalysisCalEngine::~VXAnalysisCalEngine() = default;

int VXAnalysisCalEngine::ComputeDefaultCal() { return FALSE; }

namespace {
std::string Entry(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > VXAnalysisCalEngine::kMaxEntryLength) s.resize(VXAnalysisCalEngine::kMaxEntryLength);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}
}  // namespace

void VXAnalysisCalEngine::AddCalEntry(std::string& context, const char* key, const char* value) {
  context += Entry(key);
  context += '=';
  context += Entry(value);
  context += '\n';
}

void VXAnalysisCalEngine::AddCalEntry(std::string& context, const char* key, double value) {
  AddCalEntry(context, key, vxcal::FormatG(value, 15).c_str());
}

void VXAnalysisCalEngine::AddCalEntry(std::string& context, const char* key, int32_t value) {
  AddCalEntry(context, key, std::to_string(value).c_str());
}

BOOL VXAnalysisCalEngine::GetCalEntry(const std::string& context, const char* key, std::string& value, int first) {
  value.clear();
  if (context.empty() || key == nullptr) return FALSE;
  std::string k(key);
  // Cut as Entry cuts it, so a key of 200 characters still finds the 127 that were written.
  if (k.size() > kMaxEntryLength) k.resize(kMaxEntryLength);
  // An empty key matches at the start, as a substring search of "" does.
  const size_t at = first ? context.find(k) : context.rfind(k);
  if (at == std::string::npos) return FALSE;
  const size_t eq = context.find('=', at);
  if (eq == std::string::npos) return TRUE;
  size_t end = context.find_first_of("\r\n", eq + 1);
  if (end == std::string::npos) end = context.size();
  // At most 127 characters, so the char form can copy them with the terminator into 128 bytes.
  value.assign(context, eq + 1, std::min(end - (eq + 1), kMaxEntryLength));
  return TRUE;
}

BOOL VXAnalysisCalEngine::GetCalEntry(const std::string& context, const char* key, char* value, int first) {
  std::string text;
  const BOOL found = GetCalEntry(context, key, text, first);
  if (value != nullptr) std::memcpy(value, text.c_str(), text.size() + 1);
  return found;
}

BOOL VXAnalysisCalEngine::GetCalEntry(const std::string& context, const char* key, double* value, int first) {
  std::string text;
  if (!GetCalEntry(context, key, text, first)) return FALSE;
  const double v = CrtAtof(text.c_str());
  if (!std::isfinite(v)) return FALSE;
  if (value) *value = v;
  return TRUE;
}

BOOL VXAnalysisCalEngine::GetCalEntry(const std::string& context, const char* key, int32_t* value, int first) {
  std::string text;
  if (!GetCalEntry(context, key, text, first)) return FALSE;
  if (value) *value = CrtAtol(text.c_str());
  return TRUE;
}

void VXAnalysisCalEngine::Split(char separator, const std::string& text, std::vector<std::string>& pieces) {
  size_t start = 0;
  // For "a,,b," the runs start at 0, 2, 3 and 5; those at 2 and 5 are empty and dropped. The last
  // run sets start to size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.emplace_back(text, start, end - start);
    start = end + 1;
  }
}

void VXAnalysisCalEngine::MassesToTimes(const double* masses, size_t n, double* times) {
  for (size_t i = 0; i < n; ++i) times[i] = MassToTime(masses[i]);
}
