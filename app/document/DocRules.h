// The document's small decisions as plain functions of plain facts, so they are tested without files.
#pragma once

#include "data/records/VXCodec.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

// The TDC dead time for an opened file by the application's ApplyRegistryDeadTime setting: 1 the file's value,
// else the application's; 2 always the application's; otherwise the file's value when it has one. None leaves the
// data layer's dead time as it is.
std::optional<int> ChooseTDCDeadTime(int applyRegistryDeadTime, std::optional<double> fileDeadTime,
                                     int applicationDeadTime);

// Whether an opened file's data carries chromatograms, which its chromatogram frame shows: electrospray and the
// sibling program's data (storage types 3, 4 and 7), not a result file.
bool CarriesChromatograms(unsigned storageType, bool resultFile);

// What a spectrum's title says about the data it came from.
struct SpectrumTitleFacts {
  unsigned storageType = 0;
  int dataKind = 1;  // 1 mass spectra, 0 diode-array spectra
  long index = 0;    // zero-based; the title shows index + 1
  int instrumentMode = 0;
  bool tofTof = false;
  double precursor = 0.0;
  bool saturationCorrection = false;
  bool recalibrated = false;
  bool centroid = false;
  bool resultFile = false;
  std::string fileComment;    // names the kind of a result spectrum file
  std::string headerComment;  // the title of a result spectrum in compound electrospray data
};

// The title template a spectrum trace formats with its base peak ("[BP = %.1f, %.0f]" and the like). Text from the
// file has each '%' doubled, so the trace's formatting shows it as it was written.
std::string SpectrumTitleTemplate(const SpectrumTitleFacts& facts);

// Each '%' doubled, for text that joins a printf-style template.
std::string EscapePercent(const std::string& text);

// A VBA string literal that replays `text` exactly and never breaks its line: quotes doubled, each character below
// 0x20 written as " & Chr(n) & ".
std::string VbaStringLiteral(const std::string& text);

// The title of diode-array channel 5, 10, 15, 20 or 25 ("ChA Absorbance" ... "ChE Absorbance"); empty otherwise.
std::string AbsorbanceChannelTitle(int channel);

// The most points one trace read from a data file can have: the largest spectrum block a file stores, at 8 bytes
// a point. A larger count comes from a damaged file and is refused before anything is allocated.
inline constexpr unsigned long kMaxFilePoints = VXCodec::kMaxBlockSize / 8;

enum class FileBuffers { kSized, kBeyondFile, kNoMemory };

// Sizes each buffer to `count` zeroed points for data read from a file; on failure all of them are left empty.
template <class... Buffers>
FileBuffers SizeFileBuffers(unsigned long count, Buffers&... buffers) {
  if (count > kMaxFilePoints) return FileBuffers::kBeyondFile;
  try {
    (buffers.assign(count, {}), ...);
  } catch (const std::bad_alloc&) {
    (buffers.clear(), ...);
    return FileBuffers::kNoMemory;
  } catch (const std::length_error&) {
    (buffers.clear(), ...);
    return FileBuffers::kNoMemory;
  }
  return FileBuffers::kSized;
}

// What the user is told when the buffers could not be sized; empty for kSized.
std::string FileBuffersFailure(FileBuffers result);
