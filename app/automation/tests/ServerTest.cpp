// Creation by ProgID inside the program, through the class objects the program registers.
#include "app/automation/AutomationServer.h"
#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoColl.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"
#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

using namespace korvane::automation;
using korvane::com::ComPtr;
using korvane::com::DispatchDriver;

namespace {

// Follows the class objects from unregistered to registered and back. The same creation fails
// before and after, so neither the first run nor the revoke leaves a class behind.
TEST(ServerTest, ProgIdsCreateClientObjectsOnlyWhileRegistered) {
  korvane::ui::testing::TempRegistry registry;
  autotesting::FakeAutomationHost host;
  ComPtr<IDispatch> app;
  EXPECT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(app.GetAddressOf())),
            REGDB_E_CLASSNOTREG);

  ASSERT_EQ(RegisterAutomationClasses(), S_OK);
  // Registering again succeeds and needs no second revoke: the single one below is enough to make
  // creation fail.
  EXPECT_EQ(RegisterAutomationClasses(), S_OK);
  ASSERT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(app.GetAddressOf())),
            S_OK);
  EXPECT_EQ(CAutoApp::ClientObjects(), 1);
  EXPECT_TRUE(host.startedAsServer);
  EXPECT_EQ(DispatchDriver(app.Get()).Get("Name").ToString(), "Korvane");
  ComPtr<IDispatch> second;
  ASSERT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(second.GetAddressOf())),
            S_OK);
  EXPECT_NE(app.Get(), second.Get()) << "each creation makes a new object";
  EXPECT_EQ(CAutoApp::ClientObjects(), 2);

  ComPtr<IDispatch> doc;
  ASSERT_EQ(
      korvane::com::CoCreateInstance("Korvane.Document", IID_IDispatch, reinterpret_cast<void**>(doc.GetAddressOf())),
      S_OK);
  // Creating a document object needs no open file; its full name is simply empty.
  EXPECT_EQ(DispatchDriver(doc.Get()).Get("FullName").ToString(), "");
  doc.Reset();

  // Both application objects must go before startedAsServer is checked, since the flag falls back
  // only when no client holds one.
  app.Reset();
  second.Reset();
  EXPECT_FALSE(host.startedAsServer);
  RevokeAutomationClasses();
  EXPECT_EQ(korvane::com::CoCreateInstance("Korvane.Application", IID_IDispatch,
                                           reinterpret_cast<void**>(app.GetAddressOf())),
            REGDB_E_CLASSNOTREG);
  // Comes last, after the objects made here have been released and the classes revoked.
  ShutdownAutomation();
}

}  // namespace
