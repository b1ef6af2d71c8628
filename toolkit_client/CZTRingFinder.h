// CZTRingFinder: the one-call FindRings of a connection table (the toolkit object is made per call).
#pragma once

class CZTConnectionTable;

class CZTRingFinder {
 public:
  static bool FindRings(CZTConnectionTable* table);
};
