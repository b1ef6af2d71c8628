#pragma once

#include <QCursor>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "graph/GraphObjects.h"
#include "graph/NQPlotSetup.h"
#include "graph/PeakLabels.h"
#include "graph/ZoomStack.h"

#include "platform/chart/GraphWidget.h"

class NQBaseData;
class NQPlotTrace;
class VXDataCursors;
namespace chart {
class PageWidget;
}  // namespace chart

// One graph of a plot page: its setup, trace slots and the kit graph that draws them. The X axis and the right
// Y axis are the data coordinates of the plot; the left Y axis is the percent scale over the same area.
class NQPlotGraph {
 public:
  static constexpr uint16_t kMaxTraces = 50;
  static constexpr uint16_t kMaxPeakObjects = 100;
  static constexpr uint16_t kMaxTexts = 100;

  // Trace slots: 0 gives 1, at most 50; peak markers and annotation slots at most 100 each. A null setup gives
  // the default one; the graph keeps its own copy.
  NQPlotGraph(double x1, double x2, double y1, double y2, uint16_t traces, uint16_t peakObjects, uint16_t texts,
              const NQPlotSetup* setup, uint32_t graphId, chart::PageWidget* page = nullptr);
  virtual ~NQPlotGraph();
  NQPlotGraph(const NQPlotGraph&) = delete;
  NQPlotGraph& operator=(const NQPlotGraph&) = delete;

  NQPlotSetup& Setup() { return *m_pSetup; }
  uint16_t GetTraceCount() const { return m_nTraces; }
  uint16_t GetMaxPeakObjects() const { return m_nMaxPeakObjects; }
  uint16_t GetMaxTexts() const { return m_nMaxTexts; }
  uint32_t& qryGraphID() { return m_nGraphID; }

  void ShowPlotTrace(int show, uint16_t trace);
  // Attaches data the graph then owns. The slot's previous data set is destroyed only when the slot owned it:
  // during an overlay a slot holds data lent by another graph.
  void ConnectDataSet(NQBaseData* data, uint16_t trace);
  // Lends data owned elsewhere to a slot (the overlay).
  void LendDataSet(NQBaseData* data, uint16_t trace);
  NQBaseData* DisconnectDataSet(uint16_t trace);
  NQBaseData* GetDataSet(uint16_t trace) const;
  void UpdateDataSet(double xmin, double xmax, uint16_t trace);
  void TraceDataChanged(uint16_t trace);
  NQPlotTrace* GetTrace(uint16_t trace) const;
  // Points in the slot's data set; 0 without one.
  uint32_t GetDataSize(uint16_t trace) const;

  int32_t GetZoomLevel() const { return m_ZoomStack.GetCount(); }
  int GetZoomRange(int level, double* xmin, double* xmax) const;
  ZoomStack& GetZoomStack() { return m_ZoomStack; }

  // The kit graph (a child of the page, or a window of its own without one); null once the page destroyed it.
  chart::GraphWidget* Kit() const { return m_pKit.data(); }
  int IsVisible() const { return m_bVisible; }
  int IsOverlaid() const { return m_bOverlaid; }
  void SetOverlaid(int overlaid) { m_bOverlaid = overlaid; }

  // Copies the points into the slot's data set (the graph keeps its own copy).
  void SetGraphData(const double* x, const double* y, uint32_t count, double yMin, double yMax, int32_t trace);
  void UpdateGraph();
  void UpdatePlot(int redraw);
  // Shows [a, b] on the X axis with the Y axes following the setup's display range.
  void ShowXRange(double a, double b);
  void SetPlotPos(double x1, double x2, double y1, double y2);
  void CopyGraphToClip();
  void PrintGraph();

  void UseMinYUpperBound(int use, double bound) {
    m_pSetup->MinYUpperBound = bound;
    m_pSetup->UseMinYUpperBound = use;
  }
  void ForceDataToZeroBaseline(int value) { m_pSetup->ZeroBaseline = value; }
  // The range of the trace with the widest y span (not the union of all), from 0 with a zero baseline.
  void GetGraphMaxYRange(double& min, double& max) const;
  // The top label of the right Y axis as last set.
  const std::string& RightYTopLabel() const { return m_szRYTopLabel; }

  // Data cursors (bits 1 and 2 the X cursors, 4 the Y cursor), kept in step with the setup.
  void ShowDataCursor(int show, uint16_t type);
  void GetDataCursorState(int& shown, uint16_t& type) const;
  void SetDataCursorDisplayMode(uint16_t cursor, uint16_t mode);
  uint16_t GetDataCursorDisplayMode(uint16_t cursor) const;
  void SetDataCursorLabelPrecision(uint16_t precision);
  uint16_t GetDataCursorLabelPrecision() const { return m_pSetup->DataCursorLabelPrecision; }
  int SetDataCursorLocation(uint16_t cursors, double value);
  int GetDataCursorLocation(uint16_t cursors, double& value) const;
  void SaveDataCursorMode();
  void RestoreDataCursorMode();
  void SetDataCursorSingleClickMove(int move) { m_bSingleClickMove = move; }
  int GetDataCursorSingleClickMove() const { return m_bSingleClickMove; }
  VXDataCursors* DataCursors() const { return m_pDataCursors.get(); }
  // Called when a cursor comes to rest at a new place (cursor 4: the value its label shows).
  virtual void DataCursorLocationChange(uint16_t cursor, double value);

  // ---- Graph objects: titles, axes, colours, plot attributes, annotation slots, peak markers and peak labels
  // ---- (NQPlotGraphObjects.cpp)
  void ShowPlotTitle(int show, const char* title);
  std::string GetPlotTitle() const;
  // Hiding an axis hides its line, tick labels and title; showing sets the title and shows the line and title,
  // and the tick labels by `labels`.
  void ShowXAxis(int show, int labels, const char* title);
  void ShowLeftYAxis(int show, int labels, const char* title);
  void ShowRightYAxis(int show, int labels, const char* title);
  std::string GetXAxisTitle() const;
  // The right Y tick labels appear only while the right Y axis is on.
  void ShowAxisLabels(int show);
  void ShowGrid(int show);
  void ShowHighlight(int show);
  // Shows or hides every peak marker in use.
  void ShowPeakLabel(int show, int lines);
  void SetGraphBckgrnd(uint16_t color);
  void SetPlotBckgrnd(uint16_t color);
  uint16_t GetGraphBckgrnd();
  uint16_t GetPlotBckgrnd();
  void SetAxisColor(uint16_t color);
  uint16_t GetAxisColor();
  void SetAxisLabelColor(uint16_t color);
  void SetAxisTitleColor(uint16_t color);
  // Titles take the colour; tick labels show the focus state it stands for.
  void SetGraphTitleColor(uint16_t color);
  void SetPlotColor(uint16_t color, uint16_t trace);
  void SetPlotStyle(uint16_t style, uint16_t trace);
  void SetPlotType(uint16_t type, uint16_t trace);
  uint16_t GetPlotColor(uint16_t trace) const;
  uint16_t GetPlotStyle(uint16_t trace) const;
  uint16_t GetPlotType(uint16_t trace) const;
  // Hiding an annotation's text frees its slot.
  void FreeText(uint16_t object);
  uint16_t TextHandle(uint16_t slot) const { return slot < m_pTextHandles.size() ? m_pTextHandles[slot] : 0; }
  uint16_t TitleObject() const { return m_hTitle; }
  PlotAxis* XAxis() const { return m_pXAxis.get(); }
  PlotAxis* RefXAxis() const { return m_pRefXAxis.get(); }
  PlotAxis* LeftYAxis() const { return m_pLeftYAxis.get(); }
  PlotAxis* RightYAxis() const { return m_pRightYAxis.get(); }
  PeakObject* GetPeakObject(uint16_t index) const;
  // The mouse cursor while an object is dragged; the previous one comes back with RestoreCursor.
  void SetDragCursor(Qt::CursorShape shape);
  void RestoreCursor();

  // Peak labels: records the caller adds, laid out at every update.
  void AddPeakLabel(const char* text, double x, double y, uint16_t trace, double leftX, double leftY, double rightX,
                    double rightY, uint16_t type);
  void ClearPeakLabels();
  void SetPeakLabelMode(int mode) { m_pSetup->PeakLabelMode = mode; }
  int GetPeakLabelMode() const { return m_pSetup->PeakLabelMode; }
  VXPeakLabelList* PeakLabels() const { return m_pPeakLabels.get(); }
  VXGraphPeakLabelList* PeakLabelPool() const { return m_pPeakLabelPool.get(); }
  // ---- end of the graph objects

 protected:
  void UpdateGraphEngine();
  double GetAbsYMin() const;
  double GetAbsYMax() const;
  int32_t CalcMaxVertLabels() const;
  int32_t CalcTickRange(double min, double max, double* step, int32_t* even) const;
  void UpdateLYAxisLabels();
  void UpdateRYAxisLabel();

  // ---- Graph objects (NQPlotGraphObjects.cpp)
  uint16_t AllocText();
  uint16_t AddText(const char* text, double x, double y, uint16_t trace);
  // A trace's display points changed: its labels follow them.
  void AdjustPeakLabelPosition(const double* xs, const double* ys, uint32_t count, int32_t trace);
  void UpdatePeakLabels();
  void ClearPeakLabelObjects();
  // ---- end of the graph objects

 private:
  std::unique_ptr<NQPlotSetup> m_pSetup;
  std::vector<std::unique_ptr<NQPlotTrace>> m_ppTraces;
  uint16_t m_nTraces;
  uint16_t m_nMaxPeakObjects;
  uint16_t m_nMaxTexts;
  double m_rX1, m_rX2, m_rY1, m_rY2;
  uint32_t m_nGraphID;
  ZoomStack m_ZoomStack;
  QPointer<chart::GraphWidget> m_pKit;
  std::unique_ptr<chart::GraphWidget> m_pOwnKit;  // when there is no page to own it
  QPointer<chart::PageWidget> m_pPage;
  int32_t m_bVisible = 1;
  int32_t m_bOverlaid = 0;
  std::string m_szRYTopLabel = "X.X";
  std::unique_ptr<VXDataCursors> m_pDataCursors;
  int32_t m_bSingleClickMove = 1;
  struct SavedCursorState {
    int32_t singleClickMove = 1, on = 0;
    uint16_t type = 2, yMode = 0, xMode = 0;
    double location[3] = {};
  } m_SavedCursors;

  // ---- Graph objects (NQPlotGraphObjects.cpp); declared last so that they leave the kit graph first.
  // Makes the axis objects, peak markers, annotation slots and the label pool, and applies the setup to them.
  void BuildGraphObjects();
  // Peak markers in use stand on their trace's baseline band.
  void PlacePeakObjects(double span);
  QRect PeakLabelRegion() const;
  std::unique_ptr<PlotAxis> m_pXAxis, m_pRefXAxis, m_pRightYAxis, m_pLeftYAxis;
  uint16_t m_hTitle = 0;
  std::vector<uint16_t> m_pTextHandles;
  std::vector<std::unique_ptr<PeakObject>> m_ppPeakObjects;
  std::unique_ptr<VXPeakLabelList> m_pPeakLabels;
  std::unique_ptr<VXGraphPeakLabelList> m_pPeakLabelPool;
  std::optional<QCursor> m_hRestoreCursor;
  // ---- end of the graph objects
};
