// Registration, creation and calls through the test server library, end to end.
#include <dlfcn.h>
#include "platform/com/testing/PrivateRegistryTest.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/com/ComApi.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/Dispatch.h"
#include "platform/com/tests/DispatchTestUtil.h"
#include "platform/com/tests/server/TestServer.h"
#include "platform/core/Guid.h"
#include "platform/core/Registry.h"

using namespace korvane::com;

namespace {

// Gives the server's event interface a C++ type carrying its DIID, which Sink implements so that
// the connection point accepts it.
struct _CalcEvents : IDispatch {
  static constexpr IID iid = DIID__CalcEvents;
};

// Records the events it receives. They arrive through Invoke with their DISPIDs known, so the type
// information and name lookup methods are not implemented.
class Sink : public ComObject<Sink, _CalcEvents> {
 public:
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    lastId = id;
    // A call without exactly one argument is recorded as -1, which tells it apart from the values
    // 7 and 8 fired below.
    lastValue = params->cArgs == 1 ? Variant(params->rgvarg[0]).ToLong() : -1;
    ++calls;
    return S_OK;
  }
  DISPID lastId = 0;
  LONG lastValue = 0;
  int calls = 0;
};

// Writes the default value of a key under HKEY_CLASSES_ROOT, creating the key if needed. A failed
// ASSERT leaves just this helper, and the test that called it goes on.
void SetDefault(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// Runs its tests against a private registry. That matters because some of them register the server
// and do not undo it, while DamagedRegistrationsFailCleanly expects to start with the class
// unregistered.
class ServerTest : public PrivateRegistryTest {
 protected:
  void SetUp() override {
    PrivateRegistryTest::SetUp();
    server_ = std::filesystem::canonical(KORVANE_TEST_SERVER).string();
  }
  std::string server_;
};

}  // namespace

TEST_F(ServerTest, RegisterCreateByProgIdCallAndUnregister) {
  ASSERT_EQ(RegSvr("'" + server_ + "'"), 0);
  const std::string clsid = StringFromGUID(CLSID_Calc);
  EXPECT_EQ(ClassesValue("KorvaneTest.Calc.1"), "Calc Class");
  EXPECT_EQ(ClassesValue("KorvaneTest.Calc.1\\CLSID"), clsid);
  EXPECT_EQ(ClassesValue("KorvaneTest.Calc\\CLSID"), clsid);
  EXPECT_EQ(ClassesValue("KorvaneTest.Calc\\CurVer"), "KorvaneTest.Calc.1");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid), "Calc Class");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\InprocServer32"), server_);
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Free");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\ProgID"), "KorvaneTest.Calc.1");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\VersionIndependentProgID"), "KorvaneTest.Calc");
  // The text "no value" means that the key exists without a default value; "missing", used below,
  // means that there is no such key.
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\Programmable"), "<no value>");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\TypeLib"), StringFromGUID(LIBID_CalcLib));
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid + "\\Version"), "1.0");
  EXPECT_EQ(ClassesValue("TypeLib\\" + StringFromGUID(LIBID_CalcLib) + "\\1.0"), "CalcLib 1.0 Type Library");

  // A control adds its keys.
  const std::string plot = "CLSID\\" + StringFromGUID(CLSID_CalcPlot);
  EXPECT_EQ(ClassesValue("KorvaneTest.CalcPlot"), "KorvaneTest CalcPlot Class");
  EXPECT_EQ(ClassesValue("KorvaneTest.CalcPlot.1\\Insertable"), "<no value>");
  EXPECT_EQ(ClassesValue(plot + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(ClassesValue(plot + "\\Control"), "<no value>");
  EXPECT_EQ(ClassesValue(plot + "\\Insertable"), "<no value>");
  EXPECT_EQ(ClassesValue(plot + "\\ToolboxBitmap32"), server_ + ", 1");
  EXPECT_EQ(ClassesValue(plot + "\\MiscStatus"), "0");
  EXPECT_EQ(ClassesValue(plot + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(ClassesValue(plot + "\\TypeLib"), StringFromGUID(LIBID_CalcLib));
  EXPECT_EQ(ClassesValue(plot + "\\Version"), "1.0");
  ComPtr<IUnknown> none;
  // The control has its registry keys, but the server hands out no class object for it, so
  // creation fails in the server and not at the registry lookup.
  EXPECT_EQ(none.CoCreateInstance(CLSID_CalcPlot), CLASS_E_CLASSNOTAVAILABLE);

  // A class may leave out the current-version, Programmable and TypeLib keys.
  const std::string lite = "CLSID\\" + StringFromGUID(CLSID_CalcLite);
  EXPECT_EQ(ClassesValue("KorvaneTest.CalcLite\\CLSID"), StringFromGUID(CLSID_CalcLite));
  EXPECT_EQ(ClassesValue("KorvaneTest.CalcLite\\CurVer"), "<missing>");
  EXPECT_EQ(ClassesValue(lite + "\\ProgID"), "KorvaneTest.CalcLite.1");
  EXPECT_EQ(ClassesValue(lite + "\\Programmable"), "<missing>");
  EXPECT_EQ(ClassesValue(lite + "\\TypeLib"), "<missing>");
  EXPECT_EQ(ClassesValue(lite + "\\Version"), "<missing>");
  EXPECT_EQ(ClassesValue(lite + "\\InprocServer32", "ThreadingModel"), "both");

  CLSID found{};
  ASSERT_EQ(CLSIDFromProgID(u"KorvaneTest.Calc", &found), S_OK);
  EXPECT_EQ(found, CLSID_Calc);
  LPOLESTR progId = nullptr;
  // The way back from the CLSID gives the versioned ProgID, not the one it was looked up by. The
  // string is the caller's to free with CoTaskMemFree.
  ASSERT_EQ(ProgIDFromCLSID(CLSID_Calc, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"KorvaneTest.Calc.1");
  CoTaskMemFree(progId);

  ComPtr<ICalc> calc;
  ASSERT_EQ(CoCreateInstance("KorvaneTest.Calc", IID_ICalc, reinterpret_cast<void**>(&calc)), S_OK);
  // Directly through the dual interface...
  LONG sum = 0;
  EXPECT_EQ(calc->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);
  // ...and late-bound through Invoke.
  ComPtr<IDispatch> disp = calc.As<IDispatch>();
  // The method is Add, so this also needs the name lookup to ignore case. The name array wants a
  // writable string, hence the buffer.
  std::u16string name = u"add";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  InvokeResult added;
  // Invoke converts the arguments to the types of the method: the string "40" and the double 2.0
  // become LONGs, and 40 + 2 = 42.
  CallInto(added, disp, id, DISPATCH_METHOD, {Variant("40"), Variant(2.0)});
  ASSERT_EQ(added.hr, S_OK);
  EXPECT_EQ(added.value.vt, VT_I4);
  EXPECT_EQ(added.value.lVal, 42);
  InvokeResult item;
  // Items are counted from 1: index 2 gives 20, and with three items index 4 is out of range.
  CallInto(item, disp, DISPID_VALUE, DISPATCH_PROPERTYGET, {Variant(int32_t{2})});
  EXPECT_EQ(item.value.lVal, 20);
  InvokeResult outOfRange;
  CallInto(outOfRange, disp, DISPID_VALUE, DISPATCH_PROPERTYGET, {Variant(int32_t{4})});
  // A failing method shows up as DISP_E_EXCEPTION, with its own HRESULT in scode; a caller that
  // looks at hr alone loses the reason.
  EXPECT_EQ(outOfRange.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(outOfRange.excep.scode, DISP_E_BADINDEX);
  InvokeResult scaled;
  CallInto(scaled, disp, 3, DISPATCH_METHOD, {Variant(1.5)});
  EXPECT_EQ(scaled.value.dblVal, 3.0);
  InvokeResult positive;
  CallInto(positive, disp, 6, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(positive.value.vt, VT_BOOL);
  EXPECT_EQ(positive.value.boolVal, VARIANT_TRUE);
  LONG a = 1, b = 2;
  VARIANT ra, rb;
  VariantInit(&ra);
  VariantInit(&rb);
  // By-reference arguments carry the addresses of a and b, so the exchange happens in these
  // locals, which must outlive the call.
  ra.vt = rb.vt = VT_I4 | VT_BYREF;
  ra.plVal = &a;
  rb.plVal = &b;
  InvokeResult swapped;
  CallInto(swapped, disp, 7, DISPATCH_METHOD, {Variant(ra), Variant(rb)});
  EXPECT_EQ(swapped.hr, S_OK);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  InvokeResult named;
  // DISPATCH_PROPERTYPUT is 4, so the conditional yields DISPID 2. A property put passes the new
  // value as an argument named DISPID_PROPERTYPUT, and CallInto puts it first in rgvarg.
  CallInto(named, disp, DISPATCH_PROPERTYPUT == 0 ? 0 : 2, DISPATCH_PROPERTYPUT, {Variant("renamed")},
           {DISPID_PROPERTYPUT});
  Bstr current;
  calc->get_Name(current.Out());
  EXPECT_EQ(current.ToAnsi(), "renamed");

  // _NewEnum through DISPID_NEWENUM.
  InvokeResult items;
  CallInto(items, disp, DISPID_NEWENUM, DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(items.value.vt, VT_UNKNOWN);
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(items.value.punkVal->QueryInterface(&e), S_OK);
  VARIANT values[4];
  ULONG fetched = 0;
  // Asking for four of three items gives S_FALSE, and fetched tells how many entries of the
  // uninitialised array may be read.
  EXPECT_EQ(e->Next(4, values, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  EXPECT_EQ(values[2].lVal, 30);

  // The references into the server are dropped before unregistering; items.value holds one on the
  // enumerator besides e, so it is cleared too.
  e.Reset();
  items.value.Clear();
  calc.Reset();
  disp.Reset();
  ASSERT_EQ(RegSvr("/u '" + server_ + "'"), 0);
  EXPECT_EQ(ClassesValue("KorvaneTest.Calc.1"), "<missing>");
  EXPECT_EQ(ClassesValue("KorvaneTest.Calc"), "<missing>");
  EXPECT_EQ(ClassesValue("CLSID\\" + clsid), "<missing>");
  EXPECT_EQ(ClassesValue("KorvaneTest.CalcPlot.1"), "<missing>");
  EXPECT_EQ(ClassesValue(plot), "<missing>");
  EXPECT_EQ(ClassesValue(lite), "<missing>");
  EXPECT_EQ(ClassesValue("KorvaneTest.CalcLite"), "<missing>");
  // Unregistering takes away the class and ProgID keys but leaves the type library entry.
  EXPECT_EQ(ClassesValue("TypeLib\\" + StringFromGUID(LIBID_CalcLib) + "\\1.0"), "CalcLib 1.0 Type Library");
  EXPECT_EQ(CoCreateInstance("KorvaneTest.Calc", IID_ICalc, reinterpret_cast<void**>(&calc)), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_Calc, nullptr, CLSCTX_INPROC_SERVER, IID_ICalc, reinterpret_cast<void**>(&calc)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ServerTest, ErrorInformationAndEventsCrossTheServerBoundary) {
  ASSERT_EQ(RegSvr("'" + server_ + "'"), 0);
  ComPtr<ICalc> calc;
  ASSERT_EQ(calc.CoCreateInstance(CLSID_Calc), S_OK);

  Bstr why("too big");
  try {
    // Refuse fills in the thread's error object from inside the server library, and ComCheck picks
    // it up on this side; the argument replaces %1 in the server's message.
    ComCheck(calc->Refuse(&why), calc.Get(), IID_ICalc);
    FAIL() << "no throw";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_CALC_REFUSED);
    EXPECT_EQ(e.Description(), "Calculation refused [too big].\r\n");
    EXPECT_EQ(e.Source(), "KorvaneTest.Calc");
  }
  // The server's message table is known to the process once the server has run.
  EXPECT_EQ(MessageText(E_CALC_REFUSED), "Calculation refused [%1].\r\n");
  InvokeResult refused;
  CallInto(refused, calc.As<IDispatch>(), 4, DISPATCH_METHOD, {Variant("no")});
  EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(refused.excep.scode, E_CALC_REFUSED);
  // Bstr::Copy leaves bstrDescription to the destructor of InvokeResult, which frees it; attaching
  // it would free it twice.
  EXPECT_EQ(Bstr::Copy(refused.excep.bstrDescription).ToAnsi(), "Calculation refused [no].\r\n");

  ComPtr<IConnectionPointContainer> container = calc.As<IConnectionPointContainer>();
  ASSERT_TRUE(container);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID__CalcEvents, &point), S_OK);
  EXPECT_EQ(container->FindConnectionPoint(IID_ICalc, &point), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID__CalcEvents, &point), S_OK);
  Sink* sink = nullptr;
  ComPtr<_CalcEvents> sinkRef;
  ASSERT_EQ(Sink::CreateInstance(&sinkRef), S_OK);
  sink = static_cast<Sink*>(sinkRef.Get());
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sinkRef.Get(), &cookie), S_OK);
  EXPECT_EQ(point->Advise(calc.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  ASSERT_EQ(point->Advise(sinkRef.Get(), &cookie), S_OK);  // a second connection of the same sink
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data[3];
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  // Next adds a reference for each entry returned, which is the caller's to release.
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();

  EXPECT_EQ(calc->Fire(7), S_OK);
  // One event reaches the sink once per connection, so Fire(7) makes two calls. After the Unadvise
  // below, Fire(8) adds one more, giving 3.
  EXPECT_EQ(sink->calls, 2);
  EXPECT_EQ(sink->lastId, DISPID_CALC_CHANGED);
  EXPECT_EQ(sink->lastValue, 7);
  // cookie was overwritten by the second Advise, so this ends the second connection and the first
  // stays.
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(calc->Fire(8), S_OK);
  EXPECT_EQ(sink->calls, 3);

  // The connection point keeps its object alive.
  ComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
  EXPECT_TRUE(back.IsSameObject(calc.Get()));
}

TEST_F(ServerTest, DllCanUnloadNowFollowsLiveObjects) {
  ASSERT_EQ(RegSvr("'" + server_ + "'"), 0);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_Calc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.ReleaseAndGetVoidAddress()),
            S_OK);
  // RTLD_NOLOAD gives a handle just if the library is already loaded, so this shows that
  // CoGetClassObject loaded it. The handle counts as a further reference, which dlclose returns at
  // the end.
  void* handle = dlopen(server_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // Holding the factory does not count as using the server; a created object and LockServer(TRUE)
  // do, as the next steps show.
  EXPECT_EQ(canUnload(), S_OK);
  ComPtr<ICalc> calc;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ICalc, reinterpret_cast<void**>(&calc)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  calc.Reset();
  EXPECT_EQ(canUnload(), S_OK);
  factory->LockServer(TRUE);
  EXPECT_EQ(canUnload(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(canUnload(), S_OK);
  ComPtr<IUnknown> aggregated;
  EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IUnknown, aggregated.ReleaseAndGetVoidAddress()),
            CLASS_E_NOAGGREGATION);
  dlclose(handle);
}

TEST_F(ServerTest, DamagedRegistrationsFailCleanly) {
  const std::string calcKey = "CLSID\\" + StringFromGUID(CLSID_Calc);
  ComPtr<IUnknown> object;
  const auto create = [&](REFCLSID clsid) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.ReleaseAndGetVoidAddress());
  };
  EXPECT_EQ(create(CLSID_Calc), REGDB_E_CLASSNOTREG);

  // A class key without a server, with an empty one, with a missing file, a relative name, a library that is
  // no server, and a server that does not know the class.
  SetDefault(calcKey, "Calc Class");
  // The SetDefault calls carry creation further step by step, so the codes move from the registry
  // lookup to loading, then to the entry point and the class itself.
  EXPECT_EQ(create(CLSID_Calc), REGDB_E_CLASSNOTREG);
  SetDefault(calcKey + "\\InprocServer32", "");
  EXPECT_EQ(create(CLSID_Calc), REGDB_E_CLASSNOTREG);
  const std::string missing = (registryDir_ / "nowhere.so").string();
  SetDefault(calcKey + "\\InprocServer32", missing);
  EXPECT_EQ(create(CLSID_Calc), CO_E_DLLNOTFOUND);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  Bstr text;
  info->GetDescription(text.Out());
  EXPECT_NE(text.ToAnsi().find(missing), std::string::npos);
  // dlopen would look for a bare name along its search path; here such a name counts as not found.
  SetDefault(calcKey + "\\InprocServer32", "libplatform_com.so");
  EXPECT_EQ(create(CLSID_Calc), CO_E_DLLNOTFOUND);
  Dl_info self{};
  // dladdr gives the file that holds SysAllocString, a library that loads but does not work as a
  // server.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&SysAllocString), &self));
  SetDefault(calcKey + "\\InprocServer32", std::filesystem::canonical(self.dli_fname).string());
  EXPECT_EQ(create(CLSID_Calc), CO_E_ERRORINDLL);
  SetDefault("CLSID\\" + StringFromGUID(CLSID_Unregistrable) + "\\InprocServer32", server_);
  EXPECT_EQ(create(CLSID_Unregistrable), CLASS_E_CLASSNOTAVAILABLE);

  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.1", &clsid), CO_E_CLASSSTRING);
  // A ProgID whose CLSID cannot be parsed gives the same code as one that does not exist.
  SetDefault("Broken.Thing\\CLSID", "not a guid");
  EXPECT_EQ(CLSIDFromProgID(u"Broken.Thing", &clsid), CO_E_CLASSSTRING);
  // The null pointer is reported ahead of the registration's own fault: the library still
  // registered for Calc would otherwise give CO_E_ERRORINDLL.
  EXPECT_EQ(CoCreateInstance(CLSID_Calc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(create(CLSID_Calc), CO_E_ERRORINDLL);  // and nothing was left half-done
}

TEST_F(ServerTest, RegSvrToolReportsBadInput) {
  // The tool's exit codes tell the stages apart: 1 for no library named, 3 for one that cannot be
  // loaded, 4 for one that loads but is no server.
  EXPECT_EQ(RegSvr(""), 1);
  EXPECT_EQ(RegSvr("'" + (registryDir_ / "missing.so").string() + "'"), 3);
  Dl_info self{};
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&SysAllocString), &self));
  EXPECT_EQ(RegSvr("'" + std::string(self.dli_fname) + "'"), 4);
}

TEST(ComApi, GuidStringsAndInProcessClassObjects) {
  // The text takes 38 characters with braces and dashes, plus the terminating null. A buffer one
  // element shorter gives 0.
  OLECHAR text[39];
  ASSERT_EQ(StringFromGUID2(IID_IDispatch, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, 38), 0);
  IID parsed;
  ASSERT_EQ(IIDFromString(u"{00020400-0000-0000-c000-000000000046}", &parsed), S_OK);
  EXPECT_EQ(parsed, IID_IDispatch);
  EXPECT_EQ(CLSIDFromString(u"00020400-0000-0000-C000-000000000046", &parsed), CO_E_CLASSSTRING);

  // A class object registered in-process is found before the registry.
  ComPtr<_CalcEvents> sink;
  // The sink can stand in for a class object because the lookup below asks for IID_IDispatch,
  // which it answers, and not for a class factory.
  ASSERT_EQ(Sink::CreateInstance(&sink), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_Unregistrable, sink.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  ComPtr<IDispatch> found;
  EXPECT_EQ(CoGetClassObject(CLSID_Unregistrable, CLSCTX_INPROC_SERVER, nullptr, IID_IDispatch,
                             found.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
}
