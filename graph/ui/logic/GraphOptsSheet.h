// The graph options sheet: a view page for what all graphs of a plot view share and one page per visible graph.
// The pages hold values only; the graph fills them before the run and reads them back when applying.
#pragma once

#include "platform/ui/core/PropertySheet.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The font families the pages offer. Injected: the graph library installs the desktop's font database, tests their
// own.
class GraphFontSource {
 public:
  virtual ~GraphFontSource() = default;
  // One face name per installed family, in any order.
  virtual std::vector<std::string> Families() const = 0;
  // True when `face`, installed under no family of that name, is drawn with another installed family (an alias).
  virtual bool Substitutes(const std::string& face) const = 0;
};

// The source in use (null: none, the lists stay empty); returns the previous one.
GraphFontSource* SetGraphFontSource(GraphFontSource* source);
GraphFontSource* CurrentGraphFontSource();

// A font list as the pages share it: the families sorted in byte order, duplicates kept, then the faces a setup
// named that the database substitutes, each once, in the order they came.
struct GraphFontList {
  std::vector<std::string> names;
  // The families of the current source, sorted.
  static std::shared_ptr<GraphFontList> Build();
  // The index of `name`: its first entry; a substituted face not yet listed is appended; otherwise 0.
  int32_t IndexOf(const std::string& name);
  // The name at `index`; null outside the list.
  const char* NameAt(int32_t index) const;
};

class VXGraphOptsSheet;

// Marks the page modified on every edit, and corrects sizes and widths when their edit is left.
class VXGraphSetupPageBase : public korvane::ui::PropertyPage {
 public:
  VXGraphSetupPageBase(UINT templateId, std::string caption, std::shared_ptr<GraphFontList> fonts);
  const std::vector<std::string>& FontList() const { return m_pFonts->names; }
  int32_t m_nFontCount = 0;

 protected:
  VXGraphOptsSheet* Sheet() const;
  void ModifyOn(std::initializer_list<int> checks, std::initializer_list<int> combos, std::initializer_list<int> edits);
  // The text read as an integer (not a number: 0); empty gives `empty`.
  int ReadInt(int id, int empty) const;
  void CorrectSize(int id);
  void FillFonts(std::initializer_list<std::pair<int, int32_t>> boxes);
  int32_t ChooseFont(const char* name);
  std::shared_ptr<GraphFontList> m_pFonts;
};

class VXViewSetupPage : public VXGraphSetupPageBase {
 public:
  enum {
    IDD = 28005,
    IDC_LINK = 1010,
    IDC_SAME_SETTINGS = 1012,
    IDC_ANNOT_COLOR = 1013,
    IDC_ANNOT_FONT = 1014,
    IDC_ANNOT_SIZE = 1015,
    IDC_ANNOT_BOLD = 1016,
    IDC_ANNOT_ITAL = 1017,
    IDC_ANNOT_UNDER = 1018,
    IDC_ANNOT_SIZE_SPIN = 1019,
    IDC_NOT_FOCUSED_COLOR = 1098,
    IDC_FOCUSED_COLOR = 1099,
    IDC_BACKGROUND = 1100,
    IDC_OVERLAY_BP = 1115,
    IDC_OVERLAY_ABS = 1116,
    IDC_OVERLAY_AUTO_COLOR = 1118,
    IDC_OVERLAY_DISPLAY = 1119
  };
  explicit VXViewSetupPage(std::shared_ptr<GraphFontList> fonts = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void SetFontByName(const char* name) { m_nAnnotFont = ChooseFont(name); }
  const char* GetFontName() const { return m_pFonts->NameAt(m_nAnnotFont); }

  int32_t m_nBackground = -1;
  int32_t m_nFocusedColor = -1;
  int32_t m_bLinkTraces = 0;
  int32_t m_nNotFocusedColor = -1;
  int32_t m_bSameSettings = 1;
  int32_t m_bAnnotBold = 0;
  int32_t m_nAnnotColor = -1;
  int32_t m_nAnnotFont = -1;
  int32_t m_nAnnotSize = 0;
  int32_t m_bAnnotItal = 0;
  int32_t m_bAnnotUnder = 0;
  int32_t m_nOverlayScaling = -1;  // 0 absolute, 1 base-peak relative, 2 display relative
  int32_t m_bOverlayAutoColor = 0;
};

// What a graph page holds apart from its controls; the same-settings copy moves exactly these.
struct VXGraphPageValues {
  UINT m_nTraceNumber = 0;
  int32_t m_nLineWidth = 0;
  int32_t m_nAxisColor = -1;
  int32_t m_nAxisWidth = 0;
  int32_t m_nLineType = -1;  // 0 "Lines", 1 "Vertical Bars"
  int32_t m_nTraceColor = -1;
  int32_t m_nAxisTitleColor = -1;
  int32_t m_nAxisTitleFont = -1;
  int32_t m_nAxisTitleSize = 0;
  int32_t m_bAxisTitleBold = 0, m_bAxisTitleItal = 0, m_bAxisTitleUnder = 0;
  int32_t m_bShowTickLabels = 0;
  int32_t m_nTickLabelColor = -1;
  int32_t m_nTickLabelFont = -1;
  int32_t m_nTickLabelSize = 0;
  int32_t m_bTickLabelBold = 0, m_bTickLabelItal = 0, m_bTickLabelUnder = 0;
  int32_t m_bPeakLabelBold = 0, m_bPeakLabelItal = 0, m_bPeakLabelUnder = 0;
  int32_t m_nPeakLabelColor = -1;
  int32_t m_nPeakLabelFont = -1;
  int32_t m_nPeakLabelSize = 0;
  int32_t m_bShowDataCursor = 0;
  int32_t m_bShowGrid = 0;
  int32_t m_bTitleBold = 0, m_bTitleItal = 0, m_bTitleUnder = 0;
  int32_t m_nTitleFont = -1;
  int32_t m_nTitleSize = 0;
  int32_t m_bShowRightYAxis = 0;
  int32_t m_nCompression = -1;  // 0 "Local Max", 1 "Average", 2 "Sum"
  int32_t m_nCursorWidth = 0;
  int32_t m_nCursorColor = -1;
  int32_t m_nCursorType = -1;
  int32_t m_nCursorYLabel = -1;
  int32_t m_bCursorBold = 0;
  int32_t m_nCursorFont = -1;
  int32_t m_nCursorSize = 0;
  int32_t m_bCursorItal = 0;
  int32_t m_bCursorUnder = 0;
  int32_t m_nCursorXXLabel = -1;
  int32_t m_nCursorLineStyle = -1;
};

class VXGenericSetupPage : public VXGraphSetupPageBase, public VXGraphPageValues {
 public:
  enum {
    IDD = 28007,
    IDC_PEAK_COLOR = 1066,
    IDC_PEAK_FONT = 1067,
    IDC_PEAK_BOLD = 1069,
    IDC_PEAK_ITAL = 1070,
    IDC_PEAK_UNDER = 1071,
    IDC_LINE_TYPE = 1072,
    IDC_LINE_WIDTH = 1073,
    IDC_LINE_WIDTH_SPIN = 1074,
    IDC_TRACE_COLOR = 1075,
    IDC_AXIS_COLOR = 1076,
    IDC_AXIS_TITLE_COLOR = 1077,
    IDC_AXIS_TITLE_FONT = 1078,
    IDC_CURSOR_WIDTH = 1079,
    IDC_AXIS_TITLE_BOLD = 1080,
    IDC_AXIS_TITLE_ITAL = 1081,
    IDC_AXIS_TITLE_UNDER = 1082,
    IDC_SHOW_TICK_LABELS = 1083,
    IDC_TICK_COLOR = 1084,
    IDC_TICK_FONT = 1085,
    IDC_CURSOR_WIDTH_SPIN = 1086,
    IDC_TICK_BOLD = 1087,
    IDC_TICK_ITAL = 1088,
    IDC_TICK_UNDER = 1089,
    IDC_GRAPH_NAME = 1090,
    IDC_TITLE_FONT = 1091,
    IDC_CURSOR_FONT = 1092,
    IDC_TITLE_BOLD = 1093,
    IDC_TITLE_ITAL = 1094,
    IDC_TITLE_UNDER = 1095,
    IDC_TRACE_NUMBER = 1096,
    IDC_TRACE_NUMBER_SPIN = 1097,
    IDC_CURSOR_COLOR = 1098,
    IDC_CURSOR_BOLD = 1099,
    IDC_CURSOR_ITAL = 1100,
    IDC_PEAK_SIZE = 1101,
    IDC_PEAK_SIZE_SPIN = 1102,
    IDC_TITLE_SIZE = 1103,
    IDC_TITLE_SIZE_SPIN = 1104,
    IDC_AXIS_TITLE_SIZE = 1105,
    IDC_AXIS_TITLE_SIZE_SPIN = 1106,
    IDC_TICK_SIZE = 1107,
    IDC_TICK_SIZE_SPIN = 1108,
    IDC_RIGHT_Y_AXIS = 1109,
    IDC_CURSOR_TYPE = 1110,
    IDC_COMPRESSION_MAX = 1111,
    IDC_CURSOR_Y_LABEL = 1112,
    IDC_COMPRESSION_AVERAGE = 1113,
    IDC_COMPRESSION_SUM = 1114,
    IDC_CURSOR_SIZE = 1115,
    IDC_CURSOR_SIZE_SPIN = 1116,
    IDC_CURSOR_UNDER = 1117,
    IDC_CURSOR_XX_LABEL = 1118,
    IDC_CURSOR_LINE_STYLE = 1119,
    IDC_SHOW_DATA_CURSOR = 28049,
    IDC_SHOW_GRID = 28051,
    IDC_AXIS_WIDTH = 28073,
    IDC_AXIS_WIDTH_SPIN = 28075
  };
  // Which font SetFontByName and GetFontName address.
  enum FontSel { kTitleFont = 0, kAxisTitleFont = 1, kTickLabelFont = 2, kPeakLabelFont = 3, kCursorFont = 4 };
  static constexpr std::array<const char*, 2> kLineTypes = {"Lines", "Vertical Bars"};
  static constexpr std::array<const char*, 5> kCursorTypes = {"X Cursor", "Y Cursor", "X-Y Cursor", "X-X Cursor",
                                                              "X-Y-X Cursor"};
  static constexpr std::array<const char*, 3> kCursorYLabels = {"Absolute", "BP Relative", "Display Relative"};
  static constexpr std::array<const char*, 2> kCursorXXLabels = {"Absolute", "X-Relative"};
  static constexpr std::array<const char*, 5> kLineStyles = {"Solid", "Dash", "Dot", "Dash-Dot", "Dash-Dot-Dot"};

  // `number` counts the graph pages from 1 and names the tab.
  explicit VXGenericSetupPage(int number = 1, std::shared_ptr<GraphFontList> fonts = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void SetFontByName(const char* name, int which);
  const char* GetFontName(int which) const;

  std::string m_strGraphName;
  std::string m_strTabTitle;

 private:
  int32_t* FontField(int which);
  void ApplyTickLabelEnabling();
  void ApplyCursorEnabling();
  void CorrectWidth(int id);
};

class VXGraphOptsSheet : public korvane::ui::PropertySheet {
 public:
  static constexpr int kMaxGraphPages = 16;
  static constexpr UINT kApplyCommand = 28082;

  // Pages only with a parent (the graph's window, which receives the Apply command) and at most 16 graph pages.
  VXGraphOptsSheet(korvane::ui::TargetHandle parent, unsigned graphPages);
  // The caption with the prefix in front.
  std::string WindowCaption() const;
  void SetCaptionPrefix(std::string prefix) { m_strCaptionPrefix = std::move(prefix); }
  // The Apply button: saves every page, has the graph apply them, then Cancel reads Close and no page is modified.
  void OnApplyNow();

  VXViewSetupPage& ViewPage() { return *m_pViewPage; }
  VXGenericSetupPage* GraphPage(int index) const;
  int16_t GraphPageCount() const { return m_nGraphPages; }

 private:
  std::unique_ptr<VXViewSetupPage> m_pViewPage;
  std::vector<std::unique_ptr<VXGenericSetupPage>> m_GraphPages;
  int16_t m_nGraphPages = 0;
  std::string m_strCaptionPrefix;
};
