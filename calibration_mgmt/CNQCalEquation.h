// Time-of-flight calibration equations. To first order each is m = c1 (t - c0)^2; c2, c3 and c4 shape the
// corrections. The owner (the calibration object) creates one by equation id, sets its coefficient count,
// sets its coefficients and then converts and refits through it. Not thread-safe: one owner, one thread.
#pragma once

#include "platform/com/OleAuto.h"

#include <memory>
#include <vector>

namespace nqcal {

// Coefficient count of an equation id (10 -> 3, 11 -> 4, 12 -> 4, 13 -> 5, otherwise 0).
int GetCoefficientCount(LONG id);
// FLT_MIN < x < FLT_MAX (single-precision normal range, bounds excluded); NaN fails.
HRESULT CheckPositiveFloat(double x);
// -FLT_MAX < x < FLT_MAX; NaN fails.
HRESULT CheckFloat(double x);

class CNQCalEquation {
 public:
  static constexpr int kMaxCoefficients = 10;

  virtual ~CNQCalEquation() = default;

  void SetCoefficientCount(int count) { m_count = count; }
  int GetCoefficientCount() const { return m_count; }

  // The COM-boundary forms: coefficient arrays are one-dimensional VT_R8 (or VT_R4 on input) SAFEARRAYs in a
  // VARIANT, c0 first.
  HRESULT GetCoeffs(VARIANT* defaultOut, VARIANT* currentOut) const;
  HRESULT SetCoeffs(VARIANT* defaultIn, VARIANT* currentIn);
  HRESULT ExternalCal(VARIANT* extDefault, VARIANT* extCurrent);
  HRESULT GetDefaultCoeffs(VARIANT* out) const { return PackCoeffs(m_count, m_d, out); }
  HRESULT GetCurrentCoeffs(VARIANT* out) const { return PackCoeffs(m_count, m_c, out); }
  static HRESULT PackCoeffs(int count, const double* values, VARIANT* out);
  // Fills the unpack buffer (zeros beyond the count) from the first `count` elements of the array.
  HRESULT UnpackCoeffs(int count, VARIANT* in);
  const double* UnpackBuffer() const { return m_unpack; }

  // Takes over new defaults and current coefficients (count values each). A null `current` stands for a current
  // array that could not be unpacked.
  HRESULT SetCoeffValues(const double* defaults, const double* current);
  virtual HRESULT TimeToMass(double t, double* m) const = 0;
  virtual HRESULT MassToTime(double m, double* t) const = 0;
  HRESULT RevertToDefault();
  // Refits to calibrant peaks: observed masses (made with the current coefficients), theoretical masses, weights.
  HRESULT InternalCal(const std::vector<double>& obs, const std::vector<double>& theo, const std::vector<double>& w);
  // Takes over the shift another calibration of the same kind made from its defaults.
  HRESULT ExternalCalValues(const double* extDefault, const double* extCurrent);

  const double* DefaultCoeffs() const { return m_d; }
  const double* CurrentCoeffs() const { return m_c; }

  HRESULT GetLineRank(const std::vector<double>& x, const std::vector<double>& y, double tol, INT* rank) const;
  HRESULT CountDistinctPoints(const std::vector<double>& theo, const std::vector<double>& obs, double tol,
                              INT* result) const;

 protected:
  enum class Fit { Poly, PolyStrict, ScaledStrict };

  virtual bool DefaultsAcceptable(const double* d) const = 0;
  // Returns S_OK to take the unpacked current array over, S_FALSE to fall back to the defaults silently, or an
  // error that refuses it.
  virtual HRESULT CurrentAcceptable(const double* c) const = 0;
  virtual HRESULT ExternalCheckInput(const double* ext) const = 0;
  virtual HRESULT ExternalCheckResult(const double* c) const = 0;
  virtual bool Shifted(int k) const { return k < m_count; }
  virtual void RecomputeRoots();

  // Fit hooks: the shape g(m) at a theoretical mass, the scale factor z of the scaled driver, and what each fit
  // makes of the driver's coefficients a[1..ma].
  virtual double Shape(double m) const = 0;
  virtual double ScaleFactor(double m) const { return 1.0; }
  virtual Fit TwoPointFit() const { return Fit::PolyStrict; }
  virtual double TwoPointTol() const { return 2e-6; }
  virtual Fit ManyPointFit() const { return Fit::PolyStrict; }
  virtual HRESULT TakeTwoPointFit(const double* a);
  virtual HRESULT TakeManyPointFit(const double* a) = 0;
  virtual HRESULT OnePointFit(const std::vector<double>& t, const std::vector<double>& theo,
                              const std::vector<double>& w);

  // The smaller root y of c2 y^2 - y + q = 0, stable as c2 goes to 0 (and exact at c2 = 0).
  static bool SmallerRoot(double c2, double q, double* y);

  int m_count = 0;
  double m_unpack[kMaxCoefficients] = {};
  double m_c[kMaxCoefficients] = {};
  double m_d[kMaxCoefficients] = {};
  double m_r1 = 0.0;
  double m_r3 = 0.0;

 private:
  HRESULT RunFit(Fit fit, int ma, double tol, const std::vector<double>& t, const std::vector<double>& theo,
                 const std::vector<double>& w, double* a) const;
};

class CNQCalEquation10 : public CNQCalEquation {
 public:
  HRESULT TimeToMass(double t, double* m) const override;
  HRESULT MassToTime(double m, double* t) const override;

 protected:
  bool DefaultsAcceptable(const double* d) const override;
  HRESULT CurrentAcceptable(const double* c) const override;
  HRESULT ExternalCheckInput(const double* ext) const override;
  HRESULT ExternalCheckResult(const double* c) const override;
  double Shape(double m) const override;
  HRESULT TakeManyPointFit(const double* a) override;
};

class CNQCalEquation11 : public CNQCalEquation {
 public:
  HRESULT TimeToMass(double t, double* m) const override;
  HRESULT MassToTime(double m, double* t) const override;

 protected:
  bool DefaultsAcceptable(const double* d) const override;
  HRESULT CurrentAcceptable(const double* c) const override;
  HRESULT ExternalCheckInput(const double* ext) const override;
  HRESULT ExternalCheckResult(const double* c) const override;
  double Shape(double m) const override;
  double ScaleFactor(double m) const override;
  Fit TwoPointFit() const override { return Fit::Poly; }
  double TwoPointTol() const override { return 1e-5; }
  Fit ManyPointFit() const override { return Fit::ScaledStrict; }
  HRESULT TakeTwoPointFit(const double* a) override;
  HRESULT TakeManyPointFit(const double* a) override;
};

class CNQCalEquation12 : public CNQCalEquation {
 public:
  HRESULT TimeToMass(double t, double* m) const override;
  HRESULT MassToTime(double m, double* t) const override;

 protected:
  bool DefaultsAcceptable(const double* d) const override;
  HRESULT CurrentAcceptable(const double* c) const override;
  HRESULT ExternalCheckInput(const double* ext) const override;
  HRESULT ExternalCheckResult(const double* c) const override;
  bool Shifted(int k) const override { return k <= 2; }
  void RecomputeRoots() override;
  double Shape(double m) const override;
  HRESULT TakeTwoPointFit(const double* a) override;
  HRESULT TakeManyPointFit(const double* a) override;
  // Shared with equation 13: y of t, before the mass is formed.
  HRESULT TimeToY(double t, double* y) const;
};

class CNQCalEquation13 : public CNQCalEquation12 {
 public:
  HRESULT TimeToMass(double t, double* m) const override;
  HRESULT MassToTime(double m, double* t) const override;

 protected:
  bool DefaultsAcceptable(const double* d) const override;
  HRESULT CurrentAcceptable(const double* c) const override;
  HRESULT ExternalCheckInput(const double* ext) const override;
  HRESULT ExternalCheckResult(const double* c) const override;
  bool Shifted(int k) const override { return k != 3 && k < m_count; }
  double Shape(double m) const override;
  double ScaleFactor(double m) const override;
  Fit ManyPointFit() const override { return Fit::ScaledStrict; }
  HRESULT TakeTwoPointFit(const double* a) override;
  HRESULT TakeManyPointFit(const double* a) override;
  HRESULT OnePointFit(const std::vector<double>& t, const std::vector<double>& theo,
                      const std::vector<double>& w) override;

 private:
  double Correction(double m) const;  // P = 1 - e/2 + 0.375 e^2 with e = c4 (1 - m/c3)^3
};

// Turns the arrays of an internal calibration into vectors of doubles, and back.
class CArrayVectorHelper {
 public:
  virtual ~CArrayVectorHelper() = default;
  static HRESULT GetSASize(VARIANT* v, LONG* n);
  static HRESULT UnpackVector(LONG n, std::vector<double>* out, VARIANT* v);
  static HRESULT PackArray(LONG n, const double* values, VARIANT* out);
  static HRESULT PackVector(LONG n, const std::vector<double>& values, VARIANT* out);
};

// The equation object of an id, with its coefficient count set; null for an unknown id.
std::unique_ptr<CNQCalEquation> CreateCalEquation(LONG id);

}  // namespace nqcal
