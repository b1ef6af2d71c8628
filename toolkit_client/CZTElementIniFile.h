// CZTElementIniFile: loads and saves the element rows of a CZTElementIO in an ini file ("ZTElements.ini").
#pragma once

class CZTElementIO;

class CZTElementIniFile {
 public:
  static bool Read(const char* file, const char* section, CZTElementIO& table);
  static bool Write(const char* file, const char* section, const CZTElementIO& table);

 protected:
  CZTElementIniFile() = default;
  virtual ~CZTElementIniFile() = default;
};
