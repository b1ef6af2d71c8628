/*
 * Draws a molecule from a connection table, with titles, selection and bond cleavage values, and
 * reports mouse hover and clicks to the host. mol_ holds the atoms and bonds together with their
 * pixel positions; setters change it or the options and call changed(), and the next paint runs
 * the layout if layoutValid_ was dropped. Mouse handling relies on the positions of that last
 * layout. Atoms and bonds are named by index, so loads_ counts each newly loaded table and lets
 * the hover code notice that a host has swapped the molecule during an event.
 */
#include "toolkit/ui/ZTMoleculePlot.h"

#include "platform/com/Bstr.h"
#include "platform/core/Crt.h"
#include "toolkit/ui/ChartTextMeasure.h"
#include "toolkit/ui/ControlDispatch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdio>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::DispatchBuilder;
using korvane::com::DispatchTable;
using korvane::com::Variant;
using korvane::ui::TranslateOleColor;

namespace zt::ui {

namespace {

// System colour references, not RGB values. They are resolved against the current palette when
// used for painting.
constexpr LONG kWindow = 0x80000005, kWindowText = 0x80000008, kHighlight = 0x8000000D;
constexpr LONG kGrayText = 0x80000011;

// Only VARIANT_TRUE, which is -1, counts as true; a caller passing 1 gets false.
bool Bool(VARIANT_BOOL v) { return v == VARIANT_TRUE; }
VARIANT_BOOL Vb(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

std::string Narrow(BSTR b) { return Bstr::Copy(b).ToAnsi(); }

// PixelRect excludes its right and bottom edge, while QRect's corner points are inclusive. Edges
// 10 to 20 become pixels 10 to 19, still 10 wide.
QRect ToQRect(const PixelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

QFont PixelFont(int pixels) {
  QFont f(ControlFace());
  // Qt needs a pixel size above zero, so a height that shrinks to 0 in a small window is raised to
  // 1.
  f.setPixelSize(std::clamp(pixels, 1, 32767));
  return f;
}

}  // namespace

CZTMoleculePlot::CZTMoleculePlot() : ControlObject(DIID__ZTMoleculePlotEvents) {
  m_BackColor = kWindow;
  m_ForeColor = kWindowText;
  m_BorderColor = kHighlight;
  // Copied once: a later change of BackColor does not carry over to the fill behind the atom
  // labels.
  m_FillColor = m_BackColor;
  m_BorderWidth = 1;
  m_Enabled = VARIANT_TRUE;
  measure_ = std::make_shared<ChartTextMeasure>(std::make_shared<chart::TextMeasure>());
}

// Runs before the members are destroyed, so the window cannot call back into a control that is
// half gone.
CZTMoleculePlot::~CZTMoleculePlot() { DestroyControlWindow(); }

// The pointer must not be null, since the layout dereferences it unchecked. Text sizes feed the
// layout, so the old positions are dropped; the new measure takes effect at the next paint.
void CZTMoleculePlot::SetTextMeasure(std::shared_ptr<const TextMeasure> measure) {
  auto lock = Lock();
  measure_ = std::move(measure);
  layoutValid_ = false;
}

const DispatchTable& CZTMoleculePlot::Dispatch() {
  using D = DispatchBuilder<IZTMoleculePlot>;
  using I = IZTMoleculePlot;
  // Built once, on first use, and shared by all instances.
  static const DispatchTable table = [] {
    std::vector<korvane::com::DispatchEntry> e;
// Each property gets a put and a get entry under one id, and the type's name is passed on as text.
// The same three arguments drive the stock property lists, so a property added there is registered
// here as well.
#define ZT_ENTRY(name, id, T)                                        \
  e.push_back(TypedProperty(D::PropPut(#name, id, &I::put_##name), #T)); \
  e.push_back(TypedProperty(D::PropGet(#name, id, &I::get_##name), #T));
    ZT_MOLECULE_STOCK_PROPERTIES(ZT_ENTRY)
    e.push_back(D::PropGet("Window", DISPID_HWND, &I::get_Window));
    ZT_MOLECULE_STOCK_TAIL(ZT_ENTRY)
    ZT_ENTRY(Title, 2, BSTR)
    ZT_ENTRY(SubTitle1, 3, BSTR)
    ZT_ENTRY(SubTitle2, 4, BSTR)
    ZT_ENTRY(TitleColor, 5, LONG)
    ZT_ENTRY(SubTitleColor1, 6, LONG)
    ZT_ENTRY(SubTitleColor2, 7, LONG)
    ZT_ENTRY(MinimumFontHeight, 8, FLOAT)
    ZT_ENTRY(MaximumFontHeight, 9, FLOAT)
    ZT_ENTRY(MaximumBondLength, 10, FLOAT)
    ZT_ENTRY(HydrogenDisplay, 11, LONG)
    ZT_ENTRY(Selectable, 15, VARIANT_BOOL)
    ZT_ENTRY(Selected, 16, VARIANT_BOOL)
    ZT_ENTRY(SelectionBorderWidth, 17, LONG)
    ZT_ENTRY(ActiveAtoms, 18, VARIANT_BOOL)
    ZT_ENTRY(AtomSelectionState, 20, VARIANT_BOOL)
    ZT_ENTRY(ActiveBonds, 21, VARIANT_BOOL)
    ZT_ENTRY(ActiveChopBonds, 22, VARIANT_BOOL)
    ZT_ENTRY(BondSelectionState, 23, VARIANT_BOOL)
#undef ZT_ENTRY
    e.push_back(D::PropGet("ConnectionTable", 1, &I::get_ConnectionTable));
    e.push_back(D::PropPut("ConnectionTable", 1, &I::put_ConnectionTable));
    e.push_back(D::PropPutRef("ConnectionTable", 1, &I::put_ConnectionTable));
    e.push_back(D::Method("EnableChopDisplay", 12, &I::EnableChopDisplay).Booleans({0}));
    e.push_back(D::Method("SetBondCleavage", 13, &I::SetBondCleavage).Booleans({0}));
    e.push_back(D::Method("EnableAtomNumberDisplay", 14, &I::EnableAtomNumberDisplay).Booleans({0}));
    // The last out value ("active") is the call's result.
    e.push_back(D::Method("ActiveAtom", 19, &I::ActiveAtom).Retval().Returns(VT_BOOL));
    e.push_back(D::Method("ActiveBond", 24, &I::ActiveBond).Retval().Returns(VT_BOOL));
    return DispatchTable(std::move(e));
  }();
  return table;
}

// ---- properties ----

void CZTMoleculePlot::changed(bool layout) {
  // Pass true when the change can move or resize something, false when it affects only how things
  // are coloured. The layout is not redone here; several changes in a row cost one layout at the
  // next paint.
  if (layout) layoutValid_ = false;
  SetDirty();
  Repaint();
}

// Writes the pair of accessors for each stock property. A put does not compare with the old value,
// so assigning the same value again still marks the control dirty, repaints it and notifies the
// site.
#define ZT_IMPLEMENT_STOCK(name, id, T)           \
  HRESULT CZTMoleculePlot::get_##name(T* pVal) {  \
    if (!pVal) return E_POINTER;                  \
    auto lock = Lock();                           \
    *pVal = m_##name;                             \
    return S_OK;                                  \
  }                                               \
  HRESULT CZTMoleculePlot::put_##name(T newVal) { \
    auto lock = Lock();                           \
    m_##name = newVal;                            \
    changed(false);                               \
    if (site()) site()->OnControlDataChanged(id); \
    return S_OK;                                  \
  }
ZT_MOLECULE_STOCK_PROPERTIES(ZT_IMPLEMENT_STOCK)
ZT_MOLECULE_STOCK_TAIL(ZT_IMPLEMENT_STOCK)
#undef ZT_IMPLEMENT_STOCK

HRESULT CZTMoleculePlot::get_Window(LONG* pHwnd) {
  if (!pHwnd) return E_POINTER;
  *pHwnd = WindowHandle();
  return S_OK;
}

HRESULT CZTMoleculePlot::get_ConnectionTable(IZTConnectionTable** pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = table_.Get();
  // The caller receives its own reference and must release it. Without a table the result is null
  // and S_OK.
  if (*pVal) (*pVal)->AddRef();
  return S_OK;
}

HRESULT CZTMoleculePlot::put_ConnectionTable(IZTConnectionTable* newVal) {
  auto lock = Lock();
  // Reloaded only for another object (COM identity); laid out again in every case.
  ComPtr<IUnknown> oldId, newId;
  // Two interface pointers to one object may differ, but COM guarantees one IUnknown per object,
  // so those are compared. Two nulls count as the same object.
  if (table_) table_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(oldId.GetAddressOf()));
  if (newVal) newVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(newId.GetAddressOf()));
  if (oldId.Get() != newId.Get()) {
    table_ = newVal;
    mol_.Load(newVal);
    // Tells the hover code, which may be waiting in an event further up the stack, that its atom
    // and bond indices belong to the old molecule.
    ++loads_;
    // Reset directly, so no leave event is fired for an atom or bond that no longer exists.
    activeAtom_ = activeBond_ = -1;
  }
  changed(true);
  return S_OK;
}

// Texts are stored in the ANSI form that the layout and painting use. The size of the title block
// depends on them, so a put always asks for a new layout.
#define ZT_TEXT_PROPERTY(name, member)               \
  HRESULT CZTMoleculePlot::get_##name(BSTR* pVal) {  \
    if (!pVal) return E_POINTER;                     \
    auto lock = Lock();                              \
    *pVal = Bstr(member).Detach();                   \
    return S_OK;                                     \
  }                                                  \
  HRESULT CZTMoleculePlot::put_##name(BSTR newVal) { \
    auto lock = Lock();                              \
    member = Narrow(newVal);                         \
    changed(true);                                   \
    return S_OK;                                     \
  }
ZT_TEXT_PROPERTY(Title, title_)
ZT_TEXT_PROPERTY(SubTitle1, subTitle1_)
ZT_TEXT_PROPERTY(SubTitle2, subTitle2_)
#undef ZT_TEXT_PROPERTY

#define ZT_COLOR_PROPERTY(name, member)              \
  HRESULT CZTMoleculePlot::get_##name(LONG* pVal) {  \
    if (!pVal) return E_POINTER;                     \
    auto lock = Lock();                              \
    *pVal = member;                                  \
    return S_OK;                                     \
  }                                                  \
  HRESULT CZTMoleculePlot::put_##name(LONG newVal) { \
    auto lock = Lock();                              \
    if (member != newVal) {                          \
      member = newVal;                               \
      changed(false);                                \
    }                                                \
    return S_OK;                                     \
  }
ZT_COLOR_PROPERTY(TitleColor, titleColor_)
ZT_COLOR_PROPERTY(SubTitleColor1, subTitleColor1_)
ZT_COLOR_PROPERTY(SubTitleColor2, subTitleColor2_)
#undef ZT_COLOR_PROPERTY

// Sizes in inches: positive and finite (an infinite size would reach the pixel conversions).
#define ZT_SIZE_PROPERTY(name, member)                                \
  HRESULT CZTMoleculePlot::get_##name(FLOAT* pVal) {                  \
    if (!pVal) return E_POINTER;                                      \
    auto lock = Lock();                                               \
    *pVal = member;                                                   \
    return S_OK;                                                      \
  }                                                                   \
  HRESULT CZTMoleculePlot::put_##name(FLOAT newVal) {                 \
    if (!(newVal > 0) || !std::isfinite(newVal)) return E_INVALIDARG; \
    auto lock = Lock();                                               \
    if (member != newVal) {                                           \
      member = newVal;                                                \
      changed(true);                                                  \
    }                                                                 \
    return S_OK;                                                      \
  }
ZT_SIZE_PROPERTY(MinimumFontHeight, minimumFontHeight_)
ZT_SIZE_PROPERTY(MaximumFontHeight, maximumFontHeight_)
ZT_SIZE_PROPERTY(MaximumBondLength, maximumBondLength_)
#undef ZT_SIZE_PROPERTY

HRESULT CZTMoleculePlot::get_HydrogenDisplay(LONG* pVal) {
  if (!pVal) return E_INVALIDARG;
  auto lock = Lock();
  *pVal = hydrogenDisplay_;
  return S_OK;
}

HRESULT CZTMoleculePlot::put_HydrogenDisplay(LONG newVal) {
  auto lock = Lock();
  if (hydrogenDisplay_ != newVal) {
    hydrogenDisplay_ = newVal;
    changed(true);
  }
  return S_OK;
}

// The number of decimals is stored as given, and paintMolecule() limits it to 0 to 15. It takes
// part in the comparison, so changing only the decimals also refreshes the display.
HRESULT CZTMoleculePlot::EnableChopDisplay(VARIANT_BOOL bEnable, LONG decimals) {
  auto lock = Lock();
  if (chop_ != Bool(bEnable) || chopDecimals_ != decimals) {
    chop_ = Bool(bEnable);
    chopDecimals_ = decimals;
    changed(true);
  }
  return S_OK;
}

HRESULT CZTMoleculePlot::SetBondCleavage(VARIANT_BOOL show, IZTAtom* pAtomFrom, IZTAtom* pAtomTo, double mass,
                                         LONG color) {
  if (!pAtomFrom || !pAtomTo) return E_INVALIDARG;
  LONG a = 0, b = 0;
  // Both indices are fetched before the lock is taken and before anything is changed, so a failing
  // atom object leaves the molecule as it was.
  HRESULT hr = pAtomFrom->get_index(&a);
  if (FAILED(hr)) return hr;
  hr = pAtomTo->get_index(&b);
  if (FAILED(hr)) return hr;
  auto lock = Lock();
  for (MolBond& bond : mol_.bonds) {
    // A bond carries one value per direction. For a bond stored as 3 to 4, a call with atoms 3 and
    // 4 sets value1 and color1, and a call with 4 and 3 sets value2 and color2.
    const bool forward = bond.from == a && bond.to == b, backward = bond.from == b && bond.to == a;
    if (!forward && !backward) continue;
    // One flag serves both directions, so hiding either one hides both. The stored values and
    // colours remain.
    bond.cleavage = Bool(show);
    if (bond.cleavage) {
      (forward ? bond.value1 : bond.value2) = mass;
      (forward ? bond.color1 : bond.color2) = color;
    }
    changed(true);
    // Two atoms are taken to share at most one bond. If they share none, nothing changes and the
    // call still succeeds.
    break;
  }
  return S_OK;
}

HRESULT CZTMoleculePlot::EnableAtomNumberDisplay(VARIANT_BOOL bEnable) {
  auto lock = Lock();
  if (atomNumbers_ != Bool(bEnable)) {
    atomNumbers_ = Bool(bEnable);
    changed(true);
  }
  return S_OK;
}

// Writes the accessors of the plain switches, which the mouse and paint code reads each time it
// needs them.
#define ZT_FLAG_PROPERTY(name, member)                       \
  HRESULT CZTMoleculePlot::get_##name(VARIANT_BOOL* pVal) {  \
    if (!pVal) return E_POINTER;                             \
    auto lock = Lock();                                      \
    *pVal = Vb(member);                                      \
    return S_OK;                                             \
  }                                                          \
  HRESULT CZTMoleculePlot::put_##name(VARIANT_BOOL newVal) { \
    auto lock = Lock();                                      \
    member = Bool(newVal);                                   \
    SetDirty();                                              \
    return S_OK;                                             \
  }
ZT_FLAG_PROPERTY(Selectable, selectable_)
ZT_FLAG_PROPERTY(ActiveAtoms, activeAtoms_)
ZT_FLAG_PROPERTY(ActiveBonds, activeBonds_)
ZT_FLAG_PROPERTY(ActiveChopBonds, activeChopBonds_)
#undef ZT_FLAG_PROPERTY

HRESULT CZTMoleculePlot::get_Selected(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = Vb(selected_);
  return S_OK;
}

HRESULT CZTMoleculePlot::put_Selected(VARIANT_BOOL newVal) {
  auto lock = Lock();
  if (selected_ == Bool(newVal)) return S_OK;
  selected_ = Bool(newVal);
  SetDirty();
  // The frame is painted from the state: update the border band only.
  if (QWidget* w = window()) {
    // The band is one pixel wider than the frame. For a 200 by 100 control and a border of 3, b is
    // 4: the top strip covers rows 0 to 3 and the bottom strip rows 96 to 99.
    const int b = static_cast<int>(selectionBorderWidth_) + 1;
    const QRect r = w->rect();
    w->update(QRect(r.left(), r.top(), r.width(), b));
    w->update(QRect(r.left(), r.bottom() - b + 1, r.width(), b));
    w->update(QRect(r.left(), r.top(), b, r.height()));
    w->update(QRect(r.right() - b + 1, r.top(), b, r.height()));
  }
  return S_OK;
}

HRESULT CZTMoleculePlot::get_SelectionBorderWidth(LONG* pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  *pVal = selectionBorderWidth_;
  return S_OK;
}

HRESULT CZTMoleculePlot::put_SelectionBorderWidth(LONG newVal) {
  auto lock = Lock();
  if (selectionBorderWidth_ != newVal) {
    selectionBorderWidth_ = newVal;
    changed(true);
  }
  return S_OK;
}

// With no atom under the mouse the index is -1 and the result false; both pointers are required.
HRESULT CZTMoleculePlot::ActiveAtom(LONG* index, VARIANT_BOOL* active) {
  if (!index || !active) return E_POINTER;
  auto lock = Lock();
  *index = activeAtom_;
  *active = Vb(activeAtom_ >= 0);
  return S_OK;
}

HRESULT CZTMoleculePlot::ActiveBond(LONG* from, LONG* to, VARIANT_BOOL* active) {
  if (!from || !to || !active) return E_POINTER;
  auto lock = Lock();
  *from = *to = -1;
  *active = VARIANT_FALSE;
  // Guards the index before use; with no active bond, both atoms stay -1.
  if (activeBond_ >= 0 && static_cast<size_t>(activeBond_) < mol_.bonds.size()) {
    *from = mol_.bonds[static_cast<size_t>(activeBond_)].from;
    *to = mol_.bonds[static_cast<size_t>(activeBond_)].to;
    *active = VARIANT_TRUE;
  }
  return S_OK;
}

HRESULT CZTMoleculePlot::get_AtomSelectionState(LONG index, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  auto lock = Lock();
  const LONG n = static_cast<LONG>(mol_.atoms.size());
  // A negative index is valid and asks whether any atom at all is selected. In an empty molecule
  // that answers false, while index 0 is an error.
  if (index >= n) return E_INVALIDARG;
  bool v = false;
  if (index < 0)
    for (const MolAtom& a : mol_.atoms) v = v || a.selected;
  else
    v = mol_.atoms[static_cast<size_t>(index)].selected;
  *pVal = Vb(v);
  return S_OK;
}

HRESULT CZTMoleculePlot::put_AtomSelectionState(LONG index, VARIANT_BOOL newVal) {
  auto lock = Lock();
  const LONG n = static_cast<LONG>(mol_.atoms.size());
  if (index >= n) return E_INVALIDARG;
  bool any = false;
  // A negative index covers every atom, any other just one: with 5 atoms, -1 runs from 0 to 4 and
  // 2 handles atom 2 alone. The repaint is requested once after the loop, and only if some atom
  // changed.
  for (LONG i = index < 0 ? 0 : index; i < (index < 0 ? n : index + 1); ++i) {
    MolAtom& a = mol_.atoms[static_cast<size_t>(i)];
    if (a.selected != Bool(newVal)) {
      a.selected = Bool(newVal);
      any = true;
    }
  }
  if (any) changed(false);
  return S_OK;
}

HRESULT CZTMoleculePlot::get_BondSelectionState(LONG atom1, LONG atom2, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  auto lock = Lock();
  const LONG n = static_cast<LONG>(mol_.atoms.size());
  // The two atoms may be given in either order. A pair without a bond answers false and is not an
  // error. Two negative indices ask whether any bond is selected; a negative first index with a
  // valid second one is refused.
  if (atom1 >= 0) {
    if (atom1 >= n || atom2 < 0 || atom2 >= n) return E_INVALIDARG;
    for (const MolBond& b : mol_.bonds)
      if ((b.from == atom1 && b.to == atom2) || (b.from == atom2 && b.to == atom1)) *pVal = Vb(b.selected);
    return S_OK;
  }
  if (atom2 >= 0) return E_INVALIDARG;
  for (const MolBond& b : mol_.bonds)
    if (b.selected) *pVal = VARIANT_TRUE;
  return S_OK;
}

HRESULT CZTMoleculePlot::put_BondSelectionState(LONG atom1, LONG atom2, VARIANT_BOOL newVal) {
  auto lock = Lock();
  const LONG n = static_cast<LONG>(mol_.atoms.size());
  const bool all = atom1 < 0;
  // The same addressing as in the getter: both indices negative mean all bonds, otherwise both
  // must name existing atoms.
  if (all ? atom2 >= 0 : (atom1 >= n || atom2 < 0 || atom2 >= n)) return E_INVALIDARG;
  for (size_t i = 0; i < mol_.bonds.size(); ++i) {
    MolBond& b = mol_.bonds[i];
    if (!all && !((b.from == atom1 && b.to == atom2) || (b.from == atom2 && b.to == atom1))) continue;
    if (b.selected == Bool(newVal)) continue;
    b.selected = Bool(newVal);
    // Only the surroundings of a bond that changed are repainted; selection changes colours and
    // not positions, so the layout stays valid.
    updateBond(static_cast<int>(i));
  }
  return S_OK;
}

// ---- window ----

MolOptions CZTMoleculePlot::options() const {
  // Gathers what the layout depends on. A new setting that affects positions has to be copied
  // here, and its setter has to call changed(true), because layoutIfNeeded() does not compare
  // options.
  MolOptions o;
  o.title = title_;
  o.subTitle1 = subTitle1_;
  o.subTitle2 = subTitle2_;
  o.minimumFontHeight = minimumFontHeight_;
  o.maximumFontHeight = maximumFontHeight_;
  o.maximumBondLength = maximumBondLength_;
  o.hydrogenDisplay = static_cast<int>(hydrogenDisplay_);
  o.atomNumbers = atomNumbers_;
  o.selectable = selectable_;
  o.selectionBorderWidth = static_cast<int>(selectionBorderWidth_);
  return o;
}

void CZTMoleculePlot::OnSize(int width, int height) {
  auto lock = Lock();
  client_ = QRect(0, 0, width, height);
  // client_ already holds the new size, so comparing sizes would not reveal the change; the flag
  // has to force the new layout.
  layoutValid_ = false;
}

void CZTMoleculePlot::layoutIfNeeded(const QRect& client, int dpi) {
  // The resolution is part of the test because the painter's device may differ from the one used
  // last time.
  if (layoutValid_ && client == client_ && dpi == dpi_) return;
  client_ = client;
  dpi_ = dpi;
  // QRect's right() and bottom() are the last pixels inside, and PixelRect wants the first ones
  // outside: for a width of 100, right() is 99 and 100 is passed.
  mol_.Layout(PixelRect{client.left(), client.top(), client.right() + 1, client.bottom() + 1}, dpi, options(),
              *measure_);
  layoutValid_ = true;  // laid out for these settings, whether or not the molecule fits
}

void CZTMoleculePlot::OnDraw(QPainter& p, const QRect& bounds) {
  if (bounds.isEmpty()) return;
  // Falls back to 96 dpi when the painter has no device or the device reports no usable
  // resolution.
  const int dpi = p.device() && p.device()->logicalDpiY() > 0 ? p.device()->logicalDpiY() : 96;
  const QPalette palette = QApplication::palette();
  if (!pens_) {
    pens_ = Pens{TranslateOleColor(static_cast<OLE_COLOR>(m_ForeColor), palette),
                 TranslateOleColor(static_cast<OLE_COLOR>(m_BackColor), palette),
                 TranslateOleColor(kGrayText, palette),
                 TranslateOleColor(static_cast<OLE_COLOR>(m_BorderColor), palette),
                 TranslateOleColor(static_cast<OLE_COLOR>(m_BorderColor), palette),
                 TranslateOleColor(static_cast<OLE_COLOR>(m_BackColor), palette),
                 static_cast<int>(selectionBorderWidth_)};
  }
  p.save();
  // All drawing uses coordinates that start at 0,0, wherever the control is placed on the target.
  // The layout works in the same coordinates, which lets mouse positions in the window be compared
  // with it directly.
  p.translate(bounds.topLeft());
  const QRect local(0, 0, bounds.width(), bounds.height());
  p.fillRect(local, TranslateOleColor(static_cast<OLE_COLOR>(m_BackColor), palette));
  if (selectable_ && selected_ && pens_->width > 0) {
    const int w = pens_->width;
    QPen pen(pens_->selection, w);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the frame is moved inwards by half its width. With a width
    // of 3 in a 100 by 50 control, the rectangle starts at 1.5 and measures 97 by 47, and the
    // stroke ends exactly at the edges.
    const double h = w / 2.0;
    p.drawRect(QRectF(h, h, local.width() - w, local.height() - w));
  }
  // Has to come before paintMolecule(), which reads the positions, heights and validity flags the
  // layout sets.
  layoutIfNeeded(local, dpi);
  paintMolecule(p, dpi);
  p.restore();
}

void CZTMoleculePlot::paintMolecule(QPainter& p, int dpi) {
  const QPalette palette = QApplication::palette();
  const MoleculeDepiction& m = mol_;
  const QColor grey = pens_->grey;
  // Titles.
  if (m.titleLines > 0) {
    int y = m.textY;
    // Each line starts where the previous one ended, and an empty text takes no height, so a
    // missing title lets the subtitles move up.
    auto line = [&](const std::string& text, int points, LONG color, int height) {
      if (text.empty()) return;
      p.setFont(ControlFont(points, false, dpi));
      p.setPen(m.enabled ? TranslateOleColor(static_cast<OLE_COLOR>(color), palette) : grey);
      p.drawText(QRect(m.textX, y, 100000, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                 QString::fromLatin1(text.c_str()));
      y += height;
    };
    line(title_, 9, titleColor_, m.titleHeight);
    line(subTitle1_, 8, subTitleColor1_, m.subTitleHeight);
    line(subTitle2_, 8, subTitleColor2_, m.subTitleHeight);
  }
  if (!m.hasTable) return;
  if (!m.valid) {
    const int W = m.area.width(), H = m.area.height();
    // When the molecule could not be laid out, a centred square takes its place, as large as the
    // shorter side allows. An area of 200 by 101 gives a half size of 50, a square of 100 by 100.
    const int half = std::max(0, std::min(W, H) / 2);
    const int cx = m.area.left + W / 2, cy = m.area.top + H / 2;
    p.setPen(QPen(pens_->fore, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(cx - half, cy - half, 2 * half, 2 * half));
    return;
  }
  const QColor fill = TranslateOleColor(static_cast<OLE_COLOR>(m_FillColor), palette);
  const QColor border = TranslateOleColor(static_cast<OLE_COLOR>(m_BorderColor), palette);
  const QColor fore = TranslateOleColor(static_cast<OLE_COLOR>(m_ForeColor), palette);
  const QColor back = TranslateOleColor(static_cast<OLE_COLOR>(m_BackColor), palette);
  const QFont label = PixelFont(m.labelHeight);
  for (size_t i = 0; i < m.atoms.size(); ++i) {
    const MolAtom& a = m.atoms[i];
    QColor text = fore, bg = fill;
    if (!m.enabled) {
      text = grey;
    } else if (a.selected) {
      // Selected labels are drawn in the inverse of the border colour they stand on: a border of
      // 0, 120, 215 gives a text of 255, 135, 40.
      text = QColor(255 - border.red(), 255 - border.green(), 255 - border.blue());
      bg = border;
    }
    if (a.shown) {
      const QRect box = ToQRect(a.box);
      p.fillRect(box, bg);
      p.setFont(label);
      p.setPen(text);
      p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, QString::fromLatin1(a.display.c_str()));
    } else if (a.selected) {
      p.fillRect(ToQRect(a.box), border);
    }
  }
  for (size_t i = 0; i < m.bonds.size(); ++i) {
    const MolBond& b = m.bonds[i];
    // Skips a bond that the layout marked as having nothing to draw.
    if (!b.drawable) continue;
    QColor line = fore, fillColor = fill;
    QPen pen(pens_->fore, 1);
    if (!m.enabled) {
      line = grey;
      pen = QPen(grey, 1);
    } else if (b.selected) {
      line = fillColor = border;
      pen = QPen(border, 1);
    }
    // Must precede the texts and lines below, or the fill would cover them.
    if (!b.selected) p.fillRect(ToQRect(b.midBox), fillColor);
    if (chop_ && b.cleavage) {
      const MolAtom& f = m.atoms[static_cast<size_t>(b.from)];
      const MolAtom& t = m.atoms[static_cast<size_t>(b.to)];
      // The value of the direction that starts at the left-hand atom goes above the midpoint.
      const bool fromLeft = f.px <= t.px;
      // With the from atom at x 80 and the to atom at x 20, the bond starts on the right, so
      // value2 goes above and value1 below. Colours follow their values.
      const double above = fromLeft ? b.value1 : b.value2, below = fromLeft ? b.value2 : b.value1;
      const int32_t aboveColor = fromLeft ? b.color1 : b.color2, belowColor = fromLeft ? b.color2 : b.color1;
      // Limits what the host stored unchecked. A negative precision would make printf fall back to
      // its default of six digits.
      const int decimals = static_cast<int>(std::clamp<LONG>(chopDecimals_, 0, 15));
      auto text = [&](double v) { return QString::fromStdString(StringPrintf("%0.*f", decimals, v)); };
      QFont cleave = PixelFont(m.cleavageHeight);
      cleave.setStyleStrategy(QFont::PreferOutline);
      p.save();
      p.translate(b.midX, b.midY);
      // Tenths of a degree, counter-clockwise on the screen.
      const int tenths = static_cast<int>(std::trunc(b.angle + 0.5)) * 10;
      // An angle of 29.6 is rounded to 30 degrees and held as 300 tenths. The sign is reversed
      // because QPainter turns clockwise for positive angles.
      p.rotate(-tenths / 10.0);
      p.setFont(cleave);
      // A colour of -1 stands for the control's foreground colour.
      auto colorOf = [&](int32_t c) { return c == -1 ? fore : TranslateOleColor(static_cast<OLE_COLOR>(c), palette); };
      p.setPen(colorOf(aboveColor));
      // After the translation the bond's midpoint is the origin. One rectangle ends there with its
      // text at the bottom and the other starts there with its text at the top, so the two values
      // sit on either side of the bond, centred on it.
      p.drawText(QRect(-5000, -5000, 10000, 5000), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                 text(above));
      p.setPen(colorOf(belowColor));
      p.drawText(QRect(-5000, 0, 10000, 5000), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text(below));
      p.restore();
    }
    if (b.selected) p.fillRect(ToQRect(b.midBox), border);
    p.setPen(pen);
    // Any line count other than 2 or 3 is drawn as a single line.
    const int count = b.lines == 3 ? 3 : b.lines == 2 ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      const MolLine& l = b.line[static_cast<size_t>(k)];
      p.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
  }
  (void)back;
  // Hover outlines of the active atom and bond.
  p.setBrush(Qt::NoBrush);
  // Drawn after all atoms and bonds, so that no fill hides the outlines.
  p.setPen(QPen(border, 1));
  if (activeAtom_ >= 0 && static_cast<size_t>(activeAtom_) < m.atoms.size()) {
    // Qt's drawRect with a one-pixel pen reaches one pixel beyond the given width. For a hit box
    // from 10 to 20 the width passed is 9, and the outline covers pixels 10 to 19.
    const PixelRect& h = m.atoms[static_cast<size_t>(activeAtom_)].hitBox;
    p.drawRect(QRect(h.left, h.top, h.right - h.left - 1, h.bottom - h.top - 1));
  }
  if (activeBond_ >= 0 && static_cast<size_t>(activeBond_) < m.bonds.size()) {
    QPolygon poly;
    for (const PixelPoint& pt : m.bonds[static_cast<size_t>(activeBond_)].hit) poly << QPoint(pt.x, pt.y);
    p.drawPolyline(poly);
  }
}

// ---- hover ----

QRect CZTMoleculePlot::atomRect(int atom) const {
  const PixelRect& h = mol_.atoms[static_cast<size_t>(atom)].hitBox;
  QRect r = QRect(QPoint(h.left, h.top), QPoint(h.right, h.bottom)).adjusted(-1, -1, 1, 1);
  // The bonds at the atom are included because they meet its label and have to be redrawn with it.
  // The index must be valid; updateAtom() checks it.
  for (size_t i = 0; i < mol_.bonds.size(); ++i) {
    const MolBond& b = mol_.bonds[i];
    if (b.from == atom || b.to == atom) r |= bondRect(static_cast<int>(i));
  }
  return r;
}

QRect CZTMoleculePlot::bondRect(int bond) const {
  const MolBond& b = mol_.bonds[static_cast<size_t>(bond)];
  QPolygon poly;
  for (const PixelPoint& pt : b.hit) poly << QPoint(pt.x, pt.y);
  // Covers both the hit polygon and the box at the midpoint; the final margin leaves room for the
  // outline and line width.
  QRect r = poly.boundingRect() | ToQRect(b.midBox);
  // Cleavage texts reach beyond the polygon.
  if (b.cleavage) r = r.adjusted(-200, -200, 200, 200);
  return r.adjusted(-2, -2, 2, 2);
}

void CZTMoleculePlot::updateAtom(int atom) {
  if (QWidget* w = window(); w && atom >= 0 && static_cast<size_t>(atom) < mol_.atoms.size()) w->update(atomRect(atom));
}

void CZTMoleculePlot::updateBond(int bond) {
  QWidget* w = window();
  if (!w || bond < 0 || static_cast<size_t>(bond) >= mol_.bonds.size()) return;
  const MolBond& b = mol_.bonds[static_cast<size_t>(bond)];
  // The rectangle of each end atom already contains this bond and its neighbours. In a chain
  // 1-2-3, updating the bond 1-2 therefore repaints 2-3 too, which shares atom 2.
  w->update(atomRect(b.from) | atomRect(b.to));
}

void CZTMoleculePlot::setActiveAtom(int atom, int x, int y) {
  // Moving within the same atom fires nothing. Otherwise the old atom gets its leave event, 6,
  // before the new one gets its enter event, 5; -1 means that no atom becomes active.
  if (atom == activeAtom_) return;
  const unsigned loads = loads_;
  if (activeAtom_ >= 0) {
    const int old = activeAtom_;
    // Cleared before the event, so a host that asks for the active atom while handling it is told
    // there is none.
    activeAtom_ = -1;
    updateAtom(old);
    Fire(6, {Variant(int32_t(old)), Variant(int32_t(x)), Variant(int32_t(y))});
    // The host loaded another molecule in the event: `atom` was an atom of the old one.
    if (loads_ != loads) return;
  }
  activeAtom_ = atom;
  if (atom >= 0) {
    updateAtom(atom);
    Fire(5, {Variant(int32_t(atom)), Variant(int32_t(x)), Variant(int32_t(y))});
  }
}

void CZTMoleculePlot::setActiveBond(int bond, int x, int y) {
  if (bond == activeBond_) return;
  const unsigned loads = loads_;
  if (activeBond_ >= 0) {
    const int old = activeBond_;
    activeBond_ = -1;
    updateBond(old);
    // Looked up before the event fires, as the host may replace the bonds while handling it. The
    // atom indices are copied into the arguments.
    const MolBond& b = mol_.bonds[static_cast<size_t>(old)];
    Fire(11, {Variant(int32_t(b.from)), Variant(int32_t(b.to)), Variant(int32_t(x)), Variant(int32_t(y))});
    // The host loaded another molecule in the event: `bond` was a bond of the old one.
    if (loads_ != loads) return;
  }
  activeBond_ = bond;
  if (bond >= 0) {
    updateBond(bond);
    const MolBond& b = mol_.bonds[static_cast<size_t>(bond)];
    Fire(10, {Variant(int32_t(b.from)), Variant(int32_t(b.to)), Variant(int32_t(x)), Variant(int32_t(y))});
  }
}

void CZTMoleculePlot::MouseMove(int x, int y) {
  auto lock = Lock();
  // Before the first paint, or after a change that dropped the layout, there are no current
  // positions to test against, so the move is ignored.
  if (!layoutValid_ || !mol_.valid || !(activeAtoms_ || activeBonds_ || activeChopBonds_)) return;
  const PixelRect& area = mol_.area;
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
    // Leaving the molecule's area ends both states. If the host loads another molecule in the
    // first event, both indices are already -1 and the second call does nothing.
    setActiveAtom(-1, x, y);
    setActiveBond(-1, x, y);
    return;
  }
  if (activeAtoms_) {
    int atom = activeAtom_;
    // The active atom is kept while the mouse stays in its hit box, even if AtomAt() now prefers
    // another one. Where two boxes overlap, this stops the active atom from switching back and
    // forth.
    if (atom < 0 || mol_.AtomAt(x, y) != atom) {
      const PixelRect* h = atom >= 0 ? &mol_.atoms[static_cast<size_t>(atom)].hitBox : nullptr;
      if (!h || !(x >= h->left && x < h->right && y >= h->top && y < h->bottom)) atom = mol_.AtomAt(x, y);
    }
    if (atom >= 0) {
      const unsigned loads = loads_;
      // Atoms take precedence over bonds. The bond is left before the atom is entered, and if the
      // host swaps the molecule during that event, the atom index found above no longer applies.
      setActiveBond(-1, x, y);
      if (loads_ == loads) setActiveAtom(atom, x, y);
      return;
    }
  }
  int bond = -1;
  if (activeBonds_ || activeChopBonds_) {
    // Once ActiveChopBonds is on, only bonds showing a cleavage react, even if ActiveBonds is on
    // as well.
    auto eligible = [&](const MolBond& b) { return !activeChopBonds_ || b.cleavage; };
    // The active bond is tested first and kept if it still contains the mouse; only then does the
    // search take the first match in index order.
    if (activeBond_ >= 0 && eligible(mol_.bonds[static_cast<size_t>(activeBond_)]) &&
        mol_.BondContains(mol_.bonds[static_cast<size_t>(activeBond_)], x, y)) {
      bond = activeBond_;
    } else {
      for (size_t i = 0; i < mol_.bonds.size(); ++i)
        if (eligible(mol_.bonds[i]) && mol_.BondContains(mol_.bonds[i], x, y)) {
          bond = static_cast<int>(i);
          break;
        }
    }
  }
  const unsigned loads = loads_;
  // Also runs when no bond was found: the atom is left first, then a bond of -1 ends the bond's
  // state.
  setActiveAtom(-1, x, y);
  if (loads_ == loads) setActiveBond(bond, x, y);
}

void CZTMoleculePlot::ButtonDown(bool right, int x, int y) {
  // Left clicks are reported on release, in ButtonUp(), so a left press does nothing here.
  if (!right) return;
  auto lock = Lock();
  const Variant vx(int32_t{x}), vy(int32_t{y});
  // The active atom wins over the active bond, and the background event 2 is sent only when
  // neither is set.
  if (activeAtom_ >= 0) {
    Fire(7, {Variant(int32_t(activeAtom_)), vx, vy});
  } else if (activeBond_ >= 0) {
    const MolBond& b = mol_.bonds[static_cast<size_t>(activeBond_)];
    Fire(12, {Variant(int32_t(b.from)), Variant(int32_t(b.to)), vx, vy});
  } else {
    Fire(2, {vx, vy});
  }
}

void CZTMoleculePlot::ButtonUp(bool right, int x, int y) {
  auto lock = Lock();
  const Variant vx(int32_t{x}), vy(int32_t{y});
  // Mirrors ButtonDown() in the same order of atom, bond and background. The target is the one
  // active at release, so the pair of events can name different targets if the mouse moved in
  // between.
  if (right) {
    if (activeAtom_ >= 0) {
      Fire(8, {Variant(int32_t(activeAtom_)), vx, vy});
    } else if (activeBond_ >= 0) {
      const MolBond& b = mol_.bonds[static_cast<size_t>(activeBond_)];
      Fire(13, {Variant(int32_t(b.from)), Variant(int32_t(b.to)), vx, vy});
    } else {
      Fire(3, {vx, vy});
    }
    return;
  }
  // A left click can fire more than one event, the general one first. The active indices are read
  // afresh after each, so if the host loads another molecule in between they are -1 and the
  // remaining events are dropped.
  if (selectable_) Fire(1, {vx, vy});
  if (activeAtoms_ && activeAtom_ >= 0) Fire(4, {Variant(int32_t(activeAtom_)), vx, vy});
  if (activeBonds_ && activeBond_ >= 0) {
    const MolBond& b = mol_.bonds[static_cast<size_t>(activeBond_)];
    Fire(9, {Variant(int32_t(b.from)), Variant(int32_t(b.to)), vx, vy});
  }
}

void CZTMoleculePlot::OnMouseMove(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  MouseMove(pos.x(), pos.y());
}

void CZTMoleculePlot::OnMousePress(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  ButtonDown(event.button() == Qt::RightButton, pos.x(), pos.y());
}

void CZTMoleculePlot::OnMouseRelease(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  // ButtonUp() treats whatever is not the right button as the left one, so the middle and extra
  // buttons have to be kept out here.
  if (event.button() == Qt::LeftButton || event.button() == Qt::RightButton)
    ButtonUp(event.button() == Qt::RightButton, pos.x(), pos.y());
}

}  // namespace zt::ui
