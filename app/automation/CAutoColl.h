// The Documents collection: the one list of open documents the object model shows, and the owner of the Document
// objects. It makes one for every document the application opens (TrackDocument) and keeps it, detached, after
// its document closed for as long as a client may hold it.
#pragma once

#include "app/automation/AutoObject.h"
#include "platform/com/ComPtr.h"

#include <vector>

class CKorvaneDoc;

namespace korvane::automation {

class CAutoApp;
class CAutoDoc;

class CAutoColl : public AutoObject<CAutoColl, IDualAutoColl> {
 public:
  CAutoColl();
  ~CAutoColl() override;

  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();

  HRESULT get_Count(LONG* retval) override;
  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Parent(IDualAutoApp** retval) override;
  HRESULT get_Name(BSTR* retval) override;
  HRESULT get__NewEnum(IUnknown** retval) override;
  HRESULT Open(BSTR fileName, IDualAutoDoc** retval) override;
  HRESULT Close() override;
  HRESULT Item(VARIANT index, IDualAutoDoc** retval) override;
  HRESULT _Item(VARIANT index, IDualAutoDoc** retval) override;
  HRESULT Remove(LONG index) override;

  // The application opened (bOpened) or is closing a document.
  void TrackDocument(CKorvaneDoc* document, bool bOpened);
  // Moves every live Document object to the detached list (their documents stay open).
  void DetachAll();
  // Frees detached objects that only the collection still holds.
  void PurgeDetached();

  // The live Document object of a document, or null (no reference added).
  CAutoDoc* Find(CKorvaneDoc* document) const;
  // The live Document object of a document, made (and added) when it has none; null without a document.
  CAutoDoc* FindOrAdd(CKorvaneDoc* document);
  size_t LiveCount() const { return m_docs.size(); }
  size_t DetachedCount() const { return m_detachedDocs.size(); }

  // The Application object the collection answers as its Application and Parent: the newest live client object,
  // else the program's own one, else null.
  CAutoApp* App() const;
  void AddApp(CAutoApp* app);
  void RemoveApp(CAutoApp* app);

  // Program end: closes the live documents when a client Application object is still named, then frees every
  // Document object.
  void Shutdown();

 private:
  CAutoDoc* Add(CKorvaneDoc* document);
  void ItemOf(const VARIANT& index, IDualAutoDoc** retval);

  com::ComPtr<IEnumVARIANT> m_pEnum;
  std::vector<CAutoApp*> apps_;           // live Application objects, oldest first (not owned)
  std::vector<CAutoDoc*> m_docs;          // one reference each
  std::vector<CAutoDoc*> m_detachedDocs;  // one reference each
};

// The process's collection (made on first use, freed by ShutdownAutomation).
CAutoColl& AutoDocuments();
// Whether the collection exists (program end runs only then).
bool HasAutoDocuments();
void DestroyAutoDocuments();

}  // namespace korvane::automation
