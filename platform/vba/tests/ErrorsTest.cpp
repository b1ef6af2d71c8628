#include <gtest/gtest.h>

#include <thread>

#include "platform/vba/tests/MacroFixture.h"

namespace korvane::vba::testing {
namespace {

using Errors = MacroFixture;

TEST_F(Errors, RunTimeErrorsKeepVbaNumbersAndSayWhere) {
  doc->Lacks("Missing");
  auto failWith = [](HRESULT hr) { return [hr](FakeDispatch&, DISPPARAMS*, VARIANT*, EXCEPINFO*) { return hr; }; };
  doc->On("NeedsArg", failWith(DISP_E_PARAMNOTFOUND));
  doc->On("TooMany", failWith(DISP_E_BADPARAMCOUNT));
  doc->On("Broken", failWith(E_FAIL));
  spec->On("SmoothTrace", [](FakeDispatch&, DISPPARAMS*, VARIANT*, EXCEPINFO* e) {
    e->wCode = 1003;
    e->bstrDescription = SysAllocString(u"Unexpected Failure in SmoothTrace method");
    return DISP_E_EXCEPTION;
  });
  struct Case {
    const char* body;
    int number;
    int line;
  } cases[] = {
      {"Dim x\nx = Chr(256)", kErrInvalidCall, 2},
      {"Dim i\nFor i = 1 To 3 Step 0\nNext", kErrInvalidCall, 2},
      {"Dim i As Integer\ni = 32767\ni = i + 1", kErrOverflow, 3},
      {"Dim x\nx = 2147483647 + 1", kErrOverflow, 2},
      {"Dim a(16777216) As Long", kErrOutOfMemory, 1},
      {"Dim a(2) As Long\na(3) = 1", kErrSubscript, 2},
      {"Dim a(2) As Long, x\nx = UBound(a, 2)", kErrSubscript, 2},
      {"Dim x\nx = 1 \\ 0", kErrDivisionByZero, 2},
      {"Dim x\nx = 1 / 0", kErrDivisionByZero, 2},
      {"Dim n As Long\nn = \"abc\"", kErrTypeMismatch, 2},
      {"Dim n As Long\nIf \"maybe\" Then n = 1", kErrTypeMismatch, 2},
      {"Dim o As Object\no.Foo", kErrObjectNotSet, 2},
      {"Dim n As Long\nn.Foo", kErrObjectRequired, 2},
      {"ActiveDocument.Missing", kErrNoSuchMember, 1},
      {"ActiveDocument.NeedsArg", kErrArgNotOptional, 1},
      {"ActiveDocument.TooMany 1, 2", kErrWrongArgCount, 1},
      {"ActiveDocument.Broken", kErrAutomation, 1},
      {"Dim s As String\ns = \"a\"\nActiveDocument.SpecView.SmoothTrace", 1003, 3},
  };
  for (const Case& c : cases) {
    sink.texts.clear();
    ASSERT_EQ(RunBody(c.body), DISP_E_EXCEPTION) << c.body;
    const MacroError& e = rt.LastError();
    EXPECT_EQ(e.kind, MacroError::Kind::Runtime) << c.body;
    EXPECT_EQ(e.number, c.number) << c.body << ": " << e.text;
    EXPECT_EQ(e.line, c.line + 1) << c.body;  // after "Sub Test()"
    EXPECT_EQ(e.module, "Module1");
    EXPECT_EQ(e.procedure, "Test");
  }
  rt.ReportError(DISP_E_EXCEPTION);
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], "Run-time error 1003: Unexpected Failure in SmoothTrace method\nin Module1.Test, line 4");
  EXPECT_EQ(sink.types[0], 0x30u);
  ASSERT_EQ(RunBody("Dim n As Long\nn = \"abc\""), DISP_E_EXCEPTION);
  EXPECT_EQ(rt.LastError().text, "Type mismatch");
}

TEST_F(Errors, CompileErrorsGiveLineAndColumnAndRunNothing) {
  struct Case {
    std::string text;
    const char* message;
    int line, column;
  } cases[] = {
      {"Sub Test()\nApplication.Report 1\nx = 1\nEnd Sub", "Variable not defined", 3, 1},
      {"Sub Test()\nApplication.Report 1\n  Dim s\n  s = \"abc\nEnd Sub", "Expected: \"", 4, 7},
      {"Sub Test()\nApplication.Report 1\nNext\nEnd Sub", "Next without For", 3, 1},
      {"Sub Test()\nApplication.Report 1\nIf True Then\nEnd Sub", "Block If without End If", 3, 1},
      {"Sub Test()\nApplication.Report 1\nDo\nEnd Sub", "Do without Loop", 3, 1},
      {"Sub Test()\nApplication.Report 1\nWith Application\nEnd Sub", "Expected: End With", 3, 1},
      {"Sub Test()\nApplication.Report 1\nLoop\nEnd Sub", "Loop without Do", 3, 1},
      {"Sub Test()\nApplication.Report 1\n", "Expected: End Sub", 3, 1},
      {"Sub Test()\nApplication.Report 1\nDim a As Long: a = 1\nEnd Sub",
       "Several statements on one line are not supported", 3, 14},
      {"Sub Test()\nApplication.Report 1\nApplication.Report 1 + _\nEnd Sub", "Line continuation is not supported", 3,
       24},
      {"Sub Test()\nApplication.Report 1\nApplication.Report &H10\nEnd Sub",
       "Hexadecimal and octal numbers are not supported", 3, 20},
      {"Sub Test()\nApplication.Report 1\nApplication.Report 2 ^ 3\nEnd Sub", "The ^ operator is not supported", 3, 22},
      {"Sub Test()\nApplication.Report 1\nDim a(1, 2)\nEnd Sub", "Arrays of more than one dimension are not supported",
       3, 8},
      {"Sub Test()\nApplication.Report 1\nOn Error Resume Next\nEnd Sub", "On Error and On ... GoTo are not supported",
       3, 1},
      {"Sub Test()\nApplication.Report 1\nSelect Case 1\nEnd Sub", "Select Case is not supported", 3, 1},
      {"Sub Test()\nApplication.Report 1\nEnd Sub\nFunction F()\nEnd Function", "Function procedures are not supported",
       4, 1},
      {"Sub Test(x)\nEnd Sub", "Parameters are not supported", 1, 10},
      {"Sub Test()\nApplication.Report 1\nDim n As Long\nDim n\nEnd Sub", "Duplicate declaration in current scope", 4,
       5},
      {"Sub Test()\nApplication.Report 1\nDim n As Long\nSet n = Application\nEnd Sub", "Object required", 4, 5},
      {"Sub Test()\nApplication.Report 1\nExit For\nEnd Sub", "Exit For not within For...Next", 3, 1},
      {"Sub Test()\nApplication.Report 1\nApplication.Report 1,\nEnd Sub", "Expected: expression", 3, 22},
      {std::string("Sub Test()\nApplication.Report 1\nApplication.Report \"a") + '\0' + "b\"\nEnd Sub",
       "Invalid character", 3, 22},
      {"Sub Test()\nApplication.Report 1\nApplication.Report \"\xC3(\"\nEnd Sub", "Invalid character", 3, 21},
      {"Sub Test()\nApplication.Report 1\nTest 5\nEnd Sub", "Wrong number of arguments or invalid property assignment",
       3, 6},
  };
  for (const Case& c : cases) {
    app->ClearCalls();
    rt.SetModuleText(0, c.text);
    ASSERT_EQ(rt.Run("Module1", "Test"), DISP_E_EXCEPTION) << c.text;
    const MacroError& e = rt.LastError();
    EXPECT_EQ(e.kind, MacroError::Kind::Compile) << c.text;
    EXPECT_EQ(e.text, c.message) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    EXPECT_TRUE(app->Calls().empty()) << c.text;
  }
  rt.ReportError(DISP_E_EXCEPTION);
  EXPECT_EQ(sink.texts.back(),
            "Compile error: Wrong number of arguments or invalid property assignment\n"
            "in module Module1, line 3");
}

TEST_F(Errors, HostileSourcesGiveCompileErrorsWithoutDeepRecursion) {
  std::string ifs = "Sub Test()\n";
  for (int i = 0; i < 1000; ++i) ifs += "If True Then\n";
  for (int i = 0; i < 1000; ++i) ifs += "End If\n";
  ifs += "End Sub\n";
  std::string parens =
      "Sub Test()\nApplication.Report " + std::string(10000, '(') + "1" + std::string(10000, ')') + "\nEnd Sub\n";
  std::string chain = "Sub Test()\nApplication.Report 1";
  while (chain.size() < 100000) chain += " + 1";
  chain += "\nEnd Sub\n";
  std::string lineIfs = "Sub Test()\n";
  for (int i = 0; i < 1000; ++i) lineIfs += "If True Then ";
  lineIfs += "Application.Report 1\nEnd Sub\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {{ifs, "Too many nested blocks"},
               {parens, "Expression too complex"},
               {chain, "Expression too complex"},
               {lineIfs, "Too many nested blocks"}};
  for (const Case& c : cases) {
    rt.SetModuleText(0, c.text);
    ASSERT_EQ(rt.Run("Module1", "Test"), DISP_E_EXCEPTION);
    EXPECT_EQ(rt.LastError().text, c.message);
  }
  // Deep but allowed nesting and a long string literal run.
  std::string fine = "Sub Test()\n";
  for (int i = 0; i < 100; ++i) fine += "If True Then\n";
  fine += "Application.Report \"" + std::string(100000, 'x') + "\"\n";
  for (int i = 0; i < 100; ++i) fine += "End If\n";
  rt.SetModuleText(0, fine + "End Sub\n");
  ASSERT_EQ(rt.Run("Module1", "Test"), S_OK) << rt.LastError().text;
  EXPECT_EQ(Text(Reported()).size(), 100000u);
}

TEST_F(Errors, RecursionStopsAtTheDepthLimit) {
  ASSERT_EQ(RunBody("Test"), DISP_E_EXCEPTION);
  EXPECT_EQ(rt.LastError().number, kErrOutOfStack);
  // Running itself by name through the program counts toward the same depth.
  int deepest = 0;
  app->On("RunMacroByName", [&](FakeDispatch&, DISPPARAMS*, VARIANT*, EXCEPINFO*) {
    if (rt.LastError().kind == MacroError::Kind::None) deepest++;
    const HRESULT hr = rt.Run("Module1", "Test");
    return SUCCEEDED(hr) ? S_OK : E_FAIL;
  });
  rt.SetModuleText(0, "Sub Test()\nApplication.RunMacroByName\nEnd Sub\n");
  EXPECT_EQ(rt.Run("Module1", "Test"), DISP_E_EXCEPTION);
  EXPECT_EQ(CountCalls(*app, "runmacrobyname"), static_cast<size_t>(MacroRuntime::kMaxDepth));
  (void)deepest;
}

class StopAfter : public RunMonitor {
 public:
  explicit StopAfter(int polls) : left_(polls) {}
  bool Poll() override {
    ++polls;
    return --left_ > 0;
  }
  int polls = 0;

 private:
  int left_;
};

TEST_F(Errors, EndlessLoopsEndAtTheMonitorOrTheStepBudget) {
  StopAfter monitor(3);
  rt.SetRunMonitor(&monitor);
  rt.SetMainWindow(&monitor);
  EXPECT_EQ(RunBody("Do\nLoop"), kRunStopped);
  EXPECT_EQ(monitor.polls, 3);
  // A statement of 50 ms or more is followed by a poll at once.
  StopAfter slow(1);
  rt.SetRunMonitor(&slow);
  app->On("Slow", [](FakeDispatch&, DISPPARAMS*, VARIANT*, EXCEPINFO*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return S_OK;
  });
  EXPECT_EQ(RunBody("Application.Slow\nApplication.Report 1"), kRunStopped);
  EXPECT_TRUE(AllReported().empty());
  // Without a main window nobody can press Stop: the budget ends the run.
  rt.SetRunMonitor(nullptr);
  rt.SetMainWindow(nullptr);
  rt.SetStepBudget(5000);
  ASSERT_EQ(RunBody("Do\nLoop"), DISP_E_EXCEPTION);
  EXPECT_EQ(rt.LastError().number, kErrUserInterrupt);
}

TEST_F(Errors, QueryCloseRefusesWhileARunIsOnTheStack) {
  bool during = true;
  app->On("Check", [&](FakeDispatch&, DISPPARAMS*, VARIANT*, EXCEPINFO*) {
    during = rt.QueryClose();
    return S_OK;
  });
  ASSERT_EQ(RunBody("Application.Check"), S_OK);
  EXPECT_FALSE(during);
  EXPECT_TRUE(rt.QueryClose());
}

}  // namespace
}  // namespace korvane::vba::testing
