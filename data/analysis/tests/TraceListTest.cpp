/*
 * Runs the spectrum and chromatogram lists against real store files in a temporary folder, then
 * checks three views of the result: the list in memory, the store it holds and, in the last test,
 * a separate reader of the file. Traces built by the fixture enter a list, receive a storage title
 * and ID there, and reach the file through a save. Some tests fill a store directly instead, to
 * produce contents a list would not write itself. A store file is opened exclusively, so whatever
 * holds it must be destroyed before a second object opens the same path.
 */
#include "data/analysis/CTraceList.h"
#include "data/analysis/tests/TraceSeam.h"

#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Raises protected members of the list to public and reads the storage identity of the entries it
// holds, so a test can compare memory with the file. The vectors it returns follow list order,
// head first.
class OpenList : public CSpecTraceList {
 public:
  using CSpecTraceList::GenUniqueStorageID;
  using CSpecTraceList::GenUniqueStorageTitle;
  using CSpecTraceList::SortListByTraceID;
  // The list keeps ownership of the returned store. The cast is unchecked and relies on a spectrum
  // list holding a spectrum store.
  CSpecTraceStorage* Store() { return static_cast<CSpecTraceStorage*>(m_storage.get()); }
  std::vector<std::string> StorageTitles() const {
    std::vector<std::string> out;
    for (const CSpecTrace& t : m_traces) out.push_back(StorageTitleOf(t));
    return out;
  }
  std::vector<unsigned long> Ids() const {
    std::vector<unsigned long> out;
    for (const CSpecTrace& t : m_traces) out.push_back(StorageIdOf(t));
    return out;
  }
  // Overwrites the IDs from the head on. The iterator advances without a bounds check, so ids
  // needs at least as many values as the list has traces.
  void SetIds(const std::vector<unsigned long>& ids) {
    auto id = ids.begin();
    for (CSpecTrace& t : m_traces) SetStorageIdOf(t, *id++);
  }
};

class TraceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID and the test name together give each test its own folder, so tests running in
    // parallel do not meet in one store file.
    dir = fs::temp_directory_path() / ("korvane-tracelist-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process IDs are reused, so a folder left by a run that broke off could still be there. Its
    // store would add traces to the counts checked below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // No test writes this path itself. It is the name from which the lists and stores derive the
    // ".sts" and ".cts" files beside it.
    data = (dir / "run.dat").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Makes a three-point spectrum whose highest point is the middle one. Only y is scaled, so
  // GetYVal(1) tells versions apart: 50 at scale 1, 100 at scale 2. The title is set after the
  // update, because the update is given an empty title format.
  static SpecSeam Spectrum(const std::string& title, double scale = 1) {
    SpecSeam t;
    const std::vector<double> x{100, 200, 300}, y{5 * scale, 50 * scale, 7 * scale};
    EXPECT_TRUE(t.UpdateTraceData(x.data(), y.data(), 3, nullptr, nullptr, 1, "", 2, 0, 0, nullptr));
    t.SetTraceTitle(title);
    return t;
  }

  fs::path dir;
  std::string data;
};

}  // namespace

TEST_F(TraceListTest, AddingNamesAndNumbersTraces) {
  OpenList list;
  SpecSeam a = Spectrum("A"), b = Spectrum("B"), c = Spectrum("C");
  ASSERT_NE(list.Add(&a), nullptr);
  EXPECT_EQ(a.GetStorageTitle(), "Trace1");  // the caller's trace is changed too
  EXPECT_EQ(a.GetStorageID(), 1u);
  CTraceList::POSITION pb = list.Add(&b);
  ASSERT_NE(pb, nullptr);
  // Each Add puts its trace at the head, so the newest comes first in every listing.
  EXPECT_EQ(list.StorageTitles(), (std::vector<std::string>{"Trace2", "Trace1"}));
  EXPECT_EQ(*list.GetTitles(), (std::vector<std::string>{"B", "A"}));
  list.Add(&c);
  // Trace3 (3) at the head, Trace1 (1) at the tail: the gaps are filled.
  ASSERT_TRUE(list.DeleteItem(list.Find("b")));
  EXPECT_EQ(list.GenUniqueStorageTitle(), "Trace2");
  EXPECT_EQ(list.GenUniqueStorageID(), 2u);
  EXPECT_EQ(*list.GetTitles(), (std::vector<std::string>{"C", "A"}));

  // Find ignores case, cp1252 letters included.
  SpecSeam accent = Spectrum("\xC9t\xE9");
  list.Add(&accent);
  // The search text has both accented letters in the opposite case from the stored title. Folding
  // only ASCII letters would match the "t" and miss the other two bytes.
  EXPECT_NE(list.Find("\xE9T\xC9"), nullptr);
  EXPECT_EQ(list.Find("D"), nullptr);

  // Starts with three points on purpose: a failed GetTrace has to empty the output, not leave the
  // caller with old data that looks like a result.
  SpecSeam out = Spectrum("scratch");
  EXPECT_FALSE(list.GetTrace("D", &out));
  EXPECT_EQ(out.GetArraySize(), 0);
  ASSERT_TRUE(list.GetTrace("a", &out));
  EXPECT_EQ(out.GetStorageTitle(), "Trace1");
  EXPECT_EQ(out.GetYVal(1), 50);
}

TEST_F(TraceListTest, UpdateKeepsTheEntrysNameAndAFullListRefusesMore) {
  OpenList list;
  // Either a successful load or merely an attached store is accepted here, since the rest of the
  // test only needs a file to save into.
  ASSERT_TRUE(list.LoadFromStorage(data, 0) || list.GetStorage());
  // Sixteen traces fill the list. S0 receives Trace1 and S15 receives Trace16, which is why S3 is
  // expected under Trace4 and S1 under Trace2 further down.
  for (int k = 0; k < 16; ++k) {
    SpecSeam t = Spectrum("S" + std::to_string(k));
    ASSERT_NE(list.Add(&t), nullptr) << k;
  }
  // Puts all sixteen traces in the file first, so the later store counts can show that a refused
  // trace removed none of them.
  ASSERT_TRUE(list.SaveToStorage());
  // The lower-case title must still find S3, and the doubled y values show that the data was
  // replaced: the middle point goes from 50 to 100.
  SpecSeam changed = Spectrum("s3", 2);
  ASSERT_TRUE(list.Update(&changed));
  EXPECT_EQ(list.GetSize(), 16);
  SpecSeam back;
  ASSERT_TRUE(list.GetTrace("S3", &back));
  EXPECT_EQ(back.GetYVal(1), 100);
  EXPECT_EQ(back.GetStorageTitle(), "Trace4");
  EXPECT_EQ(changed.GetStorageTitle(), "Trace4");

  // A 17th trace is refused; nothing leaves the list or the file, and the message is left to the document.
  SpecSeam extra = Spectrum("extra");
  {
    korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
    EXPECT_EQ(list.Add(&extra), nullptr);
    // No entry is titled "extra", so Update has nothing to replace and fails just as Add does,
    // again without a box.
    EXPECT_FALSE(list.Update(&extra));
  }
  // Ties the text shown to the user to the constant, so the two cannot drift apart when the limit
  // changes.
  EXPECT_NE(std::string(kTraceListFullMessage).find(std::to_string(CTraceList::kMaxTraces)), std::string::npos);
  EXPECT_EQ(list.GetSize(), 16);
  EXPECT_NE(list.Find("S15"), nullptr);
  EXPECT_EQ(list.Store()->GetNumStoredTraces(0), 16);
  // A full list has no identity to give: the title comes back empty and the ID as 0. A caller has
  // to take both as "none" and not store under them.
  EXPECT_EQ(list.GenUniqueStorageTitle(), "");
  EXPECT_EQ(list.GenUniqueStorageID(), 0u);

  // Deleting by titles: the unknown one makes the result FALSE, the known ones go from list and file.
  EXPECT_TRUE(list.DeleteItem(std::vector<std::string>{}));
  // Two of the four titles exist, so 16 becomes 14 in the list and in the file. One bad title does
  // not stop the titles after it: S2 follows both unknown ones and is still deleted.
  EXPECT_FALSE(list.DeleteItem(std::vector<std::string>{"S1", "nope", "", "S2"}));
  EXPECT_EQ(list.GetSize(), 14);
  EXPECT_EQ(list.Store()->GetNumStoredTraces(0), 14);
  EXPECT_FALSE(list.Store()->IsStoredTrace("Trace2"));
  // With 1 as the argument the stored traces go too, not just the entries in memory.
  EXPECT_TRUE(list.DeleteAll(1));
  EXPECT_EQ(list.Store()->GetNumStoredTraces(0), 0);
  EXPECT_TRUE(list.GetTitles()->empty());
}

TEST_F(TraceListTest, SortingSavingAndReloading) {
  // Held by pointer so that the list and its store can be destroyed midway through the test.
  auto owned = std::make_unique<OpenList>();
  OpenList& list = *owned;
  list.LoadFromStorage(data, 0);
  ASSERT_NE(list.GetStorage(), nullptr);
  for (const char* title : {"one", "two", "three"}) {
    SpecSeam t = Spectrum(title);
    list.Add(&t);
  }
  // Head first: three, two, one.
  list.SetIds({2, 5, 1});
  // Sorts by descending ID. With three = 2, two = 5 and one = 1, the order becomes two, three,
  // one.
  list.SortListByTraceID();
  EXPECT_EQ(list.Ids(), (std::vector<unsigned long>{5, 2, 1}));
  EXPECT_EQ(*list.GetTitles(), (std::vector<std::string>{"two", "three", "one"}));
  ASSERT_TRUE(list.SaveToStorage());
  // Saving renumbers from the head, so 5, 2, 1 turns into 1, 2, 3. Loading then puts the highest
  // ID first, which is why the reloaded list below runs in the opposite order: one (3), three (2),
  // two (1).
  EXPECT_EQ(list.Ids(), (std::vector<unsigned long>{1, 2, 3}));
  const std::vector<std::string> titles = list.StorageTitles();
  owned.reset();  // the store is opened exclusively

  OpenList reloaded;
  ASSERT_TRUE(reloaded.LoadFromStorage(data, 1));
  EXPECT_EQ(reloaded.StorageTitles(), (std::vector<std::string>{titles[2], titles[1], titles[0]}));
  EXPECT_EQ(reloaded.Ids(), (std::vector<unsigned long>{3, 2, 1}));
  EXPECT_EQ(*reloaded.GetTitles(), (std::vector<std::string>{"one", "three", "two"}));
  EXPECT_EQ(reloaded.GetStorageFileName(), (dir / "run.sts").string());
}

TEST_F(TraceListTest, LoadingTakesTheHighestIdsAndDeletesNothing) {
  {
    // The store is filled directly because a list would stop at sixteen traces. The inner scope
    // closes it before the list opens the same file.
    CSpecTraceStorage store;
    ASSERT_TRUE(store.Open(data.c_str(), 0));
    for (int k = 1; k <= 18; ++k) {
      SpecSeam t = Spectrum("T" + std::to_string(k));
      t.SetStorageTitle("Trace" + std::to_string(k));
      // IDs fall as the numbers rise: Trace1 has 99, Trace16 has 84, Trace17 has 83 and Trace18
      // has 82. The sixteen highest are therefore Trace1 to Trace16.
      t.SetStorageID(static_cast<unsigned long>(100 - k));
      t.SetTraceStorage(&store);
      ASSERT_TRUE(t.SaveToStorage());
    }
    SpecSeam stray = Spectrum("stray");
    // An ID of 500 would put this spectrum first if IDs alone decided. Its storage title does not
    // have the "Trace" and number form, and it stays out of the list.
    stray.SetStorageTitle("Notes");
    stray.SetStorageID(500);
    stray.SetTraceStorage(&store);
    ASSERT_TRUE(stray.SaveToStorage());
  }
  OpenList list;
  EXPECT_FALSE(list.LoadFromStorage(data, 0));  // not every stored trace could enter
  ASSERT_EQ(list.GetSize(), 16);
  EXPECT_EQ(list.Ids().front(), 99u);
  EXPECT_EQ(list.Ids().back(), 84u);
  EXPECT_EQ(list.Find("T17"), nullptr);
  EXPECT_EQ(list.Find("stray"), nullptr);
  // Eighteen numbered traces plus "Notes" are all still there: loading leaves out what does not
  // fit without touching the file.
  EXPECT_EQ(list.Store()->GetNumStoredTraces(0), 19);
  // Frees one place, since a list of sixteen would refuse the Add below.
  ASSERT_TRUE(list.DeleteItem(list.Find("T1")));
  // A new name never lands on a stored trace the list did not load.
  SpecSeam t = Spectrum("new");
  ASSERT_NE(list.Add(&t), nullptr);
  EXPECT_EQ(t.GetStorageTitle(), "Trace19");

  CChroTraceList chro;
  EXPECT_FALSE(chro.LoadFromStorage(data, 1));  // no ".cts" file, and none is made read-only
  EXPECT_FALSE(fs::exists(dir / "run.cts"));
}

// Traces that cannot enter (damaged, or an ID already taken) make room for the next highest IDs.
TEST_F(TraceListTest, LoadingPassesOverTracesThatCannotEnter) {
  {
    CSpecTraceStorage store;
    ASSERT_TRUE(store.Open(data.c_str(), 0));
    for (int k = 1; k <= 18; ++k) {
      SpecSeam t = Spectrum("T" + std::to_string(k));
      t.SetStorageTitle("Trace" + std::to_string(k));
      t.SetStorageID(k == 18 ? 17 : static_cast<unsigned long>(k));  // Trace18 repeats Trace17's ID
      t.SetTraceStorage(&store);
      ASSERT_TRUE(t.SaveToStorage());
    }
    // Eight bytes go where SpecSize promises three values, or 24 bytes, so Trace16 can no longer
    // be loaded.
    const double half = 1;
    ASSERT_TRUE(store.Write("Trace16", "SpecY", &half, sizeof half));  // one point of three
  }
  OpenList list;
  EXPECT_FALSE(list.LoadFromStorage(data, 1));
  // Of eighteen stored traces, the damaged Trace16 and one of the two with ID 17 drop out. That
  // leaves ID 17 and IDs 15 down to 1, exactly sixteen.
  ASSERT_EQ(list.GetSize(), 16);
  EXPECT_EQ(list.Ids().front(), 17u);
  EXPECT_EQ(list.Ids().back(), 1u);  // entered in place of the damaged Trace16
  EXPECT_EQ(list.Find("T16"), nullptr);
  // True only when exactly one of the two is in the list. Which one wins the shared ID is left
  // open on purpose.
  EXPECT_EQ(list.Find("T17") != nullptr, list.Find("T18") == nullptr);
  EXPECT_EQ(list.Store()->GetNumStoredTraces(1), 18);
}

TEST_F(TraceListTest, TheStoreRenamesTraces) {
  CSpecTraceStorage store;
  ASSERT_TRUE(store.Open(data.c_str(), 0));
  for (const char* name : {"Trace1", "Trace2"}) {
    SpecSeam t = Spectrum(name);
    t.SetStorageTitle(name);
    t.SetTraceStorage(&store);
    ASSERT_TRUE(t.SaveToStorage());
  }
  // A refused rename must change nothing. The target here exists and would be overwritten, the
  // next call names a missing source, and the one after it gives an empty target.
  EXPECT_FALSE(store.Rename("Trace1", "Trace2"));
  EXPECT_FALSE(store.Rename("Trace9", "Trace5"));
  EXPECT_FALSE(store.Rename("Trace1", ""));
  EXPECT_FALSE(store.Rename("Trace7"));  // no current trace
  ASSERT_TRUE(store.Rename("Trace1", "Trace5"));
  EXPECT_FALSE(store.IsStoredTrace("Trace1"));
  // Makes Trace2 the current trace, which the one-argument Rename works on. Without a current
  // trace the same form was refused above.
  ASSERT_TRUE(store.OpenTrace("Trace2", 0));
  ASSERT_TRUE(store.Rename("Trace6"));
  int32_t size = 0;
  EXPECT_TRUE(store.Read("SpecSize", &size, sizeof size, 1));  // the renamed trace stays current
  EXPECT_EQ(size, 3);
  store.CloseTrace();
  std::vector<std::string> names;
  ASSERT_TRUE(store.GetListStoredTraces(&names, 1));
  // The order in which the store lists its traces is not part of the check, so the names are
  // sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Trace5", "Trace6"}));
}

// An independent reader sees every key of a saved spectrum and of a saved chromatogram with its size.
TEST_F(TraceListTest, AnOutsideReaderSeesEveryKeyAndSize) {
  {
    CSpecTraceList spectra;
    CChroTraceList chromatograms;
    // Both lists get the same data path yet do not collide, because spectra go to ".sts" and
    // chromatograms to ".cts".
    spectra.LoadFromStorage(data, 0);
    chromatograms.LoadFromStorage(data, 0);
    SpecSeam s = Spectrum("S");
    spectra.Add(&s);
    CChroTrace c;
    const std::vector<double> time{0.5, 1.0}, scan{1, 2}, y{3, 4};
    const std::vector<DWORD> events{1, 2};
    ASSERT_TRUE(
        c.UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), 2, 3, 4, nullptr, "TIC", 9, 0, 0, 0, 0));
    chromatograms.Add(&c);
    ASSERT_TRUE(spectra.SaveToStorage());
    ASSERT_TRUE(chromatograms.SaveToStorage());
  }
  if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0) GTEST_SKIP() << "olefile is not installed";
  // Prints "trace/key=size" for each stream three levels deep, sorted, and drops the top level's
  // name. Streams at another depth are left out of the listing.
  auto listing = [](const fs::path& file) {
    const std::string command =
        "/usr/bin/python3 -c \"import sys, olefile\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "print(' '.join('%s=%d' % ('/'.join(p[1:]), o.get_size('/'.join(p))) for p in sorted(o.listdir()) if len(p) == "
        "3))\" " +
        file.string();
    std::string out;
    // If the command cannot be started the text stays empty, so the comparison below fails and
    // does not pass unnoticed.
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[512];
      while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
      pclose(p);
    }
    return out;
  };
  // Three points of 8 bytes give 24 for SpecX and SpecY, and the title "S" takes 2 with its
  // terminator. A changed size here means existing files are laid out differently from what is
  // written.
  EXPECT_EQ(listing(dir / "run.sts"),
            "Trace1/CalEngines=1 Trace1/Centroid=4 Trace1/ID=4 Trace1/OrigMaxX=8 Trace1/OrigMinX=8 "
            "Trace1/SpecBaseX=8 Trace1/SpecBaseY=8 Trace1/SpecSize=4 Trace1/SpecTitle=2 Trace1/SpecX=24 "
            "Trace1/SpecY=24\n");
  // Two points give 16 bytes for each array of doubles and 8 for the 4-byte events. "TIC" with its
  // terminator takes 4.
  EXPECT_EQ(listing(dir / "run.cts"),
            "Trace1/ChroBaseLineToZero=4 Trace1/ChroE=8 Trace1/ChroEvent=4 Trace1/ChroMax=8 Trace1/ChroMin=8 "
            "Trace1/ChroSize=4 Trace1/ChroTitle=4 Trace1/ChroType=4 Trace1/ChroXInTime=4 Trace1/ChroXScan=16 "
            "Trace1/ChroXTime=16 Trace1/ChroY=16 Trace1/ID=4 Trace1/OrigMaxX=8 Trace1/OrigMinX=8\n");
}
