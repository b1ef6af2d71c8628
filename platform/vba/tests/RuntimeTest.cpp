#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"
#include "platform/storage/StorageTypes.h"
#include "platform/vba/testing/SharedSectorProject.h"
#include "platform/vba/tests/MacroFixture.h"
#include "platform/core/testing/TempFolder.h"

namespace korvane::vba::testing {
namespace {

using Runtime = MacroFixture;

TEST_F(Runtime, ModulesAreFoundIgnoringCaseAndNamesMustBeBasicNames) {
  EXPECT_EQ(rt.FindModule("MODULE1"), 0);
  for (const char* bad : {"", "1abc", "a b", "Sub", "x.y", "module1"})
    EXPECT_EQ(rt.AddModule(bad), E_INVALIDARG) << bad;
  ASSERT_EQ(rt.AddModule("Tools"), S_OK);
  EXPECT_EQ(rt.RenameModule(1, "MODULE1"), E_INVALIDARG);
  ASSERT_EQ(rt.RenameModule(1, "Helpers"), S_OK);
  EXPECT_EQ(rt.FindModule("helpers"), 1);
  ASSERT_EQ(rt.RemoveModule(0), S_OK);
  EXPECT_EQ(rt.FindModule("Module1"), -1);
  EXPECT_EQ(rt.ModuleCount(), 1u);
}

TEST_F(Runtime, MacrosAreThePublicSubsInModuleThenSourceOrder) {
  rt.SetModuleText(0,
                   "Option Explicit\nSub Zeta()\nEnd Sub\nPrivate Sub Hidden()\nEnd Sub\n"
                   "public  sub   Alpha ()\n  x = \n' Sub Commented()\nEnd Sub\n");
  rt.AddModule("Other", "Sub First()\nEnd Sub\n");
  EXPECT_EQ(rt.Macros(), (std::vector<std::string>{"Module1.Zeta", "Module1.Alpha", "Other.First"}));
  // The header scan lists the procedures of a module that does not compile; Private ones exist by name.
  EXPECT_TRUE(rt.Check(0).has_value());
  EXPECT_TRUE(rt.HasProcedure("module1", "HIDDEN"));
  EXPECT_FALSE(rt.HasProcedure("Module1", "Commented"));
  EXPECT_FALSE(rt.HasProcedure("Nowhere", "Zeta"));
  // Functions and Subs with parameters are no macros, and Run does not start them.
  rt.SetModuleText(0, "Sub Macro()\nEnd Sub\nFunction F()\nEnd Function\nSub P(x)\nEnd Sub\nSub Q( )\nEnd Sub\n"
                      "Private Static Sub S()\nEnd Sub\n");
  rt.RemoveModule(1);
  EXPECT_EQ(rt.Macros(), (std::vector<std::string>{"Module1.Macro", "Module1.Q"}));
  EXPECT_TRUE(rt.HasProcedure("Module1", "F"));
  EXPECT_TRUE(rt.HasProcedure("Module1", "S"));
  EXPECT_EQ(rt.Run("Module1", "F"), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(rt.Run("Module1", "P"), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(rt.Run("Module1", "Q"), S_OK);
}

TEST_F(Runtime, UnknownMacrosAreReportedByName) {
  EXPECT_EQ(rt.Run("Nowhere", "Test"), DISP_E_MEMBERNOTFOUND);
  rt.SetModuleText(0, "Sub Test()\nEnd Sub\n");
  EXPECT_EQ(rt.Run("Module1", "B.C"), DISP_E_MEMBERNOTFOUND);
  rt.ReportError(DISP_E_MEMBERNOTFOUND);
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], "The macro \"Module1.B.C\" cannot be found.");
  EXPECT_EQ(rt.Run("module1", "test"), S_OK);
}

// A failed run leaves its report on the thread as the COM error object; a run that ends well clears it.
TEST_F(Runtime, AFailedRunLeavesItsReportAsErrorInformation) {
  rt.SetModuleText(0, "Sub Good()\nEnd Sub\nSub Bad()\n  Dim a As Long\n  a = \"x\"\nEnd Sub\n");
  rt.AddModule("Broken", "Sub B()\n  If\nEnd Sub\n");
  const auto info = [] {
    IErrorInfo* raw = nullptr;
    std::pair<std::string, std::string> texts;
    if (GetErrorInfo(0, &raw) != S_OK || !raw) return texts;
    com::ComError e(E_FAIL, raw);
    return std::make_pair(e.Source(), e.Description());
  };
  struct Case {
    const char* module;
    const char* procedure;
    HRESULT hr;
    const char* source;
    const char* start;  // of the description
  };
  const Case cases[] = {
      {"Module1", "Bad", DISP_E_EXCEPTION, "Module1.Bad", "Run-time error 13: Type mismatch\nin Module1.Bad, line 5"},
      {"Broken", "B", DISP_E_EXCEPTION, "Broken.B", "Compile error: "},
      {"Module1", "Nope", DISP_E_MEMBERNOTFOUND, "Module1.Nope", "The macro \"Module1.Nope\" cannot be found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(rt.Run(c.module, c.procedure), c.hr);
    const auto [source, description] = info();
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(description.rfind(c.start, 0), 0u) << description;
    EXPECT_EQ(description, rt.ErrorReport(c.hr));
    // The slot is read once; a good run leaves it empty.
    EXPECT_EQ(rt.Run(c.module, c.procedure), c.hr);
    EXPECT_EQ(rt.Run("Module1", "Good"), S_OK);
    EXPECT_EQ(info().second, "");
  }
}

// A sink of the project's events that counts them; its save may fail with error information.
class EventSink : public com::ComObject<EventSink, IVbaProjectEvents> {
 public:
  HRESULT SaveRequested() override {
    ++saves;
    return fail ? com::ReportError(E_ACCESSDENIED, IID_IVbaProjectEvents, "sink", "cannot write") : S_OK;
  }
  HRESULT Changed() override {
    ++changes;
    return S_OK;
  }
  int saves = 0, changes = 0;
  bool fail = false;
};

TEST_F(Runtime, ConnectedSinksHearChangesAndSaveRequests) {
  rt.SetChanged(false);
  EXPECT_EQ(rt.RequestSave(), S_FALSE);  // nobody to save
  EXPECT_EQ(rt.Advise(nullptr), 0u);
  com::ComPtr<EventSink> a, b;
  ASSERT_EQ(EventSink::CreateInstance(a.GetAddressOf()), S_OK);
  ASSERT_EQ(EventSink::CreateInstance(b.GetAddressOf()), S_OK);
  const DWORD first = rt.Advise(a.Get()), second = rt.Advise(b.Get());
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  // Changed once when the project turns changed, again only after it was saved.
  rt.SetModuleText(0, "Sub A()\nEnd Sub\n");
  rt.AddModule("Two");
  EXPECT_EQ(a->changes, 1);
  char folder[] = "/tmp/korvane-events-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_EQ(rt.Save(std::string(folder) + "/p.vb6"), S_OK);
  std::filesystem::remove_all(folder);
  rt.RemoveModule(1);
  EXPECT_EQ(a->changes, 2);
  EXPECT_EQ(b->changes, 2);

  EXPECT_EQ(rt.RequestSave(), S_OK);
  EXPECT_EQ(a->saves, 1);
  EXPECT_EQ(b->saves, 1);
  // A failing sink stops the request; its error information is the caller's to read.
  a->fail = true;
  EXPECT_EQ(rt.RequestSave(), E_ACCESSDENIED);
  EXPECT_EQ(b->saves, 1);
  IErrorInfo* raw = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &raw), S_OK);
  EXPECT_EQ(com::ComError(E_ACCESSDENIED, raw).Description(), "cannot write");
  // Disconnected sinks hear nothing and are released.
  rt.Unadvise(first);
  rt.Unadvise(first);
  EXPECT_EQ(rt.RequestSave(), S_OK);
  EXPECT_EQ(a->saves, 2);
  EXPECT_EQ(b->saves, 2);
  rt.Unadvise(second);
  EXPECT_EQ(rt.RequestSave(), S_FALSE);
}

TEST_F(Runtime, RecordingAppendsAMacroThatRuns) {
  rt.SetModuleText(0, "Sub Old()\nEnd Sub");
  ASSERT_EQ(rt.BeginRecording("Module1", "Rec1"), S_OK);
  EXPECT_EQ(rt.BeginRecording("Module1", "Rec2"), E_UNEXPECTED);
  ASSERT_EQ(rt.RecordLine("\t' Report \xB5"), S_OK);
  ASSERT_EQ(rt.RecordLine("\tApplication.Report \"\xB5\" ' it's \"fine\""), S_OK);
  ASSERT_EQ(rt.RecordLine("\tRem \"open"), S_OK);
  for (const std::string& bad : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3),
                                 std::string("\tActiveDocument.SpecView.SaveAs \"a"), std::string("\tx = \"a\"\" b")})
    EXPECT_EQ(rt.RecordLine(bad), E_INVALIDARG) << bad;
  ASSERT_EQ(rt.StopRecording(), S_OK);
  EXPECT_EQ(rt.StopRecording(), E_UNEXPECTED);
  EXPECT_EQ(rt.RecordLine("\tApplication.Report 2"), E_UNEXPECTED);
  EXPECT_EQ(rt.ModuleText(0),
            "Sub Old()\nEnd Sub\n\nSub Rec1()\n\t' Report \xC2\xB5\n"
            "\tApplication.Report \"\xC2\xB5\" ' it's \"fine\"\n\tRem \"open\nEnd Sub\n");
  ASSERT_EQ(rt.Run("Module1", "Rec1"), S_OK) << rt.LastError().text;
  EXPECT_EQ(Text(Reported()), "\xC2\xB5");
  // The name must be a Basic name not yet taken in the module.
  for (const char* bad : {"Rec1", "REC1", "old", "1x", "a b", "x()\nSub y", "End"})
    EXPECT_EQ(rt.BeginRecording("Module1", bad), E_INVALIDARG) << bad;
  EXPECT_EQ(rt.BeginRecording("Nowhere", "Rec2"), E_INVALIDARG);
}

TEST_F(Runtime, ARecordingWithTwoCombineBlocksReplaysEach) {
  ASSERT_EQ(rt.BeginRecording("Module1", "Combine2"), S_OK);
  // The recorder's block for sum ranges and no background ranges; each block declares its arrays again.
  const auto block = [&](const std::vector<std::pair<int, int>>& sum) {
    const std::string top = std::to_string(sum.size() - 1);
    for (const std::string& line :
         {std::string("\t' Combine spectra of given ranges"),
          "\tDim sumStart(" + top + ") As Long, sumEnd(" + top + ") As Long, subStart(0) As Long, subEnd(0) As Long",
          std::string("\tDim sumCount As Integer, subCount As Integer")})
      ASSERT_EQ(rt.RecordLine(line), S_OK);
    for (size_t k = 0; k < sum.size(); ++k) {
      ASSERT_EQ(rt.RecordLine("\tsumStart(" + std::to_string(k) + ") = " + std::to_string(sum[k].first)), S_OK);
      ASSERT_EQ(rt.RecordLine("\tsumEnd(" + std::to_string(k) + ") = " + std::to_string(sum[k].second)), S_OK);
    }
    for (const std::string& line :
         {"\tsumCount = " + std::to_string(sum.size()), std::string("\tsubCount = 0"),
          std::string("\tActiveDocument.ChroView.CombineSpectra sumStart, sumEnd, sumCount, subStart, subEnd, "
                      "subCount, kvCombineAccumulate, 0#")})
      ASSERT_EQ(rt.RecordLine(line), S_OK);
  };
  block({{2, 3}, {6, 7}});
  block({{10, 12}});
  ASSERT_EQ(rt.StopRecording(), S_OK);
  ASSERT_EQ(rt.Run("Module1", "Combine2"), S_OK) << rt.LastError().text << " line " << rt.LastError().line;
  ASSERT_EQ(chro->Calls().size(), 2u);
  const std::vector<std::vector<LONG>> starts = {{2, 6}, {10}}, ends = {{3, 7}, {12}};
  for (size_t n = 0; n < 2; ++n) {
    const auto& c = chro->Calls()[n];
    const com::SafeArray start = com::SafeArray::CopyFrom(c.values[0]), end = com::SafeArray::CopyFrom(c.values[1]);
    const com::SafeArrayData<LONG> startData(start), endData(end);
    EXPECT_EQ(std::vector<LONG>(startData.begin(), startData.end()), starts[n]);
    EXPECT_EQ(std::vector<LONG>(endData.begin(), endData.end()), ends[n]);
    EXPECT_EQ(c.values[2].iVal, static_cast<int16_t>(starts[n].size()));
  }
}

TEST_F(Runtime, RecordingManyLinesStaysLinear) {
  ASSERT_EQ(rt.BeginRecording("Module1", "Big"), S_OK);
  for (int i = 0; i < 200000; ++i) ASSERT_EQ(rt.RecordLine("\tApplication.Tick"), S_OK);
  ASSERT_EQ(rt.StopRecording(), S_OK);
  EXPECT_EQ(rt.Procedures(0).size(), 1u);
  EXPECT_EQ(rt.ModuleText(0).size(), std::string("Sub Big()\nEnd Sub\n").size() + 200000 * 18);
}

class ProjectFileTest : public Runtime {
 protected:
  ProjectFileTest() {
    dir_ = korvane::testing::MakeTempFolder("korvane-vba");
    path_ = dir_ + "/Korvane.vb6";
  }
  ~ProjectFileTest() override { std::filesystem::remove_all(dir_); }
  std::string ReadBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_, path_;
};

TEST_F(ProjectFileTest, SaveAndLoadRoundTrip) {
  rt.SetProjectName("KorvaneProject");
  rt.SetModuleText(0, "Sub A()\n  Application.Report \"\xC2\xB5\"\nEnd Sub\n");
  rt.AddModule("Second", "Sub B()\nEnd Sub\n");
  ASSERT_EQ(rt.Save(path_), S_OK);
  EXPECT_FALSE(rt.Changed());
  MacroRuntime other;
  ASSERT_EQ(other.Load(path_), S_OK);
  EXPECT_EQ(other.ProjectName(), "KorvaneProject");
  ASSERT_EQ(other.ModuleCount(), 2u);
  EXPECT_EQ(other.ModuleName(1), "Second");
  EXPECT_EQ(other.ModuleText(0), rt.ModuleText(0));
  EXPECT_EQ(other.Macros(), rt.Macros());
  EXPECT_FALSE(other.Changed());

  if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-olefile is not installed";
  const std::string listing = dir_ + "/listing.txt";
  ASSERT_EQ(std::system(("/usr/bin/python3 -c 'import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                         "print(\"\\n\".join(sorted(\"/\".join(e) for e in o.listdir(streams=True))))' " +
                         path_ + " > " + listing)
                            .c_str()),
            0);
  EXPECT_EQ(ReadBytes(listing), "Contents\napc/M1\napc/M2\napc/Project\n");
}

TEST_F(ProjectFileTest, ForeignDamagedAndMissingFilesAreToldApart) {
  MacroRuntime other;
  EXPECT_EQ(other.Load(path_), STG_E_FILENOTFOUND);
  std::ofstream(path_) << "not a compound file";
  EXPECT_EQ(other.Load(path_), kNotAProjectFile);
  EXPECT_EQ(ReadBytes(path_), "not a compound file");
  ASSERT_EQ(rt.Save(path_), S_OK);
  const std::string whole = ReadBytes(path_);
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(other.Load(path_), kNotAProjectFile);
}

// Module streams that share sectors each read back whole: the project is refused once they add up to more than the
// file, so a small file cannot make the start allocate without bound; an honest project of that size loads.
TEST_F(ProjectFileTest, StreamsAddingUpToMoreThanTheFileAreRefused) {
  ASSERT_TRUE(WriteSharedSectorProject(path_, 40, 64 << 10));
  ASSERT_LT(std::filesystem::file_size(path_), 40u * (64 << 10));
  MacroRuntime other;
  EXPECT_EQ(other.Load(path_), kNotAProjectFile);
  ASSERT_TRUE(WriteSharedSectorProject(path_, 1, 64 << 10));
  ASSERT_EQ(other.Load(path_), S_OK);
  EXPECT_EQ(other.ModuleText(0).size(), 64u << 10);
}

class FailingDevice : public StorageDevice {
 public:
  explicit FailingDevice(std::unique_ptr<StorageDevice> inner) : inner_(std::move(inner)) {}
  bool readAt(uint64_t off, void* buf, size_t n, size_t& got) override { return inner_->readAt(off, buf, n, got); }
  bool writeAt(uint64_t off, const void* buf, size_t n) override {
    return (writes_++ < 2) && inner_->writeAt(off, buf, n);
  }
  uint64_t size() override { return inner_->size(); }
  bool resize(uint64_t size) override { return inner_->resize(size); }

 private:
  std::unique_ptr<StorageDevice> inner_;
  int writes_ = 0;
};

TEST_F(ProjectFileTest, AFailedSaveKeepsTheOldFile) {
  rt.SetModuleText(0, "Sub Kept()\nEnd Sub\n");
  ASSERT_EQ(rt.Save(path_), S_OK);
  const std::string before = ReadBytes(path_);
  rt.SetModuleText(0, std::string(100000, '\'') + "\n");
  EXPECT_TRUE(FAILED(rt.Save(path_, [](std::unique_ptr<StorageDevice> d) -> std::unique_ptr<StorageDevice> {
    return std::make_unique<FailingDevice>(std::move(d));
  })));
  EXPECT_TRUE(rt.Changed());
  EXPECT_EQ(ReadBytes(path_), before);
  // A folder where the file should be: the save fails and the folder stays.
  const std::string folder = dir_ + "/Folder.vb6";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_TRUE(FAILED(rt.Save(folder)));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Folder.vb6", "Korvane.vb6"}));
}

}  // namespace
}  // namespace korvane::vba::testing
