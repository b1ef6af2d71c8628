// The complete parameter set of an electrospray instrument: one CEsiExprParam per identifier, kept in the stored
// order of ".bic" images (see serial::HashOrderMap). It travels as ".bic" files and as the "bic" streams of
// analysis files, describes requests for the instrument's control objects and takes in their answers, and
// produces the instrument-settings text of the output pane.
#pragma once

#include "data/records/CEsiExprParam.h"
#include "data/records/COxelFileBaseObj.h"
#include "data/records/OspreyDefs.h"
#include "platform/serial/HashOrderMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VXMapIterator;
class VXStream;
class VXPrintSurface;

class CInstrumentConfig : public COxelFileBaseObj {
 public:
  using ParamMap = serial::HashOrderMap<uint32_t, std::unique_ptr<CEsiExprParam>>;
  // A place in the map order; false after the last entry.
  using POSITION = ParamMap::Position;

  // The two words in front of the image in ".bic" files and "bic" streams.
  static constexpr uint32_t kPrefixWord1 = 1;
  static constexpr uint32_t kPrefixWord2 = 256;
  static constexpr uint32_t kFixedSize = 24;

  CInstrumentConfig() = default;
  ~CInstrumentConfig() override = default;
  CInstrumentConfig(const CInstrumentConfig&) = delete;
  CInstrumentConfig& operator=(const CInstrumentConfig&) = delete;

  BOOL AccessParameter(uint32_t id, CEsiExprParam*& param) const;
  POSITION GetConfigStartPosition() const { return map_.first(); }
  void GetNextConfigAssoc(POSITION& pos, uint32_t& id, CEsiExprParam*& param) const;
  size_t GetCount() const { return map_.size(); }
  // Enters a parameter under its identifier, replacing (and deleting) one of the same identifier in its place.
  void AddParameter(std::unique_ptr<CEsiExprParam> param);

  int CopyConfiguration(const CInstrumentConfig& source);
  void AssignSetToGet();
  BOOL TransmitSetValues() { return TRUE; }
  BOOL GetFirstGetFlag() const { return firstGet_; }

  // Exchange with the control objects' collections.
  BOOL ReceiveConfiguration(VXMapIterator& description);
  std::unique_ptr<VXMapIterator> DescribeSetValues() const;
  std::unique_ptr<VXMapIterator> DescribeGetValues() const;
  std::unique_ptr<VXMapIterator> DescribeReadValues() const;
  BOOL ReceiveSetValues(VXMapIterator& values);
  BOOL ReceiveQueryValues(VXMapIterator& values);
  BOOL ReceiveGetValues(VXMapIterator& values);
  BOOL ReceiveReadValues(VXMapIterator& values);
  BOOL TransferConfiguration(const CInstrumentConfig* source, const OspreyParameterList& excluded);

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

  // Type 1: a ".bic" file; type 2: a new compound file (the path must contain ".dat") with a root stream "bic".
  virtual BOOL SaveConfiguration(const char* path, uint32_t type);
  // The per-segment "bic" stream of an open analysis file: 0 when all three writes succeed, else 1.
  virtual int SaveConfiguration(VXStream* stream);
  virtual BOOL ReadConfiguration(const char* path, uint32_t type) { return FALSE; }
  // The prefix words and the image, as files and streams hold them; empty when the image cannot be built.
  std::vector<uint8_t> FileImage();

  // Sets one value with a range check; a refused value is reported through VXRDataMessages and replaced by
  // the parameter's current get value.
  BOOL SetInstParameter(uint32_t id, double& value);
  BOOL SetInstParameter(uint32_t id, int32_t& value);

  // The instrument-settings text, indented by `indent` tabs (1..6); returns its length.
  int32_t BuildConfigParmsIntoString(std::string& text, unsigned int indent) const;
  BOOL PrintConfiguration(VXPrintSurface& printer, const char* fileName) const;
  void Print(VXPrintSurface& printer) const;

  // The pieces of the print-outs.
  static std::string ParameterValue(const CEsiExprParam* param, uint32_t which);
  struct ReportLine {
    std::string left;
    std::string right;
  };
  // The nine lines of a parameter's report block; empty when its identifier has no name.
  static std::vector<ReportLine> ReportBlock(const CEsiExprParam& param);
  // Tabs become spaces up to the next multiple of 6 columns (at least one space).
  static std::string ExpandTabs(const std::string& line);

 protected:
  void AssignGetToSet();
  void ClearConfiguration() { map_.clear(); }

 private:
  std::unique_ptr<VXMapIterator> Describe(uint32_t flagsNeeded, uint32_t valueClass) const;
  BOOL Receive(VXMapIterator& values, uint32_t valueClass, uint32_t validFlag);

  BOOL firstGet_ = FALSE;
  ParamMap map_;
};
