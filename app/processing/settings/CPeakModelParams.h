// The peak-shape model of spectrum deconvolution: two half-peaks, a centre, a height and the degree.
#pragma once

#include "peakutil/VXPersistUtils.h"

class AppProfile;

class CPeakModelParams {
 public:
  CPeakModelParams() = default;
  CPeakModelParams(const CPeakModelParams&) = default;
  CPeakModelParams& operator=(const CPeakModelParams&) = default;
  virtual ~CPeakModelParams() = default;

  void Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const;
  void Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map);
  // Every shape parameter above 0; the degree is not tested.
  bool IsValid() const;

  float leftWidth = 0.0f;
  float leftShape = 0.0f;
  float rightWidth = 0.0f;
  float rightShape = 0.0f;
  float center = 0.0f;
  float height = 0.0f;
  float degree = 0.2f;
};
