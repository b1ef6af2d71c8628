// The LC method: up to one section per LC module and a free-text comment, kept three ways: as streams of a
// compound file, as one transfer image (sections back to back, then "ENDOFOBJECT" and a NUL) and as a text form.
#pragma once

#include "data/records/LcMethodSection.h"
#include "data/records/VXStorage.h"
#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VXStorageBase;

class LcMethod {
 public:
  static constexpr char kEndOfObject[] = "ENDOFOBJECT";  // its NUL belongs to the image
  static constexpr unsigned kEndSize = sizeof kEndOfObject;

  LcMethod() = default;
  // Reads a transfer image; throws the int 1 for an empty image and for one that no section pass can read.
  LcMethod(const BYTE* image, size_t length);
  // Reads the text form; throws the int 1 likewise.
  explicit LcMethod(const std::string& text);
  LcMethod(const LcMethod& other) { *this = other; }
  LcMethod& operator=(const LcMethod& other);
  virtual ~LcMethod();

  // Only the common fields of each section kind count.
  BOOL operator==(const LcMethod& other) const;

  unsigned GetSize() const { return getSize(); }
  // The five sections; null where the method has none.
  const PumpMethodSection* Pump() const { return pump_.get(); }
  const ASMethodSection* Autosampler() const { return autosampler_.get(); }
  const VWDMethodSection* Vwd() const { return vwd_.get(); }
  const DADMethodSection* Dad() const { return dad_.get(); }
  const ColCompMethodSection* ColComp() const { return colComp_.get(); }

  // A new copy of the section of that kind for the caller, or null.
  std::unique_ptr<LcMethodSection> Get(MethodType kind) const;
  // Replaces (or adds) the section of the given section's kind and sorts its table.
  BOOL Update(const LcMethodSection& section);
  BOOL Update(const std::string& comment);
  BOOL GetComments(std::string& out) const;

  // Streams of the comment and the sections. Save is TRUE when every present section (and the comment) was
  // written; after FALSE the storage may hold part of the method, so callers write into a storage they discard
  // on failure. The path form writes a new file beside the target and replaces the target only on success.
  // Restore is FALSE when a present stream fails (a partly read section stays).
  BOOL Save(VXStorageBase& storage);
  BOOL Save(const std::string& path);
  BOOL Restore(VXStorageBase& storage);
  BOOL Restore(const std::string& path, int close);

  // The method's image in a buffer the method owns (replaced at the next call); null and 0 when a section
  // cannot be written.
  void GetXferBuffer(const BYTE*& data, unsigned& length);
  void GetXferBuffer(std::string& text);

  // The display text of the sections a module mask selects (TRUE when one was added), and the print text.
  BOOL BuildDisplayString(std::string& out, unsigned long mask) const;
  BOOL BuildParmsIntoString(std::string& out) const;

  // Whether the sections agree with a module mask (the acquisition's tagLCMODULEMASK bits).
  BOOL MatchConfig(uint32_t mask) const;

  // The print time stamp, "%.19s %s" of the asctime layout with a 12-hour hour and AM/PM.
  static void getTime(std::string& out);
  // The clock behind getTime; null restores the local time.
  static void SetClock(std::function<SYSTEMTIME()> clock);

 private:
  unsigned getSize() const;
  // Sections in image and stream order: pump, column compartment, DAD, VWD, autosampler.
  std::vector<const LcMethodSection*> Sections() const;
  const LcMethodSection* Held(MethodType kind) const;
  void Hold(std::unique_ptr<LcMethodSection> section);
  // Passes over the kinds not yet held until `atEnd`; throws 1 when a pass reads nothing.
  template <class AtEnd, class Read>
  void ReadPasses(AtEnd atEnd, Read read);

  std::unique_ptr<PumpMethodSection> pump_;
  std::unique_ptr<ASMethodSection> autosampler_;
  std::unique_ptr<VWDMethodSection> vwd_;
  std::unique_ptr<DADMethodSection> dad_;
  std::unique_ptr<ColCompMethodSection> colComp_;
  std::string comment_;
  VXStorage storage_;
  std::vector<uint8_t> xfer_;
  std::string textXfer_;
};
