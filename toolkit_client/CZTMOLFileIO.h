// CZTMOLFileIO: reads a connection table from a MOL file or text (the toolkit reader is made per call).
#pragma once

class CZTConnectionTable;
class CZTElementIO;

class CZTMOLFileIO {
 public:
  // A new connection table for the caller, or null.
  static CZTConnectionTable* ReadConnectionTableFromFile(const char* path, const CZTElementIO& elements);
  static CZTConnectionTable* ReadConnectionTableFromString(const char* text, const CZTElementIO& elements);
};
