/*
 * Checks how a failure travels from an object to its caller. A component code is built from
 * severity, facility and number, a message table turns it into text, and ReportError leaves a
 * description in the calling thread's error slot. ComCheck then throws the failed result as a
 * ComError, with that description if the object vouches for the interface. The message tables and
 * the error slot are shared between tests, so a test that fills them empties them again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/MessageTable.h"

using namespace korvane::com;

namespace {

// The error severity sets the top two bits, the customer bit is 0x20000000 and facility 4 sits at
// bit 16: 0xC0000000 + 0x20000000 + 0x40000 + 0x200 = 0xE0040200.
constexpr HRESULT E_READ_ONLY = MAKE_COMPONENT_HRESULT(SEVERITY_ERROR, 0x200);
constexpr HRESULT S_PARAMETER_OVERWRITTEN = MAKE_COMPONENT_HRESULT(SEVERITY_SUCCESS, 0x202);
constexpr IID IID_IThing{0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

struct IThing : IUnknown {
  static constexpr IID iid = IID_IThing;
  virtual HRESULT Fail() = 0;
};

class Thing : public ComObject<Thing, IThing, ISupportErrorInfo> {
 public:
  HRESULT Fail() override { return ReportError(E_READ_ONLY, IID_IThing, "Thing.Source", "Parameter is read-only"); }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == IID_IThing ? S_OK : S_FALSE; }
};

}  // namespace

TEST(HResult, ComponentCodes) {
  EXPECT_EQ(static_cast<uint32_t>(E_READ_ONLY), 0xE0040200u);
  EXPECT_EQ(static_cast<uint32_t>(S_PARAMETER_OVERWRITTEN), 0x20040202u);
  EXPECT_TRUE(FAILED(E_READ_ONLY));
  EXPECT_TRUE(SUCCEEDED(S_PARAMETER_OVERWRITTEN));
  EXPECT_TRUE(IsComponentHResult(E_READ_ONLY));
  EXPECT_EQ(HRESULT_CODE(E_READ_ONLY), 0x200u);
  EXPECT_EQ(HRESULT_FACILITY(E_READ_ONLY) & 0x7FF, FACILITY_ITF);
  // A facility-4 code without the customer bit is an ordinary code and keeps its value.
  const HRESULT plain = static_cast<HRESULT>(0x80042010u);
  EXPECT_FALSE(IsComponentHResult(plain));
  EXPECT_EQ(MessageText(plain), "Unknown error 0x80042010");
  EXPECT_EQ(static_cast<uint32_t>(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x154)), 0x80040154u);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x154));
  EXPECT_STREQ(HResultName(DISP_E_BADINDEX), "DISP_E_BADINDEX");
}

TEST(MessageTable, FormatsInsertsAndIsFoundOnceRegistered) {
  const MessageTable table("NQTest", {{E_READ_ONLY, "Parameter is read-only [%1].\r\n"},
                                      {S_PARAMETER_OVERWRITTEN, "%1 and %2, 100%%, %3 left"}});
  EXPECT_EQ(*table.Format(E_READ_ONLY, {"Gain"}), "Parameter is read-only [Gain].\r\n");
  // %% becomes a single percent sign, and %3 stays as written because just two inserts are given.
  EXPECT_EQ(*table.Format(S_PARAMETER_OVERWRITTEN, {"a", "b"}), "a and b, 100%, %3 left");
  EXPECT_FALSE(table.Format(E_FAIL).has_value());

  EXPECT_FALSE(MessageTable::Lookup(E_READ_ONLY).has_value());
  // Register is given the table's address, so the table must be unregistered before this local
  // goes out of scope.
  MessageTable::Register(&table);
  EXPECT_EQ(MessageText(E_READ_ONLY), "Parameter is read-only [%1].\r\n");
  EXPECT_EQ(ComError(E_READ_ONLY).ErrorMessage(), "Parameter is read-only [%1].\r\n");
  MessageTable::Unregister(&table);
  EXPECT_EQ(MessageText(E_READ_ONLY), "Unknown error 0xE0040200");
  EXPECT_EQ(MessageText(E_POINTER), "Invalid pointer");
}

TEST(ErrorInfo, ThreadSlotIsHandedOutOnceAndPerThread) {
  // Starting from a non-null value shows that an empty slot also sets the pointer to null.
  IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
  EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);

  EXPECT_EQ(ReportError(E_FAIL, IID_IThing, "Src", "Broken \xE9"), E_FAIL);
  std::thread([] {
    IErrorInfo* other = nullptr;
    // Error slots belong to threads, so the report made above is invisible here.
    EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE);
  }).join();

  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  Bstr text;
  info->GetDescription(text.Out());
  EXPECT_EQ(text.ToAnsi(), "Broken \xE9");
  info->GetSource(text.Out());
  EXPECT_EQ(text.ToAnsi(), "Src");
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_EQ(guid, IID_IThing);
  ComPtr<IErrorInfo> again;
  // Fetching the object emptied the slot, so a second fetch finds nothing.
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
}

TEST(ComError, CarriesDescriptionOnlyWhenTheObjectSupportsIt) {
  ComPtr<IThing> thing;
  ASSERT_EQ(Thing::CreateInstance(&thing), S_OK);
  try {
    ComCheck(thing->Fail(), thing.Get(), IID_IThing);
    FAIL() << "no throw";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_READ_ONLY);
    EXPECT_EQ(e.Description(), "Parameter is read-only");
    EXPECT_EQ(e.Source(), "Thing.Source");
    EXPECT_EQ(e.Guid(), IID_IThing);
    EXPECT_STREQ(e.what(), "Parameter is read-only");
  }
  // For an interface the object does not vouch for, stale information is not taken.
  try {
    // Thing answers S_FALSE for this interface, so the description is dropped and the text falls
    // back to the bare code.
    ComCheck(thing->Fail(), thing.Get(), IID_IUnknown);
    FAIL() << "no throw";
  } catch (const ComError& e) {
    EXPECT_EQ(e.ErrorInfo(), nullptr);
    EXPECT_EQ(e.ErrorMessage(), "Unknown error 0xE0040200");
  }
  // Nothing from the second Fail may stay in the slot for the checks and tests that follow.
  SetErrorInfo(0, nullptr);
  EXPECT_NO_THROW(ComCheck(S_FALSE));
  EXPECT_THROW(ComCheck(E_POINTER), ComError);
}
