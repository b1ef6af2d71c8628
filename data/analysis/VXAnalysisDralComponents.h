// The sibling program's components as this program calls them: a spectrum reader and a chromatogram reader
// (both with the data methods of one point list), the run they open, its experiments and their mass ranges.
// Each method stands at the position in its table that the components use; the positions between are
// placeholders that report E_NOTIMPL. The class and interface ids are this program's own.
#pragma once

#include "platform/com/OleAuto.h"

// Declares binary interfaces by hand: what matters is the position of each virtual method in its
// table, and the names serve only the C++ caller. IDralData holds the point access that both
// readers inherit, so one spectrum or chromatogram is first selected on a reader and then read
// through the inherited methods. A spectrum reader opens a path and gives out the run. The run
// leads to experiments, and an experiment to its mass ranges, each handed over as IUnknown and
// then queried for the interface wanted. Adding, removing or reordering a virtual method shifts
// the ones after it, and calls would then reach the wrong function.
inline constexpr CLSID CLSID_DralSpectrumReader = {
    0x3E895E48, 0x282C, 0x4DF3, {0x97, 0xC9, 0xF3, 0x04, 0x50, 0xCB, 0xFD, 0x6C}};
inline constexpr CLSID CLSID_DralChroReader = {
    0x4B67B84A, 0x9E30, 0x41E3, {0x97, 0x42, 0x32, 0x8C, 0x27, 0x40, 0x19, 0x4F}};
// Both readers derive from the interface with this id, so the point methods are declared once and
// keep the same positions in either table.
inline constexpr IID IID_IDralData = {0x912018C1, 0x4AB7, 0x4F56, {0x8E, 0xD8, 0x94, 0x88, 0xBF, 0x23, 0x95, 0xE6}};
inline constexpr IID IID_IDralSpectrumReader = {
    0xF2EB7E19, 0x7F6A, 0x435D, {0xBC, 0x48, 0x38, 0x4A, 0x65, 0x73, 0xF6, 0xC8}};
inline constexpr IID IID_IDralChroReader = {
    0x1EEA05C1, 0xC512, 0x4472, {0x8D, 0x22, 0x17, 0x9E, 0xEA, 0xD3, 0xB1, 0x6C}};
inline constexpr IID IID_IDralRun = {0x95CB0FB5, 0x5041, 0x42A2, {0xA8, 0xC3, 0x33, 0xA1, 0xD1, 0x4E, 0x51, 0xAC}};
inline constexpr IID IID_IDralExperiment = {
    0x9C1C6195, 0x7767, 0x4B37, {0x93, 0xE0, 0x00, 0x89, 0x94, 0xF1, 0x95, 0x9C}};
inline constexpr IID IID_IDralMassRange = {
    0xD9ABF5CE, 0x2745, 0x4435, {0xA6, 0xCF, 0xE6, 0xFD, 0x71, 0x13, 0x5D, 0x61}};

// A table position no call of this program uses.
#define DRAL_SLOT(n) \
  virtual HRESULT Slot##n() { return E_NOTIMPL; }

// Samples count from 1, periods, experiments and mass ranges from 0, points and cycles from 1; times are minutes.
struct IDralData : IUnknown {
  // The id as a static member lets a template find it from the interface type alone. Each derived
  // interface hides it with its own, so a query for a reader does not ask for IID_IDralData.
  static constexpr IID iid = IID_IDralData;
  // Numbering starts at 3 because QueryInterface, AddRef and Release of IUnknown take positions 0
  // to 2.
  DRAL_SLOT(3)
  DRAL_SLOT(4)
  DRAL_SLOT(5)
  DRAL_SLOT(6)
  DRAL_SLOT(7)
  DRAL_SLOT(8)
  DRAL_SLOT(9)
  virtual HRESULT GetPointCount(LONG* count) = 0;
  // The fifteen placeholders 11 to 25 follow GetPointCount at 10 and so put GetPoint at 26.
  DRAL_SLOT(11)
  DRAL_SLOT(12)
  DRAL_SLOT(13)
  DRAL_SLOT(14)
  DRAL_SLOT(15)
  DRAL_SLOT(16)
  DRAL_SLOT(17)
  DRAL_SLOT(18)
  DRAL_SLOT(19)
  DRAL_SLOT(20)
  DRAL_SLOT(21)
  DRAL_SLOT(22)
  DRAL_SLOT(23)
  DRAL_SLOT(24)
  DRAL_SLOT(25)
  virtual HRESULT GetPoint(LONG point, double* x, double* y) = 0;
  // Position 27, directly after GetPoint, so no placeholder stands between them.
  virtual HRESULT GetXRange(double* low, double* high) = 0;
  DRAL_SLOT(28)
  virtual HRESULT GetMinMaxPoints(double low, double high, LONG* minPoint, LONG* maxPoint) = 0;
};

// The inherited table ends with GetMinMaxPoints at 29, so the reader's own positions go on at 30.
// A method added to IDralData would move everything here and in IDralChroReader.
struct IDralSpectrumReader : IDralData {
  static constexpr IID iid = IID_IDralSpectrumReader;
  DRAL_SLOT(30)
  DRAL_SLOT(31)
  DRAL_SLOT(32)
  DRAL_SLOT(33)
  DRAL_SLOT(34)
  DRAL_SLOT(35)
  DRAL_SLOT(36)
  DRAL_SLOT(37)
  DRAL_SLOT(38)
  DRAL_SLOT(39)
  DRAL_SLOT(40)
  DRAL_SLOT(41)
  DRAL_SLOT(42)
  DRAL_SLOT(43)
  DRAL_SLOT(44)
  DRAL_SLOT(45)
  DRAL_SLOT(46)
  DRAL_SLOT(47)
  DRAL_SLOT(48)
  DRAL_SLOT(49)
  DRAL_SLOT(50)
  DRAL_SLOT(51)
  DRAL_SLOT(52)
  DRAL_SLOT(53)
  DRAL_SLOT(54)
  DRAL_SLOT(55)
  DRAL_SLOT(56)
  DRAL_SLOT(57)
  DRAL_SLOT(58)
  DRAL_SLOT(59)
  DRAL_SLOT(60)
  DRAL_SLOT(61)
  DRAL_SLOT(62)
  DRAL_SLOT(63)
  DRAL_SLOT(64)
  DRAL_SLOT(65)
  DRAL_SLOT(66)
  DRAL_SLOT(67)
  DRAL_SLOT(68)
  DRAL_SLOT(69)
  DRAL_SLOT(70)
  DRAL_SLOT(71)
  virtual HRESULT SelectSpectrum(LONG sample, LONG period, LONG experiment, float start, float end) = 0;
  // SelectSpectrum stands at 72. Placeholders 73 to 77 bring OpenFile to 78.
  DRAL_SLOT(73)
  DRAL_SLOT(74)
  DRAL_SLOT(75)
  DRAL_SLOT(76)
  DRAL_SLOT(77)
  virtual HRESULT OpenFile(BSTR path) = 0;
  // Placeholders 79 to 89 bring GetRun to 90. By COM's rule the object it returns carries a
  // reference that the caller must release.
  DRAL_SLOT(79)
  DRAL_SLOT(80)
  DRAL_SLOT(81)
  DRAL_SLOT(82)
  DRAL_SLOT(83)
  DRAL_SLOT(84)
  DRAL_SLOT(85)
  DRAL_SLOT(86)
  DRAL_SLOT(87)
  DRAL_SLOT(88)
  DRAL_SLOT(89)
  virtual HRESULT GetRun(IUnknown** run) = 0;
};

// It shares positions 3 to 29 with the spectrum reader, but its own part differs: OpenFile is at
// 82 here and at 78 there. A pointer to one reader must therefore never be cast to the other.
struct IDralChroReader : IDralData {
  static constexpr IID iid = IID_IDralChroReader;
  DRAL_SLOT(30)
  DRAL_SLOT(31)
  DRAL_SLOT(32)
  DRAL_SLOT(33)
  DRAL_SLOT(34)
  DRAL_SLOT(35)
  DRAL_SLOT(36)
  DRAL_SLOT(37)
  DRAL_SLOT(38)
  DRAL_SLOT(39)
  DRAL_SLOT(40)
  DRAL_SLOT(41)
  DRAL_SLOT(42)
  DRAL_SLOT(43)
  DRAL_SLOT(44)
  DRAL_SLOT(45)
  DRAL_SLOT(46)
  DRAL_SLOT(47)
  DRAL_SLOT(48)
  DRAL_SLOT(49)
  DRAL_SLOT(50)
  DRAL_SLOT(51)
  DRAL_SLOT(52)
  DRAL_SLOT(53)
  DRAL_SLOT(54)
  DRAL_SLOT(55)
  DRAL_SLOT(56)
  DRAL_SLOT(57)
  DRAL_SLOT(58)
  DRAL_SLOT(59)
  DRAL_SLOT(60)
  DRAL_SLOT(61)
  DRAL_SLOT(62)
  DRAL_SLOT(63)
  DRAL_SLOT(64)
  DRAL_SLOT(65)
  DRAL_SLOT(66)
  DRAL_SLOT(67)
  DRAL_SLOT(68)
  DRAL_SLOT(69)
  DRAL_SLOT(70)
  DRAL_SLOT(71)
  DRAL_SLOT(72)
  DRAL_SLOT(73)
  DRAL_SLOT(74)
  virtual HRESULT SelectExperiment(LONG sample, LONG period, LONG experiment) = 0;
  // SelectExperiment stands at 75. Placeholders 76 to 81 bring OpenFile to 82.
  DRAL_SLOT(76)
  DRAL_SLOT(77)
  DRAL_SLOT(78)
  DRAL_SLOT(79)
  DRAL_SLOT(80)
  DRAL_SLOT(81)
  virtual HRESULT OpenFile(BSTR path) = 0;
};

struct IDralRun : IUnknown {
  static constexpr IID iid = IID_IDralRun;
  DRAL_SLOT(3)
  DRAL_SLOT(4)
  DRAL_SLOT(5)
  DRAL_SLOT(6)
  DRAL_SLOT(7)
  DRAL_SLOT(8)
  DRAL_SLOT(9)
  DRAL_SLOT(10)
  virtual HRESULT GetPeriodCount(LONG sample, LONG* count) = 0;
  // Positions 11 and 12 are both in use, hence no placeholder between the two period calls.
  virtual HRESULT GetPeriodValue(LONG sample, LONG period, LONG* value) = 0;
  DRAL_SLOT(13)
  virtual HRESULT GetSampleCount(LONG* count) = 0;
  DRAL_SLOT(15)
  virtual HRESULT GetExperiment(LONG sample, LONG period, LONG experiment, IUnknown** object) = 0;
  DRAL_SLOT(17)
  DRAL_SLOT(18)
  virtual HRESULT GetExperimentCount(LONG sample, LONG period, LONG* count) = 0;
  DRAL_SLOT(20)
  DRAL_SLOT(21)
  DRAL_SLOT(22)
  DRAL_SLOT(23)
  DRAL_SLOT(24)
  DRAL_SLOT(25)
  DRAL_SLOT(26)
  DRAL_SLOT(27)
  DRAL_SLOT(28)
  DRAL_SLOT(29)
  DRAL_SLOT(30)
  DRAL_SLOT(31)
  virtual HRESULT GetCycleTime(LONG sample, LONG period, LONG experiment, LONG cycle, float* time) = 0;
  DRAL_SLOT(33)
  virtual HRESULT GetSampleObject(LONG sample, IUnknown** object) = 0;
  // By COM's rule the four strings belong to the caller, who frees each with SysFreeString.
  virtual HRESULT GetSampleDescription(LONG sample, BSTR* id, BSTR* name, BSTR* vial, BSTR* rack, LONG* a, LONG* b,
                                       LONG* c) = 0;
  DRAL_SLOT(36)
  DRAL_SLOT(37)
  virtual HRESULT GetSampleValue(LONG sample, LONG* value) = 0;
};

// GetScanType stands at 7, GetMassRange at 13 and GetMassRangeCount at 17, counted from IUnknown's
// three.
struct IDralExperiment : IUnknown {
  static constexpr IID iid = IID_IDralExperiment;
  DRAL_SLOT(3)
  DRAL_SLOT(4)
  DRAL_SLOT(5)
  DRAL_SLOT(6)
  virtual HRESULT GetScanType(short* type) = 0;
  DRAL_SLOT(8)
  DRAL_SLOT(9)
  DRAL_SLOT(10)
  DRAL_SLOT(11)
  DRAL_SLOT(12)
  virtual HRESULT GetMassRange(LONG index, IUnknown** range) = 0;
  DRAL_SLOT(14)
  DRAL_SLOT(15)
  DRAL_SLOT(16)
  virtual HRESULT GetMassRangeCount(LONG* count) = 0;
};

// Seventeen placeholders, 3 to 19, put its single used method at 20.
struct IDralMassRange : IUnknown {
  static constexpr IID iid = IID_IDralMassRange;
  DRAL_SLOT(3)
  DRAL_SLOT(4)
  DRAL_SLOT(5)
  DRAL_SLOT(6)
  DRAL_SLOT(7)
  DRAL_SLOT(8)
  DRAL_SLOT(9)
  DRAL_SLOT(10)
  DRAL_SLOT(11)
  DRAL_SLOT(12)
  DRAL_SLOT(13)
  DRAL_SLOT(14)
  DRAL_SLOT(15)
  DRAL_SLOT(16)
  DRAL_SLOT(17)
  DRAL_SLOT(18)
  DRAL_SLOT(19)
  virtual HRESULT GetMasses(double* start, double* stop, double* step) = 0;
};

#undef DRAL_SLOT
