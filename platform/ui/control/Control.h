// The control frame: a control is a COM object that holds all its state and makes a window on request.
//
//   class CPlot : public ControlObject<CPlot, IPlot> {
//    public:
//     CPlot() : ControlObject(DIID__PlotEvents) {}
//     static const DispatchTable& Dispatch();          // every member of IPlot, stock DISPIDs included
//     std::span<const PropertyMapEntry> PropertyMap() const override;
//     void OnDraw(QPainter& p, const QRect& bounds) override;
//     HRESULT put_Title(BSTR v) override { auto lock = Lock(); ...; Repaint(); SetDirty(); return S_OK; }
//   };
//
// The window (ControlWidget) forwards paint, size, mouse and keys to the object; paint events, pictures and
// DrawTo all go through Draw. Members and Draw take the control's one lock, so properties may be put from any
// thread while the window paints; repaints asked off the GUI thread are queued to it.
// A host (ControlWindow) sites the control, answers ambient properties and sinks its events.
#pragma once

#include "platform/com/ConnectionPoints.h"
#include "platform/com/Dispatch.h"
#include "platform/ui/control/PropertyBag.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <map>
#include <mutex>
#include <span>
#include <vector>

class QPainter;
class QPalette;

// Window styles that ControlWindow::Create honours.
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

using OLE_COLOR = uint32_t;

// Stock and ambient DISPIDs.
inline constexpr DISPID DISPID_AUTOSIZE = -500;
inline constexpr DISPID DISPID_BACKCOLOR = -501;
inline constexpr DISPID DISPID_BACKSTYLE = -502;
inline constexpr DISPID DISPID_BORDERCOLOR = -503;
inline constexpr DISPID DISPID_BORDERSTYLE = -504;
inline constexpr DISPID DISPID_BORDERWIDTH = -505;
inline constexpr DISPID DISPID_DRAWMODE = -507;
inline constexpr DISPID DISPID_DRAWSTYLE = -508;
inline constexpr DISPID DISPID_DRAWWIDTH = -509;
inline constexpr DISPID DISPID_FILLCOLOR = -510;
inline constexpr DISPID DISPID_FILLSTYLE = -511;
inline constexpr DISPID DISPID_FORECOLOR = -513;
inline constexpr DISPID DISPID_ENABLED = -514;
inline constexpr DISPID DISPID_HWND = -515;
inline constexpr DISPID DISPID_TABSTOP = -516;
inline constexpr DISPID DISPID_TEXT = -517;
inline constexpr DISPID DISPID_CAPTION = -518;
inline constexpr DISPID DISPID_BORDERVISIBLE = -519;
inline constexpr DISPID DISPID_MOUSEPOINTER = -521;
inline constexpr DISPID DISPID_VALID = -524;
inline constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
inline constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;

// {4FF35378-4993-4D00-AE52-28F8BE09D0E0}: the colour page every control may name among its pages.
inline constexpr CLSID CLSID_StockColorPage{
    0x4FF35378, 0x4993, 0x4D00, {0xAE, 0x52, 0x28, 0xF8, 0xBE, 0x09, 0xD0, 0xE0}};

// {6A1D3C11-5E0B-4F7A-9C2E-7B5D4A0C9E01}
inline constexpr IID IID_IControlSite{0x6A1D3C11, 0x5E0B, 0x4F7A, {0x9C, 0x2E, 0x7B, 0x5D, 0x4A, 0x0C, 0x9E, 0x01}};
// {6A1D3C12-5E0B-4F7A-9C2E-7B5D4A0C9E01}
inline constexpr IID IID_IWidgetControl{0x6A1D3C12, 0x5E0B, 0x4F7A, {0x9C, 0x2E, 0x7B, 0x5D, 0x4A, 0x0C, 0x9E, 0x01}};

// One persisted property: its property-bag name, its DISPID and the class id of the page that edits it.
struct PropertyMapEntry {
  const char* name;
  DISPID dispid;
  const CLSID* page;
};

// The host side a control talks to.
struct IControlSite : IUnknown {
  static constexpr IID iid = IID_IControlSite;
  // An ambient property of the container (DISP_E_MEMBERNOTFOUND when it has none).
  virtual HRESULT GetAmbientProperty(DISPID dispid, VARIANT* value) = 0;
  // The control's picture changed while it has no window.
  virtual void OnViewChange() = 0;
  // A property changed (the container's property browser refreshes).
  virtual void OnControlDataChanged(DISPID dispid) = 0;
};

// The frame's own interface of every control.
struct IWidgetControl : IUnknown {
  static constexpr IID iid = IID_IWidgetControl;
  virtual HRESULT SetSite(IControlSite* site) = 0;
  // Makes the control's window as a child of parent covering rect (E_UNEXPECTED when it has one already).
  virtual HRESULT CreateControlWindow(QWidget* parent, const QRect& rect, QWidget** window) = 0;
  virtual HRESULT DestroyControlWindow() = 0;
  virtual QWidget* GetWindow() = 0;
  // Paints the control into bounds (window paints, pictures and printing).
  virtual HRESULT Draw(QPainter& painter, const QRect& bounds) = 0;
  virtual HRESULT GetEventIID(IID* iid) = 0;
  // Extent in 0.01 mm.
  virtual HRESULT GetExtent(LONG* cx, LONG* cy) = 0;
  virtual HRESULT SetExtent(LONG cx, LONG cy) = 0;
  // Class ids of the property pages, in the order a frame shows them.
  virtual HRESULT GetPages(std::vector<CLSID>* pages) = 0;
  virtual std::span<const PropertyMapEntry> PropertyMap() const = 0;
  virtual HRESULT InitNew() = 0;
  // Converts every mapped entry first and refuses the whole bag (nothing put) when one cannot be converted;
  // then puts them by DISPID in map order. A boolean property is saved and loaded as its 16-bit number.
  virtual HRESULT Load(const korvane::ui::PropertyBag& bag) = 0;
  virtual HRESULT Save(korvane::ui::PropertyBag& bag, bool clearDirty) = 0;
  virtual HRESULT IsDirty() = 0;  // S_OK dirty, S_FALSE clean
};

namespace korvane::ui {

// Translates an OLE colour: 0x00BBGGRR, or 0x80000000 + index into the application palette (2 and 13
// Highlight, 5 Base, 8 Text, 15 Button, 16 Dark, 17 disabled Text, 20 Light); another index draws as its low 24
// bits.
QColor TranslateOleColor(OLE_COLOR color);
QColor TranslateOleColor(OLE_COLOR color, const QPalette& palette);
OLE_COLOR OleColorFromQColor(const QColor& color);

// Window numbers for the stock Window property: a nonzero 32-bit number per live window.
uint32_t WindowNumber(QWidget* window);
QWidget* WindowFromNumber(uint32_t number);

class ControlCore;

// The control's window: forwards events to its control (which may be gone).
class ControlWidget : public QWidget {
 public:
  ControlWidget(ControlCore* control, QWidget* parent);
  ~ControlWidget() override;
  void detach() { control_ = nullptr; }
  ControlCore* control() const { return control_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ControlCore* control_;
};

// The state and behaviour shared by every control, independent of its interfaces.
class ControlCore {
 public:
  explicit ControlCore(const IID& eventIid);
  virtual ~ControlCore();

  using Guard = std::unique_lock<std::recursive_mutex>;
  Guard Lock() const { return Guard(mutex_); }

  // Hooks of the control. All run with the lock held.
  virtual void OnDraw(QPainter& painter, const QRect& bounds) = 0;
  virtual void OnSize(int width, int height) {}
  virtual void OnMousePress(QMouseEvent& event) {}
  virtual void OnMouseRelease(QMouseEvent& event) {}
  virtual void OnMouseMove(QMouseEvent& event) {}
  virtual void OnKeyPress(QKeyEvent& event) {}
  // After the window was made (child windows of the control's own).
  virtual void OnCreateWindow(QWidget& window) {}
  virtual void OnDestroyWindow() {}
  virtual void OnInitNew() {}

  QWidget* window() const { return widget_.data(); }
  IControlSite* site() const { return site_.Get(); }
  // Invalidates the window (queued to the GUI thread when called off it) or tells the site without one.
  void Repaint();
  void SetDirty(bool dirty = true) { dirty_ = dirty; }
  bool dirty() const { return dirty_; }
  // The stock properties: values by DISPID (0 for those never set).
  com::Variant Stock(DISPID dispid) const;
  LONG StockLong(DISPID dispid) const;
  // A stock put: stores without comparing, marks modified, repaints and tells the site.
  HRESULT PutStock(DISPID dispid, const VARIANT& value);
  // Window (-515).
  LONG WindowHandle() const;
  // An ambient property from the site (empty VARIANT when it has none).
  com::Variant Ambient(DISPID dispid) const;

  // Frame operations shared by the interface template.
  HRESULT DoSetSite(IControlSite* site);
  HRESULT DoCreateWindow(QWidget* parent, const QRect& rect, QWidget** out);
  HRESULT DoDestroyWindow();
  HRESULT DoDraw(QPainter& painter, const QRect& bounds);
  HRESULT DoLoad(IDispatch* self, std::span<const PropertyMapEntry> map, const com::DispatchTable& table,
                 const PropertyBag& bag);
  HRESULT DoSave(IDispatch* self, std::span<const PropertyMapEntry> map, PropertyBag& bag, bool clearDirty);
  LONG extentX() const { return extentX_; }
  LONG extentY() const { return extentY_; }
  void setExtent(LONG cx, LONG cy) {
    extentX_ = cx;
    extentY_ = cy;
  }
  const IID& eventIid() const { return eventIid_; }

 private:
  friend class ControlWidget;
  mutable std::recursive_mutex mutex_;
  IID eventIid_;
  QPointer<ControlWidget> widget_;
  com::ComPtr<IControlSite> site_;
  std::map<DISPID, com::Variant> stock_;
  LONG extentX_ = 5080, extentY_ = 5080;  // two inches until the host says otherwise
  bool dirty_ = false;
};

// A control class: the dual interface Dual with its dispatch table, connection points for its event interface
// and IWidgetControl. Aggregatable, so wrappers may extend it.
template <class Derived, class Dual, class... Others>
class ControlObject : public com::DispatchObject<Derived, Dual, IConnectionPointContainer, IWidgetControl, Others...>,
                      public ControlCore {
 public:
  static constexpr bool kAggregatable = true;
  explicit ControlObject(const IID& eventIid) : ControlCore(eventIid), events_(this, {eventIid}) {}
  ~ControlObject() override { DoDestroyWindow(); }

  // The pages offered to a container, in order.
  virtual std::vector<CLSID> Pages() const { return {}; }

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override { return events_.EnumConnectionPoints(pp); }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    return events_.FindConnectionPoint(riid, pp);
  }
  // Fires an event to every sink (a failing sink is ignored).
  void Fire(DISPID dispid, std::vector<com::Variant> args) {
    (void)events_.FireDispatch(eventIid(), dispid, std::move(args));
  }

  // IWidgetControl
  HRESULT SetSite(IControlSite* site) override { return DoSetSite(site); }
  HRESULT CreateControlWindow(QWidget* parent, const QRect& rect, QWidget** out) override {
    return DoCreateWindow(parent, rect, out);
  }
  HRESULT DestroyControlWindow() override { return DoDestroyWindow(); }
  QWidget* GetWindow() override { return window(); }
  HRESULT Draw(QPainter& painter, const QRect& bounds) override { return DoDraw(painter, bounds); }
  HRESULT GetEventIID(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = eventIid();
    return S_OK;
  }
  HRESULT GetExtent(LONG* cx, LONG* cy) override {
    if (!cx || !cy) return E_POINTER;
    auto lock = Lock();
    *cx = extentX();
    *cy = extentY();
    return S_OK;
  }
  HRESULT SetExtent(LONG cx, LONG cy) override {
    if (cx <= 0 || cy <= 0) return E_INVALIDARG;
    auto lock = Lock();
    setExtent(cx, cy);
    return S_OK;
  }
  HRESULT GetPages(std::vector<CLSID>* pages) override {
    if (!pages) return E_POINTER;
    *pages = Pages();
    return S_OK;
  }
  std::span<const PropertyMapEntry> PropertyMap() const override { return {}; }
  HRESULT InitNew() override {
    auto lock = Lock();
    OnInitNew();
    SetDirty(false);
    return S_OK;
  }
  HRESULT Load(const PropertyBag& bag) override {
    return DoLoad(static_cast<Dual*>(static_cast<Derived*>(this)), PropertyMap(), Derived::Dispatch(), bag);
  }
  HRESULT Save(PropertyBag& bag, bool clearDirty) override {
    return DoSave(static_cast<Dual*>(static_cast<Derived*>(this)), PropertyMap(), bag, clearDirty);
  }
  HRESULT IsDirty() override { return dirty() ? S_OK : S_FALSE; }

 private:
  com::ConnectionPoints events_;
};

}  // namespace korvane::ui
