#pragma once

#include "platform/serial/Archive.h"

#include <cstdint>
#include <memory>
#include <string>

class NQPlotGraph;
class NQPeakBase;

// Base of the graph's mouse-aware objects. The graph hands a callback the kit object under the mouse and the
// mouse position in data coordinates.
class GraphObject : public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;

  ~GraphObject() override = default;
  GraphObject(const GraphObject&) = delete;
  GraphObject& operator=(const GraphObject&) = delete;

  NQPlotGraph* Graph() const { return m_pGraph; }

  // The stored form: the graph as an object reference.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  virtual void MMove(uint16_t object, double x, double y);
  virtual void MLBDown(uint16_t object, double x, double y);
  virtual void MLBUp(uint16_t object, double x, double y);
  virtual void MLBDblClick(uint16_t object, double x, double y);
  virtual void MRBDown(uint16_t object, double x, double y);
  virtual void MRBUp(uint16_t object, double x, double y);
  virtual void MRBDblClick(uint16_t object, double x, double y);

 protected:
  explicit GraphObject(NQPlotGraph* graph) : m_pGraph(graph) {}

  NQPlotGraph* m_pGraph;
};

// One axis of a graph: its kit axis, tick-label and title objects, and the title text.
class PlotAxis : public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;

  // Colours from the graph's setup (the default setup's without a graph).
  explicit PlotAxis(NQPlotGraph* graph);

  // A null title gives an empty one.
  void SetTitle(const char* title);
  const std::string& GetTitle() const { return m_strTitle; }

  // The stored form: the graph reference, the two colours, and the title as a length word and its bytes.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  NQPlotGraph* m_pGraph;
  uint16_t m_hAxis = 0;
  uint16_t m_hLabels = 0;
  uint16_t m_hTitle = 0;
  uint16_t m_nLabelColor;
  uint16_t m_nTitleColor;

 private:
  std::string m_strTitle;
};

// One kit line of a graph object, in the X and left Y coordinates; positions are stored as x1, x2, y1, y2.
class PeakLine : public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;

  PeakLine(GraphObject* owner, uint16_t width);
  ~PeakLine() override;
  PeakLine(const PeakLine&) = delete;
  PeakLine& operator=(const PeakLine&) = delete;

  // The stored form: the owner reference, the width and x1, x2, y1, y2. Loading makes no kit line, so a line
  // that has one is not loaded into.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  // Makes the kit line (again: a previous one is removed).
  void CreateLine();
  void SetPosition(double x1, double x2, double y1, double y2);
  void GetPosition(double& x1, double& x2, double& y1, double& y2) const;

  uint16_t m_hLine = 0;
  double m_rX1 = 0.0, m_rX2 = 0.0, m_rY1 = 0.0, m_rY2 = 0.0;
  GraphObject* m_pOwner;
  uint16_t m_nWidth;
};

// One small kit text of a graph object, hidden when made.
class PeakLabel : public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;

  explicit PeakLabel(GraphObject* owner);
  ~PeakLabel() override;
  PeakLabel(const PeakLabel&) = delete;
  PeakLabel& operator=(const PeakLabel&) = delete;

  // The stored form: the owner reference and x, y. Loading makes no kit text, so a label that has one is not
  // loaded into.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  void CreateLabel();
  void SetLabel(const char* text);
  void SetPosition(double x, double y);
  void GetPosition(double& x, double& y) const;

  uint16_t m_hText = 0;
  double m_rX = 0.0, m_rY = 0.0;
  GraphObject* m_pOwner;
};

// A peak marker the mouse can drag: two bound lines, a baseline between the peak's base points, and a label.
// Markers live in the graph's pool; a free one is hidden.
class PeakObject : public GraphObject {
 public:
  // What a drag of the baseline moves, for the whole library (one drag at a time): 1 its left end, 2 its right
  // end, 3 nothing (grabbed in the middle).
  static int DragMode();
  static const serial::ArchiveClass kArchiveClass;

  explicit PeakObject(NQPlotGraph* graph);
  ~PeakObject() override;

  // The stored form: the graph part, the trace index, the free flag, then the three lines and the label as
  // objects. Loading clears the peak record and makes no kit objects, so a marker a graph draws is not loaded
  // into.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  void CreatePeakObj();
  void FreePeakObj();
  void ShowPeakObj(int show, int showLines);

  void MLBDown(uint16_t object, double x, double y) override;
  void MMove(uint16_t object, double x, double y) override;
  void MLBUp(uint16_t object, double x, double y) override;

  std::unique_ptr<PeakLine> m_pLeftBound;
  std::unique_ptr<PeakLine> m_pRightBound;
  std::unique_ptr<PeakLine> m_pBaseline;
  std::unique_ptr<PeakLabel> m_pLabel;
  uint16_t m_nTraceIndex = 0;
  int32_t m_bFree = 1;
  NQPeakBase* m_pPeak = nullptr;  // not owned

 private:
  void Recolor(uint16_t object, uint16_t lineColor, uint16_t textColor);
  // Moves one bound to x with the baseline's end on the nearest data point; false when the nearest point lies
  // on another trace.
  bool MoveBound(bool left, double x, double y);
};

// The state of the graph's selection box.
struct SelBoxDesc {
  int32_t dragState[2] = {};
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // window pixels
  int32_t anchorX = 0, anchorY = 0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;  // data coordinates
  int32_t shown = 0;
  int32_t reserved = 0;
};

struct NQRealPoint {
  double x = 0.0;
  double y = 0.0;
};

// A peak described by apex, edges, bases and label, to which a marker reports its drags.
class NQPeakBase {
 public:
  NQPeakBase() = default;
  // Gives the marker that shows the peak back to its pool.
  virtual ~NQPeakBase();
  NQPeakBase(const NQPeakBase&) = delete;
  NQPeakBase& operator=(const NQPeakBase&) = delete;
  // Records are never equal, not even to themselves.
  bool operator==(const NQPeakBase&) const { return false; }

  virtual NQRealPoint& GetApex() = 0;
  virtual NQRealPoint& GetLeftEdge() = 0;
  virtual NQRealPoint& GetRightEdge() = 0;
  virtual NQRealPoint& GetLeftBase() = 0;
  virtual NQRealPoint& GetRightBase() = 0;
  virtual const char* GetLabel() = 0;
  virtual int SetApex(NQRealPoint& point) = 0;
  virtual int SetLeftEdge(NQRealPoint& point) = 0;
  virtual int SetRightEdge(NQRealPoint& point) = 0;
  virtual int SetLeftBase(NQRealPoint& point) = 0;
  virtual int SetRightBase(NQRealPoint& point) = 0;
  virtual int SetLabel(const char* label) = 0;
  virtual int ModLeftEdge(NQRealPoint& point) = 0;
  virtual int ModRightEdge(NQRealPoint& point) = 0;
  virtual int ModLeftBase(NQRealPoint& point) = 0;
  virtual int ModRightBase(NQRealPoint& point) = 0;
  virtual int ModLabel(const char* label) = 0;

  PeakObject* m_pPeakObj = nullptr;  // not owned
};

class NQGraphPeak : public NQPeakBase {
 public:
  NQRealPoint& GetApex() override { return m_Apex; }
  NQRealPoint& GetLeftEdge() override { return m_LeftEdge; }
  NQRealPoint& GetRightEdge() override { return m_RightEdge; }
  NQRealPoint& GetLeftBase() override { return m_LeftBase; }
  NQRealPoint& GetRightBase() override { return m_RightBase; }
  const char* GetLabel() override { return m_bHasLabel ? m_strLabel.c_str() : nullptr; }
  int SetApex(NQRealPoint& point) override { return Set(m_Apex, point); }
  int SetLeftEdge(NQRealPoint& point) override { return Set(m_LeftEdge, point); }
  int SetRightEdge(NQRealPoint& point) override { return Set(m_RightEdge, point); }
  int SetLeftBase(NQRealPoint& point) override { return Set(m_LeftBase, point); }
  int SetRightBase(NQRealPoint& point) override { return Set(m_RightBase, point); }
  int SetLabel(const char* label) override;
  int ModLeftEdge(NQRealPoint&) override { return 1; }
  int ModRightEdge(NQRealPoint&) override { return 1; }
  int ModLeftBase(NQRealPoint&) override { return 1; }
  int ModRightBase(NQRealPoint&) override { return 1; }
  int ModLabel(const char*) override { return 1; }

 private:
  static int Set(NQRealPoint& field, const NQRealPoint& point) {
    field = point;
    return 1;
  }
  std::string m_strLabel;
  bool m_bHasLabel = false;
  NQRealPoint m_Apex, m_LeftEdge, m_RightEdge, m_LeftBase, m_RightBase;
};
