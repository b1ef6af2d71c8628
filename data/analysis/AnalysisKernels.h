// The spectrum kernels of the analysis base, over plain arrays: the range sum of extracted-ion chromatograms,
// the point merge and subtraction of spectrum combination, the repair of repeated x values and the dead-time
// correction of counting detectors.
#pragma once

#include <cstddef>

// The intensity single precision gives 1e-11: the marker of a moved or subtracted-out point.
inline constexpr double kTinyValue = 9.999999960041972e-12;

// Index of the point of x (ascending or descending) nearest to value, the lower one at equal distance; -1 when
// n is 0.
long NearestIndex(const double* x, size_t n, double value);

// Sum of y from the point nearest to low while x stays at or below high.
double SumIntensityInRange(double low, double high, const double* x, const double* y, size_t n);
// The same from point `start` (NearestIndex of low, known to a caller that sums many spectra on one axis).
double SumIntensityFrom(size_t start, double high, const double* x, const double* y, size_t n);

// Merges two x-sorted spectra, adding points within the tolerance, and compacts the result. xOut and yOut hold
// n1 + n2 points; the count written is returned.
size_t AddSpectra(const double* x1, const double* y1, size_t n1, const double* x2, const double* y2, size_t n2,
                  double* xOut, double* yOut, double tolerance);
// Spectrum 1 minus spectrum 2; a point subtracted to 0 or below becomes kTinyValue at the background's x. xOut
// and yOut hold n1 points; the count written is returned.
size_t SubSpectra(const double* x1, const double* y1, size_t n1, const double* x2, const double* y2, size_t n2,
                  double* xOut, double* yOut, double tolerance);

// Repairs zero-intensity points that repeat the x of the point before, in place: in a regularly spaced region
// the repeat is dropped, elsewhere it moves to kTinyValue below its successor. Returns the new count (n for a
// spectrum without repeats; spectra of up to two points are left alone).
size_t RepairRepeatedX(double* x, double* y, size_t n);

// The smallest y that is a number, as a walk in order keeping the first of equal values finds it (the sign of a
// zero minimum is that of its first zero); +infinity when there is none.
double LowestValue(const double* y, size_t n);
// The index of the first of the largest y that are numbers, as a walk in order keeping strictly larger values
// finds it; n when there is none above -infinity.
size_t HighestIndex(const double* y, size_t n);
// Times kept in seconds as floats, in minutes: each seconds[i] / 60.0 as a double.
void SecondsToMinutes(const float* seconds, size_t n, double* minutes);

// Dead-time correction of counts y at flight times t (nanoseconds), in place: y[i] /= max(0.1, 1 - (counts of
// the preceding points within the dead time + y[i] / 2) / shots). The window is first estimated from the dead
// time and the integer bin size (from 0 when that is 0), then the time test decides. Point 0 is kept.
void CorrectSaturation(const double* t, double* y, size_t n, int deadTime, int binSize, double shots);
// Point i of that correction from the uncorrected counts, over the window from j0.
double CorrectedCount(const double* t, const double* y, size_t i, size_t j0, double dead, double shots);
// SumIntensityInRange over the counts CorrectSaturation would make, correcting only the points summed; the same
// sum to the last bit.
double SumCorrectedInRange(double low, double high, const double* t, const double* y, size_t n, int deadTime,
                           int binSize, double shots);
// The same where the caller knows whether t ascends (a time axis checked once for many spectra).
double SumCorrectedInRange(double low, double high, const double* t, const double* y, size_t n, int deadTime,
                           int binSize, double shots, bool ascending);
// The same from point `start` (NearestIndex of low).
double SumCorrectedFrom(size_t start, double high, const double* t, const double* y, size_t n, int deadTime,
                        int binSize, double shots, bool ascending);
