// The elemental-composition calculation's parameters: search tolerance, DBE range, electron state, result kind,
// the last targets and five lists of composition limits (elements and four super-atom kinds).
#pragma once

#include "peakutil/VXPersistUtils.h"

#include <cstdint>
#include <string>
#include <vector>

class AppProfile;
class ISuperatomSets;

struct ElemLimitItem {
  std::string name;  // element symbol or super-atom name
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool operator==(const ElemLimitItem&) const = default;
};

using ElemLimitList = std::vector<ElemLimitItem>;

class CElemCompSettings {
 public:
  // The lists in result-type order: 0 elements, 1 amino acids, 2 DNA, 3 RNA, 4 carbohydrates.
  static constexpr int kListCount = 5;

  // Starts with Read's scalar defaults; the resolution starts at -1.0 and the lists empty.
  CElemCompSettings() = default;
  CElemCompSettings(const CElemCompSettings&) = default;
  CElemCompSettings& operator=(const CElemCompSettings&) = default;
  virtual ~CElemCompSettings() = default;

  void Write(AppProfile* app, const char* section, int writeToProfile, VXStringList* list) const;
  // Returns the number of carbohydrate limits read (0: the caller rebuilds the super-atom lists). An item whose key
  // is missing, or whose value is not a name and two integers, is skipped.
  int Read(AppProfile* app, const char* section, unsigned flags, const VXStringMap& map);
  // Refills each super-atom list from its set; a set that cannot be loaded keeps its list.
  void UpdateSuperAtomLists(ISuperatomSets& sets);

  // The list of a result type (0..4); null for another value.
  ElemLimitList* LimitList(int resultType);
  const ElemLimitList* LimitList(int resultType) const;
  // The twelve element limits an empty source gives.
  static ElemLimitList DefaultElementLimits();

  float dbeMax = 50.0f;
  float dbeMin = -0.5f;
  int32_t elecState = 2;  // 0 odd and even, 1 odd, 2 even
  int32_t maxResult = 100;
  double resDalton = 0.01;
  double resPPM = 10.0;
  int32_t resUnit = 0;   // 0 Dalton, 1 ppm
  int32_t massType = 0;  // 0 monoisotopic, 1 average
  int32_t resultType = 0;
  std::vector<int32_t> targetCharges;  // not stored; the target count is the size of both
  std::vector<double> targetMasses;
  double resolution = -1.0;
  ElemLimitList elementLimit;
  ElemLimitList superAtomLimit;
  ElemLimitList dnaSuperAtomLimit;
  ElemLimitList rnaSuperAtomLimit;
  ElemLimitList sugarSuperAtomLimit;
};
