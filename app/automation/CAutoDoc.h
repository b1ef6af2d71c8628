// The Document object: stands for one open analysis document and hands out its view, setup, Sample and
// InstrumentSettings objects. It keeps a weak handle of its document and resolves it on every use, so an object a
// client keeps after its document closed answers as detached instead of touching a freed document.
#pragma once

#include "app/automation/AutoObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/ui/core/Messages.h"

#include <functional>
#include <string>

class CKorvaneDoc;

namespace korvane::automation {

class CAutoColl;
class CAutoDoc;
class CAutoSample;
class CAutoInstrumentSettings;
class CAutoChroSetup;
class CAutoSpecSetup;

// What a ChroView or SpecView object gives its Document object (the view objects implement it).
class AutoViewObject {
 public:
  virtual ~AutoViewObject() = default;
  // The object's IDispatch (its dual interface); no reference added.
  virtual IDispatch* Dispatch() = 0;
  // The remembered view still exists (no new lookup).
  virtual bool IsViewOpen() = 0;
  // The Document object found the view again (AttachViews).
  virtual void ViewAttached() = 0;
  // The Document object lets go of it: the object then answers as one whose view is gone.
  virtual void DetachParent() = 0;
};

// Makes the ChroView (chromatogram) or SpecView object of a Document object, holding one reference the Document
// object takes over; null when there is no such object. Registered by the view objects; none: Nothing.
using ViewObjectMaker = std::function<AutoViewObject*(CAutoDoc& parent, bool chromatogram)>;
void SetViewObjectMaker(ViewObjectMaker maker);

// Document commands that live with the document's settings and export code; an unset one answers FALSE.
struct DocumentCommands {
  std::function<BOOL(CKorvaneDoc&, const std::string& path, bool graphic, bool processing)> savePreferences;
  std::function<BOOL(CKorvaneDoc&, const std::string& path, bool graphic, bool processing)> restorePreferences;
  std::function<BOOL(CKorvaneDoc&, const std::string& path)> convertToAscii;
  std::function<BOOL(CKorvaneDoc&, const std::string& path)> convertToCentroid;
  std::function<BOOL(CKorvaneDoc&, const std::string& path)> convertToJcampDx;
  std::function<BOOL(CKorvaneDoc&, const std::string& path)> exportConfiguration;
  // The "&White Background" (true) or "&Dark Background" command.
  std::function<void(CKorvaneDoc&, bool white)> setGraphicDefault;
};
DocumentCommands& DocCommands();
// Points every document command at the document's own operation (the program does so at start-up).
void UseDocumentOperations();

class CAutoDoc : public AutoObject<CAutoDoc, IDualAutoDoc> {
 public:
  // Without a document: the factory-made, unattached object.
  explicit CAutoDoc(CKorvaneDoc* document = nullptr);
  ~CAutoDoc() override;
  HRESULT FinalConstruct();

  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();

  HRESULT get_ChroView(IDualAutoChro** retval) override;
  HRESULT get_SpecView(IDualAutoSpec** retval) override;
  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_FullName(BSTR* retval) override;
  HRESULT get_Name(BSTR* retval) override;
  HRESULT get_Parent(IDualAutoColl** retval) override;
  HRESULT get_Path(BSTR* retval) override;
  HRESULT get_Sample(IDualAutoSample** retval) override;
  HRESULT get_AcqDateTime(BSTR* retval) override;
  HRESULT get_ChroSetup(IDualAutoChroSetup** retval) override;
  HRESULT get_SpecSetup(IDualAutoSpecSetup** retval) override;
  HRESULT get_Collection(IDualAutoColl** retval) override;
  HRESULT get_InstrumentSettings(IDualAutoInstrumentSettings** retval) override;
  HRESULT put_MacroParam1(VARIANT value) override;
  HRESULT get_MacroParam1(VARIANT* retval) override;
  HRESULT put_MacroParam2(VARIANT value) override;
  HRESULT get_MacroParam2(VARIANT* retval) override;
  HRESULT put_MacroParam3(VARIANT value) override;
  HRESULT get_MacroParam3(VARIANT* retval) override;
  HRESULT put_MacroParam4(VARIANT value) override;
  HRESULT get_MacroParam4(VARIANT* retval) override;
  HRESULT get_DocumentType(SHORT* retval) override;
  HRESULT Close() override;
  HRESULT Activate() override;
  HRESULT Print(VARIANT from, VARIANT to, VARIANT copies) override;
  HRESULT SavePreferences(BSTR fileName, LONG* retval) override;
  HRESULT RestorePreferences(BSTR fileName, LONG* retval) override;
  HRESULT ConvertDataToASCII(BSTR fileName, LONG* retval) override;
  HRESULT ConvertDataToCentroid(BSTR fileName, LONG* retval) override;
  HRESULT RunAssignedMacro(SHORT macroId, LONG* retval) override;
  HRESULT SetGraphicDefault(SHORT background) override;
  HRESULT RestorePreferences2(BSTR fileName, SHORT preferenceType, LONG* retval) override;
  HRESULT ExportConfiguration(BSTR fileName, LONG* retval) override;
  HRESULT get_IsChroViewOpen(LONG* retval) override;
  HRESULT get_IsSpecViewOpen(LONG* retval) override;
  HRESULT RestoreChroView(LONG* retval) override;
  HRESULT RestoreSpecView(LONG* retval) override;
  HRESULT ConvertDataToJCAMPDX(BSTR fileName, LONG* retval) override;

  // The live document this object stands for, or null (never attached, detached, or the document is gone).
  CKorvaneDoc* Document() const;
  // Whether the object stands for this document (also while it is closing).
  bool StandsFor(const CKorvaneDoc* document) const;
  CAutoColl* Collection() const { return m_pCollection; }
  void SetCollection(CAutoColl* collection) { m_pCollection = collection; }
  // The Application object the holding collection names, or null.
  IDualAutoApp* AppObject() const;

  // Makes or re-points the view and setup objects for the views the document has now.
  void AttachViews();
  // Frees the view and setup objects and forgets the document and the collection.
  void Detach();
  ULONG References() const { return RefCount(); }

  CAutoChroSetup* ChroSetupObject() const { return chroSetup_.Get(); }
  CAutoSpecSetup* SpecSetupObject() const { return specSetup_.Get(); }

 private:
  HRESULT Preferences(BSTR fileName, bool graphic, bool processing, bool save, LONG* retval);
  HRESULT Convert(BSTR fileName, const std::function<BOOL(CKorvaneDoc&, const std::string&)>& command, LONG* retval);
  HRESULT PutParam(int n, const VARIANT& value);
  HRESULT GetParam(int n, VARIANT* retval);
  HRESULT ViewOpen(bool chromatogram, LONG* retval);
  HRESULT Restore(bool chromatogram, LONG* retval);
  void DropView(bool chromatogram);

  ui::TargetHandle docHandle_;
  const CKorvaneDoc* docAddress_ = nullptr;  // compared only, never used to reach the document
  com::ComPtr<IDispatch> chroViewDispatch_, specViewDispatch_;
  AutoViewObject* m_pChroView = nullptr;
  AutoViewObject* m_pSpecView = nullptr;
  com::ComPtr<CAutoSample> sample_;
  com::ComPtr<CAutoChroSetup> chroSetup_;
  com::ComPtr<CAutoSpecSetup> specSetup_;
  com::ComPtr<CAutoInstrumentSettings> instrumentSettings_;
  com::Variant m_varMacroParam[4];
  CAutoColl* m_pCollection = nullptr;
};

}  // namespace korvane::automation
