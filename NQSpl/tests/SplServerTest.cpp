/*
 * Tests the signal-processing server from the outside, as a COM client meets it: its registry
 * entries, creation by ProgID and CLSID, late binding, aggregation and message texts. One table
 * lists the classes with the keys expected for each, and the registration and aggregation tests
 * walk through it. Two classes also depend on an element file named in the registry, so other
 * tests write that value, create the classes again, and run the command-line tool that maintains
 * it. The fixture registers the servers in a private store before each test.
 */
#include "NQSpl/CNQProcessMgr.h"
#include "NQSpl/CNQSellory.h"
#include "NQSpl/CNQSpecAccum.h"
#include "NQSpl/INQPeakDetect.h"
#include "NQSpl/INQNoiseTools.h"
#include "NQSpl/INQPrecursorPicker.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/INQSplAnalysis.h"
#include "NQSpl/tests/SplServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/MessageTable.h"
#include "platform/core/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

// What the tests expect of one class. The two flags default to the common case, so only the
// exceptions in the table spell them out.
struct Row {
  const char* className;
  const char* progId;
  const char* description;
  CLSID clsid;
  bool needsElements = false;  // creation loads the element table, which needs the element file named
  bool fullScript = true;      // false: no CurVer, Programmable or TypeLib key, threading model "both"
};
// The ProgID need not contain the class name: NQVectorMath is registered as NQVectorArithmetic. A
// new class needs a row here to be covered by the registration and aggregation tests.
const Row kRows[] = {
    {"NQNoiseTools", "NQSPL.NQNoiseTools.2", "NQNoiseTools Class", CLSID_NQNoiseTools},
    {"NQFourierTransform", "NQSPL.NQFourierTransform.2", "NQFourierTransform Class", CLSID_NQFourierTransform},
    {"NQVectorMath", "NQSPL.NQVectorArithmetic.2", "NQVectorArithmetic Class", CLSID_NQVectorMath},
    {"NQSplineFit", "NQSPL.NQSplineFit.2", "NQSplineFit Class", CLSID_NQSplineFit},
    {"NQFittingTools", "NQSPL.NQFittingTools.2", "NQFittingTools Class", CLSID_NQFittingTools},
    {"NQBaselineCorrection", "NQSPL.NQBaselineCorrection.2", "NQBaselineCorrection Class", CLSID_NQBaselineCorrection},
    {"NQAutoCalibrate", "NQSPL.NQAutoCalibrate.2", "NQAutoCalibrate Class", CLSID_NQAutoCalibrate},
    {"NQ2DTransform", "NQSPL.NQ2DTransform.2", "NQ2DTransform Class", CLSID_NQ2DTransform},
    {"NQCorrelate", "NQSPL.NQCorrelate.2", "NQCorrelate Class", CLSID_NQCorrelate},
    {"NQSpecAccum", "NQSPL.NQSpecAccum.2", "NQSpecAccum Class", CLSID_NQSpecAccum},
    {"NQPeakDetect", "NQSPL.NQPeakDetect.2", "NQPeakDetect Class", CLSID_NQPeakDetect},
    {"NQLabelPeak", "NQSPL.NQLabelPeak.2", "NQLabelPeak Class", CLSID_NQLabelPeak},
    {"NQFlagPeaks", "NQSPL.NQFlagPeaks.2", "NQFlagPeaks Class", CLSID_NQFlagPeaks, true},
    {"NQSellory", "NQSPL.NQSellory.2", "NQSellory Class", CLSID_NQSellory},
    {"NQPrecursorPicker", "NQSPL.NQPrecursorPicker.2", "NQPrecursorPicker Class", CLSID_NQPrecursorPicker},
    {"NQLCMSPrecursorPicker", "NQSPL.NQLCMSPrecursorPicker.2", "NQLCMSPrecursorPicker Class",
     CLSID_NQLCMSPrecursorPicker},
    {"NQProcessMgr", "NQSPL.NQProcessMgr.2", "NQProcessMgr Class", CLSID_NQProcessMgr, true},
    {"NQPrecursorPickerMultiPkLists", "NQSPL.NQPrecursorPickerMultiPkLists.2", "NQPrecursorPickerMultiPkLists Class",
     CLSID_NQPrecursorPickerMultiPkLists, false, false},
};

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class SplServer : public SplServerFixture {};

}  // namespace

TEST_F(SplServer, ClassesRegisterWithTheModulesKeys) {
  // Pins one CLSID as text. The loop below takes its expected keys from the same constants as the
  // table and would not notice a changed value.
  EXPECT_EQ(GuidText(CLSID_NQVectorMath), "{2217BE24-844D-4375-87F0-8A54E0E046D4}");
  for (const Row& row : kRows) {
    const std::string clsid = GuidText(row.clsid);
    // Cuts the last two characters to get the version-independent ProgID, so NQSPL.NQSpecAccum.2
    // becomes NQSPL.NQSpecAccum. This holds only while the version is a single digit.
    const std::string vi = std::string(row.progId).substr(0, std::string(row.progId).size() - 2);
    EXPECT_EQ(ClassesValue(row.progId), row.description) << row.className;
    EXPECT_EQ(ClassesValue(std::string(row.progId) + "\\CLSID"), clsid);
    EXPECT_EQ(ClassesValue(vi), row.description);
    // The text <missing> is what ClassesValue gives for an absent entry, so one comparison covers
    // both kinds of row.
    EXPECT_EQ(ClassesValue(vi + "\\CurVer"), row.fullScript ? row.progId : "<missing>") << row.className;
    EXPECT_EQ(ClassesValue(vi + "\\CLSID"), clsid);
    EXPECT_EQ(ClassesValue("CLSID\\" + clsid), row.description);
    EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\ProgID"), row.progId);
    EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\VersionIndependentProgID"), vi);
    // The spelling differs between the two registration forms and is compared exactly, case
    // included.
    EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), row.fullScript ? "Both" : "both");
    EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\TypeLib"),
              row.fullScript ? "{FF12DA9E-2BEC-4D61-A0E2-EE0CFEE40274}" : "<missing>");
    EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\Programmable") != "<missing>", row.fullScript) << row.className;
    EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\Version"), "<missing>");
  }
  EXPECT_EQ(ClassesValue("NQSPL.NQVectorMath.2"), "<missing>");  // found only by its arithmetic name
  EXPECT_EQ(ClassesValue("TypeLib\\{FF12DA9E-2BEC-4D61-A0E2-EE0CFEE40274}\\2.0"), "NQSPL 2.0 Type Library");

  ASSERT_EQ(RegSvr(std::string("/u '") + KORVANE_SPL_SERVER + "'"), 0);
  for (const Row& row : kRows) {
    // The subkey is checked as well as the class key, so that unregistering leaves no part of the
    // tree behind.
    EXPECT_EQ(ClassesValue("CLSID\\" + GuidText(row.clsid)), "<missing>") << row.className;
    EXPECT_EQ(ClassesValue("CLSID\\" + GuidText(row.clsid) + "\\InprocServer32"), "<missing>");
    EXPECT_EQ(ClassesValue(row.progId), "<missing>");
  }
}

TEST_F(SplServer, BothServersAnswerForTheirOwnClassesInOneProcess) {
  auto spline = Create<INQSplineFit>("NQSPL.NQSplineFit.2");
  // Created without the version suffix, so the version-independent ProgID is covered too.
  auto math = Create<INQVectorMath>("NQSPL.NQVectorArithmetic");
  auto ft = Create<INQFourierTransform>("NQSPL.NQFourierTransform.2");
  auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
  ASSERT_TRUE(spline && math && ft && cal);
  ComPtr<INQSplineFit> wrong;
  // The class exists but lacks the calibration interface, so the error has to be about the
  // interface and not about an unregistered class.
  EXPECT_EQ(CoCreateInstance(CLSID_NQSplineFit, nullptr, CLSCTX_INPROC_SERVER, IID_INQCalibration,
                             reinterpret_cast<void**>(&wrong)),
            E_NOINTERFACE);

  // A late-bound call reaches the class through its DISPIDs.
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(math->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  // The pairs stand for the complex numbers 1 + 2i and 3 + 4i. Their product is (3 - 8) + (4 + 6)i
  // = -5 + 10i, which replaces the second pair.
  Variant re = nqspltest::Vec({1}), im = nqspltest::Vec({2}), dre = nqspltest::Vec({3}), dim = nqspltest::Vec({4});
  VARIANT args[4];
  // Arguments go in reverse order, the destination pair by reference so the results reach them.
  args[0].vt = VT_VARIANT | VT_BYREF;
  args[0].pvarVal = &dim;
  args[1].vt = VT_VARIANT | VT_BYREF;
  args[1].pvarVal = &dre;
  args[2] = im;
  args[3] = re;
  // Four positional arguments and no named ones.
  DISPPARAMS params{args, nullptr, 4, 0};
  ASSERT_EQ(dispatch->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(nqspltest::Values(dre), std::vector<double>{-5});
  EXPECT_EQ(nqspltest::Values(dim), std::vector<double>{10});
}

TEST_F(SplServer, ClassesCanBeAggregated) {
  // A stand-in outer object: aggregation hands back the inner non-delegating IUnknown.
  struct Outer : IUnknown {
    HRESULT QueryInterface(REFIID, void** ppv) override {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    // The counts are constants because the object lives on the stack and must not be deleted by
    // reference counting.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  } outer;
  const auto aggregate = [&](const Row& row) {
    IUnknown* inner = nullptr;
    const HRESULT hr =
        CoCreateInstance(row.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner));
    // This is the only reference held, so it has to be released here before the next class is
    // tried.
    if (inner) inner->Release();
    return hr;
  };
  // Without an element file (read through the toolkit), the classes that need the element table cannot be created
  // at all.
  for (const Row& row : kRows) EXPECT_EQ(aggregate(row), row.needsElements ? E_FAIL : S_OK) << row.className;

  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::string file = KORVANE_ELEMENTS_INI;
  // The size includes the terminating zero, as a REG_SZ value requires.
  ASSERT_EQ(RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                           static_cast<DWORD>(file.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The toolkit is registered only now because the first loop needs creation to fail. Both the
  // registry value and this server are in place before the classes are tried again.
  ASSERT_EQ(RegSvr(std::string("'") + KORVANE_TOOLKIT_SERVER + "'"), 0);
  for (const Row& row : kRows)
    if (row.needsElements) {
      // Only these rows are repeated, since the others were already created without the file.
      EXPECT_EQ(aggregate(row), S_OK) << row.className;
    }
}

// nqspl-elements keeps a value that names an element file, and replaces one whose file is gone (a build folder
// that moved) or that names no file, since NQFlagPeaks and NQProcessMgr cannot be created with it.
TEST_F(SplServer, TheElementsToolReplacesAValueWhoseFileIsMissing) {
  const std::string mine = (registryDir_ / "mine.ini").string(), given = KORVANE_ELEMENTS_INI;
  // Creates an empty file. The tool is expected to keep a value that names it, so being there is
  // enough and the content does not matter.
  std::fclose(std::fopen(mine.c_str(), "w"));
  // The value before the tool runs and the one expected after it. Only a REG_SZ that names an
  // existing regular file is kept; a folder exists too but is replaced.
  const struct Case {
    const char* what;
    DWORD type;  // REG_NONE: no value
    std::string before, after;
  } cases[] = {
      {"no value", REG_NONE, "", given},
      {"a file that is there", REG_SZ, mine, mine},
      {"a file that is gone", REG_SZ, (registryDir_ / "moved" / "ZTElements.ini").string(), given},
      {"a folder", REG_SZ, registryDir_.string(), given},
      {"an empty text", REG_SZ, "", given},
      {"not a text", REG_DWORD, "1234", given},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // Removes what the previous case left behind. The result is ignored because the first case has
    // nothing to delete.
    RegDeleteValueA(key, "ElementalDictionary");
    if (c.type != REG_NONE) {
      ASSERT_EQ(RegSetValueExA(key, "ElementalDictionary", 0, c.type, reinterpret_cast<const BYTE*>(c.before.c_str()),
                               static_cast<DWORD>(c.before.size() + 1)),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
    // The tool runs in a process of its own, so the changes have to be written out before it
    // starts.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    const std::string command = std::string("'") + KORVANE_NQSPL_ELEMENTS + "' '" + given + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.what;
    // Drops what this process remembers of the registry, or the query below could miss what the
    // tool wrote.
    RegistryResetCache();
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, KEY_READ, &key), ERROR_SUCCESS);
    char value[4096] = {};
    // One byte less than the buffer, which starts zeroed, so the text is terminated even if the
    // stored value is not.
    DWORD size = sizeof value - 1, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "ElementalDictionary", nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS)
        << c.what;
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << c.what;
    EXPECT_EQ(std::string(value), c.after) << c.what;
  }
}

TEST_F(SplServer, MessageTextsAreFoundByCode) {
  Create<INQSplineFit>("NQSPL.NQSplineFit.2");  // loads the library and its table
  EXPECT_EQ(korvane::com::MessageTable::Lookup(SPL_E_PARAM_NOT_POSITIVE), "Parameter must be greater than 0.\r\n");
  EXPECT_EQ(korvane::com::MessageTable::Lookup(SPL_E_NO_PASSING_ODEALG_PEAKS),
            "Peak selection with Optimization/Dynamic Exclusion yielded no peaks.\r\n");
  EXPECT_EQ(korvane::com::MessageTable::Lookup(SPL_E_INIT_FAILED), "Vandrel SPL failed to initialize.\r\n");
  // The end marker has an entry whose text is empty, which differs from the code below that has no
  // entry at all. Callers have to tell the two apart.
  EXPECT_EQ(korvane::com::MessageTable::Lookup(SPL_S_MESSAGE_TABLE_END), "");
  EXPECT_EQ(korvane::com::MessageTable::Lookup(SPL_E_PROCMGR_SMOOTH_FAILED), std::nullopt);  // no text
}
