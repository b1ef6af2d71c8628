// The Documents collection, Document objects and their Sample and InstrumentSettings companions over analysis
// documents opened from the data layer's fixture files.
#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoColl.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "app/document/tests/DocFixture.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <map>
#include <memory>

using namespace korvane::automation;
using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::DispatchDriver;
using korvane::com::Variant;

namespace {

// Tells the collection when a document closes, as the program's document host does.
class TrackingDocHost : public doctesting::FakeDocHost {
 public:
  // Untracking is what turns the Document object into a detached one. Without it the collection
  // would go on handing out an object whose document has closed.
  void RemoveFromDocuments(CKorvaneDoc* document) override {
    FakeDocHost::RemoveFromDocuments(document);
    AutoDocuments().TrackDocument(document, false);
  }
};

// Runs the automation objects over real documents with fake surroundings. A macro's Open goes
// through the host's openFile to OpenDoc, which tracks the document. A close goes through the
// document host, which untracks it. The fixture owns the documents, so closing one and freeing it
// are separate steps that a test can take apart.
class DocumentsTest : public wrapperfixture::WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    docHost.outputBar = &bar;
    host.openFile = [this](const std::string& path) { return OpenDoc(path); };
    // The application's close all: every open document runs its own close, nothing is offered.
    host.closeAll = [this] {
      // Closing leaves the entries of `docs` in place, so the loop does not change the map it
      // walks. The memory goes later, when `docs` is cleared.
      for (auto& [path, file] : docs)
        if (file.document) file.document->OnCloseDocument();
    };
    ASSERT_EQ(CAutoApp::CreateInstance(app.GetAddressOf()), S_OK);
    // The collection is reached through the application object, as a macro does it, so `app` has
    // to exist first.
    documents = DispatchDriver(DispatchDriver(app.Get()).Get("Documents").pdispVal);
  }
  void TearDown() override {
    // The command hooks are shared by all tests, and some of them capture a test's local
    // variables. They must not outlast the test that set them.
    DocCommands() = {};
    documents = DispatchDriver();
    app.Reset();
    // Comes after the client references are released and before docs.clear(), so that automation
    // is shut down while the documents it tracks still exist.
    ShutdownAutomation();
    docs.clear();
    WrapperTest::TearDown();
  }

  // The application's open: one document per path, opened in its views as the program opens it, tracked once it
  // is open.
  CKorvaneDoc* OpenDoc(const std::string& path) {
    // Looking up a new path already creates an entry with an empty document, which is why a failed
    // open has to erase it again.
    auto& slot = docs[path];
    if (!slot.document) {
      slot.document = std::make_unique<CKorvaneDoc>(docHost, dialogs);
      if (!doctesting::OpenAsTheProgramDoes(*slot.document, path, slot.specView, slot.chroView, false)) {
        // Without this, loops over `docs` that use the document would meet a null pointer. `slot`
        // refers to the erased entry, so the function has to return at once.
        docs.erase(path);
        return nullptr;
      }
    }
    // Also runs for a path that is already open. Tracking the same document twice must lead to the
    // same Document object, as OpenTwiceGivesOneObject checks.
    AutoDocuments().TrackDocument(slot.document.get(), true);
    host.activeDocument = slot.document.get();
    return slot.document.get();
  }
  // A failed open gives a variant with a null object pointer, not an exception.
  Variant Open(const std::string& path) { return documents.Call("Open", {Variant(path)}); }
  static DispatchDriver D(const Variant& v) { return DispatchDriver(v.pdispVal); }

  korvane::ui::testing::TempRegistry registry;
  autotesting::FakeAutomationHost host;
  TrackingDocHost docHost;
  doctesting::FakeDocDialogs dialogs;
  doctesting::FakeOutputBar bar;
  // An open file with its two views; the views outlive the document.
  struct OpenFile {
    doctesting::FakeChroView chroView;
    doctesting::FakeSpecView specView;
    std::unique_ptr<CKorvaneDoc> document;
  };
  // A map keeps its entries at fixed addresses, so the views inside them stay valid as more files
  // are opened. Being declared after the hosts and dialogs, it is also destroyed before them.
  std::map<std::string, OpenFile> docs;
  ComPtr<IDualAutoApp> app;
  DispatchDriver documents;
};

TEST_F(DocumentsTest, EmptyCollection) {
  EXPECT_EQ(documents.Get("Count").ToLong(), 0);
  EXPECT_EQ(documents.Get("Name").ToString(), "Korvane Document Collection");
  // An index without a document gives a null object rather than an error, here even for 0.
  EXPECT_EQ(documents.Call("Item", {Variant(int32_t(0))}).pdispVal, nullptr);
  // The id a macro's For Each loop asks for. The result is an IUnknown, so the enumerator
  // interface has to be queried from it.
  Variant e = documents.Get(DISPID_NEWENUM);
  ComPtr<IEnumVARIANT> enumerator;
  ASSERT_EQ(e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.GetAddressOf())), S_OK);
  Variant item;
  // Starts at 9 so that the 0 below shows that Next wrote the count even though it had nothing to
  // give.
  ULONG fetched = 9;
  EXPECT_EQ(enumerator->Next(1, &item, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // Id 0 is no member of the collection's late-bound interface; _Item of the dual interface is.
  EXPECT_THROW(documents.Get(DISPID_VALUE, {Variant(int32_t(0))}), korvane::com::ComError);
}

TEST_F(DocumentsTest, OpenTwiceGivesOneObject) {
  const std::string path = WriteSpc("a");
  Variant first = Open(path);
  ASSERT_NE(first.pdispVal, nullptr);
  EXPECT_EQ(host.calls.back(), "OpenDataFile " + path + " chosen scoped");
  Variant second = Open(path);
  // Equal pointers mean one object: a macro that opens a file twice sees the state it stored on
  // the first object through the second.
  EXPECT_EQ(first.pdispVal, second.pdispVal);
  EXPECT_EQ(documents.Get("Count").ToLong(), 1);
  EXPECT_EQ(D(first).Get("FullName").ToString(), path);
  EXPECT_EQ(D(first).Get("Name").ToString(), "a.spc");
  EXPECT_EQ(D(first).Get("Path").ToString(), "");
  EXPECT_EQ(D(first).Get("DocumentType").ToLong(), 1);
  EXPECT_EQ(D(D(first).Get("Parent")).Get("Name").ToString(), "Korvane Document Collection");
  EXPECT_EQ(D(first).Get("Application").pdispVal, static_cast<IDispatch*>(app.Get()));
  // OpenDoc finds no file and returns null, which the macro receives as an empty object.
  EXPECT_EQ(Open(dir / "missing.spc").pdispVal, nullptr);
}

// Indexes count from 0 and must be 16-bit or 32-bit integers. With two documents open, 0 and 1 are
// found, while -1 and 2 lie just outside.
TEST_F(DocumentsTest, ItemTakesIndexesOnly) {
  Open(WriteSpc("a"));
  Open(WriteSpc("b"));
  ComPtr<IDualAutoColl> coll;
  ASSERT_EQ(static_cast<IDualAutoColl*>(&AutoDocuments())
                ->QueryInterface(IID_IDualAutoColl, reinterpret_cast<void**>(coll.GetAddressOf())),
            S_OK);
  // The result is checked for S_OK on each use, so a bad index shows only as a null object and not
  // as a failed call.
  const auto item = [&](const VARIANT& index) {
    ComPtr<IDualAutoDoc> doc;
    EXPECT_EQ(coll->Item(index, doc.GetAddressOf()), S_OK);
    return doc;
  };
  EXPECT_TRUE(item(Variant(int16_t(1))));
  EXPECT_TRUE(item(Variant(int32_t(0))));
  // 2.0 and "0" could be converted to numbers but are refused all the same, since the type decides
  // before the value does.
  for (const Variant& bad :
       {Variant(2.0), Variant("0"), Variant::Null(), Variant(int32_t(-1)), Variant(int32_t(2)), Variant()})
    EXPECT_FALSE(item(bad)) << bad.vt;
  // A macro variable arrives by reference: its value counts.
  LONG index = 1;
  VARIANT byRef;
  byRef.vt = VT_I4 | VT_BYREF;
  byRef.plVal = &index;
  EXPECT_EQ(item(byRef).Get(), item(Variant(int32_t(1))).Get());
  // Left out: the collection itself.
  EXPECT_EQ(documents.Call("Item").pdispVal, static_cast<IDispatch*>(coll.Get()));
  ComPtr<IDualAutoDoc> viaItem;
  EXPECT_EQ(coll->_Item(Variant(int32_t(1)), viaItem.GetAddressOf()), S_OK);
  EXPECT_TRUE(viaItem);
}

TEST_F(DocumentsTest, EnumeratorWalksLiveObjectsAndClonesKeepThePosition) {
  Variant a = Open(WriteSpc("a")), b = Open(WriteSpc("b")), c = Open(WriteResultSpectrum());
  Variant e = documents.Get(DISPID_NEWENUM);
  ComPtr<IEnumVARIANT> enumerator;
  ASSERT_EQ(e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.GetAddressOf())), S_OK);
  // The enumerator holds a lock of its own, so the program stays up for a client that has released
  // everything else but is still enumerating.
  EXPECT_EQ(host.locks, 2) << "the client object's lock and the enumerator's";
  Variant two[2];
  ULONG fetched = 0;
  // S_OK means that as many items came as were asked for. A shorter delivery gives S_FALSE, as at
  // the end of this test.
  EXPECT_EQ(enumerator->Next(2, two, &fetched), S_OK);
  EXPECT_EQ(two[1].pdispVal, b.pdispVal);
  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(enumerator->Clone(clone.GetAddressOf()), S_OK);
  Variant third;
  // The clone starts where its source stood, after two items, and so delivers the third. The count
  // pointer may be null because only one item is requested.
  EXPECT_EQ(clone->Next(1, &third, nullptr), S_OK);
  EXPECT_EQ(third.pdispVal, c.pdispVal);
  EXPECT_EQ(clone->Reset(), S_OK);
  Variant first;
  EXPECT_EQ(clone->Next(1, &first, nullptr), S_OK);
  EXPECT_EQ(first.pdispVal, a.pdispVal);
  // Only one item is left, because the clone's reads and its Reset did not move the source.
  // Skipping five therefore stops at the end and reports S_FALSE.
  EXPECT_EQ(enumerator->Skip(5), S_FALSE);
  Variant none;
  EXPECT_EQ(enumerator->Next(1, &none, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

TEST_F(DocumentsTest, RemoveSavesUnderTheScopeAndDetaches) {
  Variant kept = Open(WriteSpc("a"));
  Open(WriteSpc("b"));
  D(kept).Put("MacroParam1", Variant(int32_t(5)));
  // The position counts from 0 in the order of opening, so this closes "a", the document behind
  // `kept`.
  documents.Call("Remove", {Variant(int32_t(0))});
  EXPECT_EQ(documents.Get("Count").ToLong(), 1);
  EXPECT_EQ(D(kept).Get("FullName").ToString(), "") << "a kept object answers as detached";
  EXPECT_EQ(D(kept).Get("Parent").pdispVal, nullptr);
  EXPECT_EQ(D(kept).Get("Application").pdispVal, nullptr);
  // The macro parameters live in the Document object, not in the document, so they outlast the
  // close.
  EXPECT_EQ(D(kept).Get("MacroParam1").ToLong(), 5);
  EXPECT_FALSE(D(kept).Call("SavePreferences", {Variant("/tmp/x.set")}).ToBool());
  // A position outside the collection is ignored: no error, and the remaining document stays open.
  documents.Call("Remove", {Variant(int32_t(3))});
  EXPECT_EQ(documents.Get("Count").ToLong(), 1);
}

TEST_F(DocumentsTest, CloseClosesEveryDocument) {
  Variant a = Open(WriteSpc("a"));
  Open(WriteResultSpectrum());
  // The collection asks the host to close everything. Each document then reports its own close
  // through the document host, and that is what brings the count to 0.
  documents.Call("Close");
  EXPECT_EQ(documents.Get("Count").ToLong(), 0);
  EXPECT_EQ(D(a).Get("Name").ToString(), "");
  EXPECT_FALSE(host.inAutomationCall);
  EXPECT_EQ(host.calls.back(), "CloseAll quiet scoped");
}

TEST_F(DocumentsTest, CloseOffersNoProcessingHistory) {
  // With the history prompt on, a prompt would be answered Cancel and keep its document open.
  docHost.historyOptions.Set(1, 0, 1);
  Variant a = Open(WriteSpc("a"));
  Variant b = Open(WriteSpc("b"));
  for (auto& [path, file] : docs) {
    file.document->SpecTrace(0).SetTraceTitle("step");
    // Gives each document a history entry, so there is something a prompt could offer. Without it
    // the test would pass even if closing did ask.
    ASSERT_TRUE(file.document->AddSpecTraceToHistory(0));
  }
  documents.Call("Close");
  EXPECT_TRUE(dialogs.historyPrompts.empty());
  EXPECT_EQ(documents.Get("Count").ToLong(), 0);
  EXPECT_EQ(D(a).Get("FullName").ToString(), "");
  EXPECT_EQ(D(b).Get("FullName").ToString(), "");
}

TEST_F(DocumentsTest, DocumentCloseAndObjectsKeptAfterTheirDocumentWent) {
  Variant a = Open(WriteSpc("a"));
  // The companions are fetched while the document is open and then kept through three stages: the
  // document closed, the document freed, the Document object gone.
  Variant sample = D(a).Get("Sample"), settings = D(a).Get("InstrumentSettings");
  EXPECT_EQ(D(sample).Get("Name").ToString(), "a.spc - Sample Info");
  EXPECT_EQ(D(settings).Get("Name").ToString(), "a.spc - Instrument Settings");
  D(a).Call("Close");
  EXPECT_EQ(documents.Get("Count").ToLong(), 0);
  EXPECT_EQ(D(a).Get("FullName").ToString(), "");
  EXPECT_EQ(D(sample).Get("Name").ToString(), "Sample Info");
  // The document itself is freed: nothing may reach it.
  docs.clear();
  // The companions have to notice that the document is gone instead of reading from memory that
  // has been freed.
  EXPECT_EQ(D(sample).Get("ID").ToString(), "");
  EXPECT_EQ(D(sample).Get("Type").ToLong(), 0);
  // The Document object goes while a client holds its companions.
  a = Variant();
  // The client's reference went with the line above. This makes the collection drop its own hold
  // on detached objects that nobody else uses, so the companions lose their parent and must answer
  // null for it.
  AutoDocuments().PurgeDetached();
  EXPECT_EQ(AutoDocuments().DetachedCount(), 0u);
  EXPECT_EQ(D(sample).Get("Parent").pdispVal, nullptr);
  EXPECT_EQ(D(settings).Get("Application").pdispVal, nullptr);
  double value = 3.0;
  Variant byRef;
  byRef.vt = VT_R8 | VT_BYREF;
  byRef.pdblVal = &value;
  EXPECT_FALSE(D(settings).Call("GetSetting", {Variant(int32_t(0)), Variant(int32_t(1)), byRef}).ToBool());
  // The caller's variable is left as it was when there is no document to read from.
  EXPECT_EQ(value, 3.0);
}

TEST_F(DocumentsTest, InstrumentSettingsOnElectrospray) {
  Variant settings = D(Open(WriteSpc("a"))).Get("InstrumentSettings");
  // Passes `start` in by reference and returns it with the outcome, so a test can tell a value
  // that was written from one that was left alone.
  const auto setting = [&](LONG id, double start) {
    double value = start;
    Variant byRef;
    byRef.vt = VT_R8 | VT_BYREF;
    byRef.pdblVal = &value;
    const bool ok = D(settings).Call("GetSetting", {Variant(int32_t(id)), Variant(int32_t(0)), byRef}).ToBool();
    return std::make_pair(ok, value);
  };
  // A failed call may still write: id 11 leaves -DBL_MAX behind, while ids 15 and -1 keep the
  // caller's 1.0. A caller has to go by the returned flag, not by the value.
  EXPECT_EQ(setting(11, 1.0), std::make_pair(false, -DBL_MAX));
  EXPECT_EQ(setting(15, 1.0), std::make_pair(false, 1.0));
  EXPECT_EQ(setting(-1, 1.0), std::make_pair(false, 1.0));
  EXPECT_EQ(setting(0, 1.0).first, setting(0, 2.0).first) << "spectrum number 0 counts as 1";

  // A real string goes in so the test can show that a failed call neither frees nor replaces it.
  // The caller still owns it and frees it below.
  BSTR text = SysAllocString(u"kept");
  Variant byRef;
  byRef.vt = VT_BSTR | VT_BYREF;
  byRef.pbstrVal = &text;
  EXPECT_FALSE(D(settings).Call("GetStringParam", {Variant(int32_t(6)), Variant(int32_t(1)), byRef}).ToBool());
  EXPECT_EQ(Bstr::Copy(text).ToAnsi(), "kept");
  SysFreeString(text);
  EXPECT_FALSE(host.inAutomationCall);
}

TEST_F(DocumentsTest, SampleReadsTheRecordOfTheCurrentSpectrum) {
  // The acquisition's two segments carry their own sample records: spectra 1 and 2 "S-1", spectrum 3 "S-2".
  const std::string path = WriteSpc("a");
  Put("a.sec", flatfixture::AcquisitionSec().Str());
  DispatchDriver sample = D(D(Open(path)).Get("Sample"));
  EXPECT_EQ(sample.Get("ID").ToString(), "S-1");
  EXPECT_EQ(sample.Get("Type").ToLong(), 2);
  EXPECT_EQ(sample.Get("InjectionVolume").ToDouble(), 5.5);
  EXPECT_EQ(sample.Get("Amount").ToDouble(), 2.5);
  EXPECT_EQ(sample.Get("InternalStdAmount").ToDouble(), 0.25);
  EXPECT_EQ(sample.Get("DilutionFactor").ToDouble(), 1.5);
  EXPECT_EQ(sample.Get("VialNumber").ToString(), "V7");
  EXPECT_EQ(sample.Get("RackNumber").ToString(), "R1");
  EXPECT_EQ(sample.Get("Comments").ToString(), "Osprey Mass Spectrum");
  // The document counts from 0, so index 2 is spectrum 3, the one in the second segment. The
  // Sample object was fetched before this change and still gives the new record, so it reads on
  // each access and keeps no copy.
  ASSERT_TRUE(docs[path].document->ShowSpectrumAt(2, FALSE));
  EXPECT_EQ(sample.Get("ID").ToString(), "S-2");
}

TEST_F(DocumentsTest, InstrumentSettingsOfAnElectrosprayMethod) {
  // The method's one event: capillary (nozzle) potential 4500.5, negative ions, serial number 40213.
  Variant settings = D(Open(wrapperfixture::WriteEsiWithMethod(dir.Path()))).Get("InstrumentSettings");
  // 7 is not the state this method holds, so a changed value proves a write and an unchanged one
  // proves that the failed call below left it alone.
  LONG state = 7;
  Variant stateRef;
  stateRef.vt = VT_I4 | VT_BYREF;
  stateRef.plVal = &state;
  EXPECT_TRUE(D(settings).Call("GetState", {Variant(int32_t(0)), Variant(int32_t(1)), stateRef}).ToBool());
  EXPECT_EQ(state, 2);  // kvIonModeNegative
  state = 7;
  EXPECT_FALSE(D(settings).Call("GetState", {Variant(int32_t(1)), Variant(int32_t(1)), stateRef}).ToBool());
  EXPECT_EQ(state, 7);
  double value = 0.0;
  Variant valueRef;
  valueRef.vt = VT_R8 | VT_BYREF;
  valueRef.pdblVal = &value;
  EXPECT_TRUE(D(settings).Call("GetSetting", {Variant(int32_t(0)), Variant(int32_t(1)), valueRef}).ToBool());
  EXPECT_EQ(value, 4500.5);
  // Starts as null because a successful call puts a newly allocated string here, which the caller
  // then owns and has to free.
  BSTR text = nullptr;
  Variant textRef;
  textRef.vt = VT_BSTR | VT_BYREF;
  textRef.pbstrVal = &text;
  EXPECT_TRUE(D(settings).Call("GetStringParam", {Variant(int32_t(3)), Variant(int32_t(1)), textRef}).ToBool());
  EXPECT_EQ(Bstr::Copy(text).ToAnsi(), "40213");
  SysFreeString(text);
}

TEST_F(DocumentsTest, InstrumentSettingsCountSpectraFromOneAndTakeZeroAsTheFirst) {
  // Each spectrum of the MALDI file starts its digitizer at its own time: spectrum number k is index k - 1.
  const std::string path = WriteMaldiCompound("m", 3);
  Variant settings = D(Open(path)).Get("InstrumentSettings");
  CKorvaneDoc& document = *docs[path].document;
  const auto startTime = [&](LONG number) {
    double value = 0.0;
    Variant byRef;
    byRef.vt = VT_R8 | VT_BYREF;
    byRef.pdblVal = &value;
    const bool ok = D(settings).Call("GetSetting", {Variant(int32_t(9)), Variant(number), byRef}).ToBool();
    return std::make_pair(ok, value);
  };
  double first = 0.0, second = 0.0, third = 0.0;
  // The document's own call takes an index from 0, so these three values are what the spectrum
  // numbers 1, 2 and 3 must give through the automation object.
  ASSERT_TRUE(document.GetInstrumentSetting(INSTPARAM_DIGITIZER_START_TIME, 0, first));
  ASSERT_TRUE(document.GetInstrumentSetting(INSTPARAM_DIGITIZER_START_TIME, 1, second));
  ASSERT_TRUE(document.GetInstrumentSetting(INSTPARAM_DIGITIZER_START_TIME, 2, third));
  // The start times have to differ, or a number that is off by one would give the same value and
  // go unnoticed.
  ASSERT_LT(first, second);
  ASSERT_LT(second, third);
  // Number 0 is taken as 1 and so leads to index 0 as well, while number 3 leads to index 2.
  // Number 4 is past the last of the three spectra and fails.
  EXPECT_EQ(startTime(0), std::make_pair(true, first));
  EXPECT_EQ(startTime(1), std::make_pair(true, first));
  EXPECT_EQ(startTime(2), std::make_pair(true, second));
  EXPECT_EQ(startTime(3), std::make_pair(true, third));
  EXPECT_FALSE(startTime(4).first);
}

TEST_F(DocumentsTest, DocumentMembersWithoutADocument) {
  ComPtr<IDualAutoDoc> loose;
  // Created without a document, which is the state an object is also in after its document has
  // closed. Members must answer with empty values and not fail.
  ASSERT_EQ(CAutoDoc::CreateInstance(loose.GetAddressOf()), S_OK);
  DispatchDriver doc(loose.Get());
  EXPECT_EQ(doc.Get("FullName").ToString(), "");
  EXPECT_EQ(doc.Get("DocumentType").ToLong(), 0);
  EXPECT_EQ(doc.Get("Parent").pdispVal, nullptr);
  EXPECT_EQ(doc.Get("ChroView").pdispVal, nullptr);
  EXPECT_FALSE(doc.Call("SavePreferences", {Variant("")}).ToBool());
  doc.Put("MacroParam2", Variant(int32_t(9)));
  EXPECT_EQ(doc.Get("MacroParam2").ToLong(), 9);
  EXPECT_EQ(D(doc.Get("Sample")).Get("Name").ToString(), "Sample Info");
  // An address that is not null and is not dereferenced. It shows that the member writes null
  // itself instead of leaving the caller's pointer as it was.
  IDualAutoChro* chro = reinterpret_cast<IDualAutoChro*>(1);
  EXPECT_EQ(loose->get_ChroView(&chro), S_OK);
  EXPECT_EQ(chro, nullptr);
  // Reopening a view works on the object's own document; without one nothing happens.
  EXPECT_FALSE(doc.Call("RestoreChroView").ToBool());
  // The restore gave up before asking the host to activate anything, so another document's view
  // could not be reopened by mistake.
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(DocumentsTest, CommandsReportTheirOwnOutcome) {
  Variant a = Open(WriteSpc("a"));
  std::vector<std::string> seen;
  // The hook takes the place of the real command and notes whether the automation flag was set
  // while it ran.
  DocCommands().convertToAscii = [&](CKorvaneDoc&, const std::string& path) {
    seen.push_back("ascii " + path + (host.inAutomationCall ? " scoped" : ""));
    // Only one path succeeds, so the two results below must come from the command itself and not
    // from the fact that it was called.
    return path == "/ok.txt" ? TRUE : FALSE;
  };
  DocCommands().restorePreferences = [&](CKorvaneDoc&, const std::string&, bool graphic, bool processing) {
    seen.push_back(std::string("restore ") + (graphic ? "g" : "") + (processing ? "p" : ""));
    return TRUE;
  };
  EXPECT_TRUE(D(a).Call("ConvertDataToASCII", {Variant("/ok.txt")}).ToBool());
  EXPECT_FALSE(D(a).Call("ConvertDataToASCII", {Variant("/no/folder/x.txt")}).ToBool()) << "a failed export";
  // No hook was installed for this command, and an empty one counts as a failure instead of being
  // called.
  EXPECT_FALSE(D(a).Call("ConvertDataToJCAMPDX", {Variant("/ok.txt")}).ToBool()) << "no such command yet";
  // The kind selects what is restored: 1 is graphics only, 2 is processing only, and 0 restores
  // both. The unknown kind 5 is treated like 0.
  for (int16_t kind : {int16_t(0), int16_t(1), int16_t(2), int16_t(5)})
    EXPECT_TRUE(D(a).Call("RestorePreferences2", {Variant(""), Variant(kind)}).ToBool());
  EXPECT_EQ(seen, (std::vector<std::string>{"ascii /ok.txt scoped", "ascii /no/folder/x.txt scoped", "restore gp",
                                            "restore g", "restore p", "restore gp"}));
}

TEST_F(DocumentsTest, CommandsRunTheDocumentsOperations) {
  // Connects the commands to the documents' own operations, so the files checked below are really
  // written and read.
  UseDocumentOperations();
  Variant a = Open(WriteSpc("a"));
  const std::string settings = dir / "saved.set";
  EXPECT_TRUE(D(a).Call("SavePreferences", {Variant(settings)}).ToBool());
  EXPECT_TRUE(std::filesystem::exists(settings));
  EXPECT_TRUE(D(a).Call("RestorePreferences", {Variant(settings)}).ToBool());
  EXPECT_TRUE(D(a).Call("RestorePreferences2", {Variant(settings), Variant(int16_t(1))}).ToBool());
  EXPECT_FALSE(D(a).Call("RestorePreferences", {Variant(dir / "missing.set")}).ToBool());
  const std::string text = dir / "spectra.txt";
  EXPECT_TRUE(D(a).Call("ConvertDataToASCII", {Variant(text)}).ToBool());
  EXPECT_TRUE(std::filesystem::exists(text));
  // The folder does not exist, so each export fails when it tries to write its file, and the
  // member has to pass that failure on.
  for (const char* member : {"ConvertDataToASCII", "ConvertDataToJCAMPDX", "ExportConfiguration"})
    EXPECT_FALSE(D(a).Call(member, {Variant(dir / "no/folder/x.txt")}).ToBool()) << member;
  docHost.macroLines.clear();
  // 1 sets white and 0 sets black, each recording a comment line and a statement. The value 2
  // records nothing, so three calls leave four lines.
  D(a).Call("SetGraphicDefault", {Variant(int16_t(1))});
  D(a).Call("SetGraphicDefault", {Variant(int16_t(0))});
  D(a).Call("SetGraphicDefault", {Variant(int16_t(2))});
  EXPECT_EQ(
      docHost.macroLines,
      (std::vector<std::string>{
          "\t' Set backgound color to default white", "\tActiveDocument.SetGraphicDefault kvBackgroundColorWhite",
          "\t' Set backgound color to default black", "\tActiveDocument.SetGraphicDefault kvBackgroundColorBlack"}));
}

// The host restores a view in the active document, so the object must first activate its own.
// Without that step the view would open for the file opened last.
TEST_F(DocumentsTest, RestoringAViewActsOnTheObjectsOwnDocument) {
  Variant a = Open(WriteSpc("a"));
  Open(WriteResultSpectrum());  // now the active document
  host.calls.clear();
  EXPECT_TRUE(D(a).Call("RestoreChroView").ToBool());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ActivateDocument", "RestoreView chro"}));
  EXPECT_EQ(host.activeDocument, docs[std::string(dir / "a.spc")].document.get());
  // Without a main window there is nowhere to open a view, and the member reports false.
  host.mainWindow = false;
  EXPECT_FALSE(D(a).Call("RestoreSpecView").ToBool());
}

TEST_F(DocumentsTest, RunAssignedMacroCountsButtonsFromOne) {
  Variant a = Open(WriteSpc("a"));
  host.assigned[2] = "Module1.Three";
  host.calls.clear();
  // Button 3 for the macro is index 2 for the host, which is where the macro was assigned above.
  EXPECT_TRUE(D(a).Call("RunAssignedMacro", {Variant(int16_t(3))}).ToBool());
  EXPECT_EQ(host.calls, std::vector<std::string>{"RunAssigned 2 scoped"});
  for (int16_t outside : {int16_t(0), int16_t(11), int16_t(-1)})
    EXPECT_FALSE(D(a).Call("RunAssignedMacro", {Variant(outside)}).ToBool());
  // Still the one call from button 3: the numbers 0, 11 and -1 were refused before the host was
  // asked.
  EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(DocumentsTest, ActiveDocumentMatchesTheDocumentNotItsTitle) {
  Variant a = Open(WriteSpc("a"));
  // A second file of the same title in another folder.
  std::filesystem::create_directories(std::string(dir / "other"));
  Variant twin = Open(WriteSpc("other/a"));
  EXPECT_NE(a.pdispVal, twin.pdispVal);
  // OpenDoc makes the file opened last the active one, so the twin is expected. A lookup by the
  // title "a.spc" could just as well have found the other.
  EXPECT_EQ(DispatchDriver(app.Get()).Get("ActiveDocument").pdispVal, twin.pdispVal);
  host.activeDocument = docs.begin()->second.document.get();
  // The map is sorted by path, not by order of opening, so the expected object is chosen by
  // comparing the first entry's path.
  EXPECT_EQ(DispatchDriver(app.Get()).Get("ActiveDocument").pdispVal,
            docs.begin()->first == std::string(dir / "a.spc") ? a.pdispVal : twin.pdispVal);
}

TEST_F(DocumentsTest, LastClientGoingDetachesAllAndActiveDocumentAddsAgain) {
  Variant a = Open(WriteSpc("a"));
  // Releases the only application object. The collection then lets go of its Document objects
  // although the file itself is still open.
  app.Reset();
  EXPECT_EQ(AutoDocuments().LiveCount(), 0u);
  ComPtr<IDualAutoApp> next;
  ASSERT_EQ(CAutoApp::CreateInstance(next.GetAddressOf()), S_OK);
  Variant active = DispatchDriver(next.Get()).Get("ActiveDocument");
  // `a` is still held, so its address cannot have been reused. Different pointers therefore prove
  // that a second object was made for the same document.
  EXPECT_NE(active.pdispVal, a.pdispVal);
  EXPECT_EQ(AutoDocuments().LiveCount(), 1u);
  // The moved object still works while its document is open, and lets go when it closes.
  EXPECT_EQ(D(a).Get("Name").ToString(), "a.spc");
  // The document now has two objects, one in the collection and one moved out of it. Closing has
  // to reach the moved one too, or its members would go on using a closed document.
  docs.begin()->second.document->OnCloseDocument();
  EXPECT_EQ(D(a).Get("Name").ToString(), "");
  next.Reset();
}

}  // namespace
