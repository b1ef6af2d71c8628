// The settings the installation leaves in the registry under the family's base key (the registry defaults'
// hive and parent path): the data folder, the diagnostic folder and the diagnostic switches. All class-wide.
#pragma once

#include <string>

#include "VXUtil/src/VXUtilDefs.h"

class RegistryKey;

class LumentaInitInfo {
 public:
  LumentaInitInfo() = default;
  LumentaInitInfo(const LumentaInitInfo&) {}
  LumentaInitInfo& operator=(const LumentaInitInfo&) { return *this; }
  virtual ~LumentaInitInfo() = default;

  static BOOLTYPE AssignRegistryObjects();
  static BOOLTYPE UnassignRegistryObjects();
  static BOOLTYPE WasFoundLumentaInit() { return foundLumentaInit; }
  static BOOLTYPE GetDiagnosticOutputDir(const char** dir);
  static BOOLTYPE GetDiagnosticOutputDir(std::string* dir);
  static BOOLTYPE GetDataDirectory(std::string* dir);

  static RegistryKey* regBaseKeyPtr;
  static RegistryKey* initDataRegKeyPtr;
  static BOOLTYPE foundLumentaInit;
  static char dataDirPath[256];
  static char diagnosticDirPath[256];
};
