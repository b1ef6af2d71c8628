/*
 * Checks the client-side raw data wrappers against a test server that counts calls and open
 * accesses and can fail a chosen operation. A RawDataService is opened first and then lent to
 * RawDataAccess objects, which lock or create data and hold the access until Unlock or their
 * destructor ends it. The fixture resets the server's state before each test and expects a balance
 * of zero open accesses afterwards.
 */
#include "NQSpl/RawDataClient.h"
#include "NQSpl/tests/SplServerFixture.h"
#include "NQSpl/tests/rawdata/TestRawData.h"

using korvane::com::ComPtr;

namespace {

class RawData : public SplServerFixture {
 protected:
  void SetUp() override {
    SplServerFixture::SetUp();
    TestRawDataReset();
  }
  void TearDown() override {
    EXPECT_EQ(TestRawDataOpenAccesses(), 0);  // every lock and creation was matched by one unlock
    SplServerFixture::TearDown();
  }
  static ComPtr<INQRawData> Make(LONG type, LONG count, BOOL readOnly = FALSE) {
    ComPtr<INQRawData> data;
    EXPECT_EQ(TestRawDataMake(type, count, readOnly, &data), S_OK);
    return data;
  }
};

}  // namespace

TEST_F(RawData, ReadOnlyIsTheLowSixteenBitsSet) {
  // Only the low half of the answer counts: 0x0001FFFF is read-only because its low sixteen bits
  // are 0xFFFF, while 0xFFFE lacks one bit and a plain 1 is not enough.
  const struct {
    BOOL answer;
    bool readOnly;
  } cases[] = {{-1, true}, {1, false}, {0, false}, {0x0001FFFF, true}, {0xFFFE, false}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so a call that leaves the output untouched
    // fails the check.
    bool readOnly = !c.readOnly;
    ASSERT_EQ(nqspl::IsRawDataReadOnly(Make(NQRawDataFloat, 2, c.answer).Get(), &readOnly), S_OK);
    EXPECT_EQ(readOnly, c.readOnly) << c.answer;
  }
  bool readOnly = false;
  EXPECT_EQ(nqspl::IsRawDataReadOnly(nullptr, &readOnly), E_POINTER);
}

TEST_F(RawData, EveryOperationOfTheClientSideWorks) {
  nqspl::RawDataService service;
  ASSERT_EQ(service.Open(), S_OK);
  EXPECT_EQ(TestRawDataCalls("Init"), 1);
  auto data = Make(NQRawDataLong, 4);
  {
    nqspl::RawDataAccess access(service);
    ASSERT_EQ(access.Lock(data.Get()), S_OK);
    EXPECT_EQ(access.Type(), NQRawDataLong);
    ASSERT_EQ(access.Count(), 4);
    EXPECT_EQ(access.SamplesAs<int32_t>()[3], 3);
    access.SamplesAs<int32_t>()[3] = 40;  // written in place
    EXPECT_EQ(TestRawDataOpenAccesses(), 1);
    EXPECT_EQ(access.Unlock(), S_OK);
    EXPECT_EQ(access.Unlock(), E_FAIL);  // ended once only
  }
  ComPtr<INQRawData> copy;
  // The copy is taken after the write above, so sample 3 must arrive as 40.0f rather than the
  // initial 3.
  ASSERT_EQ(service.CopyAsType(data.Get(), NQRawDataFloat, &copy), S_OK);
  {
    nqspl::RawDataAccess access(service);
    ASSERT_EQ(access.Lock(copy.Get()), S_OK);
    EXPECT_EQ(access.Type(), NQRawDataFloat);
    EXPECT_EQ(access.SamplesAs<float>()[3], 40.0f);
  }  // the destructor ends the access
  ComPtr<INQRawData> made;
  {
    nqspl::RawDataAccess access(service);
    ASSERT_EQ(access.Create(NQRawDataDouble, 3, 1.0, 0.5, &made), S_OK);
    ASSERT_TRUE(made);
    EXPECT_EQ(access.SamplesAs<double>()[2], 0.0);
    access.SamplesAs<double>()[2] = 2.5;
    EXPECT_EQ(access.Unlock(), S_OK);
  }
  LONG count = 0;
  double start = 0, increment = 0;
  ASSERT_EQ(made->GetParams(&count, &start, &increment), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(increment, 0.5);
  ComPtr<INQSpectrum> spectrum;
  auto info = NewSet();
  ASSERT_EQ(service.CreateSpectrum(info.Get(), made.Get(), nullptr, &spectrum), S_OK);
  ComPtr<INQRawData> y;
  ASSERT_EQ(spectrum->GetYData(&y), S_OK);
  // The spectrum hands back the very object it was given, not a copy.
  EXPECT_EQ(y.Get(), made.Get());
}

TEST_F(RawData, EachFailureOnRequestIsPassedOnAndAccessesStayMatched) {
  const HRESULT failure = static_cast<HRESULT>(0x80041234u);
  for (const char* op : {"Init", "CreateSpectrum", "CreateRawData", "LockData", "UnlockData", "CopyAsType"}) {
    TestRawDataReset();
    TestRawDataFailNext(op, failure);
    nqspl::RawDataService service;
    const HRESULT opened = service.Open();
    if (std::string(op) == "Init") {
      EXPECT_EQ(opened, failure);
      continue;
    }
    ASSERT_EQ(opened, S_OK);
    auto data = Make(NQRawDataUShort, 5);
    // Keeps the last failure of the sequence. One operation is armed per round, so any other step
    // that fails with a different code afterwards shows up as a mismatch.
    HRESULT seen = S_OK;
    {
      nqspl::RawDataAccess lock(service);
      const HRESULT locked = lock.Lock(data.Get());
      if (FAILED(locked)) seen = locked;
      // A failed Lock leaves nothing to end. Calling Unlock regardless would put its own error in
      // place of the one under test.
      if (lock.IsOpen()) {
        const HRESULT unlocked = lock.Unlock();
        if (FAILED(unlocked)) seen = unlocked;
      }
    }
    {
      // Not unlocked here: when Create succeeds, the destructor must end the access for the
      // balance below to be zero.
      nqspl::RawDataAccess create(service);
      ComPtr<INQRawData> made;
      const HRESULT created = create.Create(NQRawDataFloat, 2, 0, 1, &made);
      if (FAILED(created)) seen = created;
    }
    ComPtr<INQRawData> copy;
    const HRESULT copied = service.CopyAsType(data.Get(), NQRawDataFloat, &copy);
    if (FAILED(copied)) seen = copied;
    ComPtr<INQSpectrum> spectrum;
    const HRESULT made = service.CreateSpectrum(nullptr, data.Get(), nullptr, &spectrum);
    if (FAILED(made)) seen = made;
    EXPECT_EQ(seen, failure) << op;
    EXPECT_EQ(TestRawDataOpenAccesses(), 0) << op;
  }
}

TEST_F(RawData, WithoutARegisteredServiceTheCreationFailureIsReturned) {
  ASSERT_EQ(RegSvr(std::string("/u '") + KORVANE_RAWDATA_SERVER + "'"), 0);
  nqspl::RawDataService service;
  EXPECT_EQ(service.Open(), REGDB_E_CLASSNOTREG);
  // The access refers to a service whose Open failed, so Lock and Create return the general
  // E_FAIL, not the registration error again.
  nqspl::RawDataAccess access(service);
  ComPtr<INQRawData> made;
  EXPECT_EQ(access.Lock(Make(NQRawDataFloat, 1).Get()), E_FAIL);
  EXPECT_EQ(access.Create(NQRawDataFloat, 1, 0, 1, &made), E_FAIL);
}
