// What every automation object shares: the member guard on both interfaces, error support, the call scope and
// the object model's description.
#include "app/automation/AutoObject.h"
#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoColl.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoSample.h"
#include "app/automation/KorvaneTypeLibrary.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace korvane::automation;
using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::DispatchDriver;
using korvane::com::DispatchException;
using korvane::com::Variant;

namespace {

// A Sample object whose members fail in each of the ways a member can.
class Failing : public AutoObject<Failing, IDualAutoSample> {
 public:
  // Sharing CAutoSample's table gives this class the real Sample ids, so the late-bound test can
  // reach Name, ID, Type and InjectionVolume as ids 3 to 6.
  static const korvane::com::DispatchTable& Dispatch() { return CAutoSample::Dispatch(); }
  HRESULT get_Application(IDualAutoApp**) override { return E_NOTIMPL; }
  HRESULT get_Parent(IDualAutoDoc**) override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR*) override {
    // This thrower and the one in get_ID carry a code of their own. Code 1003 reaches a vtable
    // caller as 0x80040200 + 1003 = 0x800405EB and a late-bound caller as plain 1003; 1004 becomes
    // 0x800405EC in the same way.
    return Guard([] { ThrowUnexpected("GetRawData"); });
  }
  HRESULT get_ID(BSTR*) override {
    return Guard([] { ThrowOutOfMemory(); });
  }
  HRESULT get_Type(SHORT*) override {
    // A standard exception has no such code. Guard answers bad_alloc with E_OUTOFMEMORY, and the
    // message text for that HRESULT becomes the description.
    return Guard([] { throw std::bad_alloc(); });
  }
  HRESULT get_InjectionVolume(double*) override {
    return Guard([] { throw std::runtime_error("boom"); });
  }
  // Reports through the out value whether the automation flag was up during the call, then fails.
  // The value is written before the throw, so the caller still sees it next to the error HRESULT.
  HRESULT get_Amount(double* v) override {
    return Guard([&] {
      // The scope lives inside the guarded lambda, so stack unwinding has ended it by the time the
      // caller gets the HRESULT.
      CAutomationCallScope scope;
      *v = Host()->InAutomationCall() ? 1.0 : 0.0;
      throw std::runtime_error("after the flag");
    });
  }
  HRESULT get_InternalStdAmount(double*) override { return E_NOTIMPL; }
  HRESULT get_DilutionFactor(double*) override { return E_NOTIMPL; }
  HRESULT get_Comments(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_VialNumber(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_RackNumber(BSTR*) override { return E_NOTIMPL; }
};

class FrameworkTest : public ::testing::Test {
 protected:
  // gtest calls TearDown before it destroys the fixture, so automation shuts down while the host
  // member still exists.
  void TearDown() override { ShutdownAutomation(); }
  autotesting::FakeAutomationHost host;
};

// Takes the thread's current error object and returns its description, filling guid and source as
// well. GetErrorInfo hands the object over and clears it, so a second call after the same failure
// would find nothing; guid and source are then left as the caller set them.
std::string ErrorDescription(GUID* guid, std::string* source) {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info) return "<none>";
  Bstr description, src;
  info->GetDescription(description.Out());
  info->GetSource(src.Out());
  info->GetGUID(guid);
  *source = src.ToAnsi();
  return description.ToAnsi();
}

TEST_F(FrameworkTest, DualCallsTurnExceptionsIntoHresultsWithErrorInformation) {
  ComPtr<IDualAutoSample> object;
  ASSERT_EQ(Failing::CreateInstance(object.GetAddressOf()), S_OK);
  struct Case {
    HRESULT (*call)(IDualAutoSample*);
    HRESULT expected;
    std::string description;
  };
  const Case cases[] = {
      {[](IDualAutoSample* o) {
         BSTR b = nullptr;
         return o->get_Name(&b);
       },
       HRESULT(0x800405EB), "Unexpected Failure in GetRawData method"},
      {[](IDualAutoSample* o) {
         BSTR b = nullptr;
         return o->get_ID(&b);
       },
       HRESULT(0x800405EC), "Out of Memory"},
      {[](IDualAutoSample* o) {
         SHORT s = 0;
         return o->get_Type(&s);
       },
       E_OUTOFMEMORY, korvane::com::MessageText(E_OUTOFMEMORY)},
      {[](IDualAutoSample* o) {
         double d = 0;
         return o->get_InjectionVolume(&d);
       },
       E_UNEXPECTED, korvane::com::MessageText(E_UNEXPECTED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // An error object left by an earlier case could make a member that sets none look right, so
    // the slot is emptied before each call.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.call(object.Get()), c.expected);
    GUID guid{};
    std::string source;
    EXPECT_EQ(ErrorDescription(&guid, &source), c.description);
    EXPECT_EQ(source, "Korvane");
    EXPECT_TRUE(guid == IID_IDualAutoSample);
  }
}

TEST_F(FrameworkTest, LateBoundCallsCarryTheCodeInTheExceptionRecord) {
  ComPtr<IDualAutoSample> object;
  ASSERT_EQ(Failing::CreateInstance(object.GetAddressOf()), S_OK);
  // Each failure fills either wCode or scode and leaves the other at zero, as EXCEPINFO requires.
  // Errors with their own code use wCode, 1003 and 1004, where the vtable calls above get
  // 0x800405EB and 0x800405EC; the standard exceptions use scode.
  const struct {
    DISPID id;
    WORD code;
    HRESULT scode;
  } cases[] = {{3, 1003, 0}, {4, 1004, 0}, {5, 0, E_OUTOFMEMORY}, {6, 0, E_UNEXPECTED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    DISPPARAMS none{};
    EXCEPINFO info{};
    Variant result;
    EXPECT_EQ(object->Invoke(c.id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, c.code);
    EXPECT_EQ(info.scode, c.scode);
    // The caller owns the strings in the record. SysFreeString accepts null, so a string that was
    // not filled needs no test.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
  }
  // The mark belongs to one Invoke: a later vtable call converts again.
  BSTR b = nullptr;
  EXPECT_EQ(object->get_Name(&b), HRESULT(0x800405EB));
}

TEST_F(FrameworkTest, ErrorSupportOnlyForTheOwnDualInterface) {
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(CAutoSample::CreateInstance(support.GetAddressOf()), S_OK);
  // A client asks this before it uses the thread's error object. S_FALSE is also a success code,
  // so SUCCEEDED would not tell the two answers apart.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDualAutoSample), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IAutoSample), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDualAutoDoc), S_FALSE);
}

TEST_F(FrameworkTest, ScopeRestoresWhatItFoundOnEveryExit) {
  EXPECT_FALSE(host.inAutomationCall);
  {
    // The scope raises two flags together, the host's and the user interface's automation mode,
    // and both must be down again after the outermost one ends.
    CAutomationCallScope outer;
    EXPECT_TRUE(host.inAutomationCall);
    EXPECT_TRUE(korvane::ui::AutomationMode());
    { CAutomationCallScope inner; }
    EXPECT_TRUE(host.inAutomationCall) << "a nested member must not clear the outer member's flag";
    EXPECT_TRUE(korvane::ui::AutomationMode());
  }
  EXPECT_FALSE(host.inAutomationCall);
  EXPECT_FALSE(korvane::ui::AutomationMode());

  ComPtr<IDualAutoSample> object;
  ASSERT_EQ(Failing::CreateInstance(object.GetAddressOf()), S_OK);
  // Starting from -1 keeps the outcomes apart: -1 means the member never wrote, 0.0 that the flag
  // was down inside the call, 1.0 that it was up.
  double seen = -1;
  EXPECT_EQ(object->get_Amount(&seen), E_UNEXPECTED);
  EXPECT_EQ(seen, 1.0);
  EXPECT_FALSE(host.inAutomationCall) << "an exception leaving the member restores the flag";
  EXPECT_FALSE(korvane::ui::AutomationMode());
}

TEST_F(FrameworkTest, LibraryIdentityAndConstants) {
  EXPECT_EQ(KorvaneTypeLibrary::kMajorVersion, 4);
  EXPECT_EQ(KorvaneTypeLibrary::kMinorVersion, 2);
  EXPECT_STREQ(KorvaneTypeLibrary::kHelpString, "Korvane 4.3 Type Library");
  EXPECT_TRUE(KorvaneTypeLibrary::kLibid ==
              GUID({0xCFCA9CB4, 0xE3B2, 0x49C3, {0x95, 0xAA, 0x88, 0x81, 0x7E, 0x7E, 0xCF, 0xBE}}));
  EXPECT_EQ(KorvaneTypeLibrary::Enums().size(), 40u);
  std::set<std::string> names;
  for (const KvEnum& e : KorvaneTypeLibrary::Enums()) names.insert(e.name);
  EXPECT_EQ(names.size(), 40u);

  const struct {
    const char* name;
    LONG value;
  } constants[] = {{"kvTraceAddNew", 1},           {"KVTRACEADDNEW", 1},
                   {"kvSpecPeak2All", -1},         {"kvChroPeakAttrAll", 15},
                   {"kvDigitzerBinSize", 10},      {"kvSpecPeakChargeStateFilter", 16},
                   {"kvEventFlagUser8", 512},      {"kvDualNotOp", 5},
                   {"kvOutputChroPeakList", 6},    {"kvTOFTOF", 3},
                   {"kvProcessingSettingsOnly", 2}};
  for (const auto& c : constants) EXPECT_EQ(KorvaneTypeLibrary::FindConstant(c.name), c.value) << c.name;
  // The lookup knows this constant by the spelling in the table above, kvDigitzerBinSize; the
  // spelling with the further i must find nothing.
  EXPECT_FALSE(KorvaneTypeLibrary::FindConstant("kvDigitizerBinSize"));
  ASSERT_NE(KorvaneTypeLibrary::FindEnum("kvspecpeakdata2"), nullptr);
  EXPECT_EQ(KorvaneTypeLibrary::FindEnum("KvSpecPeakData2")->members.front().value, -1);
  EXPECT_STREQ(KorvaneTypeLibrary::ConstantName("KvBackgroundColorType", 1), "kvBackgroundColorWhite");
}

TEST_F(FrameworkTest, ClassesWithTheirIdentitiesCountsAndTables) {
  const struct {
    const char* name;
    int dualCount;
    bool hidden;
  } classes[] = {
      {"Application", 47, false}, {"Documents", 10, false}, {"Document", 38, false},          {"ChroView", 61, false},
      {"SpecView", 88, false},    {"ChroPeaks", 23, true},  {"SpecPeaks", 27, true},          {"Sample", 12, false},
      {"ChroSetup", 21, false},   {"SpecSetup", 79, false}, {"InstrumentSettings", 6, false}, {"OldDocument", 0, true},
      {"VBAKorvaneDoc", 0, true}, {"VBAGlobal", 0, false}};
  // The count is compared as well, so a class added to the library without a row here fails the
  // test.
  EXPECT_EQ(KorvaneTypeLibrary::Classes().size(), std::size(classes));
  for (const auto& c : classes) {
    SCOPED_TRACE(c.name);
    const CoclassInfo* info = KorvaneTypeLibrary::FindClass(c.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dualCount, c.dualCount);
    EXPECT_EQ(info->hidden, c.hidden);
    // Lookups by name, class id and dual interface id must all give the same entry, not equal
    // copies, since the pointers themselves are compared.
    EXPECT_EQ(KorvaneTypeLibrary::FindClass(info->clsid), info);
    if (info->dualName) {
      EXPECT_EQ(KorvaneTypeLibrary::FindClass(info->dualIid), info);
    }
    if (info->table) {
      EXPECT_EQ(info->dualOrder.size(), static_cast<size_t>(c.dualCount));
    }
  }
  EXPECT_EQ(KorvaneTypeLibrary::FindClass("idualautodoc"), KorvaneTypeLibrary::FindClass("Document"));
}

// Each class's late-bound names and ids, against the lists the object model publishes.
TEST_F(FrameworkTest, DispatchNamesAndIds) {
  // The order of each list matters: a name's place, counted from 1, is its id, so in Sample Name
  // is 3 and InjectionVolume 6. A name put in between would shift the ids after it. A settable
  // property has two vtable slots but one id, which is how Application can have 32 names here and
  // a dual count of 47.
  const struct {
    const char* cls;
    std::vector<const char*> members;  // id = position from 1
  } tables[] = {
      {"Application",
       {"Application",
        "Parent",
        "Name",
        "FullName",
        "Visible",
        "Documents",
        "ActiveDocument",
        "DefaultFilePath",
        "Path",
        "IsIconic",
        "OutputWindowVisible",
        "RestoreSettingsFromFile",
        "OutputWindowAutoVisibility",
        "EnableProcessingHistory",
        "Quit",
        "OutputWindowDisplay",
        "OutputWindowPrint",
        "OutputWindowCopy",
        "OutputWindowSort",
        "OutputWindowClear",
        "OutputWindowWrite",
        "FileOpenMacroEnabled",
        "FileCloseMacroEnabled",
        "FileOpenMacro",
        "FileCloseMacro",
        "PrintAllViews",
        "GetAllMacroNames",
        "GetAssignedMacroNames",
        "RunMacroByName",
        "AppParam1",
        "AppParam2",
        "AutomatedProcessing"}},
      {"Documents", {"Count", "Application", "Parent", "Name", "Open", "Close", "Item", "Remove"}},
      {"Document",
       {"ChroView",
        "SpecView",
        "Application",
        "FullName",
        "Name",
        "Parent",
        "Path",
        "Sample",
        "AcqDateTime",
        "ChroSetup",
        "SpecSetup",
        "Collection",
        "InstrumentSettings",
        "MacroParam1",
        "MacroParam2",
        "MacroParam3",
        "MacroParam4",
        "DocumentType",
        "Close",
        "Activate",
        "Print",
        "SavePreferences",
        "RestorePreferences",
        "ConvertDataToASCII",
        "ConvertDataToCentroid",
        "RunAssignedMacro",
        "SetGraphicDefault",
        "RestorePreferences2",
        "ExportConfiguration",
        "IsChroViewOpen",
        "IsSpecViewOpen",
        "RestoreChroView",
        "RestoreSpecView",
        "ConvertDataToJCAMPDX"}},
      {"Sample",
       {"Application", "Parent", "Name", "ID", "Type", "InjectionVolume", "Amount", "InternalStdAmount",
        "DilutionFactor", "Comments", "VialNumber", "RackNumber"}},
      {"InstrumentSettings", {"Application", "Parent", "Name", "GetState", "GetSetting", "GetStringParam"}},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.cls);
    const CoclassInfo* info = KorvaneTypeLibrary::FindClass(t.cls);
    ASSERT_TRUE(info && info->table);
    const korvane::com::DispatchTable& table = *info->table();
    // Entries that share an id count once and hidden ones are left out, so a visible id that is
    // missing from the list fails the comparison.
    std::set<DISPID> ids;
    for (const auto& e : table.Entries())
      if (!e.hidden) ids.insert(e.id);
    EXPECT_EQ(ids.size(), t.members.size());
    for (size_t i = 0; i < t.members.size(); ++i) {
      // COM names are UTF-16. The range constructor widens char by char, which is right for these
      // plain ASCII names; name then points into the string's own buffer, so wide must outlive the
      // call.
      std::u16string wide(t.members[i], t.members[i] + std::char_traits<char>::length(t.members[i]));
      LPOLESTR name = wide.data();
      // DISPID_UNKNOWN is -1, so a lookup that writes no id cannot match a position.
      DISPID id = DISPID_UNKNOWN;
      EXPECT_EQ(table.GetIDsOfNames(&name, 1, &id), S_OK) << t.members[i];
      EXPECT_EQ(id, static_cast<DISPID>(i + 1)) << t.members[i];
    }
  }
}

}  // namespace
