#pragma once

#include <QCursor>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "graph/GraphObjects.h"
#include "graph/NQPlotSetup.h"
#include "graph/NQPlotView.h"
#include "graph/PeakLabels.h"
#include "graph/ZoomStack.h"

#include "platform/chart/GraphWidget.h"
#include "platform/ui/core/Commands.h"
#include "platform/ui/core/Messages.h"

class QMouseEvent;
class QWidget;
class NQBaseData;
class NQPlotTrace;
class VXDataCursors;
class VXGraphOptsSheet;
class VXGenericSetupPage;
class VXViewSetupPage;
namespace chart {
class PageWidget;
}  // namespace chart

// One graph of a plot page: its setup, trace slots and the kit graph that draws them. The X axis and the right
// Y axis are the data coordinates of the plot; the left Y axis is the percent scale over the same area.
class NQPlotGraph : public serial::ArchiveObject {
 public:
  // Loading a reference to a stored graph makes a new graph without a page; it stores nothing of its own.
  static const serial::ArchiveClass kArchiveClass;
  static constexpr uint16_t kMaxTraces = 50;
  static constexpr uint16_t kMaxPeakObjects = 100;
  static constexpr uint16_t kMaxTexts = 100;

  // Trace slots: 0 gives 1, at most 50; peak markers and annotation slots at most 100 each. A null setup gives
  // the default one; the graph keeps its own copy. On a view the graph takes the view's first free slot (none
  // when all 16 are taken) and leaves it when destroyed; without a page it draws into a window of its own.
  NQPlotGraph(NQPlotView* view, double x1, double x2, double y1, double y2, uint16_t traces, uint16_t peakObjects,
              uint16_t texts, const NQPlotSetup* setup, uint32_t graphId);
  // The same on a page, which joins the slot table when it is a plot view.
  NQPlotGraph(double x1, double x2, double y1, double y2, uint16_t traces, uint16_t peakObjects, uint16_t texts,
              const NQPlotSetup* setup, uint32_t graphId, chart::PageWidget* page = nullptr);
  ~NQPlotGraph() override;
  NQPlotGraph(const NQPlotGraph&) = delete;
  NQPlotGraph& operator=(const NQPlotGraph&) = delete;

  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive&) override {}

  NQPlotSetup& Setup() { return *m_pSetup; }
  // The setup with the colours and the plot position the kit shows now (still the graph's own).
  NQPlotSetup* GetSetup();
  const NQPlotSetup& Setup() const { return *m_pSetup; }
  NQPlotView* View() const { return m_pView.data(); }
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
  // With reset, the graph is first cleared for reuse: titled "Not Used", its data zeroed, its range and zoom reset.
  void SetVisible(int visible, int reset);
  // Shows or hides the graph on a stacking view (never the last visible one) and lays the page out again.
  void ShowGraph(int show);
  int IsOverlaid() const { return m_bOverlaid; }
  void SetOverlaid(int overlaid) { m_bOverlaid = overlaid; }
  int IsBlownUp() const { return m_bBlownUp; }
  void SetBlownUp(int blownUp) { m_bBlownUp = blownUp; }
  // TRUE when this is the view's active graph.
  int IsSelected() const;
  // The graph's position on its page (page fractions, y downward).
  QRectF GetGraphPos() const;
  void SetGraphPos(const QRectF& position);

  // Copies the points into the slot's data set (the graph keeps its own copy).
  void SetGraphData(const double* x, const double* y, uint32_t count, double yMin, double yMax, int32_t trace);
  void UpdateGraph();
  void UpdatePlot(int redraw);
  // Shows [a, b] on the X axis with the Y axes following the setup's display range.
  void ShowXRange(double a, double b);
  void SetPlotPos(double x1, double x2, double y1, double y2);

  // The displayed X range. Zooming in pushes the range shown before; zooming out pops it (full: back to the data
  // range, emptying the stack). SetXRange sets the data range and shows it.
  void ZoomGraph(double xmin, double xmax);
  void UnZoomGraph(int full);
  void SetXRange(double xmin, double xmax, int redraw);
  void GetXRange(double* xmin, double* xmax) const;
  void GetCurXRange(double* xmin, double* xmax) const;
  void EnableZoom(int enable) { m_bZoomEnabled = enable; }
  void EnableRange(int enable) { m_bRangeEnabled = enable; }
  void EnableMouse(int enable) { m_bMouseEnabled = enable; }
  void EnableKey(int enable) { m_bKeyEnabled = enable; }
  // Plot coordinates to a trace's own values and back. In stacked mode (0) each visible trace owns a band of the
  // plot's Y range, in slot order; TraceCoord fails outside every band.
  int TraceCoord(double* x, double* y, uint16_t* trace) const;
  int GraphCoord(double* x, double* y, uint16_t trace) const;

  // Takes the zoom levels (when it has any) and the X ranges of the graph in a slot of the view.
  void CopyZoomLevels(int32_t slot);
  // Follows the active graph's X range, clamped to the X ranges of the view's graphs that hold data.
  void UpdateZoomRange();
  // Maps each trace of the view's overlay master onto the widest trace's Y range (or leaves them absolute).
  void UpdateOverlayScaling();
  // Recomputes the overlay on its master: scaling, title, redraw.
  void UpdateOverlayGraphs();
  void CopyGraphToClip();
  void PrintGraph();

  void UseMinYUpperBound(int use, double bound) {
    m_pSetup->MinYUpperBound = bound;
    m_pSetup->UseMinYUpperBound = use;
  }
  void ForceDataToZeroBaseline(int value) { m_pSetup->ZeroBaseline = value; }
  // An X axis that counts (spectrum numbers) is ticked at whole numbers only.
  void SetXAxisCounts(bool counts);
  // The X tick spacing over a to b: a fifth of the range, at least 1 and whole on a counting axis.
  double XTickSpacing(double a, double b) const;
  // The range of the trace with the widest y span (not the union of all), from 0 with a zero baseline.
  void GetGraphMaxYRange(double& min, double& max) const;
  // The top label of the right Y axis as last set.
  const std::string& RightYTopLabel() const { return m_szRYTopLabel; }

  // Layout: the margins around the plot area, the plot top kept below the title, the plot region in pixels.
  int32_t LeftMargin() const { return m_nLeftMargin; }
  int32_t RightMargin() const { return m_nRightMargin; }
  int32_t TopMargin() const { return m_nTopMargin; }
  int32_t BottomMargin() const { return m_nBottomMargin; }
  QRect PlotRegion() const { return m_rcPlotRegion; }
  uint16_t SelBoxObject() const { return m_hSelBox; }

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
  // An annotation at a point in the trace's own values; 0 without a free slot or for a slot without a trace.
  uint16_t AddGraphText(const char* text, double x, double y, uint16_t trace);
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

  // ---- Commands, context menu, annotations and the peak-label style (NQPlotGraphCommands.cpp,
  // ---- NQPlotGraphText.cpp)
  // Command ids of the graph's table and its context menu.
  enum : UINT {
    IDR_GRAPHPOPUP = 28011,
    ID_GRAPH_ZOOM = 28018,
    ID_GRAPH_UNZOOM = 28019,
    ID_GRAPH_DISPLAYALL = 28020,
    ID_GRAPH_STACKED = 28021,
    ID_GRAPH_OVERLAID = 28022,
    ID_GRAPH_SCALEUP = 28023,
    ID_GRAPH_SCALEDOWN = 28024,
    ID_GRAPH_NORMALIZE = 28025,
    ID_GRAPH_SELMODE = 28026,
    ID_GRAPH_DELETEPEAK = 28027,
    ID_GRAPH_ADDPEAK = 28028,
    ID_GRAPH_ADDTEXT = 28029,
    ID_GRAPH_CONFIGYAXIS = 28030,
    ID_GRAPH_CONFIGXAXIS = 28031,
    ID_GRAPH_CONFIGPLOT = 28032,
    ID_GRAPH_CONFIGGRAPH = 28033,
    ID_GRAPH_SHOWPEAK = 28034,
    ID_GRAPH_SHOWLABEL = 28035,
    ID_GRAPH_SHOWGRID = 28036,
    ID_GRAPH_SHOWCURSOR = 28037,
    ID_GRAPH_LABELSETUP = 28038,
    ID_GRAPH_HIDELABEL = 28039,
    ID_GRAPH_SAVEMETA = 28040,
    ID_GRAPH_COPYGRAPH = 28041,
    ID_GRAPH_HIDEGRAPH = 28042,
    ID_GRAPH_BLOWUP = 28043,
    ID_GRAPH_PRINTOPTION = 28044,
    ID_GRAPH_PRINTSETUP = 28045,
    ID_GRAPH_PRINTGRAPH = 28046,
    ID_GRAPH_SHOWALL = 28047,
    ID_GRAPH_CENTER = 28055,
    ID_GRAPH_DELETETEXTALL = 28066,
    ID_GRAPH_ADDTEXTANNOTE = 28068,
    ID_GRAPH_EDITTITLE = 28079,
    ID_GRAPH_EDITXAXISTEXT = 28080,
    ID_GRAPH_EDITYAXISTEXT = 28081,
    ID_GRAPH_APPLYCHANGES = 28082,
    ID_GRAPH_DELETETEXTANNOTE = 28083,
    ID_GRAPH_COPYLABELTEXT = 28084,
    ID_GRAPH_CUTTEXTANNOTE = 28085,
    ID_GRAPH_EDITTEXTANNOTE = 28086,
    ID_GRAPH_OVERLAYTITLE = 28087,
    ID_GRAPH_COPYTRACEDATA = 28088,
    ID_GRAPH_PASTETRACEDATA = 28089,
    ID_EDIT_PASTE_TEXT = 57637,
  };
  // The right-click position in X and right-Y data units, shared by all graphs; every context menu sets it.
  static double rRMouseX;
  static double rRMouseY;
  // Registers the graph commands' menu texts, prompts and tooltips (once per process).
  static void RegisterGraphCommands();
  // The context menu "GraphPopup" (28011).
  static std::vector<korvane::ui::MenuItemSpec> GraphPopupMenu();

  // The command table: runs the command (ui null) or its update handler; false when the graph has none.
  bool OnCmdMsg(UINT id, korvane::ui::CmdUI* ui);
  // Right button: selects the graph and the object under the click, records the click and tracks "GraphPopup".
  void OnContextMenu(QWidget* window, const QPoint& screen);
  // The context menu's preparation without tracking it: the click at a kit pixel, then the enable rules.
  void PrepareContextMenu(const QPoint& kitPixel, korvane::ui::Menu& menu);
  // The context menu's choice: Remove Trace goes to the view (this graph made active first), the rest here.
  void RunContextCommand(UINT id);

  void OnZoom();
  void OnUnzoom();
  void OnDisplayAll();
  void OnStacked();
  void OnScaleUp();
  void OnScaleDown();
  void OnNormalize();
  void OnSelMode();
  void OnDeletePeak();
  void OnAddPeak();
  void OnAddText();
  void OnConfigPlot();
  void OnConfigGraph();
  void OnShowPeak();
  void OnShowLabel();
  void OnShowGrid();
  void OnShowCursor();
  void OnHideLabel();
  void OnCopyGraph();
  void OnHideGraph();
  void OnBlowup();
  void OnSaveMeta();
  void OnPrintOption();
  void OnPrintSetup();
  void OnPrintGraph();
  void OnCopyTraceData();
  void OnPastTraceData();
  void OnShowAll();
  void OnEditTitle();
  void OnEditXAxisText();
  void OnEditYAxisText();
  void OnHide();
  void OnUpdateStacked(korvane::ui::CmdUI* ui);
  void OnUpdateOverlaid(korvane::ui::CmdUI* ui);
  void OnUpdateBlowup(korvane::ui::CmdUI* ui);
  void OnUpdateSelMode(korvane::ui::CmdUI* ui);
  void OnUpdateShowCursor(korvane::ui::CmdUI* ui);
  void OnUpdateShowGrid(korvane::ui::CmdUI* ui);
  void OnUpdateShowLabel(korvane::ui::CmdUI* ui);
  void OnUpdateShowPeak(korvane::ui::CmdUI* ui);
  void OnUpdateHideNqgraph(korvane::ui::CmdUI* ui);
  void OnUpdateEditPasteText(korvane::ui::CmdUI* ui);
  // The centred zoom-in range: span x zoom factor either side of the centre (cursor 1, else cursor 2, else the
  // middle of the shown range), from not below 0.
  void GetZoomInRange(double* from, double* to) const;

  // Annotations (NQPlotGraphText.cpp).
  void OnAddTextAnnote();
  void OnEditTextAnnote();
  void OnCopyLabelText();
  void OnCutTextAnnote();
  void OnEditPasteText();
  void OnDeleteTextAnnote();
  void OnDeleteTextAll();
  void SetPeakBoundsOn(int on) { m_pSetup->PeakBoundsOn = on; }
  int GetPeakBoundsOn() const { return m_pSetup->PeakBoundsOn; }
  void SetPeakLabelStyle(uint16_t style);
  uint16_t GetPeakLabelStyle() const { return m_pSetup->PeakLabelStyle; }
  // The annotation text a clipboard text gives: up to its first line feed, or whole when it starts with one; at
  // most 259 bytes.
  static std::string PastedAnnotationText(const std::string& clipboard);

 protected:
  // The kit's object-edit hook, by kit object type: axes run their axis dialog, tick labels nothing, texts and
  // plots our small editors.
  virtual void EditObject(uint16_t object, int type);
  int16_t AllocPeakObject();
  void FreePeakObject(int16_t index);
  int16_t FindPeakObject();

 private:
  // The annotation slot holding the kit's selected object, or -1.
  int SelectedAnnotationSlot() const;
  // The selected object is the text of a peak-label pool entry.
  bool SelectedIsPoolLabel() const;
  void EditTitleObject(uint16_t object);

 public:
  // ---- end of the commands

  // ---- Mouse, selection box, linked zooms and the Y display scale (NQPlotGraphMouse.cpp)
  static constexpr UINT kGraphSelected = 28065;  // command posted to the main window when another graph is selected
  // The left button in window pixels: a press selects the graph and grabs the object under it (or starts the
  // kit's rubber band); moves drag it; the release ends the drag, zooms or keeps the box, or is a click.
  // OnMouseMove and OnLButtonUp report whether they took the event from the kit.
  bool OnLButtonDown(uint32_t flags, QPoint point);
  bool OnMouseMove(uint32_t flags, QPoint point);
  bool OnLButtonUp(uint32_t flags, QPoint point);
  // The button handlers the kit's events reach (flags: kMouseLeft, kMouseRight of the buttons held). Each button
  // has a held flag from its press to its release; while one is held the other button does no selection work.
  // Left press and release: the flag, then (unless the right button is held) the handlers above. Right press: the
  // flag, then (unless the left button is held) rRMouseX/rRMouseY, the graph selected and the selection box
  // hidden, while the kit draws the right-button band. Right release: the flag; a release that drew no box opens
  // "GraphPopup". A double click does nothing here.
  static constexpr uint32_t kMouseLeft = 1, kMouseRight = 2;
  virtual bool OnLeftPress(uint32_t flags, QPoint point);
  virtual bool OnLeftRelease(uint32_t flags, QPoint point);
  virtual void OnRButtonDown(uint32_t flags, QPoint point);
  virtual void OnRButtonUp(uint32_t flags, QPoint point);
  virtual void OnLButtonDblClk(uint32_t flags, QPoint point);
  int IsLButtonHeld() const { return m_bLButtonDown; }
  int IsRButtonHeld() const { return m_bRButtonDown; }
  int ActivateGraph() { return HighlightGraph(1); }
  // 0 zooms to the rubber band, 1 keeps it as a selection box.
  uint16_t GetSelMode() const { return m_pSetup->SelMode; }
  void SetSelMode(uint16_t mode);
  void ShowSelBox(int show);
  const SelBoxDesc& GetSelBox() const { return m_SelBox; }
  // The box in the coordinates of the trace under its centre; 0 for a box without width or height.
  int GetSelBoxCoord(double* x1, double* x2, double* y1, double* y2, uint16_t* trace) const;
  // This graph, then the other linked graphs of the view (visible ones only for the zooms), each with its stack.
  void ZoomAll(double xmin, double xmax);
  void UnZoomAll(int full);
  void SetXAll(double xmin, double xmax, int redraw);
  void SetLinkMode(int link) { m_pSetup->LinkMode = link; }
  int IsLinked() const { return m_pSetup->LinkMode; }
  // The Y display range: percent of YMax, or data units in the absolute modes (2 and 3).
  void SetYAll(double pctMin, double pctMax);
  void SetYFullScale(double pctMax) { SetYAll(0.0, pctMax); }
  void SetYModeAndRange(double from, double to, uint16_t mode);
  void SetYAbsScale(double from, double to);
  void SetYRange(double from, double to, uint16_t mode, int redraw);
  void GetYScaleRange(double* low, double* high) const;
  double GetYFullScale() const { return m_pSetup->YMax - m_pSetup->YMin; }
  void SetZoomFactor(double factor) { m_pSetup->ZoomFactor = factor; }
  double GetZoomFactor() const { return m_pSetup->ZoomFactor; }
  void SetAutoScaleMode(uint16_t mode);
  void SetPlotMode(uint16_t mode);
  uint16_t GetPlotMode() const { return m_pSetup->PlotMode; }
  // Called after a plain left click in the plot, in the coordinates of the trace under it.
  virtual void PlotSelect(double x, double y, uint16_t trace);
  // Where selections are announced; an empty handle: the application's main window.
  static void SetSelectionTarget(korvane::ui::TargetHandle target);
  // ---- end of the mouse

  // ---- Options, setups and axis dialogs (NQPlotGraphOptions.cpp)
  // Runs the options sheet of the view's visible graphs; OK applies it to every graph of the view.
  void ShowGraphOptions(const char* captionPrefix);
  // Writes the open sheet's pages into the view's graphs; nothing while no sheet is open.
  void OnApplyGraphChanges();
  // Applies a whole setup's display styles (null does nothing); the caller redraws.
  void SetGraphSetup(const NQPlotSetup* setup);
  // The options sheet while it runs; null before the first and after it closed.
  VXGraphOptsSheet* GetFocusWnd() const;
  void OnConfigXAxis();
  void OnConfigYAxis();
  uint16_t GetFocusedColor() const { return m_pSetup->FocusedColor; }
  uint16_t GetNotFocusedColor() const { return m_pSetup->NotFocusedColor; }
  // The flags take effect at the next font call of their text.
  void SetGraphTitleBold(int bold) { m_pSetup->GraphTitleBold = bold; }
  void SetGraphTitleItal(int italic) { m_pSetup->GraphTitleItal = italic; }
  void SetGraphTitleUnder(int underline) { m_pSetup->GraphTitleUnder = underline; }
  void SetGraphTitleFont(std::string face, int size);
  void SetAxisLabelBold(int bold) { m_pSetup->AxisLabelBold = bold; }
  void SetAxisLabelItal(int italic) { m_pSetup->AxisLabelItal = italic; }
  void SetAxisLabelUnder(int underline) { m_pSetup->AxisLabelUnder = underline; }
  void SetAxisLabelFont(std::string face, int size);
  void SetAxisTickLabelBold(int bold) { m_pSetup->AxisTickLabelBold = bold; }
  void SetAxisTickLabelItal(int italic) { m_pSetup->AxisTickLabelItal = italic; }
  void SetAxisTickLabelUnder(int underline) { m_pSetup->AxisTickLabelUnder = underline; }
  void SetAxisTickLabelFont(std::string face, int size);
  void SetPeakLabelBold(int bold) { m_pSetup->PeakLabelBold = bold; }
  void SetPeakLabelItal(int italic) { m_pSetup->PeakLabelItal = italic; }
  void SetPeakLabelUnder(int underline) { m_pSetup->PeakLabelUnder = underline; }
  // Re-fonts the peak-label pool; a pool without entries changes nothing.
  void SetPeakLabelFont(std::string face, int size, int bold, int italic, int underline, uint16_t style);
  void SetGrAnnotationBold(int bold) { m_pSetup->GrAnnotationBold = bold; }
  void SetGrAnnotationItal(int italic) { m_pSetup->GrAnnotationItal = italic; }
  void SetGrAnnotationUnder(int underline) { m_pSetup->GrAnnotationUnder = underline; }
  void SetGrAnnotationFont(std::string face, int size);
  void SetGrAnnotationTextColor(uint16_t color);
  uint16_t GetGrAnnotationTextColor() const { return m_pSetup->GrAnnotationTextColor; }
  void SetPeakTextColor(uint16_t color);
  uint16_t GetPeakTextColor() const { return m_pSetup->PeakTextColor; }
  void SetAxisWidth(int width);
  void SetPlotWidth(int width) { m_pSetup->PlotWidth = uint16_t(width); }
  void UpdateGraphFont();
  // ---- end of the options

 protected:
  friend class NQPlotView;
  // Builds the graph's kit objects from the setup; the constructor runs it.
  virtual void BuildGraph();
  void UpdateGraphEngine();
  void CheckAxisLabels();
  void CheckPlotGraphHeight(const char* label);
  void CalcGraphRegion(int fromTitle);
  // The pixel margins around the plot area, from the plot position and the axis titles' line heights.
  void CalcMargins();
  double GetAbsYMin() const;
  double GetAbsYMax() const;
  int32_t CalcMaxVertLabels();
  int32_t CalcTickRange(double min, double max, double* step, int32_t* even);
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

  // ---- Mouse (NQPlotGraphMouse.cpp)
  // The common part of a right release: clears the flag; false with the left button held, and false after opening
  // the menu when the release drew no box; else true with the box (x1 <= x2, y1 >= y2) in data units.
  bool EndRightDrag(double& x1, double& y1, double& x2, double& y2);
  // Opens "GraphPopup" at a kit pixel.
  virtual void OpenGraphPopup(QPoint pixel);
  // Selects this graph on its page; 1 when the selection changed (announced once), 0 when it already was.
  int HighlightGraph(int);
  // The rubber band's end, in data units (x1 <= x2, y1 >= y2): zoom, keep the box or treat it as a click.
  void ZoomBox(double x1, double y1, double x2, double y2);
  // A click at a point in data units: the nearest data cursor moves there, then PlotSelect.
  void ClickAt(double x, double y);
  // A pixel rubber band of the graph's own, drawn over the plot; SelBoxStop gives 1 for a usable box.
  int SelBoxStart(QPoint point);
  void SelBoxMove(QPoint point);
  int SelBoxStop(QPoint point);
  // ---- end of the mouse

 private:
  // Routes the kit's mouse events: a press on a line or text with an owner grabs it and hands the owner the moves
  // and the release; a press on nothing (or on a curve) is left to the kit.
  bool RouteMouse(QMouseEvent* event);
  void Construct(chart::PageWidget* page, double x1, double x2, double y1, double y2);
  // The common end of an X range change: axes, crossings, right axis range and label.
  void ApplyZoomedRange(double a, double b);
  // Normalised position of the title's upper edge and the height of one line in its font.
  double TitleTop() const;
  double TitleLineHeight() const;
  // The plot area's fractions (x1, x2, y1, y2) that the pixel margins leave in the graph as it is now.
  void MarginFractions(double (&v)[4]) const;
  // Puts the plot top at a fraction of the graph, keeping a plot below it in a graph too short for the margins.
  void MovePlotTop(double top);

  int32_t m_nBottomMargin = 0, m_nTopMargin = 0, m_nRightMargin = 0, m_nLeftMargin = 0;
  uint16_t m_hSelBox = 0;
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
  QPointer<NQPlotView> m_pView;
  int32_t m_bVisible = 1;
  int32_t m_bBlownUp = 0;
  int32_t m_bZoomEnabled = 1;
  int32_t m_bRangeEnabled = 1;
  int32_t m_bMouseEnabled = 1, m_bKeyEnabled = 0;
  int32_t m_bOverlaid = 0;
  double m_rFixedYFrom = 0.0, m_rFixedYTo = 0.0;
  int32_t m_bRegionTitle = 0;
  int32_t m_nRegionHeight = INT32_MIN, m_nRegionWidth = INT32_MIN;
  QRect m_rcPlotRegion;
  std::string m_szRYTopLabel = "X.X";
  std::unique_ptr<VXDataCursors> m_pDataCursors;
  int32_t m_bSingleClickMove = 1;
  struct SavedCursorState {
    int32_t singleClickMove = 1, on = 0;
    uint16_t type = 2, yMode = 0, xMode = 0;
    double location[3] = {};
  } m_SavedCursors;

  // ---- Options (NQPlotGraphOptions.cpp): the sheet ShowGraphOptions runs; its handle dies with it.
  korvane::ui::TargetHandle m_pFocusWnd;
  int32_t m_bLayoutChanged = 0;  // a font size rescaled the margins; the plot height follows
  void FillViewPage(VXViewSetupPage& page) const;
  void FillGraphPage(VXGenericSetupPage& page) const;
  void ApplyGraphPage(const VXGenericSetupPage& page);
  // The kit's displayed X span; false when it has none to scale bar widths by.
  bool GetKitXSpan(double& span) const;
  // Trace 0 as a page shows it: 0 lines with the kit line width, 1 bars with the bar width per mille of the span.
  void GetLineTypeAndWidth(int32_t& type, int32_t& width) const;
  void SetTraceLineWidth(uint16_t type, int width);
  void RescaleTitleMargin(int newSize);
  void RescaleAxisTitleMargins(int newTitleSize, int newTickSize);
  // ---- end of the options

  // ---- Graph objects (NQPlotGraphObjects.cpp); declared last so that they leave the kit graph first.
  // Makes the axis objects, peak markers, annotation slots and the label pool, and applies the setup to them.
  void BuildGraphObjects();
  // Peak markers in use stand on their trace's baseline band.
  void PlacePeakObjects(double span);
  std::unique_ptr<PlotAxis> m_pXAxis, m_pRefXAxis, m_pRightYAxis, m_pLeftYAxis;
  uint16_t m_hTitle = 0;
  std::vector<uint16_t> m_pTextHandles;
  std::vector<std::unique_ptr<PeakObject>> m_ppPeakObjects;
  std::unique_ptr<VXPeakLabelList> m_pPeakLabels;
  std::unique_ptr<VXGraphPeakLabelList> m_pPeakLabelPool;
  std::optional<QCursor> m_hRestoreCursor;
  // ---- end of the graph objects

  // ---- Mouse (NQPlotGraphMouse.cpp)
  void InstallMouse();
  SelBoxDesc m_SelBox;
  int32_t m_bLButtonDown = 0, m_bRButtonDown = 0;
  struct RightBand {
    int result = 0;  // 0: no box
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t flags = 0;
    QPoint pixel;  // the release
  } m_RightBand;
  bool m_bBandActive = false;
  bool m_bXCounts = false;
  QPoint m_ptBandStart, m_ptBandEnd;
  uint16_t m_hBandRect = 0;
  // ---- end of the mouse
};
