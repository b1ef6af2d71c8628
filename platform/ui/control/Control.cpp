/*
 * Holds what controls share: colour translation, window numbers, the widget that forwards events,
 * and the core with its stock properties, site and saved state. Input travels from ControlWidget
 * to the control's hooks under its lock; changes travel back through Repaint(), to the window or,
 * without one, to the site. The lock is recursive, so a hook may call members that take it again.
 * Widget and control point at each other, and whichever side ends the window first clears the
 * link.
 */
#include "platform/ui/control/Control.h"

#include "platform/com/DispatchDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QThread>

namespace korvane::ui {

QColor TranslateOleColor(OLE_COLOR color, const QPalette& palette) {
  // The whole top byte must be 0x80: 0x80000005 is the palette's Base, while 0x81000005 is read as
  // a plain colour.
  if ((color & 0xFF000000u) == 0x80000000u) {
    switch (color & 0x00FFFFFFu) {
      case 2:
      case 13:
        return palette.color(QPalette::Active, QPalette::Highlight);
      case 5:
        return palette.color(QPalette::Active, QPalette::Base);
      case 8:
        return palette.color(QPalette::Active, QPalette::Text);
      case 15:
        return palette.color(QPalette::Active, QPalette::Button);
      case 16:
        return palette.color(QPalette::Active, QPalette::Dark);
      case 17:
        return palette.color(QPalette::Disabled, QPalette::Text);
      case 20:
        return palette.color(QPalette::Active, QPalette::Light);
      default:
        break;  // no such system colour: drawn as its low 24 bits
    }
  }
  // Red sits in the lowest byte, so 0x000000FF is pure red.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor TranslateOleColor(OLE_COLOR color) { return TranslateOleColor(color, QApplication::palette()); }

// Alpha is dropped and the top byte stays 0, so the result is never taken for a palette index.
OLE_COLOR OleColorFromQColor(const QColor& color) {
  return static_cast<OLE_COLOR>(color.red()) | (static_cast<OLE_COLOR>(color.green()) << 8) |
         (static_cast<OLE_COLOR>(color.blue()) << 16);
}

namespace {

// The QPointers turn null when their widgets are destroyed, which is how entries of dead windows
// are recognised.
struct WindowNumbers {
  std::mutex mutex;
  std::map<uint32_t, QPointer<QWidget>> windows;
  uint32_t next = 1;
};
WindowNumbers& Numbers() {
  static WindowNumbers numbers;
  return numbers;
}

}  // namespace

// A window keeps its number for life: the search returns an existing entry and drops dead ones it
// passes before a new number is given.
uint32_t WindowNumber(QWidget* window) {
  if (!window) return 0;
  auto& n = Numbers();
  std::lock_guard lock(n.mutex);
  for (auto it = n.windows.begin(); it != n.windows.end();) {
    if (!it->second)
      it = n.windows.erase(it);
    else if (it->second == window)
      return it->first;
    else
      ++it;
  }
  uint32_t number = n.next++;
  if (number == 0) number = n.next++;  // after a wrap, 0 stays "no window"
  n.windows[number] = window;
  return number;
}

// An unknown number, 0 or the number of a destroyed window gives null.
QWidget* WindowFromNumber(uint32_t number) {
  auto& n = Numbers();
  std::lock_guard lock(n.mutex);
  const auto it = n.windows.find(number);
  return it == n.windows.end() ? nullptr : it->second.data();
}

// ---- ControlWidget ----

ControlWidget::ControlWidget(ControlCore* control, QWidget* parent) : QWidget(parent), control_(control) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the control paints its whole area
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

ControlWidget::~ControlWidget() {
  // Deleted with its parent: the control must not reach the window any more (readers hold the lock).
  if (control_) {
    auto lock = control_->Lock();
    if (control_->widget_ == this) control_->widget_ = nullptr;
  }
}

void ControlWidget::paintEvent(QPaintEvent*) {
  if (!control_) return;
  QPainter painter(this);
  // No lock is taken here because DoDraw() takes it.
  control_->DoDraw(painter, rect());
}

void ControlWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!control_) return;
  auto lock = control_->Lock();
  control_->OnSize(width(), height());
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  if (!control_) return;
  auto lock = control_->Lock();
  control_->OnMousePress(*event);
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!control_) return;
  auto lock = control_->Lock();
  control_->OnMouseRelease(*event);
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!control_) return;
  auto lock = control_->Lock();
  control_->OnMouseMove(*event);
}

void ControlWidget::keyPressEvent(QKeyEvent* event) {
  // Without a control the base class ignores the key, so it can pass on to the parent. Otherwise
  // it counts as handled unless OnKeyPress() ignores it.
  if (!control_) return QWidget::keyPressEvent(event);
  auto lock = control_->Lock();
  control_->OnKeyPress(*event);
}

// ---- ControlCore ----

ControlCore::ControlCore(const IID& eventIid) : eventIid_(eventIid) {}

ControlCore::~ControlCore() = default;

void ControlCore::Repaint() {
  auto lock = Lock();
  if (widget_) {
    if (QThread::currentThread() == widget_->thread()) {
      widget_->update();
    } else {
      // update() must run on the GUI thread, so the call is queued to qApp. The window may be gone
      // by the time it runs, hence the guarded pointer.
      QPointer<ControlWidget> target = widget_;
      QMetaObject::invokeMethod(
          qApp,
          [target] {
            if (target) target->update();
          },
          Qt::QueuedConnection);
    }
  } else if (site_) {
    site_->OnViewChange();
  }
}

com::Variant ControlCore::Stock(DISPID dispid) const {
  auto lock = Lock();
  const auto it = stock_.find(dispid);
  return it == stock_.end() ? com::Variant(int32_t{0}) : it->second;
}

LONG ControlCore::StockLong(DISPID dispid) const {
  const com::Variant v = Stock(dispid);
  com::Variant converted;
  // A value that cannot become a number, such as the text "abc", reads as 0.
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_I4))) return 0;
  return converted.lVal;
}

// The value is stored before the repaint and the notice, so a site that reads it back on this
// thread gets the new one.
HRESULT ControlCore::PutStock(DISPID dispid, const VARIANT& value) {
  auto lock = Lock();
  stock_[dispid] = value;
  SetDirty();
  Repaint();
  if (site_) site_->OnControlDataChanged(dispid);
  return S_OK;
}

LONG ControlCore::WindowHandle() const {
  auto lock = Lock();
  return static_cast<LONG>(WindowNumber(widget_.data()));
}

com::Variant ControlCore::Ambient(DISPID dispid) const {
  com::Variant value;
  com::ComPtr<IControlSite> site;
  {
    auto lock = Lock();
    // The copied pointer holds a reference, so the site outlives the call even if it is replaced
    // meanwhile. The call is made after this function's own lock is released.
    site = site_;
  }
  if (site && FAILED(site->GetAmbientProperty(dispid, value.Out()))) value.Clear();
  return value;
}

HRESULT ControlCore::DoSetSite(IControlSite* site) {
  auto lock = Lock();
  site_ = site;
  return S_OK;
}

HRESULT ControlCore::DoCreateWindow(QWidget* parent, const QRect& rect, QWidget** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto lock = Lock();
  if (widget_) return E_UNEXPECTED;
  auto* w = new ControlWidget(this, parent);
  w->setGeometry(rect);
  // widget_ is set before the hooks so that they can use window(). OnSize() is called directly
  // because Qt holds back the resize event of a window not yet shown.
  widget_ = w;
  OnCreateWindow(*w);
  OnSize(rect.width(), rect.height());
  *out = w;
  return S_OK;
}

HRESULT ControlCore::DoDestroyWindow() {
  auto lock = Lock();
  // A second call finds no window and returns S_FALSE, so the destructor of ControlObject can call
  // this whether or not a window was made.
  if (!widget_) return S_FALSE;
  OnDestroyWindow();
  ControlWidget* w = widget_.data();
  widget_ = nullptr;
  // Detached first, the widget's destructor does not reach back into the control.
  w->detach();
  delete w;
  return S_OK;
}

HRESULT ControlCore::DoDraw(QPainter& painter, const QRect& bounds) {
  auto lock = Lock();
  // Pens, clips or transforms set by OnDraw() do not leak into the caller's painter.
  painter.save();
  OnDraw(painter, bounds);
  painter.restore();
  return S_OK;
}

HRESULT ControlCore::DoLoad(IDispatch* self, std::span<const PropertyMapEntry> map, const com::DispatchTable& table,
                            const PropertyBag& bag) {
  // Every value is converted before the first put, so a damaged bag changes nothing.
  LONG extent[2] = {extentX_, extentY_};
  const char* extentNames[2] = {"_cx", "_cy"};
  for (int i = 0; i < 2; ++i) {
    if (const com::Variant* v = bag.Read(extentNames[i])) {
      com::Variant c;
      // A missing extent keeps its present value; zero or a negative one refuses the bag.
      if (FAILED(VariantChangeType(&c, v, 0, VT_I4)) || c.lVal <= 0) return E_INVALIDARG;
      extent[i] = c.lVal;
    }
  }
  std::vector<std::pair<DISPID, com::Variant>> puts;
  for (const PropertyMapEntry& e : map) {
    const com::Variant* v = bag.Read(e.name);
    if (!v) continue;
    const com::DispatchEntry* put = table.Find(e.dispid, DISPATCH_PROPERTYPUT);
    if (!put || put->paramTypes.empty()) return E_INVALIDARG;
    // The value is the last parameter of a property put, so its type is the one to convert to.
    VARTYPE type = put->paramTypes.back() & ~VT_BYREF;
    // A boolean is kept as its 16-bit number and put back with that number, so a load has the effect the saved
    // put had (a stored 1 is not made -1).
    if (type == VT_BOOL) type = VT_I2;
    com::Variant converted;
    if (type == VT_VARIANT)
      converted = *v;
    else if (FAILED(VariantChangeType(&converted, v, 0, type)))
      return E_INVALIDARG;
    puts.emplace_back(e.dispid, std::move(converted));
  }
  // From here on the load is no longer all or nothing: a failing put does not stop the later ones,
  // and the first error is returned.
  auto lock = Lock();
  extentX_ = extent[0];
  extentY_ = extent[1];
  HRESULT first = S_OK;
  com::DispatchDriver driver(self);
  for (const auto& [dispid, value] : puts) {
    try {
      driver.Put(dispid, value);
    } catch (const com::DispatchException&) {
      if (SUCCEEDED(first)) first = DISP_E_EXCEPTION;
    } catch (const com::ComError& e) {
      if (SUCCEEDED(first)) first = e.Error();
    }
  }
  // The puts may have marked the control modified, so the flag is cleared after them, even when
  // one failed.
  SetDirty(false);
  return first;
}

HRESULT ControlCore::DoSave(IDispatch* self, std::span<const PropertyMapEntry> map, PropertyBag& bag, bool clearDirty) {
  auto lock = Lock();
  // Work goes into a copy, so a failing read leaves the caller's bag as it was. Entries under
  // other names are carried over.
  PropertyBag out = bag;
  out.Write("_cx", com::Variant(int32_t{extentX_}));
  out.Write("_cy", com::Variant(int32_t{extentY_}));
  com::DispatchDriver driver(self);
  for (const PropertyMapEntry& e : map) {
    try {
      com::Variant value = driver.Get(e.dispid);
      // Only the type tag changes, as both types share the same 16 bits: a true value of -1 is
      // written as the number -1.
      if (value.vt == VT_BOOL) value.vt = VT_I2;  // the saved form of a boolean: its number (see DoLoad)
      out.Write(e.name, value);
    } catch (const com::DispatchException&) {
      return DISP_E_EXCEPTION;
    } catch (const com::ComError& err) {
      return err.Error();
    }
  }
  bag = std::move(out);
  // With clearDirty false the control still counts as modified after the save.
  if (clearDirty) SetDirty(false);
  return S_OK;
}

}  // namespace korvane::ui
