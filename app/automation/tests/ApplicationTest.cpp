// The Application object over a recording host: properties, output-window tabs, macros, parameters and the
// lifecycle of client objects.
#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoColl.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

using namespace korvane::automation;
using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::DispatchDriver;
using korvane::com::Variant;

namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CAutoApp::CreateInstance(app.GetAddressOf()), S_OK); }
  void TearDown() override {
    app.Reset();
    ShutdownAutomation();
  }
  DispatchDriver Driver() { return DispatchDriver(app.Get()); }

  autotesting::FakeAutomationHost host;
  ComPtr<IDualAutoApp> app;
};

TEST_F(ApplicationTest, NamesAndPaths) {
  EXPECT_EQ(Driver().Get("Name").ToString(), "Korvane");
  EXPECT_EQ(Driver().Get(DISPID_VALUE).ToString(), "Korvane");
  EXPECT_EQ(Driver().Get("FullName").ToString(), "/opt/korvane/bin/Korvane");
  EXPECT_EQ(Driver().Get("Path").ToString(), "/opt/korvane/bin/");
  Bstr name;
  EXPECT_EQ(app->get__Name(name.Out()), S_OK);
  EXPECT_EQ(name.ToAnsi(), "Korvane");
  // Read-only properties have no put.
  EXPECT_THROW(Driver().Put("Name", Variant("x")), korvane::com::ComError);
  try {
    Driver().Put("Documents", Variant(1));
  } catch (const korvane::com::ComError& e) {
    EXPECT_EQ(e.Error(), DISP_E_MEMBERNOTFOUND);
  }
}

TEST_F(ApplicationTest, MainWindowStates) {
  host.iconic = true;
  EXPECT_FALSE(Driver().Get("Visible").ToBool()) << "a minimised window reads as not visible";
  Driver().Put("Visible", Variant(true));
  EXPECT_EQ(host.calls.back(), "ShowMainWindow 9");
  EXPECT_TRUE(Driver().Get("Visible").ToBool());
  Driver().Put("IsIconic", Variant(true));
  EXPECT_EQ(host.calls.back(), "ShowMainWindow 2");
  EXPECT_TRUE(Driver().Get("IsIconic").ToBool());
  Driver().Put("IsIconic", Variant(false));
  EXPECT_EQ(host.calls.back(), "ShowMainWindow 9");
  Driver().Put("Visible", Variant(false));
  EXPECT_EQ(host.calls.back(), "ShowMainWindow 0");

  host.mainWindow = false;
  host.calls.clear();
  EXPECT_FALSE(Driver().Get("Visible").ToBool());
  Driver().Put("Visible", Variant(true));
  Driver().Call("Quit");
  Driver().Call("OutputWindowDisplay", {Variant(int16_t(0))});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(Driver().Get("ActiveDocument").Type(), VT_DISPATCH);
  EXPECT_EQ(Driver().Get("ActiveDocument").pdispVal, nullptr);
}

TEST_F(ApplicationTest, OutputWindowTabs) {
  struct Case {
    const char* method;
    std::vector<Variant> args;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"OutputWindowDisplay", {Variant(int16_t(1))}, {"ActivatePane 3"}},
      {"OutputWindowSort", {Variant(int16_t(0)), Variant(int16_t(2))}, {"ActivatePane 0"}},
      {"OutputWindowSort", {Variant(int16_t(5)), Variant(int16_t(2))}, {"ActivatePane 2", "SortPane 2 2 scoped"}},
      {"OutputWindowSort", {Variant(int16_t(6)), Variant(int16_t(1))}, {"ActivatePane 1", "SortPane 1 1 scoped"}},
      {"OutputWindowWrite", {Variant(int16_t(1)), Variant("x")}, {}},
      {"OutputWindowWrite", {Variant(int16_t(0)), Variant("line")}, {"ActivatePane 0", "WritePane line scoped"}},
      {"OutputWindowPrint", {Variant(int16_t(4))}, {"ActivatePane 6", "PrintPane scoped"}},
      {"OutputWindowCopy", {Variant(int16_t(2))}, {"ActivatePane 4", "CopyPane scoped"}},
      {"OutputWindowClear", {Variant(int16_t(3))}, {"ActivatePane 5", "ClearPane scoped"}},
      {"OutputWindowClear", {Variant(int16_t(-1))}, {}},
      {"OutputWindowDisplay", {Variant(int16_t(7))}, {}},
      {"PrintAllViews", {}, {"PrintAllViews scoped"}},
      {"Quit", {}, {"PostClose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    host.calls.clear();
    Driver().Call(c.method, c.args);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_FALSE(host.inAutomationCall);
  }
}

TEST_F(ApplicationTest, ApplicationSwitches) {
  Driver().Put("OutputWindowAutoVisibility", Variant(false));
  EXPECT_FALSE(Driver().Get("OutputWindowAutoVisibility").ToBool());
  EXPECT_TRUE(host.suppressed);
  Driver().Put("OutputWindowAutoVisibility", Variant(true));
  EXPECT_TRUE(Driver().Get("OutputWindowAutoVisibility").ToBool());

  Driver().Put("OutputWindowVisible", Variant(true));
  EXPECT_EQ(host.calls.back(), "ShowOutputBar 1 force");
  EXPECT_TRUE(Driver().Get("OutputWindowVisible").ToBool());

  Driver().Put("RestoreSettingsFromFile", Variant(true));
  EXPECT_EQ(host.settingsSource, 2);
  EXPECT_TRUE(Driver().Get("RestoreSettingsFromFile").ToBool()) << "outside a file open the file's settings apply";
  Driver().Put("RestoreSettingsFromFile", Variant(false));
  EXPECT_EQ(host.settingsSource, 1);
  host.useFileSettings = false;
  EXPECT_FALSE(Driver().Get("RestoreSettingsFromFile").ToBool());
  host.settingsSource = 0;
  EXPECT_TRUE(Driver().Get("RestoreSettingsFromFile").ToBool());

  host.history.Set(1, 1, 0);
  Driver().Put("EnableProcessingHistory", Variant(false));
  EXPECT_EQ(host.history.enableState, 0);
  EXPECT_EQ(host.history.actionOnClose, 1);
  EXPECT_EQ(host.history.showDialog, 0);
  EXPECT_FALSE(Driver().Get("EnableProcessingHistory").ToBool());

  Driver().Put("AutomatedProcessing", Variant(int32_t(5)));
  EXPECT_TRUE(host.quiet);
  EXPECT_TRUE(Driver().Get("AutomatedProcessing").ToBool());

  Driver().Put("DefaultFilePath", Variant("/data/run/"));
  EXPECT_EQ(host.calls.back(), "SetDefaultDataPath /data/run/");
  Driver().Put("DefaultFilePath", Variant("/data/run"));
  EXPECT_EQ(host.calls.back(), "SetDefaultDataPath /data/");
  host.calls.clear();
  Driver().Put("DefaultFilePath", Variant(""));
  Driver().Put("DefaultFilePath", Variant("run"));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(Driver().Get("DefaultFilePath").ToString(), "/data/");

  // Without automatic-macro settings: FALSE, empty, and puts do nothing.
  Driver().Put("FileOpenMacroEnabled", Variant(true));
  Driver().Put("FileCloseMacro", Variant("Module1.Closing"));
  EXPECT_FALSE(Driver().Get("FileOpenMacroEnabled").ToBool());
  EXPECT_EQ(Driver().Get("FileCloseMacro").ToString(), "");
}

TEST_F(ApplicationTest, MacroNames) {
  host.macroNames = {"Module1.A", "Module1.B", "Macros.Recorded"};
  Variant names(int32_t(99));  // a stale value is cleared, not leaked
  LONG count = 0;
  ASSERT_EQ(app->GetAllMacroNames(&names, &count), S_OK);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(names.vt, VT_ARRAY | VT_BSTR);
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(names.parray, 1, &lower);
  SafeArrayGetUBound(names.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 2);
  BSTR* data = nullptr;
  SafeArrayAccessData(names.parray, reinterpret_cast<void**>(&data));
  EXPECT_EQ(Bstr::Copy(data[2]).ToAnsi(), "Macros.Recorded");
  SafeArrayUnaccessData(names.parray);

  host.macroNames.clear();
  ASSERT_EQ(app->GetAllMacroNames(&names, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(names.vt, VT_ARRAY | VT_BSTR) << "no macros: an empty array";

  host.hasProject = false;
  ASSERT_EQ(app->GetAllMacroNames(&names, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(names.vt, VT_EMPTY);

  host.assigned[2] = "Module1.Three";
  Variant assigned;
  ASSERT_EQ(app->GetAssignedMacroNames(&assigned, &count), S_OK);
  EXPECT_EQ(count, 10);
  SafeArrayAccessData(assigned.parray, reinterpret_cast<void**>(&data));
  EXPECT_EQ(Bstr::Copy(data[0]).ToAnsi(), "");
  EXPECT_EQ(Bstr::Copy(data[2]).ToAnsi(), "Module1.Three");
  SafeArrayUnaccessData(assigned.parray);

  host.hasProject = true;
  EXPECT_TRUE(Driver().Call("RunMacroByName", {Variant("Module1.A")}).ToBool());
  EXPECT_EQ(host.calls.back(), "RunMacro Module1.A scoped");
}

TEST_F(ApplicationTest, ParametersAreSharedAndHoldValues) {
  ComPtr<IDualAutoApp> other;
  ASSERT_EQ(CAutoApp::CreateInstance(other.GetAddressOf()), S_OK);
  EXPECT_EQ(DispatchDriver(other.Get()).Get("AppParam1").Type(), VT_EMPTY);
  Driver().Put("AppParam1", Variant(int32_t(42)));
  EXPECT_EQ(DispatchDriver(other.Get()).Get("AppParam1").lVal, 42);

  // A variable passed by reference is stored by value: changing the variable later changes nothing.
  LONG variable = 7;
  VARIANT byRef;
  byRef.vt = VT_I4 | VT_BYREF;
  byRef.plVal = &variable;
  ASSERT_EQ(app->put_AppParam2(byRef), S_OK);
  variable = 8;
  Variant read;
  ASSERT_EQ(other->get_AppParam2(&read), S_OK);
  EXPECT_EQ(read.vt, VT_I4);
  EXPECT_EQ(read.lVal, 7);

  // An array and the Application itself are kept as copies and references.
  SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 3);
  Driver().Put("AppParam1", Variant::FromArray(array));
  EXPECT_EQ(Driver().Get("AppParam1").vt, VT_ARRAY | VT_R8);
  Driver().Put("AppParam1", Variant(static_cast<IDispatch*>(app.Get())));
  EXPECT_EQ(Driver().Get("AppParam1").vt, VT_DISPATCH);
  Driver().Put("AppParam1", Variant());
}

TEST_F(ApplicationTest, TwoClientsShareDocumentsAndTheLastOneRestoresExit) {
  EXPECT_EQ(CAutoApp::ClientObjects(), 1);
  EXPECT_TRUE(host.startedAsServer) << "Exit is disabled while serving";
  EXPECT_FALSE(host.systemCloseEnabled);
  ComPtr<IDualAutoApp> second;
  ASSERT_EQ(CAutoApp::CreateInstance(second.GetAddressOf()), S_OK);
  Variant a = Driver().Get("Documents"), b = DispatchDriver(second.Get()).Get("Documents");
  EXPECT_EQ(a.pdispVal, b.pdispVal);
  EXPECT_EQ(DispatchDriver(a.pdispVal).Get("Application").pdispVal, static_cast<IDispatch*>(second.Get()))
      << "the collection names the newest client object";

  second.Reset();
  EXPECT_EQ(DispatchDriver(a.pdispVal).Get("Application").pdispVal, static_cast<IDispatch*>(app.Get()));
  EXPECT_TRUE(host.startedAsServer);
  app.Reset();
  EXPECT_EQ(CAutoApp::ClientObjects(), 0);
  EXPECT_FALSE(host.startedAsServer);
  EXPECT_TRUE(host.systemCloseEnabled);
  EXPECT_EQ(host.locks, 0);
  EXPECT_FALSE(host.programEnded);
  // The program's own object is named once no client object is left.
  ASSERT_NE(GetAutoApp(), nullptr);
  EXPECT_EQ(DispatchDriver(a.pdispVal).Get("Application").pdispVal, GetAppDispatch(false));
}

TEST_F(ApplicationTest, WithoutUserControlTheLastReleaseEndsTheProgram) {
  host.userControl = false;
  app.Reset();
  EXPECT_TRUE(host.programEnded);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "CloseAll ask scoped"), 0);
}

TEST_F(ApplicationTest, AnEnumeratorsLockKeepsTheProgramAndDocumentsCloseUnderAScope) {
  host.userControl = false;
  Variant documents = Driver().Get("Documents");
  ComPtr<IEnumVARIANT> enumerator;
  {
    Variant e = DispatchDriver(documents.pdispVal).Get(DISPID_NEWENUM);
    ASSERT_EQ(e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.GetAddressOf())), S_OK);
  }
  app.Reset();
  EXPECT_FALSE(host.programEnded);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"CloseAll ask scoped", "CloseMacroProject scoped"}));
  EXPECT_FALSE(host.inAutomationCall);
  enumerator.Reset();
  EXPECT_TRUE(host.programEnded);
}

TEST_F(ApplicationTest, TheProgramsOwnObjectTakesNoLockAndIsKeptUntilReleased) {
  app.Reset();
  host.startedAsServer = false;
  CAutoApp* own = GetAutoApp();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->IsInternal());
  EXPECT_EQ(GetAutoApp(), own);
  EXPECT_EQ(host.locks, 0);
  EXPECT_FALSE(host.startedAsServer);
  EXPECT_EQ(CAutoApp::ClientObjects(), 0);
  IDispatch* dispatch = GetAppDispatch(true);
  EXPECT_EQ(DispatchDriver(dispatch).Get("Name").ToString(), "Korvane");
  ReleaseAutoApp();
  // A reference a macro still holds stays usable.
  EXPECT_EQ(DispatchDriver(dispatch).Get("Name").ToString(), "Korvane");
  dispatch->Release();
}

}  // namespace
