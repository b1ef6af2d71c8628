#pragma once

#include <QRectF>
#include <array>
#include <cstdint>
#include <string>

#include "platform/chart/PageWidget.h"
#include "platform/ui/core/Commands.h"

class NQPlotGraph;
class NQPlotSetup;

// The page of up to 16 graphs of one document view. The view holds its graphs in a slot table without owning them:
// a graph enters it when constructed on the view and leaves it when destroyed. The view lays the visible graphs
// out one above the other and can fold the traces of all visible graphs into one master graph (the overlay).
class NQPlotView : public chart::PageWidget, public virtual korvane::ui::CmdTarget {
 public:
  static constexpr int kMaxGraphs = 16;
  // Commands of the view.
  static constexpr UINT kZoomIn = 28018, kZoomOut = 28019, kFullUnzoom = 28020, kOverlay = 28022, kRemoveGraph = 28042,
                        kBlowUp = 28043;
  // Slot states: the graph's trace is shown in the master (and the graph hidden), the graph is the master, the
  // graph was visible when a blow-up started.
  static constexpr int32_t kNormal = -1, kFolded = 0, kMaster = 1, kBlownUp = 2;

  // The view kind selects the page style; kind 5 stacks its graphs over the page.
  explicit NQPlotView(int viewKind, QWidget* parent = nullptr);
  ~NQPlotView() override;
  NQPlotView(const NQPlotView&) = delete;
  NQPlotView& operator=(const NQPlotView&) = delete;

  static int PageStyleOf(int viewKind);

  // FALSE when all 16 slots are in use; the graph then is not on the page's slot table.
  int InsertGraph(NQPlotGraph* graph);
  int RemoveGraph(NQPlotGraph* graph);

  NQPlotGraph* GetActiveGraph() const;
  NQPlotGraph* GetViewTrace(int slot) const;
  int NumVisibleGraph() const;
  // The highest slot whose graph is visible; 0 when none is.
  int GetLastVisibleGraph() const;
  void ShowAllGraph(int);
  void UpdatePage();

  // Shows the active graph alone over the whole page, or gives the other graphs back their place.
  void BlowUpGraph(int on);
  void OverlayGraphs(int on);
  void SaveNonOverlayTitle();
  void BuildOverlayTitle();
  void SetOverlayTitle(const std::string& title) { m_strOverlayTitle = title; }
  const std::string& GetOverlayTitle() const { return m_strOverlayTitle; }
  const std::string& GetSavedTitle() const { return m_strSavedTitle; }
  const std::string& GetBuiltTitle() const { return m_strBuiltTitle; }

  int InBlowUpMode() const { return m_bBlownUp; }
  int AreGraphsOverlaid() const { return m_bOverlaid; }
  int GetNumOverlaidGraphs() const { return m_nOverlaidCount; }
  NQPlotGraph* GetMasterOverlayGraph() const { return m_pSingleGraph; }
  int IsGraphMasterOverlay(const NQPlotGraph* graph) const { return graph && graph == m_pSingleGraph; }
  int GetViewLinkMode() const { return m_bLinkMode; }
  void SetViewLinkMode(int link) { m_bLinkMode = link; }
  // Zooms of other documents' views: followed only in link mode, by the active graph and its linked graphs.
  void ZoomView(double xFrom, double xTo);
  void UnzoomView(int full);
  void SupportCopyAndPaste(int support) { m_bCopyAndPaste = support; }
  int IsCopyAndPasteSupported() const { return m_bCopyAndPaste; }

  // Every present graph takes the setup's display styles and is redrawn.
  void SetGraphSetup(const NQPlotSetup* setup);
  // Written into every present graph's setup; nothing is redrawn.
  void SetAllGraphPeakBoundsOn(int on);
  void SetAllGraphsPeakLabelStyle(uint16_t style);
  void SetPageBckgrnd(uint16_t color);
  uint16_t GetPageBckgrnd() const { return m_nPageBckgrnd; }

  // The whole page: printed (print dialog first), the printer set up, written as a picture (SVG, PDF or PNG by the
  // name's extension; without a name the save dialog asks) and put on the clipboard as PNG and SVG.
  virtual int PrintPage();
  virtual int PrintSetup();
  int SavePageToMeta(const char* name);
  void CopyPageToClip();

  // Hooks of the deriving views. A graph calls ViewZoomed in link mode after the user set its X range.
  virtual void OnEditCopyData() {}
  virtual void OnEditPasteData() {}
  virtual void ViewZoomed(double xFrom, double xTo) {
    (void)xFrom;
    (void)xTo;
  }
  virtual void ViewUnzoomed(int full) { (void)full; }
  virtual void BuildPage() {}

  uint16_t GetSlotCount() const { return m_nSlotCount; }
  int32_t GetSlotState(int slot) const { return slot >= 0 && slot < kMaxGraphs ? m_nSlotState[size_t(slot)] : kNormal; }
  int SlotOf(const NQPlotGraph* graph) const;
  uint16_t GetViewKind() const { return m_nViewKind; }

 protected:
  // The page lays its graphs out first; then each graph fits its plot to its new size.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RegisterCommands();

  int32_t m_bCopyAndPaste = 0;
  int32_t m_nOverlaidCount = 0;
  std::string m_strSavedTitle;
  std::string m_strOverlayTitle;
  std::string m_strBuiltTitle;
  std::array<int32_t, kMaxGraphs> m_nSlotState;
  NQPlotGraph* m_pSingleGraph = nullptr;
  int32_t m_bSavedZeroBaseline = 0;
  int32_t m_bLinkMode = 0;
  uint16_t m_nPageBckgrnd = 0;
  uint16_t m_nViewKind;
  int32_t m_bOverlaid = 0;
  int32_t m_bBlownUp = 0;
  QRectF m_SavedPosition;
  std::array<NQPlotGraph*, kMaxGraphs> m_pGraphs{};
  uint16_t m_nSlotCount = 0;
};

// The library's start and stop (the kit's and the library's strings), and the loader's entry: reasons 1 (start),
// 0 (stop), 2 and 3 (threads, nothing to do) give TRUE, any other FALSE.
int VXGraphStart();
int VXGraphStop();
int VXGraphEntry(uint32_t reason);
