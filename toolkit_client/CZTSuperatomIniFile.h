// CZTSuperatomIniFile: loads and saves the superatom rows of a CZTElementIO in an ini file section.
#pragma once

class CZTElementIO;

class CZTSuperatomIniFile {
 public:
  static bool Read(const char* file, const char* section, CZTElementIO& table);
  static bool Write(const char* file, const char* section, const CZTElementIO& table);

 protected:
  CZTSuperatomIniFile() = default;
  virtual ~CZTSuperatomIniFile() = default;
};
