// The storage types each facade operation must hand to the generic back-end, written out here rather than read
// from the facade's own table, so that a wrong row there fails the routing tests. Types 5 (MALDI) and 8
// (TOF/TOF) go to their own back-ends as each test row says.
#pragma once

#include <cstdint>

namespace expected_routes {

constexpr uint32_t TypeBit(unsigned type) { return type < 32 ? 1u << type : 0u; }
template <unsigned... Types>
inline constexpr uint32_t kTypes = (TypeBit(Types) | ... | 0u);
constexpr bool Has(uint32_t set, unsigned type) { return (set & TypeBit(type)) != 0; }

// The two common sets: every generic type, and the types that carry instrument configuration, methods or
// calibration constants (no ".dral").
inline constexpr uint32_t kGeneric = kTypes<1, 2, 3, 4, 6, 7>;
inline constexpr uint32_t kInstrument = kTypes<1, 2, 3, 4, 6>;
inline constexpr uint32_t kFlat = kTypes<1, 2, 3, 6>;

// ---- file level ----
inline constexpr uint32_t kConvert = kInstrument;
inline constexpr uint32_t kSummarySetters = kInstrument;
inline constexpr uint32_t kInstrConfigType = kInstrument;

// ---- reads ----
inline constexpr uint32_t kReads = kGeneric;  // counts, current spectrum, times, sizes, data, base peak, channels
inline constexpr uint32_t kDad = kTypes<4>;   // with WrapperDataType 0
inline constexpr uint32_t kCombineSpectra = kTypes<1, 2, 3, 4, 7>;
inline constexpr uint32_t kCombineSpectraSize = kInstrument;
inline constexpr uint32_t kCombineSpectraBitmap = kInstrument;
inline constexpr uint32_t kXic = kGeneric;
inline constexpr uint32_t kXac = kGeneric;
inline constexpr uint32_t kBinSize = kTypes<1, 2, 3, 4>;

// ---- results ----
inline constexpr uint32_t kSaveSpecConstants = kFlat;  // a temporary flat back-end when none is open
inline constexpr uint32_t kSaveSpecEngineFlat = kFlat;
inline constexpr uint32_t kSaveSpecEngine = kTypes<1, 2, 3, 4, 6, 7>;
inline constexpr uint32_t kSaveChroFlat = kFlat;
inline constexpr uint32_t kSaveChro = kTypes<1, 2, 3, 4, 6, 7>;
inline constexpr uint32_t kResults = kGeneric;  // lists, reads, base peak, centroid, deletes

// ---- calibration services ----
inline constexpr uint32_t kOrigCalib = kInstrument;
inline constexpr uint32_t kCurrentCalEngine = kInstrument;
inline constexpr uint32_t kAnalysisCalEngine = kGeneric;
inline constexpr uint32_t kOrigCalExists = kInstrument;
inline constexpr uint32_t kCalibConstants = kInstrument;  // SetNewCalibConst, Save/ReadNewCalibConst, MassRecalibrated
inline constexpr uint32_t kTdcDeadTime = kTypes<2, 3, 4>;
inline constexpr uint32_t kTdcSaturation = kTypes<2, 3, 4, 7>;

// ---- settings and labels ----
inline constexpr uint32_t kSaveSettings = kInstrument;
inline constexpr uint32_t kRestoreSettings = kGeneric;
inline constexpr uint32_t kLegacySettings = kFlat;  // texts that may need the legacy upgrade
inline constexpr uint32_t kLabels = kGeneric;
inline constexpr uint32_t kChroLabelsNormalised = kFlat;

// ---- instrument information ----
inline constexpr uint32_t kInstrumentMode = kInstrument;
inline constexpr uint32_t kComments = kGeneric;  // comment string, spectrum-header comments, software version
inline constexpr uint32_t kFileDateTime = kGeneric;
inline constexpr uint32_t kSampleTexts = kGeneric;
inline constexpr uint32_t kSampleNumbers = kTypes<1, 2, 3, 4, 7>;
inline constexpr uint32_t kMethods = kInstrument;
inline constexpr uint32_t kInstrumentConfig = kInstrument;
inline constexpr uint32_t kConfigString = kTypes<1, 2, 3, 4, 7>;
inline constexpr uint32_t kRawData = kInstrument;  // raw segments, raw chromatogram and log data
inline constexpr uint32_t kSegmentNumbers = kGeneric;
inline constexpr uint32_t kEsiParameters = kTypes<3, 4>;

}  // namespace expected_routes
