/*
 * Loads the server library at run time and drives it through its exported entry points, as a COM
 * client would: DllGetClassObject yields a factory, the factory yields objects, and
 * DllCanUnloadNow tells whether anything still holds the server. The Module fixture opens the
 * library before each test and closes it afterwards, so a test must release what it obtained
 * before it ends. A leaked reference would also spoil the unload checks, since they read a count
 * for the whole server.
 */
#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/com/ComObject.h"
#include "platform/com/DispatchDriver.h"
#include "toolkit/ZTControlInterfaces.h"
#include "toolkit/ZTControls.h"

namespace {

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT (*)();

class Module : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the library's functions at load time, so an undefined symbol stops the
    // test here with the dlerror text and not at some later call.
    lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    getClassObject = reinterpret_cast<GetClassObject>(dlsym(lib, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<CanUnloadNow>(dlsym(lib, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnloadNow, nullptr);
    // The registration entry points are only looked up, which proves they are exported without
    // changing the registry.
    ASSERT_NE(dlsym(lib, "DllRegisterServer"), nullptr);
    ASSERT_NE(dlsym(lib, "DllUnregisterServer"), nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so lib may still be null.
    if (lib) dlclose(lib);
  }
  // The caller owns the returned reference. A failure is recorded but does not stop the test, and
  // the result then stays null.
  IClassFactory* Factory(REFCLSID clsid) {
    IClassFactory* f = nullptr;
    EXPECT_EQ(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    return f;
  }
  void* lib = nullptr;
  GetClassObject getClassObject = nullptr;
  CanUnloadNow canUnloadNow = nullptr;
};

TEST_F(Module, UnloadIsRefusedWhileAnObjectLives) {
  ASSERT_EQ(canUnloadNow(), S_OK);
  IClassFactory* f = Factory(CLSID_ZTMassSpectrum);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(canUnloadNow(), S_OK);  // a factory alone does not hold the server
  IZTMassSpectrum* ms = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IZTMassSpectrum, reinterpret_cast<void**>(&ms)), S_OK);
  // With the factory gone, the spectrum alone accounts for the S_FALSE below.
  f->Release();
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  ms->Release();
  EXPECT_EQ(canUnloadNow(), S_OK);
  f = Factory(CLSID_ZTElementIO);
  // Since a factory does not count, the lock alone must hold the server here. Each TRUE needs its
  // FALSE, or the last check fails.
  f->LockServer(TRUE);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  f->LockServer(FALSE);
  f->Release();
  EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(Module, ClassesOutsideTheMapAreNotAvailable) {
  // Starts non-null so that the check below proves the failed call cleared it.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(CLSID_ZTMSPeakInformation, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(getClassObject(CLSID_ZTFragment, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(getClassObject(CLSID_ZTElementIO, IID_IClassFactory, nullptr), E_POINTER);
}

// An outer object that aggregates a toolkit object and forwards to it.
class Outer : public korvane::com::ComObject<Outer, IUnknown> {};

TEST_F(Module, ObjectsCanBeAggregated) {
  IClassFactory* f = Factory(CLSID_ZTElementIO);
  IUnknown* outer = nullptr;
  ASSERT_EQ(Outer::CreateInstance(&outer), S_OK);
  IUnknown* inner = nullptr;
  // Under aggregation COM lets the creator ask for IUnknown only. The pointer returned is the
  // inner object's own IUnknown, which controls its lifetime.
  ASSERT_EQ(f->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  IZTElementIO* io = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IZTElementIO, reinterpret_cast<void**>(&io)), S_OK);
  LONG n = -1;
  EXPECT_EQ(io->get_ElementCount(&n), S_OK);
  EXPECT_EQ(n, 0);
  io->Release();  // goes to the outer object
  IZTElementIO* refused = nullptr;
  EXPECT_EQ(f->CreateInstance(outer, IID_IZTElementIO, reinterpret_cast<void**>(&refused)), CLASS_E_NOAGGREGATION);
  inner->Release();
  outer->Release();
  f->Release();
}

TEST_F(Module, ObjectsAnswerTheirMembersByName) {
  IClassFactory* f = Factory(CLSID_ZTFormulaData);
  IDispatch* raw = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&raw)), S_OK);
  f->Release();
  korvane::com::DispatchDriver formula(raw);
  // From here the object must live on the driver's reference; the later QueryInterface through raw
  // relies on that.
  raw->Release();
  formula.Put("nominalMass", korvane::com::Variant(46));
  // The value put by name comes back through dispatch id 4, and below through the interface
  // method, so the three routes reach one field.
  EXPECT_EQ(formula.Get(4).lVal, 46);
  IZTFormulaData* early = nullptr;
  ASSERT_EQ(raw->QueryInterface(IID_IZTFormulaData, reinterpret_cast<void**>(&early)), S_OK);
  LONG nominal = 0;
  EXPECT_EQ(early->get_NominalMass(&nominal), S_OK);
  EXPECT_EQ(nominal, 46);
  early->Release();
  try {
    // The failing HRESULT surfaces as an exception. This spelling and the "nominalMass" above both
    // find the member, so case does not matter.
    formula.Put("NominalMass", korvane::com::Variant(-1));
    ADD_FAILURE() << "a negative mass was taken";
  } catch (const korvane::com::DispatchException& e) {
    EXPECT_EQ(e.Scode(), E_INVALIDARG);
  }
}

// Mappings belong to the whole process, so the answer does not tell which object caused the load.
bool QtMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libQt6") != std::string::npos;
}

// The child exits with 0 only if it got a spectrum and saw no Qt mapping. It runs before the plot
// is created because a forked child inherits its parent's mappings.
TEST_F(Module, DisplayControlsComeFromTheCompanionLibraryWhichOnlyTheyLoad) {
  // In a child process of its own: the chemistry classes alone map no window system.
  EXPECT_EXIT(
      {
        IClassFactory* f = Factory(CLSID_ZTMassSpectrum);
        IUnknown* ms = nullptr;
        f->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&ms));
        const bool mapped = QtMapped();
        ms->Release();
        f->Release();
        std::exit(ms && !mapped ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  IClassFactory* f = Factory(CLSID_ZTDataPlot);
  ASSERT_NE(f, nullptr);
  IUnknown* plot = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IZTDataPlot, reinterpret_cast<void**>(&plot)), S_OK);
  f->Release();
  EXPECT_TRUE(QtMapped());
  EXPECT_EQ(canUnloadNow(), S_FALSE);  // the companion holds a live control
  IUnknown* marshal = nullptr;
  EXPECT_EQ(plot->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
  if (marshal) marshal->Release();
  plot->Release();
  EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
