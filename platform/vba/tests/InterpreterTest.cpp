#include <gtest/gtest.h>

#include "platform/com/SafeArray.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/vba/tests/MacroFixture.h"

namespace korvane::vba::testing {
namespace {

using com::Variant;
using Interp = MacroFixture;

TEST_F(Interp, RecordedCombineLinePassesVariablesByReferenceAndLiteralsByValue) {
  ASSERT_EQ(RunBody("\t' Combine spectra\n"
                    "\tDim sumStart(1) As Long, sumEnd(1) As Long, subStart(0) As Long, subEnd(0) As Long\n"
                    "\tDim sumCount As Integer, subCount As Integer\n"
                    "\tsumStart(0) = 3\n\tsumStart(1) = 7\n\tsumEnd(0) = 5\n\tsumEnd(1) = 9\n"
                    "\tsumCount = 2\n\tsubCount = 0\n"
                    "\tActiveDocument.ChroView.CombineSpectra sumStart, sumEnd, sumCount, subStart, subEnd, "
                    "subCount, kvCombineAccumulate, 0#"),
            S_OK);
  ASSERT_EQ(chro->Calls().size(), 1u);
  const auto& c = chro->Calls()[0];
  EXPECT_EQ(c.member, "combinespectra");
  const VARTYPE arr = VT_BYREF | VT_ARRAY | VT_I4;
  EXPECT_EQ(c.types, (std::vector<VARTYPE>{arr, arr, VT_BYREF | VT_I2, arr, arr, VT_BYREF | VT_I2, VT_I4, VT_R8}));
  const ULONG counts[] = {2, 2, 1, 1};
  const int arrays[] = {0, 1, 3, 4};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(com::SafeArray::CopyFrom(c.values[arrays[k]]).Count(), counts[k]);
  LONG second = 0, at[] = {1};
  SafeArrayGetElement(c.values[0].parray, at, &second);
  EXPECT_EQ(second, 7);
  EXPECT_EQ(c.values[2].iVal, 2);
  EXPECT_EQ(c.values[6].lVal, 0);
  EXPECT_EQ(c.values[7].dblVal, 0.0);
}

TEST_F(Interp, OutValuesReachTheVariable) {
  doc->On("GetCount", [](FakeDispatch&, DISPPARAMS* p, VARIANT*, EXCEPINFO*) {
    VARIANT& a = p->rgvarg[0];
    if (a.vt == (VT_BYREF | VT_I4))
      *a.plVal = 42;
    else if (a.vt == (VT_BYREF | VT_VARIANT))
      com::Variant("out").Detach(a.pvarVal);
    return S_OK;
  });
  ASSERT_EQ(RunBody("Dim n As Long, v\nActiveDocument.GetCount n\nApplication.Report n\n"
                    "n = 1\nActiveDocument.GetCount (n)\nApplication.Report n\n"
                    "Call ActiveDocument.GetCount(v)\nApplication.Report v"),
            S_OK);
  EXPECT_EQ(Reported(0).lVal, 42);
  // `(n)` goes by value and keeps the variable; a Variant goes as VT_BYREF|VT_VARIANT.
  EXPECT_EQ(doc->Calls()[1].types[0], VT_I4);
  EXPECT_EQ(Reported(1).lVal, 1);
  EXPECT_EQ(doc->Calls()[2].types[0], VT_BYREF | VT_VARIANT);
  EXPECT_EQ(Text(Reported(2)), "out");
}

TEST_F(Interp, RecordedLineForms) {
  ASSERT_EQ(RunBody("\tActiveDocument.ChroView.SetChromatogram(kvChroTraceBPI)\n"
                    "\tActiveDocument.ChroView.LinkTraces = true\n"
                    "\tActiveDocument.SpecView.SaveAs \"a \"\"b\"\"\"\n"
                    "\tActiveDocument.SpecSetup.SmoothFilterWidth = 7\n"
                    "\tActiveDocument.SpecView.ExtractIon  KvExtractedIonWindow, LeftWidth:=1.500000\n"
                    "\tApplication.PrintAllViews"),
            S_OK);
  ASSERT_EQ(chro->Calls().size(), 2u);
  EXPECT_EQ(chro->Calls()[0].types, std::vector<VARTYPE>{VT_I4});
  EXPECT_EQ(chro->Calls()[0].values[0].lVal, 1);
  EXPECT_EQ(chro->Calls()[1].flags, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(chro->Calls()[1].values[0].vt, VT_BOOL);
  EXPECT_EQ(chro->Calls()[1].values[0].boolVal, -1);
  ASSERT_EQ(spec->Calls().size(), 2u);
  EXPECT_EQ(Text(spec->Calls()[0].values[0]), "a \"b\"");
  EXPECT_EQ(spec->Calls()[1].values[0].lVal, 1);
  EXPECT_EQ(spec->Calls()[1].named, std::vector<std::string>{"leftwidth"});
  EXPECT_EQ(spec->Calls()[1].values[1].dblVal, 1.5);
  EXPECT_EQ(setup->Property("SmoothFilterWidth").lVal, 7);
  EXPECT_EQ(CountCalls(*app, "printallviews"), 1u);
}

TEST_F(Interp, CalibrateAllBlockVisitsEverySpectrumAndRestoresTheActiveOne) {
  spec->SetProperty("TotalSpectrum", Variant(int32_t{3}));
  spec->SetProperty("ActiveSpectrum", Variant(int32_t{2}));
  ASSERT_EQ(RunBody("\t' Apply mass calibration to each spectra seperately\n"
                    "\tDim NumToCalibrate As Long, CalibrateIndex As Long, CurCalibrateIndex as Long\n"
                    "\tCurCalibrateIndex = ActiveDocument.SpecView.ActiveSpectrum\n"
                    "\tNumToCalibrate = ActiveDocument.SpecView.TotalSpectrum\n"
                    "\tFor CalibrateIndex = 1 To NumToCalibrate\n"
                    "\t    ActiveDocument.SpecView.ActiveSpectrum = CalibrateIndex\n"
                    "\t    ActiveDocument.SpecView.ApplyCalibration\n"
                    "\tNext CalibrateIndex\n"
                    "\tActiveDocument.SpecView.ActiveSpectrum = CurCalibrateIndex"),
            S_OK);
  std::vector<int32_t> puts;
  for (const auto& c : spec->Calls())
    if (c.member == "activespectrum" && c.flags == DISPATCH_PROPERTYPUT) puts.push_back(c.values[0].lVal);
  EXPECT_EQ(puts, (std::vector<int32_t>{1, 2, 3, 2}));
  EXPECT_EQ(CountCalls(*spec, "applycalibration"), 3u);
}

TEST_F(Interp, ExpressionsFollowVbaPrecedenceAndTypes) {
  struct Case {
    const char* expr;
    VARTYPE vt;
    double number;     // numbers and booleans
    const char* text;  // strings
  } cases[] = {
      {"1 + 2 * 3", VT_I2, 7, nullptr},
      {"(1 + 2) * 3", VT_I2, 9, nullptr},
      {"10 - 2 - 3", VT_I2, 5, nullptr},
      {"7 / 2", VT_R8, 3.5, nullptr},
      {"7 \\ 2", VT_I2, 3, nullptr},
      {"7 \\ 2 * 2", VT_I2, 1, nullptr},
      {"2 * 3 Mod 4", VT_I2, 2, nullptr},
      {"-7 Mod 3", VT_I2, -1, nullptr},
      {"- 2 + 3", VT_I2, 1, nullptr},
      {"1.5E-3 * 2", VT_R8, 0.003, nullptr},
      {"5 And 3", VT_I2, 1, nullptr},
      {"5 Or 2", VT_I2, 7, nullptr},
      {"Not 0", VT_I2, -1, nullptr},
      {"True Or False", VT_BOOL, -1, nullptr},
      {"Not True", VT_BOOL, 0, nullptr},
      {"2 > 1", VT_BOOL, -1, nullptr},
      {"3 = 3 And 2 < 1", VT_BOOL, 0, nullptr},
      {"1 & 2 = \"12\"", VT_BOOL, -1, nullptr},
      {"\"b\" >= \"a\"", VT_BOOL, -1, nullptr},
      {"2% + 1&", VT_I4, 3, nullptr},
      {"0#", VT_R8, 0, nullptr},
      {"1.5!", VT_R4, 1.5, nullptr},
      {"3000000000", VT_R8, 3e9, nullptr},
      {"0.000500", VT_R8, 0.0005, nullptr},
      {"\"a\" & 1 & True", VT_BSTR, 0, "a1True"},
      {"\"a\" + \"b\"", VT_BSTR, 0, "ab"},
      {"Chr(65) & Chr$(181)", VT_BSTR, 0, "A\xC2\xB5"},
      {"\"x\"\"y\"", VT_BSTR, 0, "x\"y"},
      {"Nothing Is Nothing", VT_BOOL, -1, nullptr},
      {"ActiveDocument Is ActiveDocument", VT_BOOL, -1, nullptr},
  };
  std::string body;
  for (const Case& c : cases) body += std::string("Application.Report ") + c.expr + "\n";
  ASSERT_EQ(RunBody(body), S_OK) << rt.LastError().text << " line " << rt.LastError().line;
  const auto got = AllReported();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(got[i].vt, c.vt) << c.expr;
    if (c.text)
      EXPECT_EQ(Text(got[i]), c.text) << c.expr;
    else
      EXPECT_DOUBLE_EQ(got[i].ConvertedTo(VT_R8).dblVal, c.number) << c.expr;
  }
}

TEST_F(Interp, ControlFlow) {
  rt.AddModule("Module2",
               "Private Sub Hidden()\nApplication.Report 99\nEnd Sub\n"
               "Sub Other()\nApplication.Report 100\nEnd Sub\n");
  ASSERT_EQ(RunBody("Dim i As Integer, j, total As Long, s As String\n"
                    "For i = 3 To 1 Step -1\n  total = total * 10 + i\nNext\n"
                    "Application.Report total\n"  // 321
                    "i = 0\nDo While i < 5\n  i = i + 1\n  If i = 3 Then Exit Do\nLoop\n"
                    "Application.Report i\n"                                            // 3
                    "Do\n  i = i + 1\nLoop Until i >= 7\nApplication.Report i\n"        // 7
                    "Do Until i = 9\n  i = i + 1\nLoop\nApplication.Report i\n"         // 9
                    "i = 0\nDo\n  i = i + 2\nLoop While i < 5\nApplication.Report i\n"  // 6
                    "For i = 1 To 10\n  For j = 1 To 10\n    If j = 2 Then Exit For\n  Next j\n"
                    "  If i = 4 Then Exit For\nNext i\nApplication.Report i * 100 + j\n"  // 402
                    "If i = 1 Then\n  s = \"one\"\nElseIf i = 4 Then\n  s = \"four\"\nElse\n  s = \"x\"\nEnd If\n"
                    "Application.Report s\n"                                                 // four
                    "If i = 5 Then s = \"five\" Else s = \"other\"\nApplication.Report s\n"  // other
                    "With ActiveDocument.SpecView\n  .ActiveSpectrum = 4\n  Application.Report .ActiveSpectrum\n"
                    "End With\n"  // 4
                    "Macro2\nCall Macro2\nModule2.Other\nCall Module2.Other()\n"
                    "Exit Sub\nApplication.Report -1\n"
                    "End Sub\nSub Macro2()\nApplication.Report 2"),
            S_OK)
      << rt.LastError().text << " line " << rt.LastError().line;
  std::vector<std::string> got;
  for (const auto& v : AllReported()) got.push_back(v.vt == VT_BSTR ? Text(v) : std::to_string(v.ToLong()));
  EXPECT_EQ(got,
            (std::vector<std::string>{"321", "3", "7", "9", "6", "402", "four", "other", "4", "2", "2", "100", "100"}));
  // A Private Sub of another module is not a name here.
  EXPECT_EQ(RunBody("Module2.Hidden"), DISP_E_EXCEPTION);
  EXPECT_EQ(rt.LastError().kind, MacroError::Kind::Compile);
}

TEST_F(Interp, ForEachOverCollectionAndArrays) {
  auto a = FakeDispatch::Create("a"), b = FakeDispatch::Create("b");
  app->SetProperty("Documents", Variant(static_cast<IDispatch*>(nullptr)));
  auto docs = FakeDispatch::Create("docs");
  docs->SetItems({Variant(static_cast<IDispatch*>(a.Get())), Variant(static_cast<IDispatch*>(b.Get()))});
  app->SetChild("Documents", docs.Get());
  com::SafeArray raw(VT_R8, {SAFEARRAYBOUND{3, 0}, SAFEARRAYBOUND{2, 0}});
  double x = 5.5;
  raw.Put({2, 1}, &x);
  const Variant rawData = Variant::FromArray(raw.Detach());
  spec->SetProperty("GetRawData", rawData);
  ASSERT_EQ(RunBody("Dim d As Object, v, a(2) As Long, total As Long, data\n"
                    "For Each d In Application.Documents\n  d.Touch\nNext d\n"
                    "a(0) = 1\na(1) = 20\na(2) = 300\nFor Each v In a\n  total = total + v\nNext\n"
                    "Application.Report total\n"
                    "data = ActiveDocument.SpecView.GetRawData\n"
                    "Application.Report UBound(data, 2)\nApplication.Report UBound(data)\n"
                    "Application.Report LBound(a)\nApplication.Report data(2, 1)\n"
                    "total = 0\nFor Each v In data\n  total = total + 1\nNext\nApplication.Report total"),
            S_OK)
      << rt.LastError().text << " line " << rt.LastError().line;
  EXPECT_EQ(CountCalls(*a, "touch"), 1u);
  EXPECT_EQ(CountCalls(*b, "touch"), 1u);
  const auto got = AllReported();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].lVal, 321);
  EXPECT_EQ(got[1].lVal, 1);
  EXPECT_EQ(got[2].lVal, 2);
  EXPECT_EQ(got[3].lVal, 0);
  EXPECT_EQ(got[4].dblVal, 5.5);
  EXPECT_EQ(got[5].lVal, 6);
}

TEST_F(Interp, ARepeatedDimOfTheSameTypeAndShapeMakesTheVariableAfresh) {
  struct Case {
    const char* body;
    std::vector<std::string> reported;
    int errorNumber = 0, errorLine = 0;  // a run-time error after the reports
  } cases[] = {
      // Another bound: the new one holds and the elements start empty.
      {"Dim a(1) As Long\na(1) = 5\nDim a(3) As Long\nApplication.Report UBound(a) & \"/\" & a(1)\na(3) = 4\n"
       "Application.Report a(3)",
       {"3/0", "4"}},
      {"Dim a(3) As String\na(3) = \"x\"\nDim a(1) As String\nApplication.Report UBound(a)\na(2) = \"y\"", {"1"}, 9, 5},
      {"Dim a(1) As Long\nDim a(20000000) As Long", {}, 7, 2},
      // Scalars take their type's empty value again.
      {"Dim n As Integer, s As String, v\nn = 5\ns = \"x\"\nv = 3\nDim s As String, n As Integer, v As Variant\n"
       "Application.Report \"[\" & s & \"]\" & n & \"[\" & v & \"]\"\nn = 40000",
       {"[]0[]"},
       6,
       7},
      // Each time the statement runs.
      {"Dim i As Long, total As Long\nFor i = 1 To 3\n  Dim total As Long\n  total = total + i\nNext\n"
       "Application.Report total",
       {"3"}},
  };
  for (const Case& c : cases) {
    app->ClearCalls();
    const HRESULT hr = RunBody(c.body);
    std::vector<std::string> got;
    for (const auto& v : AllReported()) got.push_back(v.vt == VT_BSTR ? Text(v) : std::to_string(v.ToLong()));
    EXPECT_EQ(got, c.reported) << c.body;
    if (c.errorNumber) {
      ASSERT_EQ(hr, DISP_E_EXCEPTION) << c.body;
      EXPECT_EQ(rt.LastError().kind, MacroError::Kind::Runtime) << c.body;
      EXPECT_EQ(rt.LastError().number, c.errorNumber) << c.body;
      EXPECT_EQ(rt.LastError().line, c.errorLine + 1) << c.body;  // after the Sub line
    } else {
      EXPECT_EQ(hr, S_OK) << c.body << ": " << rt.LastError().text;
    }
  }
}

TEST_F(Interp, EndStopsTheRunAsSuccess) {
  EXPECT_EQ(RunBody("Application.Report 1\nNested\nApplication.Report 2\nEnd Sub\nSub Nested()\nEnd"), kRunStopped);
  EXPECT_EQ(AllReported().size(), 1u);
}

TEST_F(Interp, MsgBoxIsShownThroughThePresenterEvenUnderAutomation) {
  ui::testing::ScriptedBoxes boxes;
  boxes.expect("Proceed \xB5?", ui::IDYES).expect("plain").expect("Total: 3 peaks").expect("8");
  ui::SetAutomationMode(true);
  // A statement's first argument may begin with parentheses of its own.
  const HRESULT hr = RunBody(
      "Dim r, n\nr = MsgBox(\"Proceed \xC2\xB5?\", 4, \"Title\")\nApplication.Report r\n"
      "MsgBox \"plain\"\nn = 3\nMsgBox (\"Total: \" & n) & \" peaks\"\nMsgBox (n + 1) * 2");
  ui::SetAutomationMode(false);
  ASSERT_EQ(hr, S_OK) << rt.LastError().text;
  EXPECT_EQ(Reported().lVal, ui::IDYES);
  ASSERT_EQ(boxes.shown().size(), 4u);
  EXPECT_EQ(boxes.shown()[0].caption, "Title");
  EXPECT_EQ(boxes.shown()[0].type, ui::MB_YESNO);
}

TEST_F(Interp, MsgBoxTakesNamedArgumentsAsStatementAndFunction) {
  ui::testing::ScriptedBoxes boxes;
  boxes.expect("Done").expect("Done").expect("Proceed?", ui::IDNO).expect("Proceed?", ui::IDNO);
  ui::SetAutomationMode(true);
  const HRESULT hr = RunBody(
      "MsgBox Prompt:=\"Done\", Title:=\"Run\"\nMsgBox \"Done\", , \"Run\"\n"
      "Application.Report MsgBox(Buttons:=vbYesNo + vbQuestion, Title:=\"Ask\", Prompt:=\"Proceed?\")\n"
      "Application.Report MsgBox(\"Proceed?\", vbYesNo + vbQuestion, \"Ask\")");
  ui::SetAutomationMode(false);
  ASSERT_EQ(hr, S_OK) << rt.LastError().text;
  ASSERT_EQ(boxes.shown().size(), 4u);
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(boxes.shown()[i].caption, boxes.shown()[i + 1].caption);
    EXPECT_EQ(boxes.shown()[i].type, boxes.shown()[i + 1].type);
  }
  EXPECT_EQ(boxes.shown()[0].caption, "Run");
  EXPECT_EQ(boxes.shown()[2].caption, "Ask");
  EXPECT_EQ(boxes.shown()[2].type, ui::MB_YESNO | ui::MB_ICONQUESTION);
  EXPECT_EQ(AllReported().size(), 2u);
  EXPECT_EQ(Reported(0).lVal, ui::IDNO);
  EXPECT_EQ(Reported(1).lVal, ui::IDNO);
}

TEST_F(Interp, LocalsShadowTheGlobalObject) {
  doc->ClearCalls();
  ASSERT_EQ(RunBody("Dim ActiveDocument As Long\nActiveDocument = 5\nApplication.Report ActiveDocument"), S_OK);
  EXPECT_EQ(Reported().lVal, 5);
  EXPECT_TRUE(doc->Calls().empty());
}

TEST_F(Interp, MemberLookupIsCachedPerCallSiteAndType) {
  spec->SetProperty("TotalSpectrum", Variant(int32_t{1000}));
  ASSERT_EQ(RunBody("Dim i As Long\nFor i = 1 To ActiveDocument.SpecView.TotalSpectrum\n"
                    "  ActiveDocument.SpecView.SmoothTrace\nNext"),
            S_OK);
  EXPECT_EQ(CountCalls(*spec, "smoothtrace"), 1000u);
  // SpecView, TotalSpectrum and SmoothTrace: one lookup per name and type, not one per pass or call site.
  EXPECT_EQ(doc->Lookups() + spec->Lookups(), 3u);
}

}  // namespace
}  // namespace korvane::vba::testing
