// The object-directory file of acquisition records: a file header ("LEXO" on disk), then a chain of directory
// entries, each followed by an object set that holds further entries and the record images (free text,
// experiment conditions, calibration errors, traces, electrospray traces). Entries read from a file carry no
// objects; getFileObj loads one set on demand.
#pragma once

#include "data/records/COxelFileBaseObj.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class COxelDirectoryEntry : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 9;
  static constexpr uint32_t kSize = 32;

  COxelDirectoryEntry() : COxelFileBaseObj(kType) {}

  uint32_t& qryNextDirEntry() { return next_; }
  uint32_t& qryPrevDirEntry() { return prev_; }
  uint32_t& qryEntry() { return objectOffset_; }
  uint32_t qryObjectSize() const { return objectSize_; }
  COxelFileBaseObj* qryObject() const { return object_.get(); }
  void setObject(std::unique_ptr<COxelFileBaseObj> object) { object_ = std::move(object); }
  std::string& qryDescription() { return description_; }
  uint16_t getObjectType() const { return object_ ? object_->getType() : 0; }
  // Asks the object for its size and keeps it; without an object, the kept size.
  uint32_t getFileObjectSize();

  uint32_t getSize() const override { return kSize; }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  uint32_t next_ = 0;
  uint32_t prev_ = 0;
  uint32_t objectOffset_ = 0;
  uint32_t objectSize_ = 0;
  std::unique_ptr<COxelFileBaseObj> object_;
  std::string description_;
};

class COxelDirectory : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 2;
  static constexpr uint32_t kFixedSize = 32;

  COxelDirectory() : COxelFileBaseObj(kType) {}
  explicit COxelDirectory(uint16_t type) : COxelFileBaseObj(type) {}

  std::string& qryDescription() { return description_; }
  uint32_t& qryDirOffset() { return dirOffset_; }
  uint32_t& qryFirstEntryOffset() { return first_; }
  uint32_t& qryLastEntryOffset() { return last_; }
  size_t getNumEntries() const { return entries_.size(); }

  // Appends an entry owning the object.
  BOOL addObject(COxelFileBaseObj* object);
  BOOL addObject(std::unique_ptr<COxelFileBaseObj> object);
  void addEntry(std::unique_ptr<COxelDirectoryEntry> entry) { entries_.push_back(std::move(entry)); }
  // Object walks end at the list's end and at the first entry without an object.
  COxelFileBaseObj* getFirst();
  COxelFileBaseObj* getNext();
  COxelFileBaseObj* findFirst(uint16_t type);
  COxelFileBaseObj* findNext(uint16_t type);
  COxelDirectoryEntry* getFirstDirEntry();
  COxelDirectoryEntry* getNextDirEntry();
  void removeAll() { entries_.clear(), cursor_ = 0; }

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  // Reads the directory image at the reader's position (its offsets count from the start of the reader's
  // bytes) and leaves the reader behind the last entry read, or behind the description.
  bool read(serial::ByteReader& r) override;

 protected:
  // Reads the chain from `first` on within the whole image; each entry is visited once. `lastEnd` receives the
  // end of the last entry read.
  bool readChain(serial::ByteReader& whole, uint32_t first, size_t& lastEnd);
  std::vector<std::unique_ptr<COxelDirectoryEntry>>& entries() { return entries_; }
  std::string description_;
  uint32_t first_ = 0;
  uint32_t last_ = 0;

 private:
  COxelFileBaseObj* objectAt(size_t index);
  uint32_t dirOffset_ = 0;
  std::vector<std::unique_ptr<COxelDirectoryEntry>> entries_;
  size_t cursor_ = 0;  // the next index an iteration looks at
};

class COxelObjSet : public COxelDirectory {
 public:
  static constexpr uint16_t kType = 10;

  COxelObjSet() : COxelDirectory(kType) {}

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  // Restores the entries and, by their types, the records 3, 5, 8, 11 and 26 behind them.
  bool read(serial::ByteReader& r) override;
};

class COxelFileHeader : public COxelDirectory {
 public:
  static constexpr uint16_t kType = 1;
  static constexpr uint32_t kMagic = 0x4F58454C;  // 'OXEL'; the file begins "LEXO"
  static constexpr uint32_t kFixedSize = 36;

  COxelFileHeader() : COxelDirectory(kType) {}

  uint32_t& qryFileType() { return fileType_; }
  uint32_t& qryCreationTime() { return created_; }
  uint32_t& qryModificationTime() { return modified_; }

  uint32_t getSize() const override;
  // Stamps the modification time (and a creation time still 0) from the clock.
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

  // Seconds since 1970 for the time stamps; null restores the system clock.
  static void SetClock(std::function<uint32_t()> clock);
  static uint32_t Now();

 private:
  uint32_t fileType_ = 0;
  uint32_t created_ = 0;
  uint32_t modified_ = 0;
};

class COxelFile {
 public:
  COxelFile() = default;
  explicit COxelFile(const std::string& path) : path_(path) {}

  BOOL addFileObject(COxelObjSet* set);
  BOOL addFileObject(std::unique_ptr<COxelObjSet> set);
  std::string& qryFileDescription();
  COxelFileHeader* qryHeader() const { return header_.get(); }

  // Whole-file saves: written beside the target and renamed over it.
  BOOL writeFile(const std::string& path);
  BOOL writeFile();
  // Appends the file's entries (without their sets) to the header.
  BOOL readFile(const std::string& path);
  BOOL readFile();
  BOOL getFileObj(COxelDirectoryEntry* entry, COxelObjSet& set) const;
  COxelDirectoryEntry* getFirstDirEntry() { return header_ ? header_->getFirstDirEntry() : nullptr; }
  COxelDirectoryEntry* getNextDirEntry() { return header_ ? header_->getNextDirEntry() : nullptr; }

 private:
  COxelFileHeader& header();
  std::string path_;
  std::unique_ptr<COxelFileHeader> header_;
};

class COxelFreeText : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 3;

  COxelFreeText() : COxelFileBaseObj(kType) {}

  // The new string's index; an empty string is not added and gives 0.
  int addString(const std::string& text);
  BOOL getString(int index, std::string& text) const;
  BOOL replaceString(int index, const std::string& text);
  void removeString(int index);
  int getNumStrings() const { return static_cast<int>(strings_.size()); }
  void Purge() { strings_.clear(); }

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  std::vector<std::string> strings_;
};

class COxelTrace : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 11;
  static constexpr uint32_t kFixedSize = 40;

  COxelTrace() : COxelFileBaseObj(kType) {}

  uint32_t& qryNumPoints() { return points_; }
  uint32_t& qryPointType() { return pointType_; }
  double& qryXReference() { return xRef_; }
  double& qryXDelta() { return xDelta_; }
  std::vector<uint8_t>& qryYData() { return y_; }
  // Bytes per point of a point type: 4 for 1..3, 8 for 4..5, else 0.
  static uint32_t PointBytes(uint32_t pointType);

  uint32_t getSize() const override;
  // Refuses data whose point type could not be read back.
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  uint32_t points_ = 0;
  uint32_t pointType_ = 0;
  double xRef_ = 0;
  double xDelta_ = 0;
  std::vector<uint8_t> y_;
};

class CEsiTrace : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 26;
  static constexpr size_t kSpecHeaderSize = 528;
  using SpecHeader = std::array<uint8_t, kSpecHeaderSize>;
  struct Data {
    std::vector<float> x;
    std::vector<int32_t> y;
  };

  CEsiTrace() : COxelFileBaseObj(kType) {}

  uint32_t& qryTraceFlag() { return flag_; }
  // Null until a header is set or read.
  SpecHeader* qrySpecHeader() { return hasHeader_ ? &header_ : nullptr; }
  Data& qryData() { return data_; }
  void setSpecHeader(const SpecHeader& header) { header_ = header, hasHeader_ = true; }
  void setData(Data data) { data_ = std::move(data); }
  // The point count: the spectrum header's first word.
  uint32_t PointCount() const;

  // 16 + 528 + 8 per point, more than the image holds.
  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  uint32_t flag_ = 0;
  SpecHeader header_{};
  bool hasHeader_ = false;
  Data data_;
};
