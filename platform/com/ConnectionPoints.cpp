/*
 * Keeps the registered sinks of each event interface and calls them when an event fires. Advise
 * stores the interface pointer a sink returns under a cookie, Unadvise removes it, and
 * FireDispatch invokes the pointers that Sinks copied, so no lock is held while sink code runs.
 * Points live inside the container object and pass their reference counting to it, while a mutex
 * in each point guards its sink map. Enumerators walk a list built when they are requested, so
 * later registrations don't change what they return.
 */
#include "platform/com/ConnectionPoints.h"

#include <algorithm>
#include <map>

#include "platform/com/ComObject.h"

namespace korvane::com {
namespace {

// An enumerator over a snapshot; Copy hands one item to the caller (adding its reference).
template <class IEnum, class Item, void (*Copy)(const Item&, Item*), void (*Drop)(Item&)>
class SnapshotEnum : public ComObject<SnapshotEnum<IEnum, Item, Copy, Drop>, IEnum> {
 public:
  using Items = std::shared_ptr<std::vector<Item>>;
  SnapshotEnum(Items items, size_t position) : items_(std::move(items)), position_(position) {}
  ~SnapshotEnum() override {
    // A count of 1 means no clone still shares the list. Dropping the stored references any
    // earlier would leave a clone with pointers it no longer keeps alive.
    if (items_.use_count() == 1)
      for (Item& item : *items_) Drop(item);
  }
  HRESULT Next(ULONG celt, Item* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    // A caller may omit fetched only when asking for at most one item; the return code then tells
    // whether it got it.
    if (!out || (celt > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    // Stops at the end of the list: with 5 items, position 3 and celt 4, it copies 2, reports 2
    // and returns S_FALSE.
    for (; n < celt && position_ < items_->size(); ++n, ++position_) Copy((*items_)[position_], &out[n]);
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    // position_ stays at or below the item count, so this unsigned subtraction can't wrap.
    const size_t left = items_->size() - position_;
    position_ += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnum** pp) override {
    if (!pp) return E_POINTER;
    // The clone shares the item list but has its own position, starting where this enumerator
    // stands now.
    return SnapshotEnum::CreateInstance(nullptr, IEnum::iid, reinterpret_cast<void**>(pp), items_, position_);
  }

 private:
  Items items_;
  size_t position_;
};

void CopyConnection(const CONNECTDATA& from, CONNECTDATA* to) {
  *to = from;
  if (to->pUnk) to->pUnk->AddRef();
}
void DropConnection(CONNECTDATA& item) {
  if (item.pUnk) item.pUnk->Release();
}
void CopyPoint(IConnectionPoint* const& from, IConnectionPoint** to) {
  *to = from;
  from->AddRef();
}
void DropPoint(IConnectionPoint*& item) { item->Release(); }

using ConnectionsEnum = SnapshotEnum<IEnumConnections, CONNECTDATA, CopyConnection, DropConnection>;
using PointsEnum = SnapshotEnum<IEnumConnectionPoints, IConnectionPoint*, CopyPoint, DropPoint>;

}  // namespace

// One event interface's point: a part of the container object, sharing its reference count.
class ConnectionPoints::Point final : public IConnectionPoint {
 public:
  Point(IConnectionPointContainer* container, const IID& iid) : container_(container), iid_(iid) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only the point's own interfaces are answered here; a client reaches the container through
    // GetConnectionPointContainer.
    if (!(riid == IID_IUnknown) && !(riid == IID_IConnectionPoint)) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IConnectionPoint*>(this);
    return S_OK;
  }
  // A client holding just a point thereby keeps the whole container object alive, and the point
  // with it.
  ULONG AddRef() override { return container_->AddRef(); }
  ULONG Release() override { return container_->Release(); }

  HRESULT GetConnectionInterface(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = iid_;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
    if (!ppCPC) return E_POINTER;
    container_->AddRef();
    *ppCPC = container_;
    return S_OK;
  }
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (!pUnkSink || !pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    ComPtr<IUnknown> sink;
    // Stores the pointer for iid_, not the one passed in; FireDispatch's cast depends on this. The
    // query runs before the lock is taken because it executes sink code.
    if (FAILED(pUnkSink->QueryInterface(iid_, sink.ReleaseAndGetVoidAddress()))) return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(mutex_);
    *pdwCookie = nextCookie_++;
    sinks_.emplace(*pdwCookie, std::move(sink));
    return S_OK;
  }
  HRESULT Unadvise(DWORD dwCookie) override {
    ComPtr<IUnknown> released;  // released outside the lock: the sink may call back
    {
      std::lock_guard lock(mutex_);
      auto it = sinks_.find(dwCookie);
      if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
      released = std::move(it->second);
      sinks_.erase(it);
    }
    return S_OK;
  }
  HRESULT EnumConnections(IEnumConnections** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    auto items = std::make_shared<std::vector<CONNECTDATA>>();
    {
      std::lock_guard lock(mutex_);
      for (const auto& [cookie, sink] : sinks_) {
        // CONNECTDATA holds a raw pointer, so the list needs its own reference, which
        // DropConnection gives back.
        sink->AddRef();
        items->push_back(CONNECTDATA{sink.Get(), cookie});
      }
    }
    return ConnectionsEnum::CreateInstance(nullptr, IID_IEnumConnections, reinterpret_cast<void**>(ppEnum), items,
                                           size_t{0});
  }

  const IID& Iid() const { return iid_; }
  std::vector<ComPtr<IUnknown>> Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<ComPtr<IUnknown>> out;
    for (const auto& entry : sinks_) out.push_back(entry.second);
    return out;
  }
  // The swap empties the map under the lock. Since dropped is declared before the guard, it is
  // destroyed after the unlock, and a sink released there can call back without deadlocking.
  void DropAll() {
    std::map<DWORD, ComPtr<IUnknown>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(sinks_);
  }

 private:
  // Not counted: a reference from the point to the object that owns it would keep that object from
  // ever being destroyed.
  IConnectionPointContainer* container_;
  IID iid_;
  mutable std::mutex mutex_;
  std::map<DWORD, ComPtr<IUnknown>> sinks_;
  // Cookies start at 1; 0 is what Advise leaves in the caller's variable when the sink lacks the
  // interface.
  DWORD nextCookie_ = 1;
};

ConnectionPoints::ConnectionPoints(IConnectionPointContainer* container, std::initializer_list<IID> eventInterfaces) {
  for (const IID& iid : eventInterfaces) points_.push_back(std::make_unique<Point>(container, iid));
}

ConnectionPoints::~ConnectionPoints() {
  for (auto& point : points_) point->DropAll();
}

HRESULT ConnectionPoints::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (!ppEnum) return E_POINTER;
  auto items = std::make_shared<std::vector<IConnectionPoint*>>();
  for (auto& point : points_) {
    // This reference lands on the container, so it stays alive as long as the enumerator's list
    // does.
    point->AddRef();
    items->push_back(point.get());
  }
  return PointsEnum::CreateInstance(nullptr, IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum), items,
                                    size_t{0});
}

HRESULT ConnectionPoints::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  for (auto& point : points_)
    if (point->Iid() == riid) {
      point->AddRef();
      *ppCP = point.get();
      return S_OK;
    }
  return CONNECT_E_NOCONNECTION;
}

std::vector<ComPtr<IUnknown>> ConnectionPoints::Sinks(REFIID eventInterface) const {
  for (const auto& point : points_)
    if (point->Iid() == eventInterface) return point->Snapshot();
  return {};
}

HRESULT ConnectionPoints::FireDispatch(REFIID eventInterface, DISPID dispid, std::vector<Variant> args) {
  // DISPPARAMS wants the last argument first: args {x, y} become rgvarg {y, x}.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());  // views; args keeps ownership
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  HRESULT first = S_OK;
  // The copied list holds a reference to each sink, so one that unadvises during the loop stays
  // valid until the loop ends. An interface with no point or no sinks gives an empty list and
  // S_OK.
  for (const ComPtr<IUnknown>& sink : Sinks(eventInterface)) {
    auto* dispatch = static_cast<IDispatch*>(sink.Get());  // the sink was asked for the (dispatch) event interface
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr =
        dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    // Frees whatever the sink returned, as event results are not used.
    VariantClear(&result);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

}  // namespace korvane::com
