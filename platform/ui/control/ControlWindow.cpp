/*
 * Hosts one control inside a Qt widget. Create makes the object, gives it a Site, loads or
 * initialises it, connects a Sink for its events and last has it make its window. Site and Sink
 * are counted objects that the control may hold on to, so they reach the host through a raw
 * pointer that forget clears. Events run from Sink::Invoke through dispatchEvent to the handler
 * stored under their DISPID.
 */
#include "platform/ui/control/ControlWindow.h"

#include "platform/com/ComApi.h"
#include "platform/com/ComObject.h"

#include <QEvent>
#include <QPainter>

namespace korvane::ui {

// The site handed to the control; it forgets its window when that goes.
class ControlWindow::Site : public com::ComObject<Site, IControlSite> {
 public:
  explicit Site(ControlWindow* host) : host_(host) {}
  void forget() { host_ = nullptr; }
  HRESULT GetAmbientProperty(DISPID dispid, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    if (!host_) return DISP_E_MEMBERNOTFOUND;
    const QPalette& palette = host_->palette();
    switch (dispid) {
      case DISPID_AMBIENT_BACKCOLOR:
        return com::Variant(int32_t(OleColorFromQColor(palette.color(QPalette::Window)))).Detach(value);
      case DISPID_AMBIENT_FORECOLOR:
        return com::Variant(int32_t(OleColorFromQColor(palette.color(QPalette::WindowText)))).Detach(value);
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }
  void OnViewChange() override {
    if (!host_) return;
    ++host_->viewChanges_;
    host_->update();
  }
  void OnControlDataChanged(DISPID) override {}

 private:
  ControlWindow* host_;
};

// The event sink: answers the control's event interface with a plain IDispatch.
class ControlWindow::Sink : public com::ComObject<Sink, IDispatch> {
 public:
  Sink(ControlWindow* host, const IID& eventIid) : host_(host), eventIid_(eventIid) {}
  void forget() { host_ = nullptr; }
  // The event interface is known only at run time. A control that asks the sink for it gets the
  // IDispatch pointer, with a reference the caller must release.
  HRESULT QueryInterfaceExtra(REFIID riid, void** ppv) override {
    if (riid != eventIid_) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IDispatch*>(this);
    return S_OK;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (!host_) return S_OK;
    std::vector<com::Variant> args;
    // With three arguments i runs 2, 1, 0, so rgvarg[2], the first argument, becomes args[0]. Null
    // params give an empty list.
    if (params) {
      // Arguments arrive last first.
      for (UINT i = params->cArgs; i-- > 0;) args.emplace_back(params->rgvarg[i]);
    }
    host_->dispatchEvent(dispid, std::move(args));
    return S_OK;
  }

 private:
  ControlWindow* host_;
  IID eventIid_;
};

ControlWindow::ControlWindow(QWidget* parent) : QWidget(parent) {}

ControlWindow::~ControlWindow() { Destroy(); }

QWidget* ControlWindow::ControlWidget() const { return control_ ? control_->GetWindow() : nullptr; }

QRect ControlWindow::controlRect() const { return border_ ? rect().adjusted(1, 1, -1, -1) : rect(); }

// Extents are in hundredths of a millimetre, 2540 to the inch: 398 pixels at 96 dpi give 398 *
// 2540 / 96 = 10530. The product is taken in 64 bits against overflow, and an empty rectangle is
// not passed on.
void ControlWindow::updateExtent() {
  if (!control_) return;
  const QRect r = controlRect();
  const int dpiX = logicalDpiX() > 0 ? logicalDpiX() : 96, dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
  const LONG cx = static_cast<LONG>(int64_t{r.width()} * 2540 / dpiX);
  const LONG cy = static_cast<LONG>(int64_t{r.height()} * 2540 / dpiY);
  if (cx > 0 && cy > 0) control_->SetExtent(cx, cy);
}

HRESULT ControlWindow::Create(const CLSID& clsid, std::string_view name, DWORD style, const QRect& rect,
                              QWidget* parent, UINT id, const std::string* persistFile, bool storage,
                              std::string_view /*licence*/) {
  Destroy();
  com::ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IUnknown, reinterpret_cast<void**>(unknown.GetAddressOf()));
  if (FAILED(hr)) return hr;
  com::ComPtr<IWidgetControl> control;
  hr = unknown->QueryInterface(control.GetAddressOf());
  if (FAILED(hr)) return hr;

  PropertyBag bag;
  // The file is read before the widget is touched, so a bad one leaves its parent, name and
  // geometry alone.
  if (persistFile) {
    hr = bag.LoadFromFile(*persistFile, storage);
    if (FAILED(hr)) return hr;
  }

  if (parent) setParent(parent);
  setObjectName(QString::fromStdString(std::string(name)));
  border_ = (style & WS_BORDER) != 0;
  id_ = id;
  setGeometry(rect);

  site_ = new Site(this);  // the ComPtr holds the one reference
  // The site comes before Load or InitNew, so the control can already ask for ambient colours
  // while it sets itself up.
  hr = control->SetSite(site_.Get());
  if (SUCCEEDED(hr)) hr = persistFile ? control->Load(bag) : control->InitNew();
  // control_ is not set yet and Destroy would not reach this control, so the site is taken back by
  // hand.
  if (FAILED(hr)) {
    control->SetSite(nullptr);
    static_cast<Site*>(site_.Get())->forget();
    site_ = nullptr;
    return hr;
  }
  unknown_ = unknown;
  control_ = control;
  unknown->QueryInterface(dispatch_.GetAddressOf());
  updateExtent();

  IID eventIid{};
  com::ComPtr<IConnectionPointContainer> container;
  // Events are optional: if a step here fails, creation still goes on. A failed Advise gave no
  // cookie, so point_ is cleared to keep Destroy from calling Unadvise.
  if (SUCCEEDED(control->GetEventIID(&eventIid)) && SUCCEEDED(unknown->QueryInterface(container.GetAddressOf())) &&
      SUCCEEDED(container->FindConnectionPoint(eventIid, point_.GetAddressOf()))) {
    sink_ = new Sink(this, eventIid);
    if (FAILED(point_->Advise(sink_.Get(), &cookie_))) point_ = nullptr;
  }

  QWidget* window = nullptr;
  hr = control->CreateControlWindow(this, controlRect(), &window);
  if (FAILED(hr)) {
    Destroy();
    return hr;
  }
  if (style & WS_VISIBLE) {
    window->show();
    show();
  }
  return S_OK;
}

// The events are cut first, so that closing the window does not call handlers of a host being torn
// down. The site stays usable until the control has closed its window and been told to drop it.
// The tested pointers are cleared, so a second call does nothing.
void ControlWindow::Destroy() {
  if (point_) {
    point_->Unadvise(cookie_);
    point_ = nullptr;
  }
  if (sink_) {
    static_cast<Sink*>(sink_.Get())->forget();
    sink_ = nullptr;
  }
  if (control_) {
    control_->DestroyControlWindow();
    control_->SetSite(nullptr);
  }
  if (site_) {
    static_cast<Site*>(site_.Get())->forget();
    site_ = nullptr;
  }
  dispatch_ = nullptr;
  control_ = nullptr;
  unknown_ = nullptr;
}

HRESULT ControlWindow::Save(const std::string& path, bool storage) {
  if (!control_) return E_UNEXPECTED;
  PropertyBag bag;
  const HRESULT hr = control_->Save(bag, true);
  if (FAILED(hr)) return hr;
  return bag.SaveToFile(path, storage);
}

void ControlWindow::dispatchEvent(DISPID dispid, std::vector<com::Variant> args) {
  // Destroy does not clear the handlers, so they also serve a control created later.
  const auto it = handlers_.find(dispid);
  if (it != handlers_.end() && it->second) it->second(args);
}

void ControlWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (QWidget* w = ControlWidget()) w->setGeometry(controlRect());
  updateExtent();
}

void ControlWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Qt draws an outline one pixel larger than its rectangle, hence the -1: a 400 by 300 widget
  // passes 399 by 299 and the line stays inside.
  if (border_) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // A control without a window of its own is drawn here.
  if (control_ && !ControlWidget()) control_->Draw(painter, controlRect());
}

void ControlWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && ControlWidget()) ControlWidget()->update();
}

}  // namespace korvane::ui
