/*
 * Checks the stores and the saving of single traces, one level below the lists. The first half
 * works at compile time: concepts probe which operations outside code may call, and assertions
 * compare the plain classes with seams that open them. The second half opens a store on a
 * temporary path, binds a trace to it, saves, and loads into a second trace under the same storage
 * title. Damaged, empty and foreign data must be refused without leaving a half-filled trace or a
 * changed file. A trace uses the store it was built with when it saves, so the store has to
 * outlive it.
 */
#include "data/analysis/CChroTrace.h"
#include "data/analysis/CSpecTrace.h"
#include "data/analysis/CTraceStorage.h"
#include "data/analysis/tests/TraceSeam.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TraceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("korvane-tracestore-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The file itself is not created. Stores replace its extension to get their own name,
    // "run7.sts" or "run7.cts".
    data = (dir / "run7.dat").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // The title argument is the storage title, the name inside the file. The display title is
  // separate: it comes from the format, whose two conversions are filled with the base peak, x 200
  // and y 50.
  SpecSeam Spectrum(CTraceStorage* storage, const std::string& title = "Trace1") {
    SpecSeam t(title, storage);
    const std::vector<double> x{100, 200, 300}, y{5, 50, 7};
    EXPECT_TRUE(
        t.UpdateTraceData(x.data(), y.data(), 3, nullptr, nullptr, 1, "Spec [BP = %.1f, %.0f]", 2, 0, 0, nullptr));
    return t;
  }

  fs::path dir;
  std::string data;
};

// Whether outside code can reach each of the store's own file and container operations.
template <class S>
concept NamesFiles = requires(S s) {
  // Inside a concept, a call that is inaccessible or does not compile makes the answer false and
  // does not stop the build. That lets access itself be tested.
  s.GenerateStorageFileName("");
};
template <class S>
concept AsksFolder = requires(S s) {
  s.GetDefaultFolder();
};
template <class S>
concept Resets = requires(S s) {
  s.Init();
};
template <class S>
concept FindsRoot = requires(S s) {
  s.GetRootTraceStorage(0);
};
template <class S>
concept MakesRoot = requires(S s) {
  s.CreateRootTraceStorage(0);
};
template <class S>
concept FindsTrace = requires(S s) {
  s.GetTraceStorage("", 0);
};
template <class S>
concept MakesTrace = requires(S s) {
  s.CreateTraceStorage("", 0);
};
// One reachable operation is enough to make this true, so its negation demands that all seven are
// hidden.
template <class S>
concept ReachesAnyContainer =
    NamesFiles<S> || AsksFolder<S> || Resets<S> || FindsRoot<S> || MakesRoot<S> || FindsTrace<S> || MakesTrace<S>;
// Joined by "and" for the opposite check: the seam must open all seven, not just some of them.
template <class S>
concept ReachesEveryContainer =
    NamesFiles<S> && AsksFolder<S> && Resets<S> && FindsRoot<S> && MakesRoot<S> && FindsTrace<S> && MakesTrace<S>;

// The test seam onto those operations.
template <class Kind>
class OpenStore : public Kind {
 public:
  using Kind::CreateRootTraceStorage;
  using Kind::CreateTraceStorage;
  using Kind::GenerateStorageFileName;
  using Kind::GetDefaultFolder;
  using Kind::GetRootTraceStorage;
  using Kind::GetTraceStorage;
  using Kind::Init;
};

static_assert(!ReachesAnyContainer<CSpecTraceStorage> && !ReachesAnyContainer<CChroTraceStorage>);
// Keeps the assertion above honest. If a method were renamed or its parameters changed, the
// concepts would turn false for every class and the negative check would pass without testing
// anything. This one would then fail.
static_assert(ReachesEveryContainer<OpenStore<CSpecTraceStorage>> &&
              ReachesEveryContainer<OpenStore<CChroTraceStorage>>);

// Only the saved-trace lists move a trace in and out of its store or change its storage identity.
template <class T>
concept Saves = requires(T t) {
  t.SaveToStorage();
};
template <class T>
concept Loads = requires(T t) {
  t.LoadFromStorage("", 0);
};
template <class T>
concept Deletes = requires(T t) {
  t.DeleteFromStorage();
};
template <class T>
concept Retitles = requires(T t) {
  t.SetStorageTitle("");
};
template <class T>
concept Numbers = requires(T t) {
  t.SetStorageID(0ul);
};
template <class T>
concept Links = requires(T t) {
  t.SetTraceStorage(nullptr);
};
// Resets is the same concept the stores use, since traces have an Init of their own to hide.
template <class T>
concept ReachesAnyStoreStep = Saves<T> || Loads<T> || Deletes<T> || Resets<T> || Retitles<T> || Numbers<T> || Links<T>;
template <class T>
concept ReachesEveryStoreStep = Saves<T> && Loads<T> && Deletes<T> && Resets<T> && Retitles<T> && Numbers<T> && Links<T>;
static_assert(!ReachesAnyStoreStep<CSpecTrace> && !ReachesAnyStoreStep<CChroTrace>);
// The positive half for traces: it fails if one of the seven calls no longer matches its method,
// which the negative half alone would not notice.
static_assert(ReachesEveryStoreStep<SpecSeam> && ReachesEveryStoreStep<ChroSeam>);

}  // namespace

TEST_F(TraceStoreTest, FileNamesAndFolders) {
  // Neither store is opened in this test. Deriving a name needs only the path, so these calls
  // touch no file.
  OpenStore<CSpecTraceStorage> spectra;
  OpenStore<CChroTraceStorage> chromatograms;
  // Only the last extension is replaced, so "run.v2.DAT" keeps its ".v2". In "/d.x/run" the dot
  // belongs to the folder, so the extension is appended to the file name. A null path gives an
  // empty name.
  const struct {
    const char* data;
    std::string spectra, chromatograms;
  } cases[] = {
      {"/d/run7.dat", "/d/run7.sts", "/d/run7.cts"},
      {"/d.x/run", "/d.x/run.sts", "/d.x/run.cts"},
      {"C:\\d.x\\run.v2.DAT", "C:\\d.x\\run.v2.sts", "C:\\d.x\\run.v2.cts"},
      {nullptr, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spectra.GenerateStorageFileName(c.data), c.spectra) << (c.data ? c.data : "null");
    EXPECT_EQ(chromatograms.GenerateStorageFileName(c.data), c.chromatograms) << (c.data ? c.data : "null");
  }
  const char* saved = std::getenv("TMPDIR");
  // Copied at once, because setenv may invalidate the text getenv returned. Afterwards the pointer
  // only tells whether the variable was set at all.
  const std::string previous = saved ? saved : "";
  setenv("TMPDIR", dir.c_str(), 1);
  EXPECT_EQ(spectra.GetDefaultFolder(), dir.string() + "/");
  setenv("TMPDIR", std::string(300, 'x').c_str(), 1);  // longer than the folder buffer
  // A folder that does not fit gives an empty result, not a cut-off path that would point
  // somewhere else.
  EXPECT_EQ(spectra.GetDefaultFolder(), "");
  // A variable that was unset is removed again and not set to an empty text, so later tests in the
  // process see the environment as it was.
  if (saved)
    setenv("TMPDIR", previous.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_F(TraceStoreTest, KindAndTraceSubStorages) {
  OpenStore<CSpecTraceStorage> store;
  EXPECT_EQ(store.GetRootTraceStorage(0), nullptr);  // nothing open
  EXPECT_EQ(store.CreateRootTraceStorage(0), nullptr);
  EXPECT_EQ(store.CreateTraceStorage("Trace1", 0), nullptr);
  ASSERT_TRUE(store.Open(data.c_str(), 0));
  // Opening the new file for writing already made the root for this kind of trace, so it is found
  // without a call to create it.
  EXPECT_NE(store.GetRootTraceStorage(1), nullptr);
  EXPECT_EQ(store.GetTraceStorage("Trace1", 0), nullptr);  // finding never creates
  // An empty name is refused by both finding and creating, so no nameless trace can come into
  // being.
  EXPECT_EQ(store.GetTraceStorage("", 0), nullptr);
  EXPECT_EQ(store.CreateTraceStorage("", 0), nullptr);
  EXPECT_NE(store.CreateTraceStorage("Trace1", 0), nullptr);
  EXPECT_NE(store.GetTraceStorage("Trace1", 1), nullptr);
  EXPECT_TRUE(store.IsStoredTrace("Trace1"));
  // Init forgets the file name and the current trace; the file stays attached.
  ASSERT_TRUE(store.OpenTrace("Trace1", 0));
  store.Init();
  EXPECT_EQ(store.GetFileName(), "");
  // This form of Write goes to the current trace. Init dropped that, so there is no target even
  // though the file is still open.
  EXPECT_FALSE(store.Write("ID", "abcd", 4));
  EXPECT_TRUE(store.IsOpen());
}

TEST_F(TraceStoreTest, OpenCreatesOnlyWritableAndNeverReplacesForeignFiles) {
  CSpecTraceStorage readOnly;
  EXPECT_FALSE(readOnly.Open(data.c_str(), 1));
  EXPECT_FALSE(fs::exists(dir / "run7.sts"));

  const std::string foreign = (dir / "other.sts").string();
  // Placed exactly where a store opened on "other.dat" would look, so the name matches but the
  // content does not.
  std::ofstream(foreign) << "not a compound file";
  CSpecTraceStorage other;
  // Opened for writing, where a missing file would be created. One that exists but cannot be read
  // as a store has to make Open fail and must not be replaced.
  EXPECT_FALSE(other.Open((dir / "other.dat").string().c_str(), 0));
  std::ifstream in(foreign);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "not a compound file");

  CSpecTraceStorage store;
  ASSERT_TRUE(store.Open(data.c_str(), 0));
  EXPECT_EQ(store.GetFileName(), (dir / "run7.sts").string());
  EXPECT_EQ(store.GetNumStoredTraces(0), 0);
  std::vector<std::string> names;
  // Having no traces is not an error: the call succeeds and leaves the vector empty.
  EXPECT_TRUE(store.GetListStoredTraces(&names, 0));
  EXPECT_TRUE(names.empty());
}

TEST_F(TraceStoreTest, ValuesHaveExactSizes) {
  CSpecTraceStorage store;
  ASSERT_TRUE(store.Open(data.c_str(), 0));
  const char sixteen[16] = "0123456789abcde";
  ASSERT_TRUE(store.Write("Trace1", "K", sixteen, 16));
  // A shorter value must cut the stream down to 8 bytes. If the old length stayed, the last 8
  // bytes of the first value would follow the new one.
  ASSERT_TRUE(store.Write("Trace1", "K", "abcdefgh", 8));
  EXPECT_EQ(store.GetSize("Trace1", "K", 0), 8u);
  char buffer[16] = {};
  // The requested size must equal the stored one. Asking for 7 of 8 bytes fails and leaves the
  // buffer alone, as the zero in its first byte shows.
  EXPECT_FALSE(store.Read("Trace1", "K", buffer, 7, 0));
  EXPECT_EQ(buffer[0], 0);
  EXPECT_TRUE(store.Read("Trace1", "K", buffer, 8, 0));
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
  EXPECT_FALSE(store.Write("Trace1", "", buffer, 1));

  ASSERT_TRUE(store.OpenTrace("Trace1", 0));
  // Opening the trace that is already current succeeds, so callers need not check first.
  EXPECT_TRUE(store.OpenTrace("Trace1", 0));
  EXPECT_EQ(store.GetSize("K", 0), 8u);
  store.CloseTrace();
  EXPECT_TRUE(store.IsStoredTrace("Trace1"));
  // A null key deletes the whole trace with all its values. With a key, only that value goes.
  EXPECT_TRUE(store.Delete("Trace1", nullptr));
  EXPECT_FALSE(store.IsStoredTrace("Trace1"));
  EXPECT_FALSE(store.Delete("Trace1", ""));
}

TEST_F(TraceStoreTest, SpectrumRoundTrip) {
  {
    // The scope closes the writing store, so what is read afterwards comes from the file and not
    // from shared memory.
    CSpecTraceStorage store;
    ASSERT_TRUE(store.Open(data.c_str(), 0));
    SpecSeam t = Spectrum(&store);
    t.SetStorageID(4);
    ASSERT_TRUE(t.SaveToStorage());
    // The terminator is stored with the title, hence one byte more than its length.
    EXPECT_EQ(store.GetSize("Trace1", "SpecTitle", 0), t.GetTraceTitle().size() + 1);
    EXPECT_EQ(store.GetSize("Trace1", "SpecX", 0), 24u);
  }
  CSpecTraceStorage store;
  ASSERT_TRUE(store.Open(data.c_str(), 1));
  // The "x" is only a starting name. Loading replaces it with the title it was asked for.
  SpecSeam back("x", &store);
  ASSERT_TRUE(back.LoadFromStorage("Trace1", 1));
  EXPECT_EQ(back.GetStorageTitle(), "Trace1");
  EXPECT_EQ(back.GetStorageID(), 4u);
  // The file holds the finished text, with 200.0 and 50 already filled in.
  EXPECT_EQ(back.GetTraceTitle(), "Spec [BP = 200.0, 50]");
  EXPECT_EQ(back.GetArraySize(), 3);
  EXPECT_EQ(back.GetXVal(2), 300.0);
  EXPECT_EQ(back.GetMaxYVal(), 50.0);
  double lo = 0, hi = 0;
  back.GetOrigXRange(lo, hi);
  EXPECT_EQ(lo, 100.0);
  EXPECT_EQ(hi, 300.0);
}

TEST_F(TraceStoreTest, EmptyAndDamagedSpectraDoNotLoad) {
  CSpecTraceStorage store;
  ASSERT_TRUE(store.Open(data.c_str(), 0));
  // A trace without points can be saved, but it does not load again: a count of zero is treated as
  // a failed load.
  SpecSeam empty("Trace2", &store);
  ASSERT_TRUE(empty.SaveToStorage());
  EXPECT_EQ(store.GetSize("Trace2", "SpecX", 0), 0u);
  SpecSeam back("x", &store);
  EXPECT_FALSE(back.LoadFromStorage("Trace2", 0));
  EXPECT_EQ(back.GetArraySize(), 0);

  SpecSeam t = Spectrum(&store);
  ASSERT_TRUE(t.SaveToStorage());
  // The SpecSize bytes form a little-endian 32-bit count: 2147483647 in the first row, -2 in the
  // second, and 4 against three stored points in the third. An empty byte list stands for deleting
  // the key.
  const struct {
    const char* key;
    std::vector<uint8_t> bytes;
  } damage[] = {
      {"SpecSize", {0xFF, 0xFF, 0xFF, 0x7F}},  // huge count, no stream that large
      {"SpecSize", {0xFE, 0xFF, 0xFF, 0xFF}},  // negative
      {"SpecSize", {4, 0, 0, 0}},              // more than the arrays hold
      {"SpecY", std::vector<uint8_t>(23)},     // one byte short
      {"SpecTitle", {}},                       // absent title
  };
  for (const auto& d : damage) {
    // Restores the value damaged in the previous round, so each row is tested with exactly one
    // fault.
    ASSERT_TRUE(t.SaveToStorage());
    if (d.bytes.empty())
      ASSERT_TRUE(store.Delete("Trace1", d.key));
    else
      ASSERT_TRUE(store.Write("Trace1", d.key, d.bytes.data(), static_cast<DWORD>(d.bytes.size())));
    SpecSeam loaded("x", &store);
    EXPECT_FALSE(loaded.LoadFromStorage("Trace1", 0)) << d.key;
    // A refused load must leave an empty trace. Points kept from the arrays read before the fault
    // would look like valid data.
    EXPECT_EQ(loaded.GetArraySize(), 0) << d.key;
    EXPECT_EQ(loaded.GetStorageID(), 0u) << d.key;
  }
  // A title without its terminator is taken up to the stream's end.
  ASSERT_TRUE(t.SaveToStorage());
  ASSERT_TRUE(store.Write("Trace1", "SpecTitle", "abc", 3));
  SpecSeam loaded("x", &store);
  ASSERT_TRUE(loaded.LoadFromStorage("Trace1", 0));
  EXPECT_EQ(loaded.GetTraceTitle(), "abc");
}

TEST_F(TraceStoreTest, StitchedSpectrumKeepsItsOwnContext) {
  CSpecTraceStorage store;
  ASSERT_TRUE(store.Open(data.c_str(), 0));
  // Declared before the trace, so it is destroyed after it. The trace is given a pointer to this
  // object, not the object itself.
  CPSDCalMgr segments;
  SpecSeam t("Trace1", &store);
  const std::vector<double> x{1, 2}, y{3, 4};
  ASSERT_TRUE(t.UpdateTraceData(x.data(), y.data(), 2, nullptr, nullptr, 1, "", 0, 0, 1, &segments));
  ASSERT_TRUE(t.SaveToStorage());
  // One byte, the same size an unstitched spectrum has under this key. Saving also leaves the
  // trace in memory stitched, as the next check shows.
  EXPECT_EQ(store.GetSize("Trace1", "CalEngines", 0), 1u);
  EXPECT_TRUE(t.IsStitched());
}

TEST_F(TraceStoreTest, ChromatogramRoundTripInTime) {
  CChroTraceStorage store;
  ASSERT_TRUE(store.Open(data.c_str(), 0));
  EXPECT_EQ(store.GetFileName(), (dir / "run7.cts").string());
  // Stored as Trace3 to show that the name is free to choose and need not start at 1.
  ChroSeam c("Trace3", &store);
  const std::vector<double> time{0.5, 1.0}, scan{1, 2}, y{10, 20};
  const std::vector<DWORD> events{7, 8};
  ASSERT_TRUE(
      c.UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), 2, 10, 20, nullptr, "TIC", 9, 0, 0, 0, 0));
  ASSERT_TRUE(c.SaveToStorage());
  EXPECT_EQ(store.GetSize("Trace3", "ChroE", 0), 8u);
  ChroSeam back("x", &store);
  ASSERT_TRUE(back.LoadFromStorage("Trace3", 0));
  EXPECT_FALSE(back.IsXAxisUnitsInScan());
  // The trace was saved with time as its x axis, so GetXVal gives times. The scan numbers are
  // stored as well and stay available beside them.
  EXPECT_EQ(back.GetXVal(1), 1.0);
  EXPECT_EQ(back.GetScanXVal(1), 2.0);
  EXPECT_EQ(back.GetTraceType(), 9u);
  EXPECT_EQ(back.IsBaseLineToZero(), 0);
  EXPECT_TRUE(back.IsEventAvailable(8));

  // Four bytes hold one event where two points need two. The whole chromatogram is refused,
  // although its other arrays are intact.
  ASSERT_TRUE(store.Write("Trace3", "ChroE", events.data(), 4));
  ChroSeam damaged("x", &store);
  EXPECT_FALSE(damaged.LoadFromStorage("Trace3", 0));
  EXPECT_EQ(damaged.GetArraySize(), 0);
  // Loading gave this trace the storage title Trace3 and it is still bound to the store, so it can
  // delete its own entry without being told a name.
  EXPECT_TRUE(back.DeleteFromStorage());
  EXPECT_FALSE(store.IsStoredTrace("Trace3"));
}
