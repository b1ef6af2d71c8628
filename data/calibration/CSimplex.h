// A downhill-simplex minimiser driven from outside: the caller takes each point to try from NextStep, evaluates
// it and hands the merit back with SetMerit.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>

class CVertex {
 public:
  static constexpr int kMaxCoordinates = 13;

  // Arithmetic runs over the active coordinates of the left operand. + and - give a copy of the right operand
  // with those coordinates combined, unevaluated; * and / give a vertex of the left operand's active range with
  // everything else 0.
  CVertex operator+(const CVertex& other) const;
  CVertex operator-(const CVertex& other) const;
  CVertex operator*(double factor) const;
  CVertex operator/(double divisor) const;

  double coordinates[kMaxCoordinates] = {};
  double merit = 0.0;
  short count = 0;
  short first = 0;
  int evaluated = 0;
};

class CSimplex {
 public:
  static constexpr int kSlots = CVertex::kMaxCoordinates + 4;

  CSimplex() { Init(); }

  // The active coordinates: FALSE (nothing changed) for a count outside 1..13 or a range beyond coordinate 12.
  BOOL SetVertexNum(short first, short count);
  void Init();
  // Slot i <= N + 1 takes v, unevaluated; other slots are left alone.
  void SetVertex(int i, const CVertex* v);
  CVertex NextStep();
  void SetMerit(double merit);
  BOOL TestReachGoal(double tolerance) const;
  CVertex ReturnBestSetting();
  void SetSearchWindow(const double* upper, const double* lower);
  double VertexSpread(short j) const;

 private:
  enum Move { kReflect = 0, kExpand = 1, kContract = 2 };

  void SortVertex();
  void ComputeCentre();
  // The trial slot of a move: the active coordinates given, the window applied, the rest from slot 0.
  void PlaceTrial(int slot, const CVertex& point, int move);
  void Reflect(int i);
  void Expand(int i);
  void Contract(int i);
  void Shrink();
  void NewVertex();
  // The active coordinates of a + (b - a) * t.
  CVertex Along(const CVertex& a, const CVertex& b, double t) const;

  CVertex m_vertices[kSlots];
  CVertex m_centre;
  int m_window = 0;
  int m_current = 0;
  int m_initialCounter = 0;
  int m_initialPhase = 1;
  double m_lower[CVertex::kMaxCoordinates] = {};
  double m_upper[CVertex::kMaxCoordinates] = {};
  short m_n = 0;
  short m_first = 0;
  int m_best = 0;
  int m_worst = 0;
  int m_secondWorst = 0;
  int m_lastMove = kReflect;
  int m_firstMove = 1;
};
