// The periodic table control: elements 1 to 105 as push-button cells with number, symbol and optionally the
// atomic weight from the element table the container hands over; cells the container marks selected or
// disabled; presses, drags and releases reported with the atomic number.
#pragma once

#include "platform/ui/control/Control.h"
#include "toolkit/ZTControlInterfaces.h"
#include "toolkit/ui/logic/PeriodicLayout.h"
#include "toolkit/ui/logic/PlotLogic.h"

#include <QColor>
#include <array>
#include <memory>
#include <optional>

namespace zt::ui {

// State here falls into three groups: property values a client reads and writes, the layout with
// its measurer, and the press tracking that the three mouse handlers share with drawing.
class CZTPeriodicTable : public korvane::ui::ControlObject<CZTPeriodicTable, IZTPeriodicTable> {
 public:
  CZTPeriodicTable();
  ~CZTPeriodicTable() override;
  static const korvane::com::DispatchTable& Dispatch();
  std::vector<CLSID> Pages() const override { return {CLSID_StockColorPage}; }

  // The measurer is held by shared ownership and used as const, so it lives at least as long as
  // the control keeps it.
  void SetTextMeasure(std::shared_ptr<const zt::ui::TextMeasure> measure);
  // The reference points into the control: it follows later layout changes and must not outlive
  // the control.
  const zt::ui::PeriodicLayout& layout() const { return layout_; }

#define ZT_OVERRIDE_PROPERTY(name, id, T) \
  HRESULT get_##name(T* pVal) override;   \
  HRESULT put_##name(T newVal) override;
  ZT_PERIODIC_STOCK_PROPERTIES(ZT_OVERRIDE_PROPERTY)
#undef ZT_OVERRIDE_PROPERTY
  HRESULT get_Window(LONG* pHwnd) override;
  HRESULT get_ElementIO(IDispatch** pVal) override;
  HRESULT put_ElementIO(IDispatch* newVal) override;
  HRESULT get_ButtonColor(LONG* pVal) override;
  HRESULT put_ButtonColor(LONG newVal) override;
  HRESULT get_SelectedColor(LONG* pVal) override;
  HRESULT put_SelectedColor(LONG newVal) override;
  HRESULT get_ElementSelected(LONG atomicNumber, VARIANT_BOOL* pVal) override;
  HRESULT put_ElementSelected(LONG atomicNumber, VARIANT_BOOL newVal) override;
  HRESULT get_ElementEnabled(LONG atomicNumber, VARIANT_BOOL* pVal) override;
  HRESULT put_ElementEnabled(LONG atomicNumber, VARIANT_BOOL newVal) override;
  HRESULT get_AtomicWeightVisible(VARIANT_BOOL* pVal) override;
  HRESULT put_AtomicWeightVisible(VARIANT_BOOL newVal) override;

  void OnDraw(QPainter& painter, const QRect& bounds) override;
  void OnSize(int width, int height) override;
  void OnMousePress(QMouseEvent& event) override;
  void OnMouseRelease(QMouseEvent& event) override;
  void OnMouseMove(QMouseEvent& event) override;

 private:
  void firstPaint(int dpi);
  void drawCell(QPainter& p, int index, bool sunken);
  void putStock();
  int symbolHeight(int dpi) const;

// Expands the same list as the accessor declarations above, so a property added to the list gains
// its getter, setter and value-initialised member together.
#define ZT_MEMBER(name, id, T) T m_##name{};
  ZT_PERIODIC_STOCK_PROPERTIES(ZT_MEMBER)
#undef ZT_MEMBER
  LONG buttonColor_ = 0, selectedColor_ = 0;
  // Empty until a colour is stored, a state that no colour value could express by itself.
  std::optional<QColor> cellBrush_;
  bool weightVisible_ = true;
  // The braces zero both arrays, so any other starting state has to be written in afterwards.
  std::array<uint8_t, zt::ui::kPeriodicCells> enabled_{};
  std::array<uint8_t, zt::ui::kPeriodicCells> selected_{};
  // Holds a counted reference to the element table; null until one is assigned.
  korvane::com::ComPtr<IZTElementIO> elements_;
  zt::ui::PeriodicLayout layout_;
  // Index 0 is a real cell, so -1 stands for no pressed cell.
  int pressed_ = -1;
  bool pressedShown_ = false;
  bool ready_ = false;
  int dpi_ = 96;
  QColor highlight_, shadow_;
  std::shared_ptr<const zt::ui::TextMeasure> measure_;
};

}  // namespace zt::ui
