// Seeded mutations of the streams of a golden MALDI file and of golden saved-trace files: every
// read must fail cleanly or succeed, within bounded memory, whatever the bytes say. Each loop runs a fixed count of
// rounds, so every machine, however busy, tries the same mutations.
#include "data/analysis/CTraceList.h"
#include "data/analysis/tests/VantorFixture.h"

#include <random>

using namespace vantortest;

namespace {

// A stream of a storage path, as "sub/sub/stream".
struct Target {
  // Outermost storage first; an empty list means the stream lies in the root.
  std::vector<std::string> storages;
  std::string stream;
};

// Applies one of six equally likely edits, in place. Numbers are drawn straight from the
// generator, whose sequence for a given seed is fixed by the C++ standard, unlike that of the
// library's distributions.
void Mutate(std::vector<uint8_t>& b, std::mt19937& rng) {
  // Returns 0 for an empty range to avoid a modulo by zero, so callers that index must still check
  // for an empty buffer.
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  switch (rng() % 6) {
    case 0:  // flip a few bytes
      // Flips one bit in each of 1 to 4 picks; the same byte may be picked twice.
      for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n && !b.empty(); ++k)
        b[pick(b.size())] ^= 1u << (rng() % 8);
      break;
    case 1:  // truncate
      // The new length runs from 0 to the full size, so the stream may be emptied or left as it
      // was.
      b.resize(pick(b.size() + 1));
      break;
    case 2:  // extend a little
      // Adds 1 to 70 bytes, all of the same value.
      b.resize(b.size() + 1 + rng() % 70, static_cast<uint8_t>(rng()));
      break;
    case 3:  // an extreme u32 on a 4-byte boundary
      if (b.size() >= 4) {
        // Picks a whole 4-byte slot: in a 10-byte stream the offset is 0 or 4, so the write ends
        // at byte 7 at the latest.
        const size_t at = pick(b.size() / 4) * 4;
        const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000000u, 63, 65};
        const uint32_t v = values[rng() % 8];
        // Stored low byte first: 0x7FFFFFFF becomes FF FF FF 7F.
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
      }
      break;
    case 4:  // a NUL inside
      if (!b.empty()) b[pick(b.size())] = 0;
      break;
    default:  // a random byte
      if (!b.empty()) b[pick(b.size())] = static_cast<uint8_t>(rng());
      break;
  }
}

// Returns false when the stream's place cannot be reached. That can happen in a normal run, since
// an earlier edit of the same round may have broken the file, so the loops below ignore the
// result.
bool MutateStream(const std::string& path, const Target& t, std::mt19937& rng) {
  VXStorage file;
  try {
    if (!file.Open(path, 0)) return false;
  } catch (...) {
    return false;
  }
  VXStorageBase* parent = &file;
  for (const std::string& s : t.storages)
    if (!(parent = parent->OpenSubStorage(s, 0))) return false;
  // A stream that is missing reads as empty and may still be written back with content if the edit
  // extends it.
  std::vector<uint8_t> bytes = ReadStream(*parent, t.stream);
  Mutate(bytes, rng);
  return WriteStream(*parent, t.stream, bytes);
}

// Calls the readers one after another and ignores what they return, because a damaged file may
// give either answer. A defect shows as a crash, an escaping exception or a memory tool's report,
// not as a failed comparison.
void ReadEverything(const std::string& path, int readOnly) {
  VXVantorAnalysis a;
  if (!a.OpenAnalysis(path, readOnly)) return;
  const unsigned long count = a.GetRawSpectraCount();
  // Spectra count from 1, so 0 and count + 1 probe just outside both ends. The limit of 64 stops a
  // corrupted count from stretching the loop.
  for (unsigned long i = 0; i <= count + 1 && i < 64; ++i) {
    // The length comes from the damaged file, so it is capped at 65536 before it sizes the
    // buffers. The extra element keeps them from being empty when n is 0.
    const unsigned long n = std::min<unsigned long>(a.GetRawSpectrumArrayLength(i), 1 << 16);
    std::vector<double> x(n + 1), y(n + 1);
    unsigned long got = n;
    _RawSpectrumHeaderStruct h;
    std::string bic, sp, cal, log;
    a.ReadRawSpectrum(i, y.data(), &got, &h, &bic, &sp, &cal, &log, nullptr);
    a.ReadReCalEntry(i, &cal);
    a.GetFileDateTime(i);
    // GetSpectrumData is given no buffer size, so it runs only if the buffers hold the full
    // length. A claimed 70000 points was capped to 65536 and is skipped.
    if (n == a.GetRawSpectrumArrayLength(i) && n > 0) {
      double first = 0, last = 0;
      VXAnalysisCalEngine* engine = nullptr;
      unsigned long m = 0;
      // On success the engine belongs to the caller.
      if (a.GetSpectrumData(i, x.data(), y.data(), m, first, last, engine, &log)) delete engine;
    }
  }
  std::vector<double> tic(count + 1);
  a.GetChroChData(nullptr, nullptr, tic.data(), nullptr);
  unsigned long results = 0;
  a.GetNumResultSpcs(&results);
  std::string names[8];
  std::string* list = names;
  if (results > 0 && a.GetResultSpcList(list, 8)) {
    // The result count is also read from the file, so it is limited to the 8 names there is room
    // for.
    for (unsigned long r = 0; r < std::min<unsigned long>(results, 8); ++r) {
      std::vector<double> x(256), y(256);
      unsigned long n = 256;
      std::string cal, description, settings, log;
      a.ReadResultSpectrum(x.data(), y.data(), &n, names[r], cal, description, settings, log);
    }
  }
  const double low[2] = {0, 1050}, high[2] = {1030, 1060};
  std::vector<double> o0(count + 1), o1(count + 1);
  double* out[2] = {o0.data(), o1.data()};
  a.GetXIC(low, high, 2, out, nullptr, 1);
  double maxY = -1;
  // A refused bitmap is null, which delete[] accepts.
  delete[] a.GetCombineSpectraBitmap(1, 3, 1000, 1100, 32, 255, 0, 1000, maxY);
  if (!readOnly) {
    std::string text = "A=1\n";
    a.WriteReCalEntry(2, &text);
  }
}

}  // namespace

TEST_F(VantorTest, MutatedMaldiFilesFailCleanly) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs(3, SpectrumOver(1000, 1100, 40, ctx));
  // One spectrum of type 2, with a context to match, brings the second kind of calibration engine
  // into the mutated reads.
  specs[1].type = 2;
  specs[1].cal = PsdContext();
  const std::string golden = Write("Golden", specs);
  {
    // The inner scope ends this analysis before the golden file is copied.
    VXVantorAnalysis a;
    ASSERT_EQ(a.OpenAnalysis(golden, 0), 1);  // seeds the recalibration streams
    const std::vector<double> x{1, 2, 3}, y{4, 5, 6};
    // Creates the result storage "R" that the last four targets name.
    ASSERT_TRUE(a.SaveResultSpectra("R", x.data(), y.data(), 3, "d", 1, 3, "c", 0, "s", "l"));
  }
  const std::vector<Target> targets{{{}, "header"},
                                    {{"RawSpectra"}, "index"},
                                    {{"RawSpectra"}, "hdr"},
                                    {{"RawSpectra"}, "spc"},
                                    {{"RawSpectra"}, "bic"},
                                    {{"RawSpectra"}, "sp"},
                                    {{"RawSpectra"}, "cal"},
                                    {{"RawSpectra"}, "log"},
                                    {{"RawSpectra"}, "ReCal"},
                                    {{"RawSpectra"}, "ReCalIndex"},
                                    {{"ResultSpectra", "R"}, "hdr"},
                                    {{"ResultSpectra", "R"}, "mass"},
                                    {{"ResultSpectra", "R"}, "spc"},
                                    {{"ResultSpectra", "R"}, "cal"}};
  std::mt19937 rng(20261213);
  const std::string work = dir + "/work.dat";
  for (int round = 0; round < 60; ++round) {
    // Each round starts from a fresh copy, so damage never builds up beyond the 1 to 3 edits made
    // below.
    std::filesystem::copy_file(golden, work, std::filesystem::copy_options::overwrite_existing);
    for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k)
      MutateStream(work, targets[rng() % targets.size()], rng);
    ReadEverything(work, static_cast<int>(rng() % 2));
  }
}

TEST_F(VantorTest, MutatedTraceFilesFailCleanly) {
  const std::string data = dir + "/traces.dat";
  {
    CSpecTraceList spectra;
    CChroTraceList chromatograms;
    // Nothing is stored there yet. The load still matters, as SaveToStorage takes no path of its
    // own.
    spectra.LoadFromStorage(data, 0);
    chromatograms.LoadFromStorage(data, 0);
    for (int k = 0; k < 2; ++k) {
      CSpecTrace s;
      const std::vector<double> x{100, 200, 300}, y{5, 50, 7};
      ASSERT_TRUE(s.UpdateTraceData(x.data(), y.data(), 3, nullptr, nullptr, 1, "", 2, 0, 0, nullptr));
      s.SetTraceTitle("S" + std::to_string(k));
      spectra.Add(&s);
      CChroTrace c;
      const std::vector<double> time{0.5, 1.0}, scan{1, 2}, yy{3, 4};
      const std::vector<DWORD> events{1, 2};
      ASSERT_TRUE(c.UpdateTraceData(time.data(), scan.data(), yy.data(), events.data(), 2, 3, 4, nullptr,
                                    "C" + std::to_string(k), 9, 0, 0, 0, 0));
      chromatograms.Add(&c);
    }
    ASSERT_TRUE(spectra.SaveToStorage());
    ASSERT_TRUE(chromatograms.SaveToStorage());
  }
  const std::vector<std::string> specKeys{"ID",         "SpecTitle", "SpecSize", "SpecBaseX", "SpecBaseY", "Centroid",
                                          "CalEngines", "SpecX",     "SpecY",    "OrigMinX",  "OrigMaxX"};
  const std::vector<std::string> chroKeys{
      "ID",          "ChroTitle", "ChroSize",  "ChroEvent", "ChroMax", "ChroMin", "ChroBaseLineToZero",
      "ChroXInTime", "ChroXScan", "ChroXTime", "ChroY",     "ChroE",   "ChroType"};
  std::mt19937 rng(1213);
  for (const bool spectra : {true, false}) {
    // The lists are given traces.dat but keep their data beside it, under these two extensions.
    const std::string golden = dir + (spectra ? "/traces.sts" : "/traces.cts");
    const std::string saved = golden + ".golden";
    std::filesystem::copy_file(golden, saved);
    const auto& keys = spectra ? specKeys : chroKeys;
    for (int round = 0; round < 30; ++round) {
      // The edit must be made under the original name, since the list finds its file from the data
      // path; the untouched copy restores it each round.
      std::filesystem::copy_file(saved, golden, std::filesystem::copy_options::overwrite_existing);
      // The storages are numbered from 1, so the two saved traces are Trace1 and Trace2.
      const Target t{{spectra ? "SpecTrace" : "ChroTrace", "Trace" + std::to_string(1 + rng() % 2)},
                     keys[rng() % keys.size()]};
      MutateStream(golden, t, rng);
      if (spectra) {
        CSpecTraceList list;
        list.LoadFromStorage(data, 1);
        // Asks only for titles the damaged list still offers; whether GetTrace succeeds does not
        // matter.
        for (const std::string& title : *list.GetTitles()) {
          CSpecTrace out;
          list.GetTrace(title, &out);
        }
      } else {
        CChroTraceList list;
        list.LoadFromStorage(data, 1);
        for (const std::string& title : *list.GetTitles()) {
          CChroTrace out;
          list.GetTrace(title, &out);
        }
      }
    }
  }
}
