/*
 * Runs the storage classes on files in a temporary directory, most of them built by one helper
 * with a small fixed tree of streams and sub-storages. A VXStorage opens or creates the file and
 * hands out pointers to streams and sub-storages, which it keeps registered so that a repeated
 * open gives the same object. The tests follow those objects through opening, replacing, freeing
 * and deleting, then check what reaches the disk by reopening the file or a copy of it. Summary
 * properties are set on the storage and stored when it closes.
 */
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "data/records/VXSummaryInfo.h"
#include "platform/storage/StructuredStorage.h"

namespace {
using recordtest::TempDir;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Returns the exit code of a shell command, or -1 if it could not be started or did not exit
// normally. The pipe carries standard output only, so a caller that wants error text must redirect
// it. Output is appended, and read to its end before pclose waits for the command.
int runCommand(const std::string& command, std::string* output) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file with streams "s1" (10 bytes) and "header" at the root, sub-storages "A" (holding "B" with "C" inside
// it, and a stream "inA") and "D".
void makeSample(const std::string& path) {
  // The storage is local, so it closes when the helper returns and the caller can open the
  // finished file. A failed ASSERT here leaves only the helper, not the test that called it.
  VXStorage st;
  ASSERT_TRUE(st.Create(path));
  VXStream* s = st.CreateStream("s1");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->Write(reinterpret_cast<const unsigned char*>("0123456789"), 10));
  ASSERT_NE(st.CreateStream("header"), nullptr);
  VXSubStorage* a = st.CreateSubStorage("A", 0);
  ASSERT_NE(a, nullptr);
  VXSubStorage* b = a->CreateSubStorage("B", 0);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->CreateSubStorage("C", 0), nullptr);
  ASSERT_NE(a->CreateStream("inA"), nullptr);
  ASSERT_NE(st.CreateSubStorage("D", 0), nullptr);
}
}  // namespace

TEST(VXStorage, OpenObjectsAreSharedAndNamesCompareExactly) {
  TempDir dir;
  std::string path = dir.file("a.dat");
  makeSample(path);
  VXStorage st;
  ASSERT_TRUE(st.Open(path, 0));
  VXStream* first = st.OpenStream("s1", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(st.OpenStream("s1", 1), first);  // the read-only argument is ignored then
  EXPECT_EQ(st.OpenStream("S1", 0), nullptr);
  EXPECT_EQ(st.OpenStream("Header", 0), nullptr);
  EXPECT_EQ(st.OpenSubStorage("a", 0), nullptr);
  VXSubStorage* a = st.OpenSubStorage("A", 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(st.OpenSubStorage("A", 0), a);
  // The file format itself treats "Header" and "header" as one name: creating one replaces the other.
  VXStream* created = st.CreateStream("Header");
  ASSERT_NE(created, nullptr);
  DWORD count = 0;
  ASSERT_TRUE(st.GetNumStream(&count, ""));
  EXPECT_EQ(count, 3u);  // with the summary information written at the last close
  // Lookup compares case exactly although the format does not, so after the replacement only the
  // new spelling is found.
  EXPECT_TRUE(st.FindStream("Header"));
  EXPECT_FALSE(st.FindStream("header"));
  // Creating a stream that is open fails at the platform.
  EXPECT_EQ(st.CreateStream("s1"), nullptr);
}

TEST(VXStorage, CreateReplacesStreamsButNotStorages) {
  TempDir dir;
  std::string path = dir.file("b.dat");
  makeSample(path);
  VXStorage st;
  ASSERT_TRUE(st.Open(path, 0));
  // A sub-storage already in the file is not replaced, so its contents cannot be lost by creating
  // it again.
  EXPECT_EQ(st.CreateSubStorage("A", 0), nullptr);
  VXStream* s = st.CreateStream("s1");  // closed stream: replaced by an empty one
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetSize(), 0u);
  // Releases the open stream before its name is reused, since creating over an element that is
  // still open can fail.
  ASSERT_TRUE(st.FreeStream("s1"));
  VXSubStorage* replaced = st.CreateSubStorage("s1", 0);  // a stream of that name gives way to a storage
  ASSERT_NE(replaced, nullptr);
  EXPECT_FALSE(st.FindStream("s1"));
  DWORD count = 0;
  ASSERT_TRUE(st.GetNumSubStorage(&count, ""));
  // The three are A, D and the new storage s1.
  EXPECT_EQ(count, 3u);
}

TEST(VXStorage, CountsAndLists) {
  TempDir dir;
  std::string path = dir.file("c.dat");
  makeSample(path);
  {
    VXStorage st;
    ASSERT_TRUE(st.Open(path, 0));
    // Starting from 99 shows that the count is really written. The missing name below must set it
    // to 0 as well as return false.
    DWORD count = 99;
    // The last argument names a child to look inside; an empty string means the storage itself.
    EXPECT_TRUE(st.GetNumSubStorage(&count, "A"));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(st.GetNumStream(&count, "A"));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(st.GetNumSubStorage(&count, "missing"));
    EXPECT_EQ(count, 0u);
    VXSubStorage* d = st.OpenSubStorage("D", 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->GetNumStream(&count, ""));
    EXPECT_EQ(count, 0u);
    ASSERT_NE(st.CreateSubStorage("E", 0), nullptr);
    // There are three sub-storages by now, A, D and E, but the list is limited to two. The third
    // slot must stay empty, which shows that nothing is written past the limit.
    std::string names[3];
    std::string* list = names;
    EXPECT_TRUE(st.GetSubStorageList(list, 2, ""));
    EXPECT_EQ(names[0], "A");
    EXPECT_EQ(names[1], "D");
    EXPECT_TRUE(names[2].empty());
    std::string inA[2];
    list = inA;
    EXPECT_TRUE(st.GetStreamList(list, 2, "A"));
    EXPECT_EQ(inA[0], "inA");
    // Counting inside an open child reuses its object.
    EXPECT_TRUE(st.GetNumSubStorage(&count, "D"));
    EXPECT_EQ(count, 0u);
  }
  // Read-only file: a child that is not open lists as it does in a writable file.
  VXStorage ro;
  ASSERT_TRUE(ro.Open(path, 1));
  DWORD count = 99;
  EXPECT_TRUE(ro.GetNumStream(&count, "A"));
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(ro.GetNumSubStorage(&count, "A"));
  EXPECT_EQ(count, 1u);
  std::string names[2];
  std::string* list = names;
  EXPECT_TRUE(ro.GetStreamList(list, 2, "A"));
  EXPECT_EQ(names[0], "inA");
  // With A now open, the same count has to come from the open object instead of a temporary look
  // inside.
  ASSERT_NE(ro.OpenSubStorage("A", 1), nullptr);
  EXPECT_TRUE(ro.GetNumStream(&count, "A"));
  EXPECT_EQ(count, 1u);
}

TEST(VXStorage, StreamOperations) {
  TempDir dir;
  std::string path = dir.file("d.dat");
  makeSample(path);
  VXStorage st;
  ASSERT_TRUE(st.Open(path, 0));
  VXStream* s = st.OpenStream("s1", 0);
  ASSERT_NE(s, nullptr);
  // The second argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
  // Four back from the end of 10 bytes gives 6.
  EXPECT_EQ(s->SetFilePointer(-4, 2), 6u);
  EXPECT_EQ(s->GetCurPosition(), 6u);
  unsigned char buf[8] = {};
  EXPECT_TRUE(s->Read(buf, 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "6789");
  EXPECT_FALSE(s->Read(buf, 1));  // short read is failure
  // The position is 10, so moving back 20 would land before the start. The move is refused and the
  // position stays, which is why the 8 bytes written next end at 18.
  EXPECT_EQ(s->SetFilePointer(-20, 1), 0xFFFFFFFFu);
  int ints[2] = {0x01020304, -5};
  EXPECT_TRUE(s->Write(ints, 8));
  EXPECT_EQ(s->GetSize(), 18u);
  float f = 2.5f;
  EXPECT_TRUE(s->Write(&f, 4));
  EXPECT_TRUE(s->SetSize(5));
  EXPECT_EQ(s->GetSize(), 5u);
  VXStream* target = st.CreateStream("copy");
  ASSERT_NE(target, nullptr);
  EXPECT_FALSE(s->CopyTo(target, 0));
  EXPECT_FALSE(s->CopyTo(nullptr, 3));
  EXPECT_TRUE(s->CopyTo(target, 3));   // from the start, whatever the position
  EXPECT_FALSE(s->CopyTo(target, 6));  // only 5 bytes there
  // Copying leaves the target positioned after the copied bytes, so it has to be rewound before
  // reading.
  target->SetFilePointer(0, 0);
  EXPECT_TRUE(target->Read(buf, 3));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "012");
  std::string name;
  target->GetName(&name);
  EXPECT_EQ(name, "copy");
  s->Close();
  s->Close();  // a second close does nothing
  // A closed stream refuses reads but stays registered with its storage, so FreeStream succeeds
  // once and then finds nothing.
  EXPECT_FALSE(s->Read(buf, 1));
  EXPECT_TRUE(st.FreeStream("s1"));
  EXPECT_FALSE(st.FreeStream("s1"));
}

TEST(VXStorage, FreeAndDelete) {
  TempDir dir;
  std::string path = dir.file("e.dat");
  makeSample(path);
  VXStorage st;
  ASSERT_TRUE(st.Open(path, 0));
  VXSubStorage* a = st.OpenSubStorage("A", 0);
  ASSERT_NE(a, nullptr);
  VXSubStorage* b = a->OpenSubStorage("B", 0);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->OpenSubStorage("C", 0), nullptr);
  // Freeing releases the open object and leaves the element in the file, so C can be opened again
  // below. The search runs down from the root through A and B.
  EXPECT_TRUE(st.FreeSubStorage("C"));  // found two levels down
  EXPECT_FALSE(st.FreeSubStorage("C"));
  // Through a named child: the element goes, and its open object is released first.
  ASSERT_NE(b->OpenSubStorage("C", 0), nullptr);
  EXPECT_TRUE(st.DeleteObject("A", "inA"));
  EXPECT_TRUE(a->DeleteObject("B", "C"));
  DWORD count = 9;
  EXPECT_TRUE(a->GetNumSubStorage(&count, "B"));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(st.DeleteObject("", ""));
  // The root destroys directly, without releasing open objects first: an open element stays.
  ASSERT_NE(st.OpenStream("s1", 0), nullptr);
  EXPECT_FALSE(st.DeleteObject("", "s1"));
  // Unlike s1, header is not open, so the root can destroy it.
  EXPECT_TRUE(st.DeleteObject("", "header"));
  EXPECT_FALSE(st.FindStream("header"));
  EXPECT_FALSE(st.DeleteObject("Nope", "x"));
}

TEST(VXStorage, OpenThrowsOnlyForFilesOfAnotherKind) {
  TempDir dir;
  std::string text = dir.file("notes.txt");
  std::ofstream(text) << "plain text";
  VXStorage st;
  // The inner catch checks the thrown value and throws it on, because EXPECT_THROW can check only
  // the type.
  EXPECT_THROW(
      {
        try {
          st.Open(text, 0);
        } catch (int code) {
          EXPECT_EQ(code, 1);
          throw;
        }
      },
      int);
  EXPECT_THROW(st.Open(dir.file("missing.dat"), 1), int);
  // A failed open must leave the object closed, because the same one is used for a valid file
  // next.
  EXPECT_FALSE(st.IsOpen());
  std::string path = dir.file("f.dat");
  makeSample(path);
  ASSERT_TRUE(st.Open(path, 1));
  // A storage that is already open answers a second Open or Create with false; no exception is
  // thrown.
  EXPECT_FALSE(st.Open(path, 1));
  EXPECT_FALSE(st.Create(path));
  EXPECT_EQ(st.CreateStream("new"), nullptr);  // read-only
  std::string name;
  st.GetName(&name);
  EXPECT_EQ(name, path);
}

TEST(VXStorage, ReopenForWritingMakesAReadOnlyFileWritable) {
  TempDir dir;
  std::string path = dir.file("r.dat");
  makeSample(path);
  VXStorage st;
  EXPECT_FALSE(st.ReopenForWriting());  // nothing open
  ASSERT_TRUE(st.Open(path, 1, true));
  EXPECT_EQ(st.CreateStream("added"), nullptr);
  ASSERT_TRUE(st.ReopenForWriting());
  EXPECT_TRUE(st.IsOpen());
  VXStream* added = st.CreateStream("added");
  ASSERT_NE(added, nullptr);
  ASSERT_TRUE(added->Write(reinterpret_cast<const unsigned char*>("xyz"), 3));
  EXPECT_TRUE(st.ReopenForWriting());  // writable already
  st.Close();

  // Opening the file afresh shows that the stream added after the switch was stored and the
  // earlier ones were kept.
  ASSERT_TRUE(st.Open(path, 1));
  VXStream* back = st.OpenStream("added", 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetSize(), 3u);
  EXPECT_TRUE(st.FindStream("s1"));
}

TEST(VXStorage, MarkForDeleteRemovesTheFileAtClose) {
  TempDir dir;
  std::string path = dir.file("g.dat");
  makeSample(path);
  VXStorage st;
  ASSERT_TRUE(st.Open(path, 1));
  // The mark works on a file opened read-only too. It only takes effect at Close, is still set
  // afterwards, and is cleared when Create starts a new file.
  st.MarkForDelete();
  EXPECT_EQ(st.IsFileMarkdForDelete(), 1);
  st.Close();
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(st.IsFileMarkdForDelete(), 1);
  ASSERT_TRUE(st.Create(path));
  EXPECT_EQ(st.IsFileMarkdForDelete(), 0);
  st.SetMarkForDelete(0);
  st.Close();
  EXPECT_TRUE(exists(path));
}

TEST(VXStorage, CreateTimesAndConvertToStream) {
  TempDir dir;
  std::string path = dir.file("h.dat");
  std::string outside = dir.file("outside.bin");
  {
    std::ofstream f(outside, std::ios::binary);
    // Byte i is i * 7 cut to eight bits, so the three bytes read from position 1 below are 7, 14
    // and 21.
    for (int i = 0; i < 10000; ++i) f.put(static_cast<char>(i * 7));
  }
  VXStorage st;
  ASSERT_TRUE(st.Create(path));
  VXSubStorage* sub = st.CreateSubStorage("S", 0);
  ASSERT_NE(sub, nullptr);
  FILETIME t = sub->GetCreateTime();
  EXPECT_NE(t.dwHighDateTime, 0u);
  EXPECT_TRUE(st.ConvertToStream(outside.c_str(), "copied"));
  EXPECT_FALSE(st.ConvertToStream(dir.file("none").c_str(), "x"));
  VXStream* s = st.OpenStream("copied", 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetSize(), 10000u);
  unsigned char b[3];
  s->SetFilePointer(1, 0);
  ASSERT_TRUE(s->Read(b, 3));
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b[2], 21);
  VXSubStorage closed;
  EXPECT_EQ(closed.GetCreateTime().dwLowDateTime, 0u);
  EXPECT_FALSE(closed.IsOpen());
}

TEST(VXSummaryInfo, DefaultsRevisionAndDates) {
  VXSummaryInfo info;
  EXPECT_EQ(info.GetRevNumber(), "0");
  info.IncrRevNumber();
  info.IncrRevNumber();
  EXPECT_EQ(info.GetRevNumber(), "2");
  EXPECT_EQ(info.GetPrintDate(), "");
  info.RecordPrintDate();
  EXPECT_FALSE(info.GetPrintDate().empty());
  EXPECT_EQ(info.GetSaveDate(), "");
  EXPECT_EQ(info.GetNumberOfPages(), "0");
  // The largest 32-bit count must print as an unsigned number, not as -1.
  info.SetNumberOfPages(0xFFFFFFFFu);
  EXPECT_EQ(info.GetNumberOfPages(), "4294967295");
  EXPECT_EQ(info.GetTitle(), "");
  // The set as constructed: 18 properties, code page first, class id = format id, system kind 2.
  const PropertySet& set = info.Set();
  ASSERT_EQ(set.sections.size(), 1u);
  EXPECT_EQ(set.sections[0].properties.size(), 18u);
  EXPECT_EQ(set.sections[0].find(1)->integer, 1252);
  EXPECT_EQ(set.sections[0].find(0x80000002u)->type, PropertySet::VT_I4);
  EXPECT_EQ(set.systemVersion >> 16, 2u);
  EXPECT_EQ(set.clsid, set.sections[0].fmtid);
  EXPECT_FALSE(info.Save(nullptr));
  EXPECT_FALSE(info.Load(nullptr));
}

TEST(VXSummaryInfo, StoredWithTheFileAndReadByOlefile) {
  TempDir dir;
  std::string path = dir.file("summary.dat");
  {
    VXStorage st;
    ASSERT_TRUE(st.Create(path));
    VXSummaryInfo info;
    // The storage is new and has no summary to read; a failed load must not disturb the values
    // already held.
    EXPECT_FALSE(info.Load(st.GetStorage()));  // no summary stream yet: defaults stay
    EXPECT_EQ(info.GetRevNumber(), "0");
    st.SetTitle("Osprey Data");
    st.SetAuthor("Analyst");
    st.SetSubject("Subject");
    st.SetKeywords("k");
    st.SetComments("c");
    st.SetLastSavedBy("me");
    st.SetCreateAppName("Korvane");
    st.IncrRevNumber();
    st.NumberOfPages(100);
    st.RecordSaveDate();
  }
  VXStorage st;
  ASSERT_TRUE(st.Open(path, 1));
  EXPECT_EQ(st.GetTitle(), "Osprey Data");
  EXPECT_EQ(st.GetAuthor(), "Analyst");
  EXPECT_EQ(st.GetSubject(), "Subject");
  EXPECT_EQ(st.GetKeywords(), "k");
  EXPECT_EQ(st.GetComments(), "c");
  EXPECT_EQ(st.GetLastSavedBy(), "me");
  EXPECT_EQ(st.GetRevNumber(), "1");
  EXPECT_EQ(st.GetNumberOfPages(), 100u);
  EXPECT_FALSE(st.GetSaveDate().empty());
  EXPECT_TRUE(st.GetPrintDate().empty());
  st.Close();
  // The checks above have already run by this point; only the comparison with an independent
  // reader is skipped.
  if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0) GTEST_SKIP() << "olefile is not installed";
  std::string out;
  const char* script =
      "import sys, olefile\n"
      "m = olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
      "print(m.title, m.author, m.revision_number, m.num_pages, m.codepage, m.last_saved_time is not None,"
      " m.creating_application)\n";
  // The script stands inside double quotes on the shell command line, so it must not contain any
  // itself. Error output is merged in so that a Python failure appears in the message.
  ASSERT_EQ(runCommand("/usr/bin/python3 -c \"" + std::string(script) + "\" " + path + " 2>&1", &out), 0) << out;
  EXPECT_EQ(out, "b'Osprey Data' b'Analyst' b'1' 100 1252 True b'Korvane'\n");
}

// A file too large for one stream write goes in pieces (the piece size is lowered here); every byte arrives.
TEST(VXStorage, ConvertToStreamWritesLargeFilesInPieces) {
  // The piece size is shared by the whole class. Restoring it in a destructor keeps later tests
  // unaffected even when an ASSERT returns early.
  struct Lowered {
    Lowered() { VXStorage::setWriteChunkForTesting(1000); }
    ~Lowered() { VXStorage::setWriteChunkForTesting(size_t{1} << 30); }
  } lowered;
  TempDir dir;
  std::string outside = dir.file("outside.bin");
  // With pieces of 1000, these 2500 bytes need two full writes and a last one of 500, so the
  // shorter remainder is covered too.
  std::vector<unsigned char> bytes(2500);
  // i * 13 alone repeats after 256 bytes; adding i / 256 shifts each block by one, so byte 0 is 0
  // and byte 256 is 1. Misplaced data is then easier to notice.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + i / 256);
  {
    std::ofstream f(outside, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  VXStorage st;
  ASSERT_TRUE(st.Create(dir.file("c.dat")));
  ASSERT_TRUE(st.ConvertToStream(outside.c_str(), "copied"));
  VXStream* s = st.OpenStream("copied", 1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetSize(), bytes.size());
  std::vector<unsigned char> back(bytes.size());
  s->SetFilePointer(0, 0);
  ASSERT_TRUE(s->Read(back.data(), static_cast<DWORD>(back.size())));
  EXPECT_EQ(back, bytes);
}

// Flushing or closing a stream commits it: what was written is in the file while the storage stays open.
TEST(VXStream, FlushAndCloseMakeTheDataReachableInTheFile) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "Close" : "FlushFileBuffers");
    TempDir dir;
    std::string path = dir.file("f.dat"), copy = dir.file("copy.dat");
    VXStorage st;
    ASSERT_TRUE(st.Create(path));
    VXStream* s = st.CreateStream("data");
    ASSERT_NE(s, nullptr);
    std::vector<unsigned char> bytes(9000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31);
    ASSERT_TRUE(s->Write(bytes.data(), static_cast<DWORD>(bytes.size())));
    if (close)
      s->Close();
    else
      s->FlushFileBuffers();
    // The copy is taken while the storage is still open, so the commit done when the storage
    // closes cannot hide a flush that wrote nothing.
    std::filesystem::copy_file(path, copy);  // what a crash now would leave
    VXStorage seen;
    ASSERT_TRUE(seen.Open(copy, 1));
    VXStream* r = seen.OpenStream("data", 1);
    ASSERT_NE(r, nullptr);
    std::vector<unsigned char> back(bytes.size());
    ASSERT_TRUE(r->Read(back.data(), static_cast<DWORD>(back.size())));
    EXPECT_EQ(back, bytes);
  }
}
