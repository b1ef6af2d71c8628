// The keys of the chromatogram and spectrum settings blocks, declared once: each row names the key, its text form,
// the text of its restore default and the field it persists. Saving, restoring and the tests walk the same rows, in
// the saving order. Embedded records are rows that call their own Write and Read.
#pragma once

#include "app/document/DocSettings.h"
#include "peakutil/VXPersistUtils.h"

#include <span>

class AppProfile;
class ISuperatomSets;

namespace korvane::document {

enum class SettingForm {
  Int,        // int32_t, "%ld"
  U16,        // uint16_t, decimal; the low 16 bits of the value read
  Flag,       // BOOL, decimal
  Real,       // double, 10 significant digits in the _gcvt form
  RealFloat,  // float, as Real after widening
  Real6,      // double, "%lf"
  Text,       // std::string, unchanged
  Record,     // an embedded record or a group of keys written by code
};

// Where a walk writes or reads, and what the records that need the document receive.
struct SettingsIo {
  AppProfile* app = nullptr;
  const char* section = nullptr;  // "ChroView" or "SpecView"
  int toProfile = 0;
  VXStringList* list = nullptr;
  unsigned flags = 0;
  const VXStringMap* map = nullptr;
  int storageType = 0;                   // of the open data file (SPL peak settings)
  ISuperatomSets* superatoms = nullptr;  // rebuilds the elemental-composition super-atom lists
};

template <class Block>
struct SettingRow {
  const char* key;  // null for records
  SettingForm form;
  const char* defaultText;
  void* (*field)(Block&);
  // Restoring always gives this value, whatever is stored.
  const char* restoreAs = nullptr;
  // Read only from settings text; from the profile it takes its default.
  bool textOnly = false;
  void (*write)(const Block&, const SettingsIo&) = nullptr;
  void (*read)(Block&, const SettingsIo&) = nullptr;
};

// The 74 graphic keys over a plot setup, with the chromatogram defaults; SpecGraphicDefault gives the four the
// spectrum block reads differently.
std::span<const SettingRow<NQPlotSetupFields>> GraphicSettingRows();
const char* SpecGraphicDefault(const SettingRow<NQPlotSetupFields>& row);
std::span<const SettingRow<ChroViewSettings>> ChroProcessingRows();
std::span<const SettingRow<SpecViewSettings>> SpecProcessingRows();

// The walks. `spectrumDefaults` picks the spectrum defaults of the graphic keys.
void WriteGraphicSettings(const NQPlotSetupFields& setup, const SettingsIo& io);
void ReadGraphicSettings(NQPlotSetupFields& setup, const SettingsIo& io, bool spectrumDefaults);
void WriteChroProcessing(const ChroViewSettings& block, const SettingsIo& io);
void ReadChroProcessing(ChroViewSettings& block, const SettingsIo& io);
void WriteSpecProcessing(const SpecViewSettings& block, const SettingsIo& io);
void ReadSpecProcessing(SpecViewSettings& block, const SettingsIo& io);

// The toolkit detector's mass-resolution points persist at most this many.
inline constexpr int kMaxToolkitRanges = 4096;

}  // namespace korvane::document
