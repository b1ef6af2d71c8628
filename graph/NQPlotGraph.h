#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/NQPlotSetup.h"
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

 protected:
  void UpdateGraphEngine();
  double GetAbsYMin() const;
  double GetAbsYMax() const;
  int32_t CalcMaxVertLabels() const;
  int32_t CalcTickRange(double min, double max, double* step, int32_t* even) const;
  void UpdateLYAxisLabels();
  void UpdateRYAxisLabel();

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
};
