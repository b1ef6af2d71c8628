/*
 * Shares a temporary folder through NetShare, looks the share up by folder and name, deletes it,
 * and checks the result codes along the way. The first test is one ordered story about the share
 * DATA: its expectations rely on the state left by the lines above them. The other tests cover
 * calls that must fail.
 */
#include "TestSupport.h"
#include "VXUtil/src/NetShare.h"

namespace {

const ::testing::Environment* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

TEST(NetShare, AddsTestsAndDeletesASharedFolder) {
  TempFolder tmp;
  NetShare share;
  EXPECT_EQ(share.IsShared(tmp.path().c_str(), "DATA"), FALSE);
  ASSERT_EQ(share.Add(tmp.path().c_str(), "DATA", "root"), TRUE);
  EXPECT_EQ(share.IsShared(tmp.path().c_str(), "DATA"), TRUE);
  // Index 1 is the character after the leading separator, so this folder differs in case alone and
  // shows that folders are compared case-sensitively.
  std::string otherCase = tmp.path();
  otherCase[1] = static_cast<char>(std::toupper(otherCase[1]));
  EXPECT_EQ(share.IsShared(otherCase.c_str(), "DATA"), FALSE);
  EXPECT_EQ(share.IsShared(tmp.path().c_str(), "data"), FALSE);  // found, but the name differs in case
  EXPECT_EQ(share.Add(tmp.path().c_str(), "DATA", "root"), FALSE);
  EXPECT_EQ(share.GetLastShareResult(), NetShare::NERR_DuplicateShare);
  NetShare remote("\\\\elsewhere", "remark");
  // The server given to the constructor counts for the lookup, so the local DATA is not seen
  // through elsewhere.
  EXPECT_EQ(remote.IsShared(tmp.path().c_str(), "DATA"), FALSE);
  EXPECT_EQ(remote.Delete("DATA", "root"), TRUE);  // always the local computer
  EXPECT_EQ(share.IsShared(tmp.path().c_str(), "DATA"), FALSE);
  EXPECT_EQ(share.Delete("DATA", "root"), FALSE);
  EXPECT_EQ(share.GetLastShareResult(), NetShare::NERR_NetNameNotFound);
}

TEST(NetShare, FailuresOfTheShareCallAreFailures) {
  TempFolder tmp;
  EXPECT_EQ(NetShare().Add((tmp / "missing").c_str(), "M", "root"), FALSE);
  NetShare remote("\\\\elsewhere");
  EXPECT_EQ(remote.Add(tmp.path().c_str(), "R", "root"), FALSE);
  EXPECT_EQ(remote.GetLastShareResult(), NetShare::ERROR_BAD_NETPATH);
}

TEST(NetShare, UnknownAccountIsRefusedWithItsMessage) {
  TempFolder tmp;
  ConsoleCapture console;
  NetShare share;
  EXPECT_EQ(share.Add(tmp.path().c_str(), "X", "no-such-account-here"), FALSE);
  EXPECT_EQ(share.Delete("X", "no-such-account-here"), FALSE);
  EXPECT_EQ(console.Text(), "LookupAccountName error! (rc=1332)\nLookupAccountName error! (rc=1332)\n");
  EXPECT_EQ(share.IsShared(tmp.path().c_str(), "X"), FALSE);
}

}  // namespace
