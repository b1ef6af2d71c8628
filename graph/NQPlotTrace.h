#pragma once

#include "platform/serial/Archive.h"

#include <cstdint>
#include <memory>

class NQBaseData;
class NQPlotGraph;
namespace chart {
class DataSet;
}

// One trace of a graph: the caller's data (owned, or lent by another graph during an overlay) and the display
// points compressed from it for the graph's X range.
class NQPlotTrace : public serial::ArchiveObject {
 public:
  static constexpr uint32_t kDisplayPoints = 5120;
  static const serial::ArchiveClass kArchiveClass;

  NQPlotTrace(NQPlotGraph* graph, uint16_t traceIndex);
  // A trace to load: no data set, no kit objects, no display arrays.
  NQPlotTrace() : m_pGraph(nullptr), m_nTraceIndex(0) {}
  ~NQPlotTrace() override;
  NQPlotTrace(const NQPlotTrace&) = delete;
  NQPlotTrace& operator=(const NQPlotTrace&) = delete;

  void ShowTrace(int show);
  int IsVisible() const { return m_bVisible; }
  // Colour, line style and kit plot type (3 to 6; others are ignored) of the trace's plot.
  void SetPlotColor(uint16_t color);
  uint16_t GetPlotColor() const;  // 65535 without a plot
  void SetPlotStyle(uint16_t style);
  void SetPlotType(uint16_t type);
  uint16_t GetPlotType() const { return m_nPlotType; }
  // Multiplies the blow factor (0 resets it; negative does nothing) and recompresses the shown X range.
  void BlowTrace(double factor);
  // The display points changed: the kit draws the plot again.
  void RedrawPlot();
  uint16_t PlotObject() const { return m_nPlotObject; }
  // The kit's data set over the display arrays (what the kit's nearest-point search names).
  const chart::DataSet* KitData() const { return m_pKitData.get(); }
  // Recompresses [xFrom, xTo] into the display arrays and updates the setup's Y range; TRUE when display points
  // were produced.
  int UpdateTraceData(double xFrom, double xTo, int redraw);
  // A data y as displayed: y * scale + second offset + offset.
  void NormCoord(double* x, double* y) const;

  // The stored form: the graph reference, index, reserved word, scale, blow factor, offsets, visibility, plot
  // type, colour, line style and the display points. Loading restores no data set and no kit objects, so a trace
  // a graph draws is not loaded into.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  NQBaseData* GetDataSet() const { return m_pData; }
  // Attaches data: owned ones are destroyed with the trace or when replaced; lent ones never are.
  void AttachDataSet(NQBaseData* data, bool owned);
  // Detaches the data set without destroying it.
  NQBaseData* DetachDataSet();
  bool OwnsDataSet() const { return m_bOwnsData != 0; }

  const double* DisplayX() const { return m_pDisplayX.get(); }
  const double* DisplayY() const { return m_pDisplayY.get(); }
  uint32_t DisplayCount() const { return m_nDisplayCount; }
  double DisplayYMin() const { return m_rDisplayYMin; }
  double DisplayYMax() const { return m_rDisplayYMax; }
  uint16_t TraceIndex() const { return m_nTraceIndex; }

  double m_rScale = 1.0;
  double m_rOffset = 0.0;
  double m_rSecondOffset = 0.0;
  double m_rBlowFactor = 1.0;
  uint16_t m_nReserved = 0;

 private:
  void CreatePlot();

  NQPlotGraph* m_pGraph;
  uint16_t m_nTraceIndex;
  std::shared_ptr<chart::DataSet> m_pKitData;
  uint16_t m_nPlotObject = 0;
  uint16_t m_nPlotType = 3;
  uint16_t m_nColor = 14;
  uint16_t m_nLineStyle = 0;
  int32_t m_bVisible = 0;
  NQBaseData* m_pData = nullptr;
  int32_t m_bOwnsData = 1;
  std::unique_ptr<double[]> m_pDisplayX;
  std::unique_ptr<double[]> m_pDisplayY;
  uint32_t m_nDisplayCount = 0;
  double m_rDisplayYMin = 0.0;
  double m_rDisplayYMax = 0.0;
};
