// The data plot control: one series of x/y points as dots, sticks or a continuous line with a title block, two
// axes, value labels, selected points, a rubber band and mouse events in world units. The whole picture is kept
// as an image rebuilt only when the layout, data, colours or selection change; the rubber band is an overlay
// inverted over it on each paint.
#pragma once

#include "platform/com/ServerModule.h"
#include "platform/core/UninitAllocator.h"
#include "platform/ui/control/Control.h"
#include "toolkit/ZTControlInterfaces.h"
#include "toolkit/ui/logic/PlotLogic.h"

#include <QImage>
#include <memory>
#include <string>
#include <vector>

namespace zt::ui {

template <class T>
struct PropertyStore {
  using type = T;
};
template <>
struct PropertyStore<BSTR> {
  using type = std::u16string;
};

}  // namespace zt::ui

namespace zt::ui {

class CZTDataPlot : public korvane::ui::ControlObject<CZTDataPlot, IZTDataPlot> {
 public:
  CZTDataPlot();
  ~CZTDataPlot() override;
  static const korvane::com::DispatchTable& Dispatch();
  std::span<const PropertyMapEntry> PropertyMap() const override;
  std::vector<CLSID> Pages() const override;
  HRESULT QueryInterfaceExtra(REFIID riid, void** ppv) override;
  HRESULT FinalConstruct();

  // Text extents for the layout (the Qt fonts by default).
  void SetTextMeasure(std::shared_ptr<const zt::ui::TextMeasure> measure);
  // Times the picture was rebuilt.
  int layerBuilds() const { return layerBuilds_; }
  const zt::ui::PixelRect& plotRect() const { return plot_; }
  std::vector<zt::ui::Annotation> annotations() const;

#define ZT_OVERRIDE_PROPERTY(name, id, T) \
  HRESULT get_##name(T* pVal) override;   \
  HRESULT put_##name(T newVal) override;
  ZT_STOCK_PROPERTIES(ZT_OVERRIDE_PROPERTY)
  ZT_DATAPLOT_PROPERTIES(ZT_OVERRIDE_PROPERTY)
#undef ZT_OVERRIDE_PROPERTY
  HRESULT get_Window(LONG* pHwnd) override;
  HRESULT SetData(VARIANT x, VARIANT y) override;
  HRESULT RubberBandStart(LONG x, LONG y, LONG style, VARIANT_BOOL constrain) override;
  HRESULT RubberBandEnd() override;
  HRESULT ResetDisplayRangeX() override;
  HRESULT ResetDisplayRangeY() override;
  HRESULT FindNearestPointX(LONG x, LONG* index, LONG* distance) override;
  HRESULT PixelToWorld(LONG x, LONG y, VARIANT_BOOL* inside, double* wx, double* wy) override;
  HRESULT WorldToPixel(double wx, double wy, VARIANT_BOOL* inside, LONG* x, LONG* y) override;
  HRESULT SetDataColors(VARIANT colors) override;
  HRESULT SelectPoint(LONG index, VARIANT_BOOL select) override;
  HRESULT ClearSelectedPoints() override;
  HRESULT SetColorIndices(VARIANT indices) override;

  // ControlCore
  void OnDraw(QPainter& painter, const QRect& bounds) override;
  void OnSize(int width, int height) override;
  void OnMousePress(QMouseEvent& event) override;
  void OnMouseRelease(QMouseEvent& event) override;
  void OnMouseMove(QMouseEvent& event) override;

 private:
  struct Fonts;
  void afterPut(DISPID id);
  void layoutChanged();
  void pictureChanged();
  zt::ui::Range worldX() const;
  zt::ui::Range worldY() const;
  zt::ui::Range displayX() const { return {m_DisplayRangeMinimumX, m_DisplayRangeMaximumX}; }
  zt::ui::Range displayY() const { return {m_DisplayRangeMinimumY, m_DisplayRangeMaximumY}; }
  OLE_COLOR pointColor(int32_t i) const;
  zt::ui::TextExtent measure(std::string_view text, int points) const;
  void layout(int width, int height);
  void buildLayer(const QRect& bounds, int dpiX, int dpiY);
  void drawTitles(QPainter& p);
  void drawXAxis(QPainter& p);
  void drawYAxis(QPainter& p);
  void drawData(QPainter& p);
  void drawSelected(QPainter& p, int32_t i, OLE_COLOR color);
  void drawBand(QImage& image) const;
  void fireButton(DISPID event, const QPoint& pos);
  void setVisibleFirst();
  void setVisibleEnd();

#define ZT_MEMBER(name, id, T) zt::ui::PropertyStore<T>::type m_##name{};
  ZT_STOCK_PROPERTIES(ZT_MEMBER)
  ZT_DATAPLOT_PROPERTIES(ZT_MEMBER)
#undef ZT_MEMBER

  // Storage that is written whole on each SetData, without a fill first.
  template <class T>
  using Values = std::vector<T, UninitAllocator<T>>;
  Values<double> xs_;
  bool xsAscending_ = true;  // finite and never falling: a pixel column's points are one run found by bisection
  Values<float> ys_;
  zt::ui::BlockExtremes yBlocks_;  // of ys_
  std::vector<uint8_t> colorIndex_;  // empty until indices are set: every point at entry 0
  std::vector<OLE_COLOR> colors_;
  std::vector<int32_t> selected_;
  double dataXMin_ = 0, dataXMax_ = 100, dataYMin_ = 0, dataYMax_ = 100;
  int32_t first_ = 0, end_ = 0;
  int32_t lastTraversal_ = -1;
  struct Band {
    bool active = false, constrain = false;
    LONG style = 0;
    int ax = 0, ay = 0, cx = 0, cy = 0;
  } band_;

  // Layout results.
  bool layoutDirty_ = true;
  bool layerDirty_ = true;
  int width_ = 0, height_ = 0, dpi_ = 96;
  std::string face_;  // of the labels, read once per picture
  zt::ui::PixelRect title_, plot_;
  int xAxisY_ = 0, yAxisX_ = 0;
  double firstTickX_ = 0, firstTickY_ = 0;
  std::vector<zt::ui::Annotation> annotations_;
  QImage layer_;
  int layerBuilds_ = 0;
  std::shared_ptr<const zt::ui::TextMeasure> measure_;
  korvane::com::ComPtr<IUnknown> marshaler_;
};

}  // namespace zt::ui
