// The toolkit's in-memory spectrum: parallel arrays of masses and intensities and a centroid flag.
// This holds the storage that the isotope-cluster calculation writes into.
#pragma once

#include <cstdint>
#include <vector>

class CMassSpectrum {
public:
  virtual ~CMassSpectrum() = default;

  // Zero-filled arrays of `count` points; the number of points in use stays 0. Negative: false; zero: empty.
  virtual bool Allocate(int32_t count);
  virtual void Clear();
  // New capacity keeping the points that fit; new points are zero. The number in use is capped at the capacity.
  virtual bool Resize(int32_t count);
  // Points in use; never beyond the capacity.
  bool SetCount(int32_t n);
  int32_t GetCount() const { return m_count; }
  int32_t Capacity() const { return static_cast<int32_t>(m_masses.size()); }

  double* Masses() { return m_masses.data(); }
  float* Intensities() { return m_intensities.data(); }
  const double* Masses() const { return m_masses.data(); }
  const float* Intensities() const { return m_intensities.data(); }

  bool IsCentroid() const { return m_isCentroid; }
  void SetIsCentroid(bool centroid) { m_isCentroid = centroid; }

  // The precursor of an MS/MS spectrum; checked by the COM object, not here.
  struct Precursor {
    int16_t msOrder = 1;
    double parentMZ = 0.0;
    int16_t parentChargeState = 0;
    int32_t polarity = 1;  // 1 positive, 2 negative
  };
  const Precursor& GetPrecursor() const { return m_precursor; }
  Precursor& GetPrecursor() { return m_precursor; }

private:
  int32_t m_count = 0;
  std::vector<double> m_masses;
  std::vector<float> m_intensities;
  bool m_isCentroid = true;
  Precursor m_precursor;
};
