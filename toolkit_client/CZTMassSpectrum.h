// CZTMassSpectrum: the carrier of one spectrum between the system and the toolkit: point count, masses,
// intensities, the centroid flag, the description, the intensity statistics and the MS/MS precursor.
#pragma once

#include <string>
#include <vector>

#include "toolkit/ZTControls.h"

class CZTMassSpectrum {
 public:
  enum Polarity { PolarityPositive = 1, PolarityNegative = 2 };

  CZTMassSpectrum();
  CZTMassSpectrum(const CZTMassSpectrum& other);
  explicit CZTMassSpectrum(IZTMassSpectrum* source);
  virtual ~CZTMassSpectrum();
  CZTMassSpectrum& operator=(const CZTMassSpectrum& other);
  CZTMassSpectrum& operator=(IZTMassSpectrum* source);
  operator IDispatch*() const;

  LONG GetCount() const;
  bool SetCount(LONG count);
  bool GetIsCentroid() const;
  bool SetIsCentroid(bool centroid);
  std::string GetDescription();
  bool SetDescription(const char* text);
  double GetMass(LONG index) const;
  bool SetMass(LONG index, double mass);
  float GetIntensity(LONG index) const;
  bool SetIntensity(LONG index, float intensity);
  bool GetMassRange(double& low, double& high) const;

  // The optional per-point arrays; the Uses switches decide which survive a change of the count.
  bool GetUsesColor() const;
  bool SetUsesColor(bool uses);
  bool GetUsesFlags() const;
  bool SetUsesFlags(bool uses);
  bool GetUsesAttachedData() const;
  bool SetUsesAttachedData(bool uses);
  unsigned char GetColor(LONG index) const;
  bool SetColor(LONG index, unsigned char color);
  short GetFlags(LONG index) const;
  bool SetFlags(LONG index, short flags);
  // The caller's pointer travels as a word of the process's data table, never as a truncated number.
  void* GetAttachedData(LONG index) const;
  bool SetAttachedData(LONG index, void* data);
  LONG ClosestPointIndexToMass(double mass, bool indexLess);

  // Statistics; -1 without an object or on failure.
  double GetBasePeakMass() const;
  float GetBasePeakIntensity() const;
  double GetTotalIntensity() const;
  float MaximumIntensity() const;
  float MinimumIntensity() const;
  float MaxIntensityInMassRange(double low, double high) const;
  float MinIntensityInMassRange(double low, double high) const;
  float MaxIntensityInRange(LONG first, LONG last) const;
  float MinIntensityInRange(LONG first, LONG last) const;

  // The precursor of an MS/MS spectrum.
  short GetMSOrder() const;
  bool SetMSOrder(short order);
  double GetParentMZ() const;
  bool SetParentMZ(double mz);
  short GetParentChargeState() const;
  bool SetParentChargeState(short charge);
  Polarity GetPolarity();
  bool SetPolarity(Polarity polarity);
  // New arrays of GetCount() elements for the caller to free with operator delete, or null.
  double* GetMassArray() const;
  float* GetIntensityArray() const;
  // The whole arrays as doubles into the caller's vector (its contents replaced), read straight from the toolkit's
  // transfer; false, with the vector emptied, without an object or when the toolkit hands no array over.
  bool GetMassArray(std::vector<double>& masses) const;
  bool GetIntensityArray(std::vector<double>& intensities) const;
  // Send GetCount() elements read from the caller's array.
  bool SetMassArray(const double* masses);
  bool SetIntensityArray(const float* intensities);
  unsigned char* GetColorArray() const;
  short* GetFlagsArray() const;
  void** GetAttachedDataArray() const;
  bool SetColorArray(const unsigned char* colors);
  bool SetFlagsArray(const short* flags);
  bool SetAttachedDataArray(void* const* data);

  // The caller's functions for attached data; null removes the callback from the toolkit object.
  void SetDataDestroyCallback(void (*function)(void* data));
  void SetDataMergeCallback(void* (*function)(void* data1, void* data2));
  void SetDataCopyCallback(void* (*function)(void* data));

 private:
  template <class T, class Get>
  T Read(Get get, T fallback) const {
    T v = fallback;
    return m_p && SUCCEEDED(get(m_p, &v)) ? v : fallback;
  }

  bool ReadSwitch(HRESULT (IZTMassSpectrum::*get)(VARIANT_BOOL*)) const {
    VARIANT_BOOL b = VARIANT_FALSE;
    return m_p && SUCCEEDED((m_p->*get)(&b)) && b == VARIANT_TRUE;
  }

  template <class Adapter, class Function>
  void InstallCallback(IDispatch*& held, Function function, HRESULT (IZTMassSpectrum::*put)(IDispatch*));

  IZTMassSpectrum* m_p = nullptr;
  // The client's own reference to each adapter it handed to the toolkit.
  IDispatch* m_destroyAdapter = nullptr;
  IDispatch* m_mergeAdapter = nullptr;
  IDispatch* m_copyAdapter = nullptr;
};
