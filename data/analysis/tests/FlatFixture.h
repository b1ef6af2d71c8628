// Authors flat analysis files for the tests straight from the published SPC layout and the system's use of its
// reserved bytes, poking each field at its offset, independent of the readers' and writers' code.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace flatfixture {

// Values go in by copying their object representation, so multi-byte numbers land in the host's
// byte order and with no alignment padding. Offsets in a built file follow purely from the
// sequence of calls.
class Bytes {
 public:
  std::vector<uint8_t> data;

  size_t size() const { return data.size(); }
  void Zeros(size_t n) { data.resize(data.size() + n, 0); }
  // The deduced type sets the width on disk, which is why callers spell out uint8_t{0} or
  // uint32_t{0}. A bare 0 would go in as an int and shift each later field.
  template <class T>
  void Put(T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    data.insert(data.end(), b, b + sizeof(T));
  }
  void Text(const std::string& t) { data.insert(data.end(), t.begin(), t.end()); }
  // Writes exactly n bytes: shorter text is padded with zeros, longer text is cut. "Seg-A" in a
  // 12-byte field gives 5 characters and 7 zeros, while text of n characters or more leaves no
  // terminator.
  void Field(const std::string& t, size_t n) {
    const size_t start = data.size();
    Zeros(n);
    std::memcpy(data.data() + start, t.data(), std::min(t.size(), n));
  }
  // Overwrites in place and does not grow the buffer, so at + sizeof(T) must not exceed size().
  template <class T>
  void PokeAt(size_t at, T v) {
    std::memcpy(data.data() + at, &v, sizeof(T));
  }
  void Append(const Bytes& other) { data.insert(data.end(), other.data.begin(), other.data.end()); }
  std::string Str() const { return std::string(data.begin(), data.end()); }
};

// The fields of the 512-byte header that the tests vary; the rest is zero.
struct Header {
  uint8_t ftflgs = 0, fversn = 0, fexper = 0;
  int8_t fexp = 0;
  uint32_t fnpts = 0;
  double ffirst = 0, flast = 0;
  uint32_t fnsub = 0;
  uint8_t fxtype = 0, fytype = 0, fztype = 0;
  uint32_t fdate = 0;
  float fspare[8] = {};
  std::string comment;
  uint32_t flogoff = 0;
  // Index i lands at offset 316 + i, so [3] is byte 319, [4] is byte 320 and [5] is byte 321.
  uint8_t reserved[6] = {};  // offsets 316-321
};

// The widths must add up to 512, because the log offsets computed below start from that number:
// 316 bytes up to the reserved ones, 6 reserved, 190 zeros.
inline Bytes SpcHeader(const Header& h) {
  Bytes b;
  b.Put(h.ftflgs);
  b.Put(h.fversn);
  b.Put(h.fexper);
  b.Put(h.fexp);
  b.Put(h.fnpts);
  b.Put(h.ffirst);
  b.Put(h.flast);
  b.Put(h.fnsub);
  b.Put(h.fxtype);
  b.Put(h.fytype);
  b.Put(h.fztype);
  b.Put(uint8_t{0});
  b.Put(h.fdate);
  // fdate ends at offset 36; these 20 zeros bring fspare to offset 56.
  b.Zeros(9 + 9 + 2);
  for (float f : h.fspare) b.Put(f);
  b.Field(h.comment, 130);
  b.Zeros(30);
  b.Put(h.flogoff);
  // flogoff occupies offsets 248 to 251, so 64 zeros put reserved[0] at 316.
  b.Zeros(64);
  for (uint8_t r : h.reserved) b.Put(r);
  b.Zeros(190);
  return b;
}

struct Sub {
  int8_t subexp = 0;
  uint16_t subindx = 0;
  float subtime = 0, subnext = 0;
  uint32_t subnpts = 0;
  uint8_t flag = 0, byte25 = 0, byte26 = 0;
};

// Yields 32 bytes, with subnpts at offset 16 and flag, byte25 and byte26 at 24, 25 and 26.
inline Bytes SubHeader(const Sub& s) {
  Bytes b;
  b.Put(uint8_t{0});
  b.Put(s.subexp);
  b.Put(s.subindx);
  b.Put(s.subtime);
  b.Put(s.subnext);
  // Has to stay a float literal: 0.0 would write eight bytes and push subnpts off its offset.
  b.Put(0.0f);
  b.Put(s.subnpts);
  b.Put(uint32_t{0});
  b.Put(s.flag);
  b.Put(s.byte25);
  b.Put(s.byte26);
  b.Zeros(5);
  return b;
}

// The first word counts the 64-byte block header, the text and its terminator; the third is the
// offset of the text within the block. For the 50 characters of kAcqLog the first word is 64 + 50
// + 1 = 115.
inline Bytes LogBlock(const std::string& text) {
  Bytes b;
  const uint32_t sizd = static_cast<uint32_t>(64 + text.size() + 1);
  b.Put(sizd);
  // Rounds up to a multiple of 4096, and always past sizd: 115 gives 4096, and exactly 4096 gives
  // 8192.
  b.Put(((sizd >> 12) + 1) << 12);
  b.Put(uint32_t{64});
  b.Put(uint32_t{0});
  b.Zeros(48);
  b.Text(text);
  b.Put(uint8_t{0});
  return b;
}

// Minutes take bits 0-5, hours 6-10, the day 11-15, the zero-based month 16-19 and the year the
// bits from 20 up. Nothing is masked, so an argument outside its range spills into its neighbour.
inline uint32_t PackedDate(int yearsSince1900, int month0, int day, int hour, int minute) {
  return (uint32_t(yearsSince1900) << 20) | (uint32_t(month0) << 16) | (uint32_t(day) << 11) | (uint32_t(hour) << 6) |
         uint32_t(minute);
}

struct Segment {
  std::string name;
  uint32_t first = 0, last = 0;
  double sampleType = 0, injectVolume = 0;
  int32_t injectNumber = 0, calibLevel = 0;
  double dilute = 0, amount = 0, istd = 0;
  std::string sampleId, expMethod, procMethod, vial, rack;
  uint32_t methodFlags = 0, dataFlags = 0;
  uint8_t acquisitionFirstByte = 0;
};

// Each record is 416 bytes whatever the text lengths, since the strings go through Field. The one
// acquisition byte sits at offset 220, followed by 195 zeros.
inline Bytes SegmentRecord(const Segment& s) {
  Bytes b;
  b.Field(s.name, 12);
  b.Put(s.first);
  b.Put(s.last);
  b.Put(uint32_t{0});
  b.Put(s.sampleType);
  b.Put(s.injectVolume);
  b.Put(s.injectNumber);
  b.Put(s.calibLevel);
  b.Put(s.dilute);
  b.Put(s.amount);
  b.Put(s.istd);
  b.Field(s.sampleId, 20);
  b.Field(s.expMethod, 50);
  b.Field(s.procMethod, 50);
  b.Field(s.vial, 10);
  b.Field(s.rack, 10);
  b.Put(s.methodFlags);
  b.Put(s.dataFlags);
  b.Put(s.acquisitionFirstByte);
  b.Zeros(191 + 4);
  return b;
}

inline Bytes SectionHeader(uint32_t count, float version) {
  Bytes b;
  b.Put(count);
  b.Put(version);
  b.Zeros(124);
  return b;
}

// The acquisition the golden set describes: three spectra of four points in two segments.
struct AcqSpectrum {
  float x[4];
  uint32_t y[4];
  uint32_t timeMs;
  bool centroid;
  uint32_t tic, bpi;
  float bpm;
  float readings[5];
  uint32_t event;
  uint8_t seg, evt;
  const char* segment;
};

// The totals are typed in, not computed, so a change to y has to be carried into tic, bpi and bpm.
// In the first entry 5 + 10 + 20 + 5 = 40 and the largest value, 20, sits at x = 300. The -2 among
// the second entry's readings exercises the clamp to zero in AcquisitionCgm.
inline const AcqSpectrum kAcquisition[3] = {
    {{100.0f, 200.0f, 300.0f, 400.0f},
     {5, 10, 20, 5},
     1000,
     false,
     40,
     20,
     300.0f,
     {1, 2, 3, 4, 5},
     0x01000001,
     1,
     1,
     "Seg-A"},
    {{100.5f, 200.0f, 300.0f, 400.5f},
     {6, 12, 24, 6},
     2000,
     false,
     48,
     24,
     300.0f,
     {1, -2, 3, 4, 5},
     0x02000000,
     1,
     2,
     "Seg-A"},
    {{150.0f, 250.0f, 350.0f, 450.0f},
     {7, 14, 28, 7},
     3000,
     true,
     56,
     28,
     350.0f,
     {1, 2, 3, 4, 5},
     0x01010001,
     2,
     1,
     "Seg-B"},
};
// Same bit layout as PackedDate(126, 11, 13, 18, 30).
inline constexpr uint32_t kAcqDate = (126u << 20) | (11u << 16) | (13u << 11) | (18u << 6) | 30u;
inline const char* const kAcqLog = "CalAcqConstA=0.0001\r\nCalAcqConstB=0\r\nVersion=4.1\r\n";

// first and last are one-based and inclusive: segment 0 covers spectra 1 and 2, segment 1 only
// spectrum 3, matching the segment names in kAcquisition.
inline Segment AcqSegment(int which) {
  Segment s;
  s.name = which == 0 ? "Seg-A" : "Seg-B";
  s.first = which == 0 ? 1 : 3;
  s.last = which == 0 ? 2 : 3;
  s.sampleType = 2;
  s.injectVolume = 5.5;
  s.calibLevel = 3;
  s.dilute = 1.5;
  s.amount = 2.5;
  s.istd = 0.25;
  s.sampleId = which == 0 ? "S-1" : "S-2";
  s.expMethod = "Exp";
  s.procMethod = "Proc";
  s.vial = "V7";
  s.rack = "R1";
  s.acquisitionFirstByte = static_cast<uint8_t>(9 + which);
  return s;
}

// ".spc" of the acquisition as the live writer leaves it; the spectrum `emptied` (if any) stored without points.
inline Bytes AcquisitionSpc(int emptied = -1) {
  // The body is built before the header because flogoff depends on its size.
  Bytes body;
  for (int i = 0; i < 3; ++i) {
    const AcqSpectrum& s = kAcquisition[i];
    Sub sub;
    sub.subexp = 0x20;
    sub.subindx = static_cast<uint16_t>(i);
    sub.subtime = static_cast<float>(s.timeMs * 0.001);
    // An emptied spectrum keeps its sub-header with a zero count, so fnsub stays 3 and the later
    // indexes do not move.
    sub.subnpts = i == emptied ? 0 : 4;
    sub.flag = s.centroid ? 0x80 : 0;
    sub.byte25 = s.seg;
    sub.byte26 = s.evt;
    body.Append(SubHeader(sub));
    if (i == emptied) continue;
    for (float x : s.x) body.Put(x);
    for (uint32_t y : s.y) body.Put(y);
  }
  Header h;
  h.ftflgs = 0xD4;
  h.fversn = 'K';
  h.fexp = 0x20;
  // The range spans all three spectra, from the smallest x to the largest, and stays the same when
  // one is emptied.
  h.ffirst = 100.0;
  h.flast = 450.0;
  h.fnsub = 3;
  h.fxtype = 9;
  h.fytype = 4;
  h.fztype = 4;
  h.fdate = kAcqDate;
  h.comment = "Osprey Mass Spectrum";
  // With all points present the body is 3 * (32 + 16 + 16) = 192 bytes and the log starts at 704;
  // emptying one spectrum moves it to 672.
  h.flogoff = static_cast<uint32_t>(512 + body.size());
  Bytes file = SpcHeader(h);
  file.Append(body);
  file.Append(LogBlock(kAcqLog));
  return file;
}

inline const char* const kChannels[9] = {
    "TIC", "BPM", "BPI", "UV", "Air Temp", "Analyzer Temp", "Spray Tip Potential", "Nozzle Temp", "Spray Current"};

// ".cgm" of the acquisition, current form.
inline Bytes AcquisitionCgm() {
  Header h;
  h.ftflgs = 0x84;
  h.fversn = 'K';
  h.fexp = static_cast<int8_t>(0x80);
  h.fnpts = 3;
  h.ffirst = 1.0;
  h.flast = 3.0;
  // Counts only the channels; the event block appended at the end is a tenth one that this number
  // leaves out.
  h.fnsub = 9;
  h.fxtype = 4;
  h.fytype = 4;
  h.fdate = kAcqDate;
  h.comment = "Osprey Chromatogram";
  Bytes b = SpcHeader(h);
  // The times form one x axis shared by all channels, so they stand once, ahead of the first
  // sub-header.
  for (const AcqSpectrum& s : kAcquisition) b.Put(static_cast<float>(s.timeMs * 0.001));
  for (int c = 0; c < 9; ++c) {
    Sub sub;
    sub.subexp = static_cast<int8_t>(0x80);
    sub.subindx = static_cast<uint16_t>(c);
    sub.subtime = static_cast<float>(2 * c + 1);
    sub.subnext = static_cast<float>(2 * c + 2);
    sub.subnpts = 3;
    b.Append(SubHeader(sub));
    for (const AcqSpectrum& s : kAcquisition) {
      float v = 0;
      switch (c) {
        case 0:
          v = static_cast<float>(s.tic);
          break;
        case 1:
          v = s.bpm;
          break;
        case 2:
          v = static_cast<float>(s.bpi);
          break;
        // readings holds five values for channels 3 to 7, so channel 8 needs its own case; the
        // default branch would read past the array.
        case 8:
          v = 101.0f;
          break;
        default:
          v = s.readings[c - 3] < 0 ? 0.0f : s.readings[c - 3];
      }
      b.Put(v);
    }
  }
  Sub events;
  events.subexp = static_cast<int8_t>(0x80);
  // The times follow the channels' rule for index 16: 2 * 16 + 1 = 33 and 34. Unlike the channel
  // values, the event words go in as raw 32-bit integers.
  events.subindx = 16;
  events.subtime = 33.0f;
  events.subnext = 34.0f;
  events.subnpts = 3;
  b.Append(SubHeader(events));
  for (const AcqSpectrum& s : kAcquisition) b.Put(s.event);
  return b;
}

inline Bytes AcquisitionSec() {
  Bytes b = SectionHeader(2, 4.0f);
  b.Append(SegmentRecord(AcqSegment(0)));
  b.Append(SegmentRecord(AcqSegment(1)));
  return b;
}

// Older-form chromatogram: one sub-header, times in seconds and integer TIC values.
inline Bytes OldFormCgm(const std::vector<float>& seconds, const std::vector<uint32_t>& tic) {
  Header h;
  h.fexp = 0x20;
  h.fnsub = 1;
  Bytes b = SpcHeader(h);
  Sub sub;
  // The point count comes from seconds alone, so tic must have the same length. The main header's
  // fnpts stays 0.
  sub.subnpts = static_cast<uint32_t>(seconds.size());
  b.Append(SubHeader(sub));
  for (float t : seconds) b.Put(t);
  for (uint32_t v : tic) b.Put(v);
  return b;
}

// A result spectrum file (type 2) or a type-6 file with a common x axis, as the result saver writes them.
inline Bytes ResultSpectrum(const std::vector<float>& x, const std::vector<float>& y, bool common, bool centroid,
                            uint32_t date, const std::string& comment, double first, double last,
                            const std::string& log, uint8_t storageVersion = 0) {
  Header h;
  h.reserved[3] = storageVersion;
  h.comment = comment;
  h.ffirst = first;
  h.flast = last;
  h.fnsub = 1;
  // With a common axis the count stands in both the main header and the sub-header; otherwise only
  // in the sub-header.
  h.fnpts = common ? static_cast<uint32_t>(x.size()) : 0;
  h.fdate = date;
  h.reserved[1] = 1;
  h.reserved[2] = common ? 6 : 2;
  h.reserved[4] = common ? 1 : 0;
  Sub sub;
  sub.subexp = static_cast<int8_t>(0x80);
  sub.subnpts = static_cast<uint32_t>(x.size());
  sub.flag = centroid ? 0x80 : 0;
  Bytes body;
  // A common x axis precedes the sub-header, a spectrum's own x follows it. The body size is the
  // same either way, so flogoff is too: 512 + 12 + 32 + 12 = 568 for three points.
  if (common) {
    for (float v : x) body.Put(v);
    body.Append(SubHeader(sub));
  } else {
    body.Append(SubHeader(sub));
    for (float v : x) body.Put(v);
  }
  for (float v : y) body.Put(v);
  h.flogoff = static_cast<uint32_t>(512 + body.size());
  Bytes file = SpcHeader(h);
  file.Append(body);
  file.Append(LogBlock(log));
  return file;
}

// An older MALDI file: common x axis, integer intensities scaled by 2^fexp / 2^32 unless byte 320 is set.
inline Bytes MaldiFile(const std::vector<float>& x, const std::vector<std::vector<int32_t>>& spectra, int8_t fexp,
                       uint8_t byte320) {
  Header h;
  h.fexp = fexp;
  h.fnpts = static_cast<uint32_t>(x.size());
  h.fnsub = static_cast<uint32_t>(spectra.size());
  h.reserved[4] = byte320;
  Bytes body;
  for (float v : x) body.Put(v);
  for (size_t i = 0; i < spectra.size(); ++i) {
    Sub sub;
    sub.subindx = static_cast<uint16_t>(i);
    // The count is taken from x, so each inner vector must hold exactly x.size() values. No log
    // block is written and flogoff stays 0.
    sub.subnpts = static_cast<uint32_t>(x.size());
    sub.flag = 0x80;
    body.Append(SubHeader(sub));
    for (int32_t v : spectra[i]) body.Put(v);
  }
  Bytes file = SpcHeader(h);
  file.Append(body);
  return file;
}

}  // namespace flatfixture
