// Connection points for outgoing events: an object that fires events lists IConnectionPointContainer in its
// interface map, owns a ConnectionPoints for its event interfaces and forwards the two container methods:
//
//   class CPlot : public DispatchObject<CPlot, IPlot, IConnectionPointContainer> {
//     ConnectionPoints events_{this, {DIID__PlotEvents}};
//    public:
//     HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override { return events_.EnumConnectionPoints(pp); }
//     HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
//       return events_.FindConnectionPoint(riid, pp);
//     }
//     void Clicked(LONG x) { events_.FireDispatch(DIID__PlotEvents, 1, {Variant(x)}); }
//   };
//
// A sink advises with its IUnknown; the point asks it for the event interface (CONNECT_E_CANNOTCONNECT when it
// has none). The points live inside the object and count their references on it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

inline constexpr IID IID_IProvideClassInfo{
    0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints{
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections{0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct IConnectionPoint;
struct IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  static constexpr IID iid = IID_IEnumConnections;
  virtual HRESULT Next(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cConnections) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  static constexpr IID iid = IID_IEnumConnectionPoints;
  virtual HRESULT Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cConnections) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;
};

struct IConnectionPoint : IUnknown {
  static constexpr IID iid = IID_IConnectionPoint;
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID iid = IID_IConnectionPointContainer;
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

namespace korvane::com {

class ConnectionPoints {
 public:
  // container: the owning object (its reference count keeps the points alive).
  ConnectionPoints(IConnectionPointContainer* container, std::initializer_list<IID> eventInterfaces);
  ~ConnectionPoints();
  ConnectionPoints(const ConnectionPoints&) = delete;
  ConnectionPoints& operator=(const ConnectionPoints&) = delete;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum);
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP);

  // The sinks advised on an event interface, each as that interface (a snapshot: sinks may unadvise while
  // events are fired).
  std::vector<ComPtr<IUnknown>> Sinks(REFIID eventInterface) const;
  // Invokes dispid as a method on every sink of a dispatch event interface; args in their natural order.
  // Returns the first failure, after calling every sink.
  HRESULT FireDispatch(REFIID eventInterface, DISPID dispid, std::vector<Variant> args);

  class Point;

 private:
  std::vector<std::unique_ptr<Point>> points_;
};

}  // namespace korvane::com
