/*
 * Tests how macros reach the program: the global object scripts see, the host's start and
 * shutdown, and scripts run against the real application objects. The later tests cover the
 * document that opens, saves, records and runs a macro project. Tests that reach the real
 * application object keep a FakeAutomationHost alive around it and let that object go before the
 * fake ends. The document tests instead swap the runtime's global object for fakes that count
 * calls, and work on a project file in a temporary folder. The runtime's own result codes, the
 * text printed by Debug.Print and the expected message boxes carry the results back to the checks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/automation/AutomationServer.h"
#include "app/automation/CAutoApp.h"
#include "app/automation/CVBAGlobal.h"
#include "app/automation/CVBAHost.h"
#include "app/automation/CVBAKorvaneDoc.h"
#include "app/automation/CVBAProjectEventSink.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "platform/com/ComError.h"
#include "platform/com/DispatchDriver.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"
#include "platform/vba/testing/FakeDispatch.h"
#include "platform/vba/testing/SharedSectorProject.h"
#include "platform/core/testing/TempFolder.h"

namespace {

using namespace korvane::automation;
using korvane::com::Variant;
using korvane::ui::testing::ScriptedBoxes;
using korvane::vba::testing::FakeDispatch;

// Points KORVANE_MACRO_DIR at a fresh temporary folder for as long as the object lives, so project
// files written by a test land there and go with it. The variable belongs to the whole process:
// with two of these alive, the later one decides the folder and the first to end removes the
// setting for both.
class MacroDir {
 public:
  MacroDir() {
    dir_ = korvane::testing::MakeTempFolder("korvane-macro");
    // The last argument, 1, replaces a value already set in the environment. With 0 a developer's
    // own setting would win, and the tests would work on that folder's project.
    setenv("KORVANE_MACRO_DIR", dir_.c_str(), 1);
  }
  ~MacroDir() {
    // The variable goes before the folder, so it does not name a deleted directory.
    unsetenv("KORVANE_MACRO_DIR");
    std::filesystem::remove_all(dir_);
  }
  // The default name is the project file that OpenProject reads and creates; other names give its
  // neighbours, such as the renamed Korvane.vb6.foreign.
  std::string File(const std::string& name = "Korvane.vb6") const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// The global object is made before any program exists and outlives the one in the inner block.
// Without a program GetApplication gives null rather than an error; with one, repeated calls give
// the same object, and the active document is still null because none is open.
TEST(VBAGlobal, ApplicationAndActiveDocumentAreReadOnlyAndNothingWithoutAProgram) {
  CVBAGlobal* g = CVBAGlobal::Create();
  EXPECT_EQ(g->GetApplication(), nullptr);
  {
    autotesting::FakeAutomationHost program;
    IDispatch* a = g->GetApplication();
    IDispatch* b = g->GetApplication();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Both calls returned the same pointer, but each added a reference, so two releases are
    // needed.
    a->Release();
    b->Release();
    EXPECT_EQ(g->GetActiveDocument(), nullptr);
    korvane::com::DispatchDriver d(g);
    EXPECT_EQ(d.Get("Application").pdispVal, GetAppDispatch(false));
    EXPECT_EQ(d.Get("activedocument").pdispVal, nullptr);
    // The two puts carry different kinds of value, a null object and an integer; both are refused,
    // so the refusal does not hang on the value's type.
    EXPECT_THROW(d.Put("Application", Variant(static_cast<IDispatch*>(nullptr))), korvane::com::ComError);
    EXPECT_THROW(d.Put("ActiveDocument", Variant(int32_t{1})), korvane::com::ComError);
    // Lets the application object go while the fake program it belongs to is still in scope.
    ReleaseAutoApp();
  }
  g->Release();
}

// The object answers its own interface id as well as IUnknown and IDispatch, always with the same dispatch.
TEST(VBAGlobal, AnswersItsOwnInterfaceIdAndNoOther) {
  CVBAGlobal* g = CVBAGlobal::Create();
  const struct {
    const GUID& iid;
    HRESULT result;
  } cases[] = {{IID_IUnknown, S_OK},
               {IID_IDispatch, S_OK},
               {IID_IVBAGlobal, S_OK},
               {IID_IDualAutoApp, E_NOINTERFACE},
               {IID_IDualAutoDoc, E_NOINTERFACE}};
  for (const auto& c : cases) {
    // Starts as a non-null dummy, so the null check for a refused id proves that QueryInterface
    // cleared the pointer itself.
    void* answer = reinterpret_cast<void*>(1);
    const HRESULT hr = g->QueryInterface(c.iid, &answer);
    EXPECT_EQ(hr, c.result);
    if (hr == S_OK) {
      EXPECT_EQ(answer, static_cast<IDispatch*>(g));
      // A successful QueryInterface added a reference. Giving it back in each pass keeps the count
      // at one, which the last line of the test relies on.
      g->Release();
    } else {
      EXPECT_EQ(answer, nullptr);
    }
  }
  // Zero here shows that no pass left a reference behind, the refused ids included.
  EXPECT_EQ(g->Release(), 0u);
}

// Macro tools read the object's members from its one type description; a member asked through it answers as the
// object does.
TEST(VBAGlobal, DescribesItsTwoReadOnlyMembers) {
  CVBAGlobal* g = CVBAGlobal::Create();
  UINT count = 0;
  ASSERT_EQ(g->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  // Non-null at first, so the check below shows that a bad index clears the result. There is one
  // type description, so index 0 is valid and 1 is already out of range.
  ITypeInfo* none = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(g->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);
  EXPECT_EQ(none, nullptr);

  korvane::com::ComPtr<ITypeInfo> ti;
  ASSERT_EQ(g->GetTypeInfo(0, 1033, &ti), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_IVBAGlobal);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  // An assertion, not an expectation: the loop below asks for functions 0 and 1 by index and needs
  // both to exist.
  ASSERT_EQ(attr->cFuncs, 2);
  // The attributes belong to the type description and must be handed back to it after the last
  // read of attr.
  ti->ReleaseTypeAttr(attr);
  const struct {
    const char* name;
    DISPID id;
  } members[] = {{"Application", CVBAGlobal::kApplication}, {"ActiveDocument", CVBAGlobal::kActiveDocument}};
  // Goes round the whole mapping for each member: function index to id, id to name, and name back
  // to id. The functions must come in the order of the members table, so index 0 is Application
  // and index 1 is ActiveDocument.
  for (UINT i = 0; i < std::size(members); ++i) {
    SCOPED_TRACE(members[i].name);
    FUNCDESC* f = nullptr;
    ASSERT_EQ(ti->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->memid, members[i].id);
    EXPECT_EQ(f->invkind, INVOKE_PROPERTYGET);  // no put: both are read-only
    EXPECT_EQ(f->cParams, 0);
    EXPECT_EQ(f->vtReturn, VT_DISPATCH);
    ti->ReleaseFuncDesc(f);
    BSTR name = nullptr;
    UINT got = 0;
    ASSERT_EQ(ti->GetNames(members[i].id, &name, 1, &got), S_OK);
    ASSERT_EQ(got, 1u);
    // GetNames passes ownership of the string to the caller, hence the Bstr wrapped around it
    // before the comparison.
    EXPECT_EQ(korvane::com::Bstr::Attach(name).ToAnsi(), members[i].name);
    korvane::com::Bstr asked(members[i].name);
    LPOLESTR names[] = {asked.Get()};
    MEMBERID id = 0;
    ASSERT_EQ(ti->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, members[i].id);
  }

  // The checks above need no running program, but Invoke does: without one the Application
  // property would answer null and the comparison with the real object would prove nothing.
  autotesting::FakeAutomationHost program;
  Variant app;
  ASSERT_EQ(ti->Invoke(static_cast<IDispatch*>(g), CVBAGlobal::kApplication, DISPATCH_PROPERTYGET, nullptr, &app,
                       nullptr, nullptr),
            S_OK);
  EXPECT_EQ(app.vt, VT_DISPATCH);
  EXPECT_EQ(app.pdispVal, GetAppDispatch(false));
  // The variant holds a reference to the application object and the type description may hold
  // others, so both are emptied before the application object is released and the global object's
  // last count is checked.
  app.Clear();
  ti.Reset();
  ReleaseAutoApp();
  EXPECT_EQ(g->Release(), 0u);
}

// Disable requests nest. Two disables and one enable leave the window disabled, so the callback
// has seen only false; the second enable brings the count to zero and adds true. The list
// therefore holds changes of state, not requests.
TEST(VBAHost, DisableRequestsAreCountedAndShutdownTwiceIsHarmless) {
  CVBAHost host;
  int window = 0;
  std::vector<bool> states;
  // The callback stands in for a real window call, so the address of a plain int is enough as a
  // window handle.
  host.enableWindow = [&](CVBAHost::Window, bool enable) { states.push_back(enable); };
  IDispatch* global = nullptr;
  ASSERT_TRUE(InitVBA(host, &window, &global));
  EXPECT_EQ(VBAHost(), &host);
  EXPECT_EQ(host.Runtime()->Options(), 0x400);
  EXPECT_EQ(host.Runtime()->GlobalObject(), global);
  EXPECT_EQ(host.Runtime()->MainWindow(), &window);
  host.DisableMainWindow();
  host.DisableMainWindow();
  host.EnableMainWindow();
  EXPECT_EQ(states, std::vector<bool>{false});
  host.EnableMainWindow();
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  // InitVBA handed this reference to the caller, who must release it apart from the host's own
  // shutdown.
  global->Release();
  host.Shutdown();
  // The second call finds the runtime already gone and must do nothing.
  host.Shutdown();
  EXPECT_EQ(VBAHost(), nullptr);
  EXPECT_EQ(host.Runtime(), nullptr);
}

// Runs scripts against the real application object with no document open. The first uses a member
// of Nothing and must fail with error 91; the second counts the open documents.
TEST(VBAHost, MacrosReachTheRealApplicationAndSeeNothingWithoutADocument) {
  autotesting::FakeAutomationHost program;
  CVBAHost host;
  ASSERT_TRUE(InitVBA(host, nullptr, nullptr));
  auto* rt = host.Runtime();
  rt->AddModule("Macros",
                "Sub NoDoc()\nActiveDocument.SpecView.SmoothTrace\nEnd Sub\n"
                "Sub Count()\nDim d, n As Long\nFor Each d In Application.Documents\n  n = n + 1\nNext\n"
                "If n = 0 And Application.ActiveDocument Is Nothing Then End\nEnd Sub\n");
  EXPECT_EQ(rt->Run("Macros", "NoDoc"), DISP_E_EXCEPTION);
  EXPECT_EQ(rt->LastError().number, 91);
  EXPECT_EQ(rt->LastError().line, 2);
  // The script reports its finding through End, which it reaches only if no documents were counted
  // and ActiveDocument is Nothing. A plain S_OK would mean that the condition was false.
  EXPECT_EQ(rt->Run("Macros", "Count"), korvane::vba::kRunStopped) << rt->LastError().text;
  ReleaseAutoApp();
}

// The macro host over the real application objects; Debug.Print lands in printed.
struct MacroHostWithOutput {
  bool Start() {
    if (!InitVBA(host, nullptr, nullptr)) return false;
    // The lambda keeps this, so the struct must stay where it is once Start has run; a copy or a
    // move would leave the output going to the old object.
    host.Runtime()->SetDebugOutput([this](const std::string& text) { printed += text; });
    return true;
  }
  // Declared before host, so it is built first and destroyed after it.
  autotesting::FakeAutomationHost program;
  CVBAHost host;
  std::string printed;
};

// Hand-written macros declare their variables with the program's classes and enumerations, and name a constant
// with its enumeration, as the type library names them; a name the library does not have stays undefined.
TEST(VBAHost, MacrosNameTheProgramsClassesEnumerationsAndConstants) {
  MacroHostWithOutput macros;
  ASSERT_TRUE(macros.Start());
  auto* rt = macros.host.Runtime();
  std::string& printed = macros.printed;
  // Each row is the body of one Sub. Debug.Print puts a space on each side of a non-negative
  // number and nothing between items, so kind 2 and mode 1 print as " 2  1 ", while two True
  // values run together. Names match in any letter case. kvTraceAddNew is a real constant, but not
  // one of KvSpectrumType, so naming it there must not compile.
  const struct {
    const char* declarations;
    const char* printed;  // null: the module does not compile
  } cases[] = {
      {"Dim app As Application, docs As Documents\nSet app = Application\nSet docs = app.Documents\n"
       "Debug.Print app.Name; docs.Count\n",
       "Korvane 0 \r\n"},
      {"Dim doc As Document, view As SpecView, chro As ChroView, setup As SpecSetup\n"
       "Set doc = ActiveDocument\nDebug.Print doc Is Nothing; view Is Nothing\n",
       "TrueTrue\r\n"},
      {"Dim kind As KvSpectrumType, mode As kvtracereplacemode\nkind = kvReflector\nmode = kvTraceAddNew\n"
       "Debug.Print kind; mode\n",
       " 2  1 \r\n"},
      {"Debug.Print KvSpectrumType.kvReflector; kvspecpeakdata2.KVSPECPEAK2ALL\n", " 2 -1 \r\n"},
      {"Debug.Print KvSpectrumType.kvTraceAddNew\n", nullptr},
      {"Dim d As Documentz\n", nullptr},
      {"Dim d As OldDocument\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declarations);
    printed.clear();
    const std::string text = std::string("Sub Run()\n") + c.declarations + "End Sub\n";
    // The module is added on the first pass only; later passes replace its text, so one row's
    // declarations cannot reach the next.
    if (rt->FindModule("Typed") < 0) rt->AddModule("Typed");
    const size_t module = static_cast<size_t>(rt->FindModule("Typed"));
    rt->SetModuleText(module, text);
    if (!c.printed) {
      // Check gives an empty optional when the module compiles. A row that must not compile ends
      // here and is not run.
      EXPECT_NE(rt->Check(module), std::nullopt);
      continue;
    }
    ASSERT_EQ(rt->Check(module), std::nullopt);
    EXPECT_EQ(rt->Run("Typed", "Run"), S_OK) << rt->LastError().text;
    EXPECT_EQ(printed, c.printed);
  }
  ReleaseAutoApp();
}

TEST(VBAHost, CreateObjectAndGetObjectMakeOnlyTheProgramsRegisteredClasses) {
  korvane::ui::testing::TempRegistry registry;
  MacroHostWithOutput macros;
  ASSERT_TRUE(macros.Start());
  auto* rt = macros.host.Runtime();
  std::string& printed = macros.printed;
  // One object is asked for through CreateObject with odd letter case, the other through GetObject
  // with its path left out. With no document open FullName is empty, so the line printed later is
  // "Korvane", a bar, nothing, and a bar.
  rt->AddModule("Macros",
                "Sub Made()\nDim a As Object, d As Object\nSet a = CreateObject(\"korvane.APPLICATION\")\n"
                "Set d = GetObject(, \"Korvane.Document\")\nDebug.Print a.Name; \"|\"; d.FullName; \"|\"\n"
                "End Sub\n");

  // Nothing registered: even the program's own names are refused.
  EXPECT_EQ(rt->Run("Macros", "Made"), DISP_E_EXCEPTION);
  EXPECT_EQ(rt->LastError().number, 429);

  ASSERT_EQ(RegisterAutomationClasses(), S_OK);
  EXPECT_EQ(rt->Run("Macros", "Made"), S_OK) << rt->LastError().text;
  EXPECT_EQ(printed, "Korvane||\r\n");
  EXPECT_EQ(CAutoApp::ClientObjects(), 0) << "the macro's objects are released at its end";
  // Tried while the program's classes are registered, so each refusal is down to the name: a
  // foreign class, the bare prefix, a version suffix and an empty name.
  for (const char* other : {"Scripting.Dictionary", "Korvane", "Korvane.Application.1", ""}) {
    SCOPED_TRACE(other);
    printed.clear();
    // On Error Resume Next carries the script past the failed Set so that it can print the error
    // itself; that is why Run answers S_OK although nothing was created. Index 0 is the Macros
    // module, the only one added.
    rt->SetModuleText(0, std::string("Sub Refused()\nOn Error Resume Next\nDim o As Object\nSet o = CreateObject(\"") +
                             other + "\")\nDebug.Print Err.Number; \"|\"; Err.Description\nEnd Sub\n");
    EXPECT_EQ(rt->Run("Macros", "Refused"), S_OK) << rt->LastError().text;
    EXPECT_EQ(printed, " 429 |ActiveX component can't create object\r\n");
  }
  RevokeAutomationClasses();
  ShutdownAutomation();
}

// Sets up a host whose scripts see fakes: the global object knows only Application, which leads to
// app, so a test can count what a script did from app's calls. Requests to close the window are
// collected in closes instead of being posted.
class MacroDocTest : public ::testing::Test {
 protected:
  MacroDocTest() {
    EXPECT_TRUE(InitVBA(host, &window, &global));
    host.postClose = [this](CVBAHost::Window w) { closes.push_back(w); };
    // Must follow InitVBA, which installs the real global object; the other way round the fake
    // would be replaced.
    host.Runtime()->SetGlobalObject(fake.Get());
    fake->KnowsOnly({"Application"});
    fake->SetChild("Application", app.Get());
  }
  ~MacroDocTest() override {
    // The reference InitVBA gave out; it stays null if the start failed.
    if (global) global->Release();
  }
  void SetMacros(const std::string& text) {
    auto* rt = host.Runtime();
    // Reuses the module when it exists, so a second call replaces the whole text rather than
    // adding a second module.
    if (rt->FindModule("Macros") < 0) rt->AddModule("Macros");
    rt->SetModuleText(static_cast<size_t>(rt->FindModule("Macros")), text);
  }

  // Declared before host, so the folder setting is in place before the host starts and the folder
  // is deleted only after the host is gone.
  MacroDir dir;
  int window = 0;
  CVBAHost host;
  IDispatch* global = nullptr;
  korvane::com::ComPtr<FakeDispatch> fake = FakeDispatch::Create("global"), app = FakeDispatch::Create("app");
  std::vector<CVBAHost::Window> closes;
};

// A new project is written to disk as soon as it is opened, so it is not modified until a macro
// changes. The second host starts from the file alone, so finding Macros.Hello there shows that
// the save reached the disk.
TEST_F(MacroDocTest, ANewProjectIsWrittenToTheUsersFolderAndAnExistingOneKeepsItsName) {
  {
    CVBAKorvaneDoc doc(host);
    ASSERT_TRUE(doc.OpenProject());
    EXPECT_EQ(doc.m_strProjectName, "KorvaneProject");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File()));
    EXPECT_FALSE(doc.IsModified());
    SetMacros("Sub Hello()\nEnd Sub\n");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.SaveProject());
  }
  CVBAHost second;
  ASSERT_TRUE(InitVBA(second, nullptr, nullptr));
  CVBAKorvaneDoc doc(second);
  ASSERT_TRUE(doc.OpenProject());
  // The document's own name field is filled only when it starts a new project. For an existing
  // file it stays empty, and the runtime holds the name read from the file.
  EXPECT_EQ(doc.m_strProjectName, "");
  EXPECT_EQ(second.Runtime()->ProjectName(), "KorvaneProject");
  EXPECT_TRUE(doc.MacroExists("Macros.Hello"));
}

TEST_F(MacroDocTest, AForeignFileIsKeptAsideAndAnUnwritablePlaceFailsTheStart) {
  // The second pass writes foreign text over the project made by the first. Korvane.vb6.foreign is
  // taken by then, so the next file becomes Korvane.vb6.foreign2 and the earlier one is not
  // overwritten.
  for (const char* expected : {"Korvane.vb6.foreign", "Korvane.vb6.foreign2"}) {
    std::ofstream(dir.File()) << "someone else's file";
    ScriptedBoxes boxes;
    boxes.expect("The file " + dir.File() + " is not a Korvane macro project; it was renamed to " + dir.File(expected) +
                 " and a new project was started.");
    CVBAKorvaneDoc doc(host);
    ASSERT_TRUE(doc.OpenProject());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File(expected)));
  }
  std::filesystem::remove(dir.File());
  // A folder in the file's place makes the open fail whatever rights the tests run with, which a
  // read-only file would not do for an administrator.
  std::filesystem::create_directory(dir.File());
  ScriptedBoxes boxes;
  boxes.expect("Failed to open Korvane VBA file:" + dir.File() + "\nPlease make sure the file is writeable.");
  CVBAKorvaneDoc doc(host);
  EXPECT_FALSE(doc.OpenProject());
  // The mask keeps only the icon bits of the box type, so the check does not depend on which
  // buttons the box had.
  EXPECT_EQ(boxes.shown().at(0).type & 0xF0, korvane::ui::MB_ICONHAND);
}

// A damaged project whose module streams share sectors would have the start read far more than the file holds: it
// is set aside like any unreadable project and the program starts with a new one.
TEST_F(MacroDocTest, AProjectClaimingMoreThanItsFileIsSetAside) {
  ASSERT_TRUE(korvane::vba::testing::WriteSharedSectorProject(dir.File(), 40, 64 << 10));
  const auto ReadAll = [](const std::string& path) {
    std::string bytes;
    ReadRegularFile(path, size_t{1} << 24, bytes);
    return bytes;
  };
  // Taken before the start, so the renamed file can be compared byte for byte: setting a project
  // aside must not change its content.
  const std::string crafted = ReadAll(dir.File());
  ScriptedBoxes boxes;
  boxes.expect("The file " + dir.File() + " is not a Korvane macro project; it was renamed to " +
               dir.File("Korvane.vb6.foreign") + " and a new project was started.");
  CVBAKorvaneDoc doc(host);
  ASSERT_TRUE(doc.OpenProject());
  EXPECT_EQ(ReadAll(dir.File("Korvane.vb6.foreign")), crafted);
  EXPECT_EQ(host.Runtime()->ProjectName(), "KorvaneProject");
  // A separate runtime reads the project path again, which shows that a loadable project now
  // stands where the damaged one was.
  korvane::vba::MacroRuntime reread;
  EXPECT_EQ(reread.Load(dir.File()), S_OK);
}

// The project-event connection: the editor's save request writes the project through it, a failed write comes back
// with its error information, the connection holds a lock on the program and goes with the document.
TEST_F(MacroDocTest, TheProjectEventConnectionSavesAndReportsFailures) {
  autotesting::FakeAutomationHost program;
  auto doc = std::make_unique<CVBAKorvaneDoc>(host);
  ASSERT_TRUE(doc->OpenProject());
  // The open project's event connection holds this one lock; it drops to zero when the document is
  // deleted below.
  EXPECT_EQ(program.locks, 1);
  SetMacros("Sub Saved()\nEnd Sub\n");
  ASSERT_EQ(host.Runtime()->RequestSave(), S_OK);
  EXPECT_FALSE(doc->IsModified());
  {
    // Loads the file into a fresh runtime, so the text compared comes from the disk and not from
    // the host's memory.
    korvane::vba::MacroRuntime saved;
    ASSERT_EQ(saved.Load(dir.File()), S_OK);
    ASSERT_EQ(saved.ModuleCount(), 1u);
    EXPECT_EQ(saved.ModuleText(0), "Sub Saved()\nEnd Sub\n");
  }
  // The file's place taken by a folder: the write fails, the event answers the failure with its description.
  std::filesystem::remove(dir.File());
  std::filesystem::create_directory(dir.File());
  SetMacros("Sub Lost()\nEnd Sub\n");
  const HRESULT hr = host.Runtime()->RequestSave();
  EXPECT_TRUE(FAILED(hr));
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the thread's current error object and clears it, so it has to come
  // straight after the failed call, before other COM work can replace it.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  const korvane::com::ComError error(hr, info);
  EXPECT_FALSE(error.Description().empty());
  EXPECT_EQ(error.Source(), "Korvane");
  // A failed write must leave the project marked as modified, or the change would be taken for
  // saved and lost.
  EXPECT_TRUE(doc->IsModified());

  // Error information for the events only; the second interface's one method fails.
  doc.reset();
  EXPECT_EQ(program.locks, 0);
  EXPECT_EQ(host.Runtime()->RequestSave(), S_FALSE);  // disconnected with the document
  // A sink made on its own has no document behind it. It still takes a lock, and it answers both
  // events with S_OK.
  korvane::com::ComPtr<CVBAProjectEventSink> sink = CVBAProjectEventSink::Create();
  ASSERT_NE(sink.Get(), nullptr);
  EXPECT_EQ(program.locks, 1);
  EXPECT_EQ(sink->InterfaceSupportsErrorInfo(korvane::vba::IID_IVbaProjectEvents), S_OK);
  EXPECT_EQ(sink->InterfaceSupportsErrorInfo(IID_IVbaProjectEventsAux), S_FALSE);
  korvane::com::ComPtr<IVbaProjectEventsAux> aux;
  ASSERT_EQ(sink->QueryInterface(IID_IVbaProjectEventsAux, reinterpret_cast<void**>(aux.GetAddressOf())), S_OK);
  EXPECT_EQ(aux->Answer(), E_FAIL);
  EXPECT_EQ(sink->SaveRequested(), S_OK);  // nothing to save for
  EXPECT_EQ(sink->Changed(), S_OK);
  // aux and sink are two references to one object, so the lock goes only after both have been
  // dropped.
  aux.Reset();
  sink.Reset();
  EXPECT_EQ(program.locks, 0);
}

// The part before the first dot is the module, the rest is the macro. A name with no dot or with
// an empty half gives E_FAIL without a box; a well-formed name that matches nothing gives a box
// and DISP_E_MEMBERNOTFOUND.
TEST_F(MacroDocTest, MacroNamesSplitAtTheFirstDot) {
  CVBAKorvaneDoc doc(host);
  ASSERT_TRUE(doc.OpenProject());
  SetMacros("Sub Run1()\nApplication.Ping\nEnd Sub\nPrivate Sub Hidden()\nEnd Sub\nSub Ends()\nEnd\nEnd Sub\n");
  for (const char* bad : {"x", ".x", "x."}) {
    EXPECT_EQ(doc.RunMacro(bad), E_FAIL) << bad;
    EXPECT_FALSE(doc.MacroExists(bad)) << bad;
  }
  EXPECT_EQ(doc.RunMacro("macros.run1"), S_OK);
  EXPECT_EQ(app->Calls().size(), 1u);
  // End stops the runtime early, which Run reports as kRunStopped; RunMacro turns that into
  // success.
  EXPECT_EQ(doc.RunMacro("Macros.Ends"), S_OK);
  // MacroExists also finds private macros.
  EXPECT_TRUE(doc.MacroExists("Macros.Hidden"));
  ScriptedBoxes boxes;
  // Splits into module Macros and macro "Run1.x", not into Run1 with something after it, so
  // nothing is found although Run1 exists.
  boxes.expect("The macro \"Macros.Run1.x\" cannot be found.");
  EXPECT_EQ(doc.RunMacro("Macros.Run1.x"), DISP_E_MEMBERNOTFOUND);
}

// Follows the recorder from idle, state 0, to recording, state 2, and back. RecordLine answers 1
// when it took the line and 0 when it did not, which includes being called while idle.
TEST_F(MacroDocTest, RecorderStatesAndCodes) {
  CVBAKorvaneDoc doc(host);
  ASSERT_TRUE(doc.OpenProject());
  EXPECT_EQ(doc.RecordLine("\tApplication.Ping"), 0);
  EXPECT_EQ(doc.StopRecording(), kNotRecording);
  // The name becomes part of the Sub header, so one holding parentheses and a line break would
  // write extra code into the module. It is refused before any text or state changes.
  EXPECT_EQ(doc.StartRecording("x()\nSub Evil", ""), E_INVALIDARG);
  EXPECT_EQ(doc.m_nRecordState, 0);
  EXPECT_EQ(host.Runtime()->ModuleText(0), "");
  ASSERT_EQ(doc.StartRecording("Rec", "a description"), S_OK);
  EXPECT_EQ(doc.m_nRecordState, 2);
  EXPECT_EQ(doc.StartRecording("Rec2", ""), kAlreadyRecording);
  EXPECT_EQ(doc.RecordLine("\tApplication.Ping"), 1);
  {
    ScriptedBoxes boxes;
    boxes.expect("Error recording macro!");
    // A line break inside the recorded line would split the string literal and leave a macro that
    // does not compile. The line is dropped and recording ends, but the lines taken before it are
    // kept and closed with End Sub, so the macro still runs.
    EXPECT_EQ(doc.RecordLine("\tActiveDocument.SpecView.SaveAs \"a\nb\""), 0);
  }
  EXPECT_EQ(doc.m_nRecordState, 0);
  EXPECT_EQ(doc.RecordLine("\tApplication.Ping"), 0);
  EXPECT_EQ(host.Runtime()->ModuleText(0), "Sub Rec()\n\tApplication.Ping\nEnd Sub\n");
  EXPECT_EQ(doc.RunMacro("Macros.Rec"), S_OK);
  EXPECT_EQ(app->Calls().size(), 1u);
}

// A script asks to close the document it is running from. The window's close is refused and the
// document's is put off; once the run has ended, both happen.
TEST_F(MacroDocTest, CloseWaitsForTheOutermostRun) {
  // On the heap because the close callback deletes it.
  CVBAKorvaneDoc* doc = new CVBAKorvaneDoc(host);
  ASSERT_TRUE(doc->OpenProject());
  SetMacros("Sub Outer()\nApplication.Close\nApplication.Ping\nEnd Sub\n");
  bool closed = false;
  BOOL mayClose = TRUE;
  app->On("Close", [&](FakeDispatch&, DISPPARAMS*, VARIANT*, EXCEPINFO*) {
    host.QueryClose(&mayClose, &window);
    // False means that the close was put off. The callback runs only after the script's Ping,
    // inside the outer RunMacro, so RunMacro must not touch the document once it has called it.
    EXPECT_FALSE(doc->RequestClose([&] {
      closed = true;
      delete doc;
    }));
    return S_OK;
  });
  EXPECT_EQ(doc->RunMacro("Macros.Outer"), S_OK);
  EXPECT_FALSE(mayClose);
  EXPECT_TRUE(closed);
  EXPECT_EQ(app->Calls().size(), 2u);  // the run went on to its end first
  // The host remembers the QueryClose it refused and asks for the close again, once, when the run
  // is over.
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0], &window);
  BOOL again = FALSE;
  // With no macro running, the same question is answered with TRUE.
  host.QueryClose(&again, &window);
  EXPECT_TRUE(again);
}

}  // namespace
