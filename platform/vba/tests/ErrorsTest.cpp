#include <gtest/gtest.h>

#include <thread>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"
#include "platform/vba/tests/MacroFixture.h"

namespace korvane::vba::testing {
namespace {

using Errors = MacroFixture;

constexpr IID IID_IWidget{0x7a41c0de, 0x61, 0x4e2b, {0x9f, 0x10, 0x61, 0x61, 0x0e, 0x01, 0x02, 0x03}};
struct IWidget : IDispatch {
  static constexpr IID iid = IID_IWidget;
};

// A server object that fails the way plain IDispatch servers may: the code as Invoke's own answer, or an empty
// exception record, with its text only as the thread's error information. It vouches for that information (through
// ISupportErrorInfo) on IDispatch, on its own interface only (named by its type description), or not at all.
class Widget : public com::ComObject<Widget, IWidget, ISupportErrorInfo> {
 public:
  enum class Vouches { ForDispatch, ForOwnInterface, Never };
  explicit Widget(Vouches vouches) : vouches_(vouches) {}

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    const bool yes = (vouches_ == Vouches::ForDispatch && riid == IID_IDispatch) ||
                     (vouches_ == Vouches::ForOwnInterface && riid == IID_IWidget);
    return yes ? S_OK : S_FALSE;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    static const com::DispatchTable none{std::vector<com::DispatchEntry>{}};
    return com::CreateDispatchTypeInfo(IID_IWidget, &none, out);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const char16_t* const kMembers[] = {u"refuse", u"emptyrecord", u"record"};
    for (DISPID i = 0; i < 3; ++i)
      if (EqualsNoCase(Utf16ToUtf8(names[0]), Utf16ToUtf8(kMembers[i]))) {
        std::fill(ids, ids + count, i + 1);
        return S_OK;
      }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* e, UINT*) override {
    const HRESULT reported = com::ReportError(E_FAIL, IID_IWidget, "Korvane.Widget", "Spectrum 4 is not in the file");
    if (id == 1) return reported;
    if (id == 2) return DISP_E_EXCEPTION;  // the record left as the caller cleared it
    e->wCode = 1003;
    e->bstrDescription = SysAllocString(u"Unexpected Failure in Record method");
    e->bstrSource = SysAllocString(u"Korvane.Record");
    return DISP_E_EXCEPTION;
  }

 private:
  Vouches vouches_;
};

TEST_F(Errors, AnObjectsOwnErrorInformationNamesTheFailure) {
  using V = Widget::Vouches;
  const std::string told = "Spectrum 4 is not in the file";
  struct Case {
    V vouches;
    const char* member;
    int number;
    std::string text, source;
  } cases[] = {
      {V::ForDispatch, "Refuse", kErrAutomation, told, "Korvane.Widget"},
      {V::ForOwnInterface, "Refuse", kErrAutomation, told, "Korvane.Widget"},
      {V::ForOwnInterface, "EmptyRecord", kErrAutomation, told, "Korvane.Widget"},
      // Information the object does not vouch for may be another call's: not shown.
      {V::Never, "Refuse", kErrAutomation, "Automation error", ""},
      {V::Never, "EmptyRecord", kErrAutomation, "Automation error", ""},
      // A filled record is the object's word, whatever the thread holds.
      {V::ForDispatch, "Record", 1003, "Unexpected Failure in Record method", "Korvane.Record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " vouching " + std::to_string(static_cast<int>(c.vouches)));
    com::ComPtr<IWidget> widget;
    ASSERT_EQ(Widget::CreateInstance(widget.GetAddressOf(), c.vouches), S_OK);
    doc->SetChild("Widget", widget.Get());
    sink.texts.clear();
    ASSERT_EQ(RunBody(std::string("Dim n As Long\nActiveDocument.Widget.") + c.member), DISP_E_EXCEPTION);
    const MacroError& e = rt.LastError();
    EXPECT_EQ(e.kind, MacroError::Kind::Runtime);
    EXPECT_EQ(e.number, c.number);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.line, 3);
    rt.ReportError(DISP_E_EXCEPTION);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0],
              "Run-time error " + std::to_string(c.number) + ": " + c.text + "\nin Module1.Test, line 3");
  }
  doc->SetChild("Widget", nullptr);
}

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
      {"Dim i As Long\nFor i = 2147483646 To 2147483647\nNext", kErrOverflow, 3},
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
      {"Option Explicit\nSub Test()\nApplication.Report 1\nx = 1\nEnd Sub", "Variable not defined", 4, 1},
      {"Sub Test()\nApplication.Report 1\nx 1\nEnd Sub", "Sub or Function not defined", 3, 1},
      {"Sub Test()\nApplication.Report 1\n  Dim s\n  s = \"abc\nEnd Sub", "Expected: \"", 4, 7},
      {"Sub Test()\nApplication.Report 1\nNext\nEnd Sub", "Next without For", 3, 1},
      {"Sub Test()\nApplication.Report 1\nIf True Then\nEnd Sub", "Block If without End If", 3, 1},
      {"Sub Test()\nApplication.Report 1\nDo\nEnd Sub", "Do without Loop", 3, 1},
      {"Sub Test()\nApplication.Report 1\nWith Application\nEnd Sub", "Expected: End With", 3, 1},
      {"Sub Test()\nApplication.Report 1\nWhile True\nEnd Sub", "While without Wend", 3, 1},
      {"Sub Test()\nApplication.Report 1\nSelect Case 1\nEnd Sub", "Select Case without End Select", 3, 1},
      {"Sub Test()\nApplication.Report 1\nSelect Case 1\nApplication.Report 2\nEnd Select\nEnd Sub",
       "Statements and labels invalid between Select Case and first Case", 4, 1},
      {"Sub Test()\nApplication.Report 1\nLoop\nEnd Sub", "Loop without Do", 3, 1},
      {"Sub Test()\nApplication.Report 1\nWend\nEnd Sub", "Wend without While", 3, 1},
      {"Sub Test()\nApplication.Report 1\n", "Expected: End Sub", 3, 1},
      {"Sub Test()\nApplication.Report 1\nEnd Sub\nFunction F()\n", "Expected: End Function", 5, 1},
      {"Sub Test()\nApplication.Report 1\nEnd Function\n", "Expected: End Sub", 3, 5},
      {"Sub Test()\nApplication.Report 1\nDim a As Long: a = 1 b\nEnd Sub", "Expected: end of statement", 3, 22},
      {"Sub Test()\nApplication.Report 1\nApplication.Report 1 + _\n  2 +\nEnd Sub", "Expected: expression", 4, 6},
      {"Sub Test()\nApplication.Report 1\nGoTo Nowhere\nEnd Sub", "Label not defined", 3, 6},
      {"Sub Test()\nApplication.Report 1\nOn Error GoTo Nowhere\nEnd Sub", "Label not defined", 3, 15},
      {"Sub Test()\nApplication.Report 1\nOn 2 GoTo A, B\nEnd Sub", "On ... GoTo and On ... GoSub are not supported", 3,
       4},
      {"Sub Test()\nApplication.Report 1\nA:\nA:\nEnd Sub", "Duplicate label", 4, 1},
      {"Sub Test()\nApplication.Report 1\nExit Function\nEnd Sub", "Exit Function not allowed in Sub or Property", 3,
       6},
      {"Sub Test()\nApplication.Report 1\nDim a(2)\nReDim a(3)\nEnd Sub", "Array already dimensioned", 4, 7},
      {"Sub Test()\nApplication.Report 1\nDim n As Long\nReDim n(3)\nEnd Sub", "Expected: array", 4, 7},
      {"Sub Test()\nApplication.Report 1\nDim a(n)\nEnd Sub", "Constant expression required", 3, 7},
      // Module-level bounds and constants have no procedure to hold a variable or a call.
      {"Dim a(n)\nSub Test()\nEnd Sub", "Constant expression required", 1, 7},
      {"Sub Test()\nEnd Sub\nDim a(Helper(1))\nFunction Helper(x)\nEnd Function", "Constant expression required", 3, 7},
      {"Const K = Len(q)\nSub Test()\nEnd Sub", "Constant expression required", 1, 15},
      {"Sub Test()\nApplication.Report 1\nConst K = 2\nK = 3\nEnd Sub", "Assignment to constant not permitted", 4, 1},
      {"Sub Test()\nApplication.Report 1\nF 1, 2\nEnd Sub\nSub F(a)\nEnd Sub",
       "Wrong number of arguments or invalid property assignment", 3, 3},
      {"Sub Test()\nApplication.Report 1\nF\nEnd Sub\nSub F(a)\nEnd Sub", "Argument not optional", 3, 1},
      {"Sub Test()\nApplication.Report 1\nF b:=1\nEnd Sub\nSub F(a)\nEnd Sub", "Named argument not found", 3, 3},
      // The library's functions take the names of their parameters, each once, and none leaves a required one out.
      {"Sub Test()\nApplication.Report 1\nMsgBox Prompt:=\"x\", Titel:=\"Run\"\nEnd Sub", "Named argument not found", 3,
       21},
      {"Sub Test()\nApplication.Report 1\nx = Array(Item:=1)\nEnd Sub", "Named argument not found", 3, 11},
      {"Sub Test()\nApplication.Report 1\nx = InStr(String1:=\"a\", String1:=\"b\", String2:=\"c\")\nEnd Sub",
       "Named argument already specified", 3, 25},
      {"Sub Test()\nApplication.Report 1\nx = Mid(\"abc\", String:=\"b\")\nEnd Sub", "Named argument already specified",
       3, 16},
      {"Sub Test()\nApplication.Report 1\nx = Mid(Start:=2)\nEnd Sub", "Argument not optional", 3, 5},
      {"Sub Test()\nApplication.Report 1\nMsgBox Title:=\"Run\"\nEnd Sub", "Argument not optional", 3, 1},
      {"Sub Test()\nApplication.Report 1\nDim a(1)\nx = UBound(Dimension:=1)\nEnd Sub", "Argument not optional", 4, 5},
      {"Sub Test()\nApplication.Report 1\nDim a(1)\nx = LBound(a, Rank:=1)\nEnd Sub", "Named argument not found", 4,
       15},
      {"Sub Test()\nApplication.Report 1\nEnd Sub\nSub F(Optional a, b)\nEnd Sub", "Expected: Optional", 4, 19},
      {"Sub Test()\nApplication.Report 1\nEnd Sub\nSub F(ParamArray a())\nEnd Sub\nSub F()\nEnd Sub",
       "Ambiguous name detected: F", 6, 5},
      {"Sub Test()\nApplication.Report 1\nEnd Sub\nSub Fa()\nEnd Sub\nSub fA()\nEnd Sub", "Ambiguous name detected: fA",
       6, 5},
      {"Sub Test()\nApplication.Report &H1G\nEnd Sub", "Expected: end of statement", 2, 23},
      {"Sub Test()\nApplication.Report #2026-02-30#\nEnd Sub", "Invalid date", 2, 20},
      // Left out of the language, each at its line.
      {"Sub Test()\nApplication.Report 1\nEnd Sub\nDeclare Function GetTickCount Lib \"kernel32\" () As Long",
       "Declare statements are not supported", 4, 1},
      {"Sub Test()\nApplication.Report 1\n  Type Point\nEnd Sub", "Invalid inside procedure", 3, 3},
      {"Sub Test()\nEnd Sub\nProperty Get P()\nEnd Property", "Property procedures are not supported", 3, 1},
      {"Implements Foo\nSub Test()\nEnd Sub", "Implements is not supported", 1, 1},
      {"Public Event Done()\nSub Test()\nEnd Sub", "Events are not supported", 1, 8},
      {"VERSION 1.0 CLASS\nSub Test()\nEnd Sub", "Class modules and forms are not supported", 1, 1},
      {"Sub Test()\nApplication.Report 1\nGoSub X\nX:\nEnd Sub", "GoSub is not supported", 3, 1},
      // Functions left out on purpose, called or as statements; a procedure or variable of that name is not.
      {"Sub Test()\nApplication.Report 1\nShell \"ls\"\nEnd Sub", "Shell is not supported", 3, 1},
      {"Sub Test()\nApplication.Report 1\nx = Pmt(0.1, 10, 1000)\nEnd Sub", "Pmt is not supported", 3, 5},
      {"Option Explicit\nSub Test()\nApplication.Report 1\nDim n\nn = Loc(1)\nEnd Sub", "Loc is not supported", 5, 5},
      {"Option Explicit\nSub Test()\nApplication.Report 1\nDim n\nn = rate\nEnd Sub", "Variable not defined", 5, 5},
      {"Sub Test()\nApplication.Report 1\nSaveSetting \"a\", \"b\", \"c\", 1\nEnd Sub", "SaveSetting is not supported",
       3, 1},
      {"Sub Test()\nApplication.Report 1\nApplication.Report LenB(\"ab\") + CDec(1)\nEnd Sub", "LenB is not supported",
       3, 20},
      {"Sub Test()\nloc = 1\nRate 2\nEnd Sub\nSub Rate(x)\nEnd Sub\nSub F()\nx = MidB$(1)\nEnd Sub",
       "MidB$ is not supported", 8, 5},
      {"Sub Test()\nApplication.Report 1\nDim n As Long\nDim n\nEnd Sub", "Duplicate declaration in current scope", 4,
       5},
      {"Sub Test()\nApplication.Report 1\nDim a(2) As Long\nDim b, a(2) As Integer\nEnd Sub",
       "Duplicate declaration in current scope", 4, 8},
      {"Sub Test()\nApplication.Report 1\nDim a(2) As Long\nDim a As Long\nEnd Sub",
       "Duplicate declaration in current scope", 4, 5},
      {"Sub Test()\nApplication.Report 1\nDim s As String\n  Dim s(0) As String\nEnd Sub",
       "Duplicate declaration in current scope", 4, 7},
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
  // A recursive Function called from deep inside a long expression ends the same way, not with the thread's stack.
  std::string deep = "Function F(n)\nIf n > 0 Then F = F(n - 1)";
  for (int i = 0; i < 900; ++i) deep += " + 1";
  deep += "\nEnd Function\nSub Test()\nApplication.Report F(250)\nEnd Sub\n";
  rt.SetModuleText(0, deep);
  ASSERT_EQ(rt.Run("Module1", "Test"), DISP_E_EXCEPTION);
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

// A loop's test and step are a statement each however the loop is run, so the monitor and the budget fall due at
// the same pass every time. Each pass takes three statements (test, report, step) after the first one.
TEST_F(Errors, LoopStatementsCountTowardTheMonitorAndTheBudget) {
  const std::string loop = "For n = 1 To 100000000\nApplication.Report n\nNext";
  StopAfter monitor(3);
  rt.SetRunMonitor(&monitor);
  rt.SetMainWindow(&monitor);
  EXPECT_EQ(RunBody(loop), kRunStopped);
  EXPECT_EQ(CountCalls(*app, "report"), 1023u);  // stopped before statement 3,072, the 1,024th report
  rt.SetRunMonitor(nullptr);
  rt.SetMainWindow(nullptr);
  const std::pair<uint64_t, size_t> kBudgets[] = {{4999, 1666}, {5000, 1666}, {5001, 1667}};
  for (const auto& [budget, reports] : kBudgets) {
    app->ClearCalls();
    rt.SetStepBudget(budget);
    ASSERT_EQ(RunBody(loop), DISP_E_EXCEPTION);
    EXPECT_EQ(rt.LastError().number, kErrUserInterrupt);
    EXPECT_EQ(CountCalls(*app, "report"), reports) << budget;
  }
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
