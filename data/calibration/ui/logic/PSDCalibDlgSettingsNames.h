// The names under which the program keeps the PSD calibration settings (group "PSDCalibDlgSettings").
#pragma once

namespace vxcaldlg {

inline constexpr const char* kPSDCalibSettingsGroup = "PSDCalibDlgSettings";
inline constexpr const char* kPSDCalibRefFile = "PSDCalibRefFile";
inline constexpr const char* kPSDCalibTolerance = "PSDCalibTolerance";
inline constexpr const char* kPSDCalibIntensity = "PSDCalibIntensity";
inline constexpr const char* kPSDCalibToleranceUnits = "PSDCalibToleranceUnits";
inline constexpr const char* kPSDCalibIntensityUnits = "PSDCalibIntensityUnits";
inline constexpr const char* kPSDCalibWeightFactor = "PSDCalibWeightFactor";

}  // namespace vxcaldlg
