#include "toolkit/ui/ZTPeriodicTable.h"

#include "platform/com/ComApi.h"
#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "toolkit/ui/ChartTextMeasure.h"
#include "toolkit/ui/ControlDispatch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

using korvane::com::DispatchBuilder;
using korvane::com::DispatchTable;
using korvane::com::Variant;
using korvane::ui::TranslateOleColor;

namespace zt::ui {

namespace {

bool ValidNumber(LONG z) { return z >= 1 && z <= kPeriodicCells; }

QString Latin(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<int>(text.size())); }

}  // namespace

CZTPeriodicTable::CZTPeriodicTable() : ControlObject(DIID__ZTPeriodicTableEvents) {
  m_BorderStyle = 1;
  m_BorderWidth = 1;
  m_BorderVisible = VARIANT_FALSE;
  enabled_.fill(1);
  selected_.fill(0);
  measure_ = std::make_shared<ChartTextMeasure>(std::make_shared<chart::TextMeasure>());
}

CZTPeriodicTable::~CZTPeriodicTable() { DestroyControlWindow(); }

void CZTPeriodicTable::SetTextMeasure(std::shared_ptr<const TextMeasure> measure) {
  auto lock = Lock();
  measure_ = std::move(measure);
}

const DispatchTable& CZTPeriodicTable::Dispatch() {
  using D = DispatchBuilder<IZTPeriodicTable>;
  static const DispatchTable table = [] {
    std::vector<korvane::com::DispatchEntry> e;
#define ZT_ENTRY(name, id, T)                                                       \
  e.push_back(TypedProperty(D::PropGet(#name, id, &IZTPeriodicTable::get_##name), #T)); \
  e.push_back(TypedProperty(D::PropPut(#name, id, &IZTPeriodicTable::put_##name), #T));
    ZT_PERIODIC_STOCK_PROPERTIES(ZT_ENTRY)
    ZT_ENTRY(ButtonColor, 2, LONG)
    ZT_ENTRY(SelectedColor, 3, LONG)
    ZT_ENTRY(ElementSelected, 4, VARIANT_BOOL)
    ZT_ENTRY(ElementEnabled, 5, VARIANT_BOOL)
    ZT_ENTRY(AtomicWeightVisible, 6, VARIANT_BOOL)
#undef ZT_ENTRY
    e.push_back(D::PropGet("ElementIO", 1, &IZTPeriodicTable::get_ElementIO));
    e.push_back(D::PropPut("ElementIO", 1, &IZTPeriodicTable::put_ElementIO));
    e.push_back(D::PropPutRef("ElementIO", 1, &IZTPeriodicTable::put_ElementIO));
    e.push_back(D::PropGet("Window", DISPID_HWND, &IZTPeriodicTable::get_Window));
    return DispatchTable(std::move(e));
  }();
  return table;
}

// ---- properties ----

void CZTPeriodicTable::putStock() {
  SetDirty();
  Repaint();
}

#define ZT_IMPLEMENT_STOCK(name, id, T)            \
  HRESULT CZTPeriodicTable::get_##name(T* pVal) {  \
    if (!pVal) return E_POINTER;                   \
    auto lock = Lock();                            \
    *pVal = m_##name;                              \
    return S_OK;                                   \
  }                                                \
  HRESULT CZTPeriodicTable::put_##name(T newVal) { \
    auto lock = Lock();                            \
    m_##name = newVal;                             \
    putStock();                                    \
    if (site()) site()->OnControlDataChanged(id);  \
    return S_OK;                                   \
  }
ZT_PERIODIC_STOCK_PROPERTIES(ZT_IMPLEMENT_STOCK)
#undef ZT_IMPLEMENT_STOCK

HRESULT CZTPeriodicTable::get_Window(LONG* pHwnd) {
  if (!pHwnd) return E_POINTER;
  *pHwnd = WindowHandle();
  return S_OK;
}

HRESULT CZTPeriodicTable::get_ElementIO(IDispatch** pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = nullptr;
  if (elements_) elements_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
  return S_OK;
}

HRESULT CZTPeriodicTable::put_ElementIO(IDispatch* newVal) {
  korvane::com::ComPtr<IZTElementIO> io;
  if (newVal) newVal->QueryInterface(io.GetAddressOf());
  auto lock = Lock();
  elements_ = io;
  if (window()) Repaint();
  return S_OK;
}

HRESULT CZTPeriodicTable::get_ButtonColor(LONG* pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = buttonColor_;
  return S_OK;
}

HRESULT CZTPeriodicTable::put_ButtonColor(LONG newVal) {
  auto lock = Lock();
  buttonColor_ = newVal;
  cellBrush_ = TranslateOleColor(static_cast<OLE_COLOR>(newVal));
  Repaint();
  return S_OK;
}

HRESULT CZTPeriodicTable::get_SelectedColor(LONG* pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = selectedColor_;
  return S_OK;
}

HRESULT CZTPeriodicTable::put_SelectedColor(LONG newVal) {
  auto lock = Lock();
  selectedColor_ = newVal;
  Repaint();
  return S_OK;
}

HRESULT CZTPeriodicTable::get_ElementSelected(LONG z, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  if (!ValidNumber(z)) return E_INVALIDARG;
  auto lock = Lock();
  *pVal = selected_[static_cast<size_t>(z - 1)] ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CZTPeriodicTable::put_ElementSelected(LONG z, VARIANT_BOOL newVal) {
  if (!ValidNumber(z)) return E_INVALIDARG;
  auto lock = Lock();
  selected_[static_cast<size_t>(z - 1)] = newVal == VARIANT_TRUE ? 1 : 0;
  Repaint();
  return S_OK;
}

HRESULT CZTPeriodicTable::get_ElementEnabled(LONG z, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  if (!ValidNumber(z)) return E_INVALIDARG;
  auto lock = Lock();
  *pVal = enabled_[static_cast<size_t>(z - 1)] ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CZTPeriodicTable::put_ElementEnabled(LONG z, VARIANT_BOOL newVal) {
  if (!ValidNumber(z)) return E_INVALIDARG;
  auto lock = Lock();
  enabled_[static_cast<size_t>(z - 1)] = newVal == VARIANT_TRUE ? 1 : 0;
  Repaint();
  return S_OK;
}

HRESULT CZTPeriodicTable::get_AtomicWeightVisible(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = weightVisible_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CZTPeriodicTable::put_AtomicWeightVisible(VARIANT_BOOL newVal) {
  auto lock = Lock();
  const bool visible = newVal == VARIANT_TRUE;
  if (visible == weightVisible_) return S_OK;
  weightVisible_ = visible;
  Repaint();
  return S_OK;
}

// ---- layout and drawing ----

int CZTPeriodicTable::symbolHeight(int dpi) const {
  return measure_->Measure("Np", ControlFace().toStdString(), 8, true, dpi).height;
}

void CZTPeriodicTable::OnSize(int width, int height) { layout_.Size(width, height, symbolHeight(dpi_)); }

void CZTPeriodicTable::firstPaint(int dpi) {
  const auto ambient = [&](DISPID id) {
    const Variant v = Ambient(id);
    Variant c;
    return v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&c, &v, 0, VT_I4)) ? c.lVal : 0;
  };
  m_BackColor = m_FillColor = ambient(DISPID_AMBIENT_BACKCOLOR);
  m_ForeColor = m_BorderColor = ambient(DISPID_AMBIENT_FORECOLOR);
  const QPalette palette = QApplication::palette();
  // Plain colours, replacing any set earlier; a brush set before keeps the cell face.
  buttonColor_ = static_cast<LONG>(korvane::ui::OleColorFromQColor(palette.color(QPalette::Button)));
  selectedColor_ = static_cast<LONG>(korvane::ui::OleColorFromQColor(palette.color(QPalette::Highlight)));
  if (!cellBrush_) cellBrush_ = TranslateOleColor(static_cast<OLE_COLOR>(buttonColor_));
  highlight_ = palette.color(QPalette::Light);
  shadow_ = palette.color(QPalette::Dark);
  dpi_ = dpi;
  ready_ = true;
}

void CZTPeriodicTable::drawCell(QPainter& p, int i, bool sunken) {
  const CellRect& r = layout_.cells[static_cast<size_t>(i)];
  if (r.right <= r.left || r.bottom <= r.top) return;
  p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), *cellBrush_);
  const QPoint bottomLeft(r.left, r.bottom - 1), topLeft(r.left, r.top), topRight(r.right - 1, r.top),
      bottomRight(r.right - 1, r.bottom - 1);
  p.setPen(QPen(sunken ? shadow_ : highlight_, 1));
  p.drawLine(bottomLeft, topLeft);
  p.drawLine(topLeft, topRight);
  p.setPen(QPen(sunken ? highlight_ : shadow_, 1));
  p.drawLine(topRight, bottomRight);
  p.drawLine(bottomRight, bottomLeft);

  const size_t k = static_cast<size_t>(i);
  QColor text;
  if (selected_[k])
    text = TranslateOleColor(static_cast<OLE_COLOR>(selectedColor_));
  else if (enabled_[k])
    text = TranslateOleColor(static_cast<OLE_COLOR>(m_ForeColor));
  else
    text = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  p.setPen(text);
  const std::string face = ControlFace().toStdString();
  const std::string number = StringPrintf("%d", i + 1);
  const TextExtent ne = measure_->Measure(number, face, 7, false, dpi_);
  p.setFont(ControlFont(7, false, dpi_));
  p.drawText(QRect(r.right - 2 - ne.width, r.top, ne.width + 2, ne.height), Qt::AlignRight | Qt::AlignTop,
             Latin(number));
  if (!elements_) return;
  korvane::com::ComPtr<IZTElementData> data;
  if (FAILED(CoCreateInstance(CLSID_ZTElementData, nullptr, CLSCTX_INPROC_SERVER, IID_IZTElementData,
                              reinterpret_cast<void**>(data.GetAddressOf()))))
    return;  // the cell shows its number only
  if (FAILED(elements_->GetElement(i + 1, data.Get()))) return;
  BSTR symbol = nullptr;
  data->get_Symbol(&symbol);
  const std::string s =
      Utf16ToCp1252(symbol ? std::u16string_view(symbol, SysStringLen(symbol)) : std::u16string_view());
  SysFreeString(symbol);
  const TextExtent se = measure_->Measure(s, face, 8, true, dpi_);
  const auto [ax, ay] = layout_.anchors[k];
  p.setFont(ControlFont(8, true, dpi_));
  p.drawText(QRect(ax - se.width / 2, ay, se.width + 2, se.height), Qt::AlignLeft | Qt::AlignTop, Latin(s));
  if (!weightVisible_) return;
  double mass = 0;
  data->get_ChemicalMass(&mass);
  const std::string weight = WeightText(mass);
  const TextExtent we = measure_->Measure(weight, face, 7, false, dpi_);
  if (we.width >= (layout_.cellWidth - 4)) return;
  p.setFont(ControlFont(7, false, dpi_));
  p.drawText(QRect(r.left + 2, r.bottom - 2 - we.height, we.width + 2, we.height), Qt::AlignLeft | Qt::AlignTop,
             Latin(weight));
}

void CZTPeriodicTable::OnDraw(QPainter& painter, const QRect& bounds) {
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
  if (!ready_) firstPaint(dpi);
  painter.translate(bounds.topLeft());
  const int W = bounds.width(), H = bounds.height();
  const QColor fill = TranslateOleColor(static_cast<OLE_COLOR>(m_FillColor));
  painter.fillRect(0, 0, W, H, fill);
  if (m_BorderVisible == VARIANT_TRUE && m_BorderStyle > 0 && m_BorderWidth > 0) {
    const int bw = std::min<int>(static_cast<int>(m_BorderWidth), std::max(W, H));
    const QColor border = TranslateOleColor(static_cast<OLE_COLOR>(m_BorderColor));
    painter.fillRect(0, 0, W, bw, border);
    painter.fillRect(0, H - bw, W, bw, border);
    painter.fillRect(0, 0, bw, H, border);
    painter.fillRect(W - bw, 0, bw, H, border);
  }
  for (int i = 0; i < kPeriodicCells; ++i) drawCell(painter, i, i == pressed_ && pressedShown_);
}

// ---- mouse ----

void CZTPeriodicTable::OnMousePress(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  const int hit = layout_.HitTest(pos.x(), pos.y());
  if (event.button() == Qt::RightButton) {
    if (hit >= 0) Fire(4, {Variant(int32_t(hit + 1))});
    return;
  }
  if (event.button() != Qt::LeftButton) return;
  if (hit >= 0 && enabled_[static_cast<size_t>(hit)]) {
    pressed_ = hit;
    pressedShown_ = true;
    Repaint();
    Fire(2, {Variant(int32_t(hit + 1))});
  } else {
    pressed_ = -1;
  }
}

void CZTPeriodicTable::OnMouseMove(QMouseEvent& event) {
  if (!(event.buttons() & Qt::LeftButton) || pressed_ < 0) return;
  const QPoint pos = event.position().toPoint();
  const bool over = layout_.cells[static_cast<size_t>(pressed_)].contains(pos.x(), pos.y());
  if (over && !pressedShown_) {
    pressedShown_ = true;
    Repaint();
    Fire(2, {Variant(int32_t(pressed_ + 1))});
  } else if (!over && pressedShown_) {
    pressedShown_ = false;
    Repaint();
    Fire(3, {Variant(int32_t(pressed_ + 1))});
  }
}

void CZTPeriodicTable::OnMouseRelease(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  if (event.button() == Qt::RightButton) {
    const int hit = layout_.HitTest(pos.x(), pos.y());
    if (hit >= 0) Fire(5, {Variant(int32_t(hit + 1))});
    return;
  }
  if (event.button() != Qt::LeftButton || pressed_ < 0) return;
  const int cell = pressed_;
  if (layout_.cells[static_cast<size_t>(cell)].contains(pos.x(), pos.y())) {
    pressedShown_ = false;
    Repaint();
    Fire(3, {Variant(int32_t(cell + 1))});
    Fire(1, {Variant(int32_t(cell + 1))});
  }
  pressed_ = -1;
  pressedShown_ = false;
}

}  // namespace zt::ui
