// The language as hand-written macros use it: each case a module whose Sub Test prints with Debug.Print, with the
// text it prints and the run-time error it ends with (0: none).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/testing/Growth.h"
#include "platform/vba/tests/MacroFixture.h"

namespace korvane::vba::testing {
namespace {

class Language : public MacroFixture {
 protected:
  Language() {
    rt.SetDebugOutput([this](const std::string& text) { printed += text; });
  }

  struct Case {
    const char* source;    // a whole module, or a body for Sub Test when it has no "Sub "
    const char* expected;  // Debug.Print's text, lines joined by '|'
    int error = 0;         // the run-time error the run ends with
    int line = 0;          // and its line, when given
  };

  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      printed.clear();
      std::string text = c.source;
      if (text.find("Sub ") == std::string::npos) text = "Sub Test()\n" + text + "\nEnd Sub\n";
      rt.SetModuleText(0, text);
      const HRESULT hr = rt.Run("Module1", "Test");
      // Lines joined by '|', each without the space printed after a number at its end.
      std::string got;
      size_t from = 0;
      for (size_t p = printed.find("\r\n");; p = printed.find("\r\n", from)) {
        std::string line = printed.substr(from, p == std::string::npos ? std::string::npos : p - from);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (p == std::string::npos) {
          got += line;
          break;
        }
        got += line + "|";
        from = p + 2;
      }
      if (!got.empty() && got.back() == '|') got.pop_back();
      EXPECT_EQ(got, c.expected) << c.source;
      if (c.error) {
        EXPECT_EQ(hr, DISP_E_EXCEPTION) << c.source;
        EXPECT_EQ(rt.LastError().kind, MacroError::Kind::Runtime) << c.source << ": " << rt.LastError().text;
        EXPECT_EQ(rt.LastError().number, c.error) << c.source;
        if (c.line) {
          EXPECT_EQ(rt.LastError().line, c.line) << c.source;
        }
      } else {
        EXPECT_EQ(hr, S_OK) << c.source << ": " << rt.LastError().text << " (line " << rt.LastError().line << ")";
      }
    }
  }

  std::string printed;
};

TEST_F(Language, ProceduresTakeParametersAndReturnValues) {
  RunCases({
      // Function value by assignment to its name; recursion.
      {"Function Fact(n As Long) As Long\nIf n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\nEnd Function\n"
       "Sub Test()\nDebug.Print Fact(10)\nEnd Sub",
       " 3628800"},
      // ByRef is the default; ByVal copies; parentheses around a variable pass its value.
      {"Sub Bump(a As Long, ByVal b As Long)\na = a + 1\nb = b + 1\nEnd Sub\n"
       "Sub Test()\nDim x As Long, y As Long\nBump x, y\nCall Bump(x, y)\nBump (x), y\nDebug.Print x; y\nEnd Sub",
       " 2  0"},
      // A Variant passed to a typed ByRef parameter goes by value.
      {"Sub SetIt(s As String)\ns = \"set\"\nEnd Sub\nSub Test()\nDim v\nv = \"old\"\nSetIt v\nDebug.Print v\nEnd Sub",
       "old"},
      // Optional with a default, IsMissing, named arguments, skipped arguments.
      {"Function F(a, Optional b = 10, Optional c) As String\nF = a & \"/\" & b & \"/\" & IsMissing(c)\nEnd Function\n"
       "Sub Test()\nDebug.Print F(1)\nDebug.Print F(1, 2, 3)\nDebug.Print F(c:=5, a:=0)\nDebug.Print F(7, , 8)\nEnd "
       "Sub",
       "1/10/True|1/2/False|0/10/False|7/10/False"},
      // ParamArray collects the rest.
      {"Function Total(ParamArray xs()) As Double\nDim v\nFor Each v In xs\nTotal = Total + v\nNext\nEnd Function\n"
       "Sub Test()\nDebug.Print Total(1, 2.5, 3); Total()\nEnd Sub",
       " 6.5  0"},
      // Exit Function/Sub, a Function called as a statement, Private procedures.
      {"Private Function Half(x)\nHalf = x / 2\nExit Function\nHalf = -1\nEnd Function\n"
       "Sub Test()\nHalf 3\nDebug.Print Half(3)\nExit Sub\nDebug.Print \"no\"\nEnd Sub",
       " 1.5"},
      // Arrays by reference: the callee's ReDim reaches the caller.
      {"Sub Grow(a() As Long)\nReDim Preserve a(UBound(a) + 2)\na(UBound(a)) = 9\nEnd Sub\n"
       "Sub Test()\nDim a() As Long\nReDim a(1)\na(1) = 4\nGrow a\nDebug.Print UBound(a); a(1); a(3)\nEnd Sub",
       " 3  4  9"},
      // The depth limit stays.
      {"Function Deep(n)\nDeep = Deep(n + 1)\nEnd Function\nSub Test()\nDebug.Print Deep(1)\nEnd Sub", "", 28},
      // An untyped parameter is ByRef too: a typed variable takes the value back, converted to its type.
      {"Sub Bump(n): n = n + 1: End Sub\nSub SetIt(v)\nv = \"12\"\nEnd Sub\nSub Fill(arr)\narr(1) = 2.5\nEnd Sub\n"
       "Sub Test()\nDim a As Long, d(1) As Double: Bump a: Call Bump(a)\nBump (a)\nDebug.Print a; TypeName(a)\n"
       "SetIt a\nFill d\nDebug.Print a + 1; d(1)\nEnd Sub",
       " 2 Long| 13  2.5"},
      {"Sub SetIt(v)\nv = \"x\"\nEnd Sub\nSub Test()\nDim a As Long\nSetIt a\nEnd Sub", "", 13},
  });
}

TEST_F(Language, DeclarationsAndScope) {
  RunCases({
      // Module-level variables are shared and keep their values between calls of one run; Const at both levels.
      {"Option Explicit\nPrivate count As Long\nPublic Const Stride = 5\nSub Add()\nConst Twice = Stride * 2\n"
       "count = count + Twice\nEnd Sub\nSub Test()\nAdd\nAdd\nDebug.Print count\nEnd Sub",
       " 20"},
      // Static keeps its value between calls.
      {"Function Counter() As Long\nStatic n As Long\nn = n + 1\nCounter = n\nEnd Function\n"
       "Sub Test()\nCounter\nCounter\nDebug.Print Counter()\nEnd Sub",
       " 3"},
      // Without Option Explicit an undeclared name is a Variant.
      {"total = 0\nFor i = 1 To 4\ntotal = total + i\nNext\nDebug.Print total; i", " 10  5"},
      // Bounds, several dimensions, Option Base, ReDim Preserve and Erase.
      {"Option Base 1\nSub Test()\nDim m(1 To 3, 0 To 2) As Long, b(2)\nm(3, 2) = 7\n"
       "Debug.Print LBound(m, 1); UBound(m, 2); m(3, 2); LBound(b)\n"
       "Dim d() As String\nReDim d(2)\nd(2) = \"x\"\nReDim Preserve d(5)\nDebug.Print d(2); UBound(d)\n"
       "Erase d\nDebug.Print UBound(d)\nEnd Sub",
       " 1  2  7  1|x 5", 9, 12},
      {"Dim a(2) As Long\na(3) = 1", "", 9, 3},
      // Array's elements count from the module's Option Base; Split's always from 0.
      {"Option Base 1\nSub Test()\nDim a, s\na = Array(3, 1, 2)\ns = Split(\"x,y\", \",\")\n"
       "Debug.Print LBound(a); UBound(a); a(1); LBound(Array()); UBound(Array()); LBound(s)\nEnd Sub",
       " 1  3  3  1  0  0"},
      // Bounds that declare a variable of their own.
      {"Dim p\nReDim list(k + 2)\nDebug.Print UBound(list)", " 2"},
      // User-defined types: records and arrays of them, members read and written, passed ByRef, copied whole.
      {"Type Peak\nMass As Double\nHeight As Long\nLabel As String\nPos(1 To 2) As Long\nEnd Type\n"
       "Private Type Spectrum\nTitle As String\nBest As Peak\nEnd Type\nPrivate top As Peak\n"
       "Sub Lift(p As Peak, by As Long)\np.Height = p.Height + by\nEnd Sub\n"
       "Sub Test()\nDim p As Peak, q As Peak, s As Spectrum, list() As Peak, i As Long\n"
       "p.Mass = 524.3: p.Height = 100: p.Label = \"a\": p.Pos(2) = 7\nq = p\nq.Height = 5\nLift p, 10\n"
       "ReDim list(1 To 3)\nFor i = 1 To 3\nlist(i).Height = i * 10\nNext\nReDim Preserve list(1 To 4)\nlist(4) = q\n"
       "s.Best = p\ns.Best.Mass = 1.5\ntop.Label = \"t\"\n"
       "Debug.Print p.Mass; p.Height; p.Label; p.Pos(2); q.Height; list(2).Height; list(4).Height; list(4).Label; "
       "s.Best.Mass; p.Mass; top.Label; TypeName(p.Height); list(4).Pos(1); TypeName(s.Best)\nEnd Sub",
       " 524.3  110 a 7  5  20  5 a 1.5  524.3 tLong 0 Peak"},
      {"Type Peak\nHeight As Integer\nEnd Type\nSub Test()\nDim p As Peak\np.Height = 40000\nEnd Sub", "", 6, 6},
      // Enum members are Long constants, counted on from the one before.
      {"Enum Shade\nLight\nDark = 5\nDeep\nNone = -1\nEnd Enum\nPrivate Enum Flags\nfA = &H1\nfB = fA * 2\n"
       "fC = fA Or fB\nEnd Enum\nSub Test()\nDim s As Shade\ns = Deep\n"
       "Debug.Print Light; Dark; s; Shade.None; fC; TypeName(Deep); TypeName(s)\nDim a(Deep) As Long\n"
       "Debug.Print UBound(a)\nEnd Sub",
       " 0  5  6 -1  3 LongLong| 6"},
      {"Dim m()\nReDim m(1, 1)\nReDim Preserve m(1, 3)\nm(1, 3) = 2\nDebug.Print m(1, 3)\nReDim Preserve m(2, 3)", " 2",
       9, 7},
      // Typed variables coerce on assignment, with banker's rounding and overflow.
      {"Dim i As Integer, l As Long, s As String, b As Boolean, d As Double\ni = 2.5\nl = 3.5\ns = 12\nb = 1\n"
       "d = \"1.25\"\nDebug.Print i; l; s; b; d\ni = 40000",
       " 2  4 12True 1.25", 6, 9},
  });
}

// User types and Enums are declared at module level, members by name and with constant values.
TEST_F(Language, MisdeclaredTypesAndRecordStatementsAreCompileErrors) {
  const std::pair<const char*, const char*> kRefused[] = {
      {"Type Peak\nH As Long\nEnd Type\nSub Test()\nDim p As Peak\np = 5\nEnd Sub", "Type mismatch"},
      {"Type Peak\nH As Long\nEnd Type\nSub Test()\nDim p As Peak\np.Width = 5\nEnd Sub",
       "Method or data member not found"},
      {"Type Peak\nH As Long\n", "Expected: End Type"},
      {"Enum E\nA = Rnd\nEnd Enum", "Constant expression required"},
      {"Enum E\nA\nA\nEnd Enum", "Duplicate declaration in current scope"},
      {"Enum E\nA\nEnd Enum\nSub Test()\nDebug.Print E.B\nEnd Sub", "Method or data member not found"},
      // Files opened For Binary or Random cannot have their records read or written.
      {"Sub Test()\nDim x As Long\nGet #1, , x\nEnd Sub", "Get, Put and Seek are not supported"},
      {"Sub Test()\nPut #1, 3, 5\nEnd Sub", "Get, Put and Seek are not supported"},
      {"Sub Test()\nSeek #1, 10\nEnd Sub", "Get, Put and Seek are not supported"},
  };
  for (const auto& [text, message] : kRefused) {
    rt.SetModuleText(0, text);
    const std::optional<CompileError> error = rt.Check(0);
    ASSERT_TRUE(error) << text;
    EXPECT_EQ(error->text, message) << text;
  }
}

// Public module-level variables and constants are names in every module of the project; Private ones are not.
TEST_F(Language, PublicNamesOfOneModuleReachTheOthers) {
  const std::string globals =
      "Public total As Long, data() As Double\nPrivate hidden As Long\nGlobal label\n"
      "Public Const Rate = 2.5, Size = 3\nPrivate Const Secret = 9\n"
      "Function Twice() As Long\nTwice = total * 2\nEnd Function\n"
      "Function PeekHidden() As Long\nPeekHidden = hidden\nEnd Function\n"
      "Sub Bump()\ntotal = total + 1\nEnd Sub\n"
      "Function Echo()\nEcho = mark\nEnd Function\n"
      "Function Both()\nBoth = Top * 2\nEnd Function\n"
      "Public Enum Mode\nmFast = 2\nmSlow\nEnd Enum\nPrivate Enum Inner\niHidden = 7\nEnd Enum\n";
  ASSERT_EQ(rt.AddModule("Globals", globals), S_OK);
  RunCases({
      // Read and written from here and from the declaring module's own procedures, with its declared type.
      {"total = 4\nBump\nDebug.Print total; Twice(); total * Rate\ntotal = 2.6\nlabel = \"x\"\n"
       "Debug.Print total; label",
       " 5  10  12.5| 3 x"},
      // By reference to a procedure of this module.
      {"Sub Inc(x As Long)\nx = x + 10\nEnd Sub\nSub Test()\nInc total\nDebug.Print Twice()\nEnd Sub", " 20"},
      // Another module's dynamic array, redimensioned here, keeps its element type.
      {"ReDim data(2)\ndata(2) = 1.5\nDebug.Print UBound(data); data(2); TypeName(data)", " 2  1.5 Double()"},
      // A Public Const is a constant here too (array bounds).
      {"Dim a(1 To Size) As Long\nDebug.Print UBound(a)", " 3"},
      // A Private variable of another module is no name here: an implicit Variant of this procedure.
      {"hidden = 5\nDebug.Print hidden; PeekHidden()", " 5  0"},
      // This procedure's and this module's own names come first.
      {"Dim total As Long\ntotal = 7\nDebug.Print total; Twice()", " 7  0"},
      {"Private total As String\nSub Test()\ntotal = \"mine\"\nDebug.Print total; Twice()\nEnd Sub", "mine 0"},
      // Named with their module, also this module's own.
      {"Private total As String\nConst Here = 4\nSub Test()\nDim data\nGlobals.total = 3\nModule1.total = \"own\"\n"
       "ReDim data(0)\nData(0) = 2\nDebug.Print Globals.total; Module1.total; Globals.Rate * Module1.Here; "
       "Data(0); Globals.Twice(); IsArray(Globals.data)\nEnd Sub",
       " 3 own 10  2  6 True"},
      // The other way round: the other module reads this one's Public variable.
      {"Public mark As String\nSub Test()\nmark = \"here\"\nDebug.Print Echo()\nEnd Sub", "here"},
      // A Public Enum's members are constants here; a Private one's are not.
      {"Debug.Print mSlow; IsEmpty(iHidden)", " 3 True"},
      // Constants each module takes from the other.
      {"Public Const Top = Size + 5\nSub Test()\nDebug.Print Top; Both()\nEnd Sub", " 8  16"},
      // A loop counter may be a module-level, Static or other module's Public variable.
      {"Private i As Integer\nSub Show()\nDebug.Print i;\nEnd Sub\n"
       "Sub Test()\nFor i = 1 To 3 Step 2\nShow\nNext i\nDebug.Print\nDebug.Print i; TypeName(i)\nEnd Sub",
       " 1  3| 5 Integer"},
      {"Private v\nSub Show()\nDebug.Print v;\nEnd Sub\nSub Test()\nFor Each v In Array(\"a\", \"b\")\nShow\nNext v\n"
       "End Sub",
       "ab"},
      {"Static n As Integer\nFor n = 1 To 2\nNext\nFor total = 1 To 3\nNext total\nDebug.Print n; total; Twice()",
       " 3  4  8"},
  });
  // Under Option Explicit another module's Private names are undeclared.
  for (const char* body : {"hidden = 1", "Debug.Print Secret"}) {
    rt.SetModuleText(0, std::string("Option Explicit\nSub Test()\n") + body + "\nEnd Sub\n");
    EXPECT_EQ(rt.Run("Module1", "Test"), DISP_E_EXCEPTION) << body;
    EXPECT_EQ(rt.LastError().kind, MacroError::Kind::Compile) << body;
    EXPECT_EQ(rt.LastError().text, "Variable not defined") << body;
  }
  // A loop's Next names its own counter.
  rt.SetModuleText(0, "Private i As Long\nSub Test()\nFor i = 1 To 2\nNext total\nEnd Sub\n");
  EXPECT_EQ(rt.Check(0)->text, "Invalid Next control variable reference");
}

TEST_F(Language, EachRunStartsWithTheModulesVariablesEmpty) {
  rt.SetModuleText(0,
                   "Private n As Long\nSub Test()\nStatic k As Long\nn = n + 1\nk = k + 1\nDebug.Print n; k\nEnd Sub");
  ASSERT_EQ(rt.Run("Module1", "Test"), S_OK);
  ASSERT_EQ(rt.Run("Module1", "Test"), S_OK);
  EXPECT_EQ(printed, " 1  1 \r\n 1  1 \r\n");
}

TEST_F(Language, Statements) {
  RunCases({
      {"Dim i, s\ni = 0\nWhile i < 3\ni = i + 1\nWend\nDo\ni = i - 1\nLoop While i > 1\nDebug.Print i", " 1"},
      // Several statements on a line, continuation, comments, Rem.
      {"Dim a: a = 1: Debug.Print a ' a comment\nDebug.Print a + _\n  1 _\n  + 1\nRem the end", " 1| 3"},
      {"Dim x\nFor x = 1 To 3: Debug.Print x;: Next\nIf x > 3 Then Debug.Print \"a\": Debug.Print \"b\" Else "
       "Debug.Print \"c\"",
       " 1  2  3 a|b"},
      // Select Case with Is, To, lists and Else.
      {"Function Charge(m As Double) As Integer\nSelect Case m\nCase Is < 0: Charge = -1\n"
       "Case 0, 1 To 500.5: Charge = 1\nCase 501 To 1000\nCharge = 2\nCase Else\nCharge = 3\nEnd Select\nEnd Function\n"
       "Sub Test()\nDebug.Print Charge(-4); Charge(0); Charge(250); Charge(700); Charge(5000)\nEnd Sub",
       "-1  1  1  2  3"},
      {"Select Case \"b\"\nCase \"a\", \"c\": Debug.Print 1\nCase \"b\": Debug.Print 2\nEnd Select", " 2"},
      // GoTo with labels and line numbers; Exit Do.
      {"Dim n\nn = 0\nAgain:\nn = n + 1\nIf n < 3 Then GoTo Again\nGoTo 100\nn = 99\n100 Debug.Print n\n"
       "Do\nExit Do\nLoop\nDebug.Print \"out\"",
       " 3|out"},
      // Nested For with Next j, i.
      {"Dim i, j, t\nFor i = 1 To 3\nFor j = 1 To 2\nt = t + 1\nNext j, i\nDebug.Print t", " 6"},
      // Debug.Print zones and separators.
      {"Debug.Print 1, \"a\"; \"b\"\nDebug.Print \"x\";\nDebug.Print \"y\"\nDebug.Print -2.5; True; Null",
       " 1            ab|xy|-2.5 TrueNull"},
  });
}

TEST_F(Language, PrintPlacesItemsWithTabAndSpc) {
  RunCases({
      {"Debug.Print \"ab\"; Tab(5); \"c\"; Spc(2); \"d\"; Tab; \"e\"\nDebug.Print Tab(3); 1; Spc(0); \"x\"",
       "ab  c  d      e|   1 x"},
      // Past its column Tab goes on to the next line.
      {"Debug.Print \"abcdef\"; Tab(3); \"g\"", "abcdef|  g"},
      {"Debug.Print Spc(-1); \"a\"; Tab(0); \"b\"", "a|b"},
      // A procedure of the module named Tab is called as any other.
      {"Function Tab(n)\nTab = n * 2\nEnd Function\nSub Test()\nDebug.Print Tab(2)\nEnd Sub", " 4"},
  });
}

TEST_F(Language, ErrorHandling) {
  RunCases({
      {"On Error Resume Next\nDim x\nx = 1 / 0\nDebug.Print Err.Number; Err.Description\nErr.Clear\n"
       "Debug.Print Err.Number",
       " 11 Division by zero| 0"},
      {"On Error GoTo Fail\nDebug.Print \"a\"\nErr.Raise 1000, \"Mine\", \"custom\"\nDebug.Print \"b\"\nExit Sub\n"
       "Fail:\nDebug.Print Err.Number; Err.Source; \" \"; Err.Description\nResume Next",
       "a| 1000 Mine custom|b"},
      // Resume retries the failing statement; Resume label goes on elsewhere.
      {"Dim d\nd = 0\nOn Error GoTo Fix\nDebug.Print 6 / d\nOn Error GoTo Other\nErr.Raise 5\nDebug.Print \"skipped\"\n"
       "Later:\nDebug.Print \"later\"\nExit Sub\nFix:\nd = 2\nResume\nOther:\nResume Later",
       " 3|later"},
      // The Error statement raises its number; Error() is the text of one, by default the last error's.
      {"On Error Resume Next\nError 53\nDebug.Print Err.Number; Error; \"/\"; Error$(); \"/\"; Error(6)\n"
       "Err.Clear\nDebug.Print \"[\" & Error & \"]\"; IsError(CVErr(2042)); TypeName(CVErr(1))",
       " 53 File not found/File not found/Overflow|[]TrueError"},
      {"Error 11", "", 11, 2},
      // The library's functions as lab macros use them, with the vb constants they take.
      {"Debug.Print FormatNumber(-1234.5, 1, vbFalse, vbTrue); \" \"; FormatPercent(0.125, 1); \" \"; "
       "FormatCurrency(3); \" \"; FormatDateTime(#12/15/2026 1:05 PM#, vbShortTime); \" \"; "
       "StrConv(\"mass list\", vbProperCase); \" \"; RGB(1, 2, 3); QBColor(15)\nBeep",
       "(1,234.5) 12.5% $3.00 13:05 Mass List  197121  16777215"},
      // An error in a callee without a handler reaches the caller's.
      {"Sub Inner()\nErr.Raise 9\nEnd Sub\nSub Test()\nOn Error Resume Next\nInner\nDebug.Print Err.Number\nEnd Sub",
       " 9"},
      // Without a handler the run fails at the innermost line; an error in the handler is not handled again.
      {"Sub Inner()\nDim a(1)\na(5) = 1\nEnd Sub\nSub Test()\nInner\nEnd Sub", "", 9, 3},
      {"On Error GoTo H\nErr.Raise 5\nH:\nErr.Raise 6", "", 6, 5},
      {"On Error GoTo H\nErr.Raise 5\nOn Error GoTo 0\nH:\nOn Error GoTo 0\nDebug.Print 1 / 0", "", 11},
      {"Resume Next", "", 20},
      // A failing piece of `s = s & ...` leaves s as it was.
      {"Dim s As String\ns = \"a\"\nOn Error Resume Next\ns = s & \"b\" & (1 / 0)\nDebug.Print s", "a"},
      {"Err.Raise 513\n", "", 513},
      // The program's own errors: vbObjectError + n, with their source and description.
      {"On Error GoTo H\nErr.Raise vbObjectError + 513, \"Check\", \"negative count\"\nExit Sub\n"
       "H:\nDebug.Print Err.Number - vbObjectError; Err.Source; \" \"; Err.Description",
       " 513 Check negative count"},
      {"Err.Raise vbObjectError + 1000", "", -2147220504},
      {"Err.Raise 0", "", 5},
  });
}

TEST_F(Language, TypesOperatorsAndLiterals) {
  RunCases({
      {"Debug.Print &HFF; &H7FFF; &HFFFF; &H10000; &O17; &HFFFFFFFF", " 255  32767 -1  65536  15 -1"},
      {"Debug.Print 2 ^ 10; -2 ^ 2; 2 ^ -1; 10 Mod 3; 7 \\ 2", " 1024 -4  .5  1  3"},
      {"Debug.Print True Xor False; 5 Xor 3; True Eqv False; False Imp True; 12 And 10", "True 6 FalseTrue 8"},
      {"Debug.Print \"abc\" Like \"a*\"; \"abc\" Like \"a?d\"; \"a1\" Like \"a#\"; \"b\" Like \"[a-c]\"; "
       "\"B\" Like \"[!a-c]\"",
       "TrueFalseTrueTrueTrue"},
      {"Dim d As Date\nd = #2026-12-15#\nDebug.Print d > #12/14/2026 11:59 PM#; d < #2026-12-15 00:00:01#", "TrueTrue"},
      {"Dim v\nv = Null\nDebug.Print v + 1; \"a\" & v & \"b\"", "Nullab"},
      // A small whole number is an Integer, and so is an operation on two; one that does not fit overflows,
      // unless an operand is a Variant, whose result becomes a Long.
      {"Dim x, y, z\nx = 5\ny = 32768\nz = x * 2\nDebug.Print TypeName(x); TypeName(y); TypeName(z); TypeName(-x); "
       "TypeName(x + 1.5); TypeName(7 \\ 2); TypeName(x And 3); VarType(1)",
       "IntegerLongIntegerIntegerDoubleIntegerInteger 2"},
      {"Dim x\nx = 200 * 200", "", 6, 3},
      {"Dim l As Long\nl = 200 * 200", "", 6, 3},
      {"Dim i As Integer\ni = 300\nDebug.Print i * 200", "", 6, 4},
      {"Dim v\nv = 200\nv = v * 200\nDebug.Print v; TypeName(v)\nv = 32767\nv = v + 1\nDebug.Print v; TypeName(v)",
       " 40000 Long| 32768 Long"},
      {"Dim l As Long\nl = 200\nDebug.Print l * 200; 40000 \\ 2; CLng(200) * 200", " 40000  20000  40000"},
      // Single with Byte, Integer or Single stays a Single (with Long or Double it is a Double), rounded to one;
      // one too large overflows unless an operand is a Variant, which takes the Double.
      {"Dim r As Single, s As Single, l As Long\nr = 1.1: s = 2.2: l = 2\n"
       "Debug.Print TypeName(r * 3); TypeName(r + s); TypeName(r / 2); TypeName(-r); TypeName(r * l); "
       "TypeName(r * 1.5); TypeName(r ^ 2); TypeName(r \\ 1); r * 3; r + s; r / 2",
       "SingleSingleSingleSingleDoubleDoubleDoubleLong 3.3  3.3  .55"},
      {"Dim r As Single\nr = 3E+38\nDebug.Print r * 2", "", 6, 4},
      {"Dim v\nv = CSng(3E+38)\nv = v * 2\nDebug.Print TypeName(v); v > 5E+38", "DoubleTrue"},
      // Currency with whole numbers is a Currency, as is a sum with a Double (a product with one is a Double);
      // results keep four decimals, half to even, and a quotient is a Double.
      {"Dim c As Currency\nc = 10.5\nDebug.Print TypeName(c * 2); TypeName(c + 1.5); TypeName(c * CSng(1.5)); "
       "TypeName(c * 1.5); TypeName(c / 2); TypeName(-c); c * 3; c + 0.00005; c * 1.00001; c * CCur(0.0001)",
       "CurrencyCurrencyCurrencyDoubleDoubleCurrency 31.5  10.5  10.500105  .001"},
      {"Dim c As Currency\nc = CCur(\"922337203685477\")\nDebug.Print c + 1", "", 6, 4},
      // Byte with Byte is a Byte; a Variant's overflows into an Integer.
      {"Dim b As Byte, d As Byte, v\nb = 200: d = 3: v = b\n"
       "Debug.Print TypeName(b - d); TypeName(b \\ d); TypeName(b - 100); TypeName(v + b); v + b; b Mod d",
       "ByteByteIntegerInteger 400  2"},
      {"Dim b As Byte\nb = 200\nDebug.Print b + b", "", 6, 4},
      // Whole-number assignments at the ends of the Long range.
      {"Dim l As Long, m As Long, r As Long\nl = -2147483647 - 1\nm = -1\nr = l Mod m\nDebug.Print r;\n"
       "r = -7 Mod 3\nDebug.Print r;\nr = 7 \\ -2\nDebug.Print r;\nr = l \\ 2\nDebug.Print r",
       " 0 -1 -3 -1073741824"},
      {"Dim l As Long, m As Long\nl = -2147483647 - 1\nm = -1\nl = l \\ m", "", 6, 5},
      {"Dim o As Object\nDebug.Print o Is Nothing\nSet o = Application\nDebug.Print TypeOf o Is Object; o Is Nothing",
       "True|TrueFalse"},
  });
}

TEST_F(Language, LibraryFunctionsCollectionsAndTypes) {
  RunCases({
      {"Debug.Print Format(1234.5, \"#,##0.00\"); \" \"; Format(0.256, \"0.0%\"); \" \"; Len(\"abc\"); "
       "UCase$(\"x\"); Mid(\"hello\", 2, 3)",
       "1,234.50 25.6%  3 Xell"},
      {"Dim c As New Collection, v\nc.Add 10, \"a\"\nc.Add 20\nc.Add 30, \"c\"\nc.Remove \"a\"\n"
       "For Each v In c\nDebug.Print v;\nNext\nDebug.Print c.Count; c(\"c\"); TypeOf c Is Collection",
       " 20  30  2  30 True"},
      {"Dim c As Collection\nSet c = New Collection\nc.Add \"x\"\nDebug.Print TypeName(c); c.Item(1)", "Collectionx"},
      {"Dim c As New Collection\nc.Add 1, \"k\"\nc.Add 2, \"k\"", "", 457},
      {"Dim d As Date\nd = #2026-12-15 13:45:00#\nDebug.Print Year(d); Month(d); Format(d, \"yyyy-mm-dd hh:nn:ss\")",
       " 2026  12 2026-12-15 13:45:00"},
      {"Dim v, s As String\nv = Array(1, \"two\", 3.5)\nDebug.Print UBound(v); v(1); IsArray(v); IsEmpty(s)\n"
       "s = Join(Split(\"a,b,c\", \",\"), \"-\")\nDebug.Print s; vbTab = Chr(9); 1 / 3",
       " 2 twoTrueFalse|a-b-cTrue .333333333333333"},
      {"Debug.Print CInt(2.5); CInt(3.5); CLng(\"12\"); CDbl(\"1.5\") * 2; Round(2.45, 1); Int(-2.5); Fix(-2.5)",
       " 2  4  12  3  2.4 -3 -2"},
      {"Debug.Print CInt(\"x\")", "", 13},
      // The Mid statement replaces characters in place.
      {"Dim s As String, v\ns = \"abcdef\"\nMid(s, 1, 1) = \"X\"\nMid$(s, 3) = \"123456\"\nv = \"hello\"\n"
       "Mid(v, 2, 2) = \"EYE\"\nDebug.Print s; \" \"; v",
       "Xb1234 hEYlo"},
      {"Dim s As String\ns = \"ab\"\nMid(s, 3) = \"x\"", "", 5, 4},
      {"Dim s As String\ns = \"\"\nDebug.Print s = vbNullString; StrComp(\"a\", \"A\", vbTextCompare); "
       "IIf(1 > 2, \"y\", \"n\")",
       "True 0 n"},
  });
}

// A number form of two sections is for positive values and zero, then negative ones; of three, zero has its own;
// an empty section takes the first one's form; a fourth is for Null. Without one Format gives Null back for Null
// (Format$ cannot), and Empty formats as nothing.
TEST_F(Language, FormatSectionsNullAndEmpty) {
  RunCases({
      {"Debug.Print Format(-5, \"0.00;(0.00)\"); \"|\"; Format(5, \"0.00;(0.00)\"); \"|\"; Format(0, \"0.00;(0.00)\")",
       "(5.00)|5.00|0.00"},
      {"Debug.Print Format(-1234.5, \"#,##0.0;(#,##0.0)\"); \"|\"; Format(-0.25, \"0%;[0%]\")", "(1,234.5)|[25%]"},
      {"Debug.Print Format(0, \"0;-0;zero\"); \"|\"; Format(-2, \"0;-0;zero\"); \"|\"; Format(2, \"0;-0;zero\")",
       "zero|-2|2"},
      {"Debug.Print Format(-2, \"0;;\"\"nil\"\"\"); \"|\"; Format(0, \"0.0;(0.0);\"); \"|\"; Format(-3, \"0;\")",
       "-2|0.0|-3"},
      {"Debug.Print Format(0.0001, \"0.00;-0.00;\"\"zero\"\"\"); \"|\"; Format(-7, \"0;(0);z;\"\"n/a\"\"\")",
       "0.00|(7)"},
      {"Debug.Print Format(Null, \"0;(0);z;\"\"n/a\"\"\"); \"|\"; Format$(Null, \"0;-0;0;\"\"none\"\"\")", "n/a|none"},
      {"Dim v\nv = Format(Null)\nDebug.Print IsNull(v); IsNull(Format(Null, \"0.00\")); VarType(Format(Null, \"0\"))",
       "TrueTrue 1"},
      {"Dim v\nDebug.Print \"[\" & Format(v) & \"|\" & Format(Empty, \"0.00\") & \"|\" & Format$(Empty) & \"]\"",
       "[||]"},
      {"Debug.Print Format$(Null)", "", 94, 2},
      {"Dim s As String\ns = Format(Null, \"0.00\")", "", 94, 3},
  });
}

// A loop of Dir ends on "" and Dir goes on no further; a folder that may not be read ends the listing as well, so
// the Dir after it has nothing to continue either.
TEST_F(Language, DirEndsItsListAndAnUnreadableFolderLeavesNoneToContinue) {
  char tmpl[] = "/tmp/korvane-vba-dir-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr) << std::strerror(errno);
  const std::string dir = tmpl;
  for (const char* name : {"/a.txt", "/b.txt", "/locked/c.txt"}) {
    std::filesystem::create_directories(std::filesystem::path(dir + name).parent_path());
    std::ofstream(dir + name) << "x";
  }
  std::filesystem::permissions(dir, std::filesystem::perms(0755));
  std::filesystem::permissions(dir + "/locked", std::filesystem::perms::none);
  const std::string body = "Dim f, n\nf = Dir(\"" + dir +
                           "/*.txt\")\nDo While f <> \"\"\nn = n + 1\nf = Dir\nLoop\nDebug.Print n\n"
                           "On Error Resume Next\nf = Dir\nDebug.Print Err.Number\nErr.Clear\nf = Dir(\"" +
                           dir + "/*.txt\")\nf = Dir(\"" + dir +
                           "/locked/*\")\nDebug.Print Err.Number\nErr.Clear\nf = Dir\nDebug.Print Err.Number";
  // The folder is shut to an ordinary user; the run takes that user's rights in a child process of its own.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        RunCases({{body.c_str(), " 2| 5| 75| 5"}});
        std::fputs(printed.c_str(), stderr);  // shown when the run printed otherwise
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::permissions(dir + "/locked", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

TEST_F(Language, FileStatementsReadAndWriteTheRunsFiles) {
  char tmpl[] = "/tmp/korvane-vba-files-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr) << std::strerror(errno);
  const std::string dir = tmpl;
  const std::string body = "Dim n, line1, a, b, f\nf = \"" + dir +
                           "/r.txt\"\nn = FreeFile\nOpen f For Output As #n\nPrint #n, \"x\"; 1\nWrite #n, \"q\", 2\n"
                           "Close #n\nOpen f For Append As #1\nPrint #1, \"tail\"\nClose\n"
                           "Open f For Input As #2\nLine Input #2, line1\nInput #2, a, b\n"
                           "Debug.Print line1; \"|\"; a; b; EOF(2)\nLine Input #2, line1\nDebug.Print line1; EOF(2)\n"
                           "Close #2\nName f As \"" +
                           dir + "/s.txt\"\nDebug.Print Dir(\"" + dir + "/*.txt\")\nKill \"" + dir +
                           "/s.txt\"\nDebug.Print Dir(\"" + dir + "/*.txt\") = \"\"";
  RunCases({{body.c_str(), "x 1 |q 2 False|tailTrue|s.txt|True"}});
  // A variable may be named Line.
  RunCases({{("Dim line As String\nOpen \"" + dir +
              "/l.txt\" For Output As #1\nPrint #1, \"first\"\nClose #1\n"
              "Open \"" +
              dir + "/l.txt\" For Input As #1\nLine Input #1, line\nClose #1\nDebug.Print line")
                 .c_str(),
             "first"}});
  // A file the macro leaves open is closed (and complete) when the run ends, also after an error.
  RunCases({{("Open \"" + dir + "/open.txt\" For Output As #1\nPrint #1, \"kept\"\nErr.Raise 5").c_str(), "", 5}});
  std::ifstream left(dir + "/open.txt");
  std::string kept;
  std::getline(left, kept);
  EXPECT_EQ(kept, "kept\r");
  // Input(n, #f) reads n characters, line ends included.
  RunCases({{("Dim s\nOpen \"" + dir +
              "/l.txt\" For Input As #1\ns = Input(3, #1) & \"|\" & Input$(4, 1)\n"
              "Debug.Print Replace(s, vbCrLf, \"/\"); EOF(1)\ns = Input(1, #1)")
                 .c_str(),
             "fir|st/True", 62, 6}});
  RunCases(
      {{("Open \"" + dir + "/none.txt\" For Input As #1").c_str(), "", 53},
       {"Print #3, 1", "", 52},
       {("Open \"" + dir + "/a.txt\" For Output As #1\nOpen \"" + dir + "/b.txt\" For Output As #1").c_str(), "", 55}});
  std::filesystem::remove_all(dir);
}

TEST_F(Language, InputBoxAsksThroughTheHost) {
  std::vector<std::u16string> answers{u"5", u"9"};
  rt.SetInputBox(
      [&](const std::u16string& prompt, const std::u16string&, const std::u16string& deflt, std::u16string& answer) {
        EXPECT_EQ(deflt, u"1");
        if (answers.empty()) return false;
        answer = answers.front() + (prompt == u"From?" ? u"" : u"0");
        answers.erase(answers.begin());
        return true;
      });
  RunCases(
      {{"Dim a, b\na = InputBox(\"From?\", \"Range\", \"1\")\nb = InputBox(\"To?\", \"Range\", \"1\")\n"
        "Debug.Print CLng(a) + CLng(b); \"[\" & InputBox(\"More?\", , \"1\") & \"]\"",
        " 95 []"}});
}

// Named arguments of the library's functions and statements, in any order, with optional ones left out: each call
// prints what its positional form prints.
TEST_F(Language, LibraryFunctionsTakeNamedArguments) {
  rt.SetInputBox([](const std::u16string& prompt, const std::u16string& title, const std::u16string& deflt,
                    std::u16string& answer) {
    answer = prompt + u"/" + title + u"/" + deflt;
    return true;
  });
  struct Call {
    const char* named;
    const char* positional;
    const char* printed;
  };
  const Call calls[] = {
      {"InStr(Start:=2, String1:=s, String2:=\"l\")", "InStr(2, s, \"l\")", " 3"},
      {"InStr(String2:=\"lo\", String1:=s)", "InStr(s, \"lo\")", " 4"},
      {"InStr(String1:=\"abC\", String2:=\"c\", Compare:=vbTextCompare)", "InStr(1, \"abC\", \"c\", vbTextCompare)",
       " 3"},
      {"Mid(String:=s, Start:=2)", "Mid(s, 2)", "ello"},
      {"Mid$(length:=2, START:=2, string:=s)", "Mid$(s, 2, 2)", "el"},
      {"Mid(s, Start:=4)", "Mid(s, 4)", "lo"},
      {"Left$(Length:=2, String:=s) & Right(String:=s, Length:=1)", "Left$(s, 2) & Right(s, 1)", "heo"},
      {"Len(String:=s) + Len(Varname:=s)", "Len(s) + Len(s)", " 10"},
      {"UBound(Arrayname:=a)", "UBound(a)", " 2"},
      {"UBound(Dimension:=2, Arrayname:=a) + LBound(arrayname:=a, dimension:=2)", "UBound(a, 2) + LBound(a, 2)", " 4"},
      {"Replace(Expression:=\"a-b-c\", Find:=\"-\", Replace:=\"+\", Count:=1)", "Replace(\"a-b-c\", \"-\", \"+\", , 1)",
       "a+b-c"},
      {"Join(SourceArray:=Split(Expression:=\"a b c\"), Delimiter:=\"-\")", "Join(Split(\"a b c\"), \"-\")", "a-b-c"},
      {"Format(Format:=\"0.0%\", Expression:=0.256)", "Format(0.256, \"0.0%\")", "25.6%"},
      {"StrComp(Compare:=vbTextCompare, String2:=\"A\", String1:=\"a\")", "StrComp(\"a\", \"A\", vbTextCompare)", " 0"},
      {"IIf(FalsePart:=\"n\", TruePart:=\"y\", Expr:=1 > 2)", "IIf(1 > 2, \"y\", \"n\")", "n"},
      {"DateSerial(Day:=15, Month:=12, Year:=2026) = #2026-12-15#", "DateSerial(2026, 12, 15) = #2026-12-15#", "True"},
      {"Round(NumDecimalPlaces:=1, Expression:=2.46)", "Round(2.46, 1)", " 2.5"},
      {"InputBox(Default:=\"1\", Prompt:=\"From?\")", "InputBox(\"From?\", , \"1\")", "From?//1"},
  };
  for (const Call& c : calls) {
    const std::string body =
        std::string("Dim a(2, 4), s\ns = \"hello\"\nDebug.Print ") + c.named + "\nDebug.Print " + c.positional;
    const std::string twice = std::string(c.printed) + "|" + c.printed;
    RunCases({{body.c_str(), twice.c_str()}});
  }
  // As statements, and a left-out place that a name fills.
  char tmpl[] = "/tmp/korvane-vba-named-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr) << std::strerror(errno);
  const std::string dir = tmpl;
  const std::string a = "\"" + dir + "/a.txt\"", b = "\"" + dir + "/b.txt\"";
  const std::string body = "Open " + a + " For Output As #1\nPrint #1, \"xy\"\nClose #1\n" +
                           "FileCopy Destination:=" + b + ", Source:=" + a + "\nKill PathName:=" + a + "\n" +
                           "Debug.Print Dir(PathName:=\"" + dir + "/*.txt\"); FileLen(" + b + ")\n" + "Open " + b +
                           " For Input As #2\nDebug.Print Input(FileNumber:=2, Number:=1)\nClose #2\n" +
                           "Debug.Print InputBox(\"p\", , Title:=\"t\")";
  RunCases({{body.c_str(), "b.txt 4|x|p/t/"}});
  std::filesystem::remove_all(dir);
}

TEST_F(Language, TheMemoryBudgetStopsARunWithError7) {
  rt.SetMemoryBudget(64u << 20);
  RunCases({{"Dim s As String\ns = Space(1000)\nDo\ns = s & s\nLoop", "", 7, 5},
            {"Dim a()\nReDim a(1000000, 100)", "", 7, 3},
            {"Dim s As String\nOn Error Resume Next\ns = String(100000000, \"x\")\nDebug.Print Err.Number; Len(s)",
             " 7  0"}});
  // The next run starts within its budget again.
  RunCases({{"Dim s As String\ns = Space(1000000)\nDebug.Print Len(s)", " 1000000"}});
}

TEST_F(Language, OptionCompareTextFoldsCase) {
  RunCases({
      {"Option Compare Text\nSub Test()\nDebug.Print \"ABC\" = \"abc\"; \"B\" Like \"b\"\nSelect Case \"X\"\n"
       "Case \"x\": Debug.Print 1\nEnd Select\nEnd Sub",
       "TrueTrue| 1"},
      {"Sub Test()\nDebug.Print \"ABC\" = \"abc\"\nEnd Sub", "False"},
      // The library's comparisons follow the calling module's Option Compare when not told otherwise.
      {"Option Compare Text\nSub Test()\nDebug.Print InStr(\"ABC\", \"b\"); StrComp(\"a\", \"A\"); "
       "StrComp(\"a\", \"A\", vbBinaryCompare); Replace(\"aXa\", \"x\", \"-\")\nEnd Sub",
       " 2  0  1 a-a"},
  });
}

// A scope with nothing outside the module.
class NoNames : public NameScope {
 public:
  std::optional<std::string> ProcedureModule(std::string_view, std::string_view name) const override {
    return name.rfind("P", 0) == 0 ? std::optional<std::string>("Big") : std::nullopt;
  }
  std::optional<std::string> Module(std::string_view) const override { return std::nullopt; }
  bool HasProcedure(std::string_view, std::string_view, std::string_view) const override { return false; }
  bool Constant(std::string_view, com::Variant&) const override { return false; }
  bool GlobalMember(std::string_view) const override { return false; }
};

// `count` small procedures, each calling the next: five lines apiece.
std::string ChainedProcedures(int count) {
  std::string text = "Option Explicit\nPrivate total As Long\n";
  for (int i = 0; i < count; ++i)
    text += "Sub P" + std::to_string(i) + "(n As Long)\n  total = total + n\n  If n > 0 Then P" +
            std::to_string(i + 1 < count ? i + 1 : 0) + " n - 1\nEnd Sub\n\n";
  return text;
}

TEST(LanguageCompile, ALargeModuleCompilesInLinearSpaceAndTime) {
  // 50,000 lines against 500: a hundred times apart, so that the sound code and the fault cannot meet whatever else
  // the machine does.
  const std::string small = ChainedProcedures(100), large = ChainedProcedures(10000);
  NoNames scope;
  const auto code = CompileModule("Big", large, scope);
  ASSERT_FALSE(code->error) << code->error->text << " line " << code->error->line;
  ASSERT_EQ(code->procedures.size(), 10000u);
  size_t slots = 0;
  for (const Procedure& p : code->procedures) slots += p.ops.capacity();
  EXPECT_LT(slots, 10000u * 8);  // a few per statement, none reserved for the rest of the module
  // A hundred times the lines: a hundred times the time at most; work per line that grows with the module would
  // take ten thousand times as long.
  const double ratio = korvane::testing::GrowthRatio([&] { CompileModule("Big", small, scope); },
                                                     [&] { CompileModule("Big", large, scope); });
  EXPECT_LT(ratio, 1000.0);
}

}  // namespace
}  // namespace korvane::vba::testing
