// CZTCanonicalizer: the one-call Canonicalize of a connection table (the toolkit object is made per call).
#pragma once

class CZTConnectionTable;

class CZTCanonicalizer {
 public:
  static bool Canonicalize(CZTConnectionTable* table);
};
