// The toolkit's in-memory spectrum: parallel arrays of masses and intensities, three optional per-point
// arrays (colour indices, flag words, client handles), a centroid flag and the precursor attributes.
// Client handles are never interpreted; they are pointer-sized so nothing a client stores is truncated,
// and the client manages what they refer to through the destroy, merge and copy callbacks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CMassSpectrum {
 public:
  using DataHandle = intptr_t;
  using DestroyCallback = void (*)(DataHandle data, void* user);
  using MergeCallback = DataHandle (*)(DataHandle data1, DataHandle data2, void* user);
  using CopyCallback = DataHandle (*)(DataHandle data, void* user);

  CMassSpectrum() = default;
  // Every field and callback; attached handles of the points in use go through the copy callback.
  CMassSpectrum(const CMassSpectrum& other);
  // The target keeps its own callbacks and hands its old handles to its destroy callback: it owns them.
  CMassSpectrum& operator=(const CMassSpectrum& other);
  // The spectrum owns its handles: dropping it hands every handle in use to the destroy callback.
  virtual ~CMassSpectrum();

  // Zero-filled arrays of `count` points plus the requested optional arrays; the number of points in use
  // stays 0. Negative: false; zero: empty.
  virtual bool Allocate(int32_t count, bool withColors = false, bool withAttachedData = false, bool withFlags = false);
  // Drops every handle in use through the destroy callback and frees all arrays.
  virtual void Clear();
  // New capacity keeping the first points and each optional array that stays requested; new points are
  // zero. Giving up the attached data destroys the handles in use. The number in use is capped.
  virtual bool Resize(int32_t count, bool withColors = false, bool withAttachedData = false, bool withFlags = false);
  // Points in use; never beyond the capacity.
  bool SetCount(int32_t n);
  int32_t GetCount() const { return m_count; }
  int32_t Capacity() const { return static_cast<int32_t>(m_masses.size()); }

  double* Masses() { return m_masses.data(); }
  float* Intensities() { return m_intensities.data(); }
  const double* Masses() const { return m_masses.data(); }
  const float* Intensities() const { return m_intensities.data(); }

  bool HasColors() const { return !m_colors.empty(); }
  bool HasAttachedData() const { return !m_attached.empty(); }
  bool HasFlags() const { return !m_flags.empty(); }
  // Null when the optional array is absent.
  uint8_t* Colors() { return m_colors.empty() ? nullptr : m_colors.data(); }
  DataHandle* AttachedData() { return m_attached.empty() ? nullptr : m_attached.data(); }
  int16_t* Flags() { return m_flags.empty() ? nullptr : m_flags.data(); }
  const uint8_t* Colors() const { return m_colors.empty() ? nullptr : m_colors.data(); }
  const DataHandle* AttachedData() const { return m_attached.empty() ? nullptr : m_attached.data(); }
  const int16_t* Flags() const { return m_flags.empty() ? nullptr : m_flags.data(); }

  // Moves every array's value of point `from` to point `to` (compaction keeps the five arrays together).
  void MovePoint(int32_t from, int32_t to);
  // Hands the handle of point i to the destroy callback: the point is being dropped.
  void DestroyHandle(int32_t i) const;

  bool IsCentroid() const { return m_isCentroid; }
  void SetIsCentroid(bool centroid) { m_isCentroid = centroid; }
  const std::string& Description() const { return m_description; }
  void SetDescription(std::string description) { m_description = std::move(description); }

  // The precursor of an MS/MS spectrum; checked by the COM object, not here.
  struct Precursor {
    int16_t msOrder = 1;
    double parentMZ = 0.0;
    int16_t parentChargeState = 0;
    int32_t polarity = 1;  // 1 positive, 2 negative
  };
  const Precursor& GetPrecursor() const { return m_precursor; }
  Precursor& GetPrecursor() { return m_precursor; }

  void SetDataDestroyCallback(DestroyCallback fn, void* user) { m_destroy = {fn, user}; }
  void SetDataMergeCallback(MergeCallback fn, void* user) { m_merge = {fn, user}; }
  void SetDataCopyCallback(CopyCallback fn, void* user) { m_copy = {fn, user}; }
  DestroyCallback GetDataDestroyCallback() const { return m_destroy.fn; }
  void* GetDataDestroyUser() const { return m_destroy.user; }
  MergeCallback GetDataMergeCallback() const { return m_merge.fn; }
  void* GetDataMergeUser() const { return m_merge.user; }
  CopyCallback GetDataCopyCallback() const { return m_copy.fn; }
  void* GetDataCopyUser() const { return m_copy.user; }

 private:
  template <class Fn>
  struct Callback {
    Fn fn = nullptr;
    void* user = nullptr;
  };

  void DestroyHandles(const std::vector<DataHandle>& handles, int32_t count) const;
  // Copies the arrays of `other` (already allocated to its capacity here) and its handles in use.
  void CopyPointsFrom(const CMassSpectrum& other);

  int32_t m_count = 0;
  std::vector<double> m_masses;
  std::vector<float> m_intensities;
  std::vector<uint8_t> m_colors;
  std::vector<DataHandle> m_attached;
  std::vector<int16_t> m_flags;
  bool m_isCentroid = true;
  std::string m_description;
  Precursor m_precursor;
  Callback<DestroyCallback> m_destroy;
  Callback<MergeCallback> m_merge;
  Callback<CopyCallback> m_copy;
};
