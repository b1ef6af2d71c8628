// Shared pieces of the molecule clients: typed property reads with a default, and the toolkit interface behind
// another client, asked for through its IDispatch as every client passes objects.
#pragma once

#include "platform/com/OleAuto.h"
#include "toolkit_client/ZTClientSupport.h"

namespace ztclient {

template <class T, class I, class Getter>
T Read(I* p, Getter get, T fallback) {
  if (!p) return fallback;
  T value{};
  return SUCCEEDED((p->*get)(&value)) ? value : fallback;
}

template <class I, class Setter, class V>
bool Write(I* p, Setter set, V value) {
  return p && SUCCEEDED((p->*set)(value));
}

// The interface I of a client object (through its IDispatch); null when missing. The caller releases it.
template <class I, class Client>
I* InterfaceOf(const Client* client) {
  if (!client) return nullptr;
  IDispatch* d = static_cast<IDispatch*>(*client);
  if (!d) return nullptr;
  I* p = nullptr;
  if (FAILED(d->QueryInterface(I::iid, reinterpret_cast<void**>(&p)))) p = nullptr;
  d->Release();
  return p;
}

// A new client for an object the toolkit handed back: the client takes its own reference and the toolkit's is
// released. Null for no object.
template <class Client, class I>
Client* Adopt(I* p) {
  if (!p) return nullptr;
  Client* client = new Client(p);
  p->Release();
  return client;
}

}  // namespace ztclient

class CZTConnectionTable;
struct IZTConnectionTable;

namespace ztclient {

// Creates the engine of class `clsid`, runs `op` on the table's toolkit object and releases the engine.
template <class I>
bool RunOnTable(REFCLSID clsid, HRESULT (I::*op)(IZTConnectionTable*), IZTConnectionTable* table) {
  if (!table) return false;
  I* engine = Create<I>(clsid);
  const bool ok = engine && SUCCEEDED((engine->*op)(table));
  if (engine) engine->Release();
  table->Release();
  return ok;
}

}  // namespace ztclient
