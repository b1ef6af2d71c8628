#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/GraphObjects.h"

class NQPlotGraph;

// Kit text angle (tenths of a degree) of a peak-label style: 1 upright, 2 slanted, others level.
inline int PeakLabelAngle(uint16_t style) { return style == 1 ? 900 : style == 2 ? 450 : 0; }

// One peak label a caller asked for: text, anchor, trace slot, the peak's base points and whether the layout
// currently shows it.
class VXPeakLabelElement {
 public:
  std::string m_strText;
  std::string m_strText2;
  double m_rLabelY = 0.0;  // where the label is drawn; the layout rewrites it
  double m_rX = 0.0;
  double m_rApexY = 0.0;  // as given; the key of the height sort
  uint16_t m_nTrace = 0;
  uint16_t m_nPeakKind = 0;  // 0 a peak, else a valley-type base
  double m_rLeftX = 0.0, m_rLeftY = 0.0, m_rRightX = 0.0, m_rRightY = 0.0;
  int32_t m_bVisible = 1;
  uint16_t m_nColor = 0;
};

// The label records of a graph, sortable by x or by apex height.
class VXPeakLabelList {
 public:
  void AddLabel(uint16_t trace, double x, double y, const char* text, const char* text2, uint16_t color, double leftX,
                double leftY, double rightX, double rightY, uint16_t kind);
  void AddCopy(const VXPeakLabelElement& record);
  // Null (or FALSE) outside 0 .. count - 1.
  VXPeakLabelElement* GetAt(int32_t index) const;
  int CopyAt(int32_t index, VXPeakLabelElement& out) const;
  void RemoveAt(int32_t index);
  // Sorts by the current key, then drops the trace's records keeping the order of the rest.
  void RemoveTrace(uint16_t trace);
  void RemoveAll();
  void ShowAll();
  // Ascending by the key; equal keys in any order.
  void Sort(int32_t first, int32_t n);
  // Non-zero: by apex height; 0: by x.
  void SortBy(int32_t key);
  // Hides, from the last record to the first, those whose x lies outside [xmin, xmax] and those within dx of a
  // later record of their trace that stays; the index of the first record that stays, or -1.
  int32_t Thin(double xmin, double xmax, double dx);
  int32_t GetSortKey() const { return m_nSortKey; }
  int32_t GetCount() const { return int32_t(m_Records.size()); }

 private:
  double Key(const VXPeakLabelElement& r) const { return m_nSortKey ? r.m_rApexY : r.m_rX; }

  std::vector<std::unique_ptr<VXPeakLabelElement>> m_Records;
  int32_t m_nSortKey = 1;
};

// One reusable label of a graph: a text and four lines (left bound, right bound, base and a spare), in the X and
// right Y coordinates.
class VXGraphPeakLabel : public GraphObject {
 public:
  explicit VXGraphPeakLabel(NQPlotGraph* graph) : GraphObject(graph) {}
  ~VXGraphPeakLabel() override;

  void CreateObjects(int orientation);
  void ShowText(int show);
  void ShowLines(int show);
  void SetText(const char* text, uint16_t color, double x, double y);
  // The bound and base lines of a label from the peak's base points; bounds outside [xFrom, xTo] are hidden.
  void PlaceBounds(uint16_t color, uint16_t width, double yPerPixel, double xFrom, double xTo, double leftX,
                   double leftY, double rightX, double rightY, uint16_t kind, double a, double b);
  // Colour below 20, style below 5 and width 1 to 19 are applied; others leave that attribute alone.
  void SetLineStyle(uint16_t color, uint16_t width, uint16_t style);

  uint16_t m_hLeft = 0, m_hRight = 0, m_hBase = 0, m_hSpare = 0;
  uint16_t m_hText = 0;

 private:
  void DeleteObjects();
};

// The fixed pool of label objects of a graph, taken from the front and released from the back.
class VXGraphPeakLabelList {
 public:
  VXGraphPeakLabelList(int32_t count, NQPlotGraph* graph);

  // Makes every slot's kit objects; hits on a label text lead to owner.
  void CreateAll(void* owner);
  void ShowAll(int show);
  void HideUsed();
  // Takes the next slot (show) or releases the current one; TRUE when something changed.
  int Step(int show);
  void ShowOne(int32_t index, int show);
  void SetText(int32_t index, const char* text, uint16_t color, double x, double y);
  int PlaceCurrent(uint16_t color, uint16_t width, double yPerPixel, double xFrom, double xTo, double leftX,
                   double leftY, double rightX, double rightY, uint16_t kind, double a, double b);
  // The text's rectangle in window pixels (empty for an unknown slot).
  QRect GetTextRect(int32_t index) const;
  void SetLineStyle(uint16_t color, uint16_t style, uint16_t width);
  void SetFont(const char* face, int size, int bold, int italic, int underline, int orientation);
  uint16_t GetTextObject(int32_t index) const;
  int32_t GetCount() const { return m_nCount; }
  int32_t GetCurrent() const { return m_nCurrent; }
  VXGraphPeakLabel* GetSlot(int32_t index) const;

 private:
  std::vector<std::unique_ptr<VXGraphPeakLabel>> m_Slots;
  int32_t m_nCount;
  int32_t m_nCurrent = -1;
  NQPlotGraph* m_pGraph;
  int32_t m_nReserved[2] = {};
  int32_t m_nOrientation = 0;
};
