/*
 * Runs the toolkit's fragmenter on a molecule and turns its result list into client objects.
 * Fragment comes first and leaves its result in the COM object behind m_p; Fragments then reads it
 * from there into a new CZTFragments that owns one CZTFragment per filled slot.
 */
#include "toolkit_client/CZTFragmenter.h"

#include "platform/com/Variant.h"
#include "toolkit_client/CZTConnectionTable.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTFragment.h"
#include "toolkit_client/CZTFragments.h"
#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTMoleculeClientSupport.h"

CZTFragmenter::CZTFragmenter() : m_p(ztclient::Create<IZTFragmenter>(CLSID_ZTFragmenter)) {}
CZTFragmenter::~CZTFragmenter() {
  if (m_p) m_p->Release();
}

bool CZTFragmenter::Fragment(const CZTElementIO& elements, CZTConnectionTable* table) {
  IZTElementIO* e = ztclient::InterfaceOf<IZTElementIO>(&elements);
  IZTConnectionTable* t = ztclient::InterfaceOf<IZTConnectionTable>(table);
  // The && chain stops at the first missing piece, so the toolkit is called only with both
  // interfaces present. Each is released below, whether or not the call ran.
  const bool ok = m_p && e && t && SUCCEEDED(m_p->Fragment(e, t));
  if (e) e->Release();
  if (t) t->Release();
  return ok;
}

CZTFragments* CZTFragmenter::Fragments() const {
  if (!m_p) return nullptr;
  korvane::com::Variant v;
  if (FAILED(m_p->get_Fragments(&v)) || (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) || !v.punkVal) return nullptr;
  IZTFragments* list = nullptr;
  if (FAILED(v.punkVal->QueryInterface(IZTFragments::iid, reinterpret_cast<void**>(&list))) || !list) return nullptr;
  LONG count = 0;
  // An unreadable or negative count gives an empty collection, not null.
  if (FAILED(list->get_Count(&count)) || count < 0) count = 0;
  auto* fragments = new CZTFragments(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    korvane::com::Variant item;
    // Items count from 1 and slots from 0. A failed item leaves its slot null and the others keep
    // their places: if item 2 of 3 fails, the size is still 3 and slot 1 is empty.
    if (FAILED(list->get_Item(i + 1, &item)) || !item.punkVal) continue;
    IZTFragment* f = nullptr;
    if (SUCCEEDED(item.punkVal->QueryInterface(IZTFragment::iid, reinterpret_cast<void**>(&f))) && f) {
      fragments->Set(static_cast<size_t>(i), new CZTFragment(f));
      f->Release();  // the fragment client holds its own
    }
  }
  list->Release();
  return fragments;
}
