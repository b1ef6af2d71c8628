/*
 * Holds the logic of the graph options sheet: a view page followed by one page per graph. The
 * sheet builds one font list from the current font source and shares it with its pages, which
 * store fonts as indices into it, so the source has to be set before the sheet is constructed.
 * Pages fill their colour and fixed lists on initialisation, and their fonts and spin ranges on
 * activation. User edits mark a page modified; OnApplyNow then saves all pages into their fields
 * and sends kApplyCommand to the owner. With same-settings on, a graph page's exchange also
 * overwrites the other graph pages.
 */
#include "graph/ui/logic/GraphOptsSheet.h"

#include "graph/ui/logic/GraphColors.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"

#include <algorithm>
#include <utility>

using namespace korvane::ui;

namespace {

// Returned by reference so that SetGraphFontSource can swap the pointer in place. The pointer is
// not owned: whoever sets a source must keep it alive until it is replaced.
GraphFontSource*& Source() {
  static GraphFontSource* source = nullptr;
  return source;
}

template <size_t N>
void FillFixed(Controls& c, int id, const std::array<const char*, N>& items) {
  // A box that already has items is left alone, so initialising a page again doesn't append the
  // list a second time.
  if (c.itemCount(id) != 0) return;
  for (const char* item : items) c.insertItem(id, -1, item);
}

void FillColors(Controls& c, std::initializer_list<int> ids) {
  for (int id : ids)
    if (c.itemCount(id) == 0) vxgraphdlg::FillColorCombo(c, id);
}

// Spin arrows step their buddy edit and stop at the spin's range; a value typed beyond it stays until stepped.
void StepBuddy(DialogBase& page, const Notification& n, int edit) {
  n.handled = true;
  // The range is that of the spin that sent the notification. With a range of 1 to 72, a typed 90
  // becomes 72 whichever arrow is pressed.
  Controls& c = page.controls();
  // In 64 bits: a typed value at the end of int's range must not overflow by the step.
  const int64_t value = int64_t{CrtAtoi(page.GetDlgItemText(edit).c_str())} + (n.delta >= 0 ? 1 : -1);
  page.SetDlgItemText(edit, std::to_string(std::clamp<int64_t>(value, c.rangeMin(n.id), c.rangeMax(n.id))));
}

}  // namespace

// Hands back the previous source, so a caller can restore it when done.
GraphFontSource* SetGraphFontSource(GraphFontSource* source) { return std::exchange(Source(), source); }
GraphFontSource* CurrentGraphFontSource() { return Source(); }

std::shared_ptr<GraphFontList> GraphFontList::Build() {
  auto list = std::make_shared<GraphFontList>();
  // Without a source the list stays empty, and NameAt then returns null for any index until a name
  // is added.
  if (const GraphFontSource* source = Source()) list->names = source->Families();
  // Byte order, as the runtime's multibyte comparison gives it; equal names stay side by side.
  std::sort(list->names.begin(), list->names.end());
  return list;
}

int32_t GraphFontList::IndexOf(const std::string& name) {
  // The search is linear because names appended below break the sorted order. Appending rather
  // than inserting keeps the indices already stored in pages valid.
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) return int32_t(found - names.begin());
  // A face the database draws with another family keeps its name, so applying the sheet never rewrites it.
  if (!name.empty() && Source() && Source()->Substitutes(name)) {
    names.push_back(name);
    return int32_t(names.size() - 1);
  }
  // An unknown name without a substitute falls back to the first face. The same 0 comes back for
  // an empty list, so the result is not proof that an entry exists.
  return 0;
}

// The pointer belongs to the list's string and holds only until the list changes; an IndexOf call
// that appends a name may invalidate it.
const char* GraphFontList::NameAt(int32_t index) const {
  return index >= 0 && size_t(index) < names.size() ? names[size_t(index)].c_str() : nullptr;
}

// --- common page behaviour ------------------------------------------------------------------------------------

VXGraphSetupPageBase::VXGraphSetupPageBase(UINT templateId, std::string caption, std::shared_ptr<GraphFontList> fonts)
    : PropertyPage(templateId, std::move(caption)), m_pFonts(fonts ? std::move(fonts) : GraphFontList::Build()) {
  // This is a snapshot. The list is shared and another page can make it grow, so FillFonts and
  // ChooseFont read the count again.
  m_nFontCount = int32_t(m_pFonts->names.size());
}

// Null when the page sits on no sheet or on a sheet of another type, so callers have to check the
// result.
VXGraphOptsSheet* VXGraphSetupPageBase::Sheet() const { return dynamic_cast<VXGraphOptsSheet*>(sheet()); }

// Serves controls whose change needs nothing beyond the modified flag; those with further effects
// get their own handlers in the page constructors.
void VXGraphSetupPageBase::ModifyOn(std::initializer_list<int> checks, std::initializer_list<int> combos,
                                    std::initializer_list<int> edits) {
  auto modified = [this](const Notification&) { SetModified(true); };
  for (int id : checks) onNotify(id, Notify::clicked, modified);
  for (int id : combos) onNotify(id, Notify::selChange, modified);
  for (int id : edits) onNotify(id, Notify::changed, modified);
}

// The caller decides what a blank edit means: CorrectSize passes 10 and CorrectWidth passes 0.
int VXGraphSetupPageBase::ReadInt(int id, int empty) const {
  const std::string text = GetDlgItemText(id);
  return text.empty() ? empty : CrtAtoi(text.c_str());
}

// A blank size becomes 10, 0 becomes 1 and 100 becomes 72.
void VXGraphSetupPageBase::CorrectSize(int id) {
  SetDlgItemText(id, std::to_string(std::clamp(ReadInt(id, 10), 1, 72)));
}

void VXGraphSetupPageBase::FillFonts(std::initializer_list<std::pair<int, int32_t>> boxes) {
  m_nFontCount = int32_t(m_pFonts->names.size());
  Controls& c = controls();
  for (const auto& [id, index] : boxes) {
    c.clearItems(id);
    for (const std::string& name : m_pFonts->names) c.insertItem(id, -1, name);
    // The selection is set after the items are in place, since clearing the box dropped the old
    // one. The index has to come from this page's list.
    c.setCurSel(id, index);
  }
}

int32_t VXGraphSetupPageBase::ChooseFont(const char* name) {
  // A null name is looked up as an empty one and so gives index 0. The lookup may append to the
  // list, hence the new count afterwards.
  const int32_t index = m_pFonts->IndexOf(name ? name : "");
  m_nFontCount = int32_t(m_pFonts->names.size());
  return index;
}

// --- view page ------------------------------------------------------------------------------------------------

VXViewSetupPage::VXViewSetupPage(std::shared_ptr<GraphFontList> fonts)
    : VXGraphSetupPageBase(IDD, "View Setup", std::move(fonts)) {
  ModifyOn({IDC_LINK, IDC_ANNOT_BOLD, IDC_ANNOT_ITAL, IDC_ANNOT_UNDER, IDC_OVERLAY_ABS, IDC_OVERLAY_BP,
            IDC_OVERLAY_DISPLAY, IDC_OVERLAY_AUTO_COLOR},
           {IDC_BACKGROUND, IDC_FOCUSED_COLOR, IDC_NOT_FOCUSED_COLOR, IDC_ANNOT_COLOR, IDC_ANNOT_FONT},
           {IDC_ANNOT_SIZE});
  // The choice is saved at once instead of waiting for Apply, because the graph pages consult
  // m_bSameSettings during their own exchanges. If the exchange fails, the page isn't marked
  // modified.
  onNotify(IDC_SAME_SETTINGS, Notify::clicked, [this](const Notification&) {
    if (UpdateData(TRUE)) SetModified(true);
  });
  // Corrected when the focus leaves, not on each key; otherwise an edit cleared for retyping would
  // turn into 10 at once.
  onNotify(IDC_ANNOT_SIZE, Notify::killFocus, [this](const Notification&) { CorrectSize(IDC_ANNOT_SIZE); });
  onNotify(IDC_ANNOT_SIZE_SPIN, Notify::deltaPos, [this](const Notification& n) {
    StepBuddy(*this, n, IDC_ANNOT_SIZE);
    SetModified(true);
  });
}

BOOL VXViewSetupPage::OnInitDialog() {
  // The items go in before the base initialisation, so that a selection loaded there finds them.
  FillColors(controls(), {IDC_BACKGROUND, IDC_FOCUSED_COLOR, IDC_NOT_FOCUSED_COLOR, IDC_ANNOT_COLOR});
  return VXGraphSetupPageBase::OnInitDialog();
}

BOOL VXViewSetupPage::OnSetActive() {
  controls().setRange(IDC_ANNOT_SIZE_SPIN, 1, 14);
  // Filled on the first activation rather than at initialisation, so names that SetFontByName
  // added to the shared list in the meantime are included.
  if (controls().itemCount(IDC_ANNOT_FONT) == 0) FillFonts({{IDC_ANNOT_FONT, m_nAnnotFont}});
  return VXGraphSetupPageBase::OnSetActive();
}

void VXViewSetupPage::DoDataExchange(DataExchange* dx) {
  DDX_CBIndex(dx, IDC_BACKGROUND, m_nBackground);
  DDX_CBIndex(dx, IDC_FOCUSED_COLOR, m_nFocusedColor);
  DDX_Check(dx, IDC_LINK, m_bLinkTraces);
  DDX_CBIndex(dx, IDC_NOT_FOCUSED_COLOR, m_nNotFocusedColor);
  DDX_Check(dx, IDC_SAME_SETTINGS, m_bSameSettings);
  DDX_Check(dx, IDC_ANNOT_BOLD, m_bAnnotBold);
  DDX_CBIndex(dx, IDC_ANNOT_COLOR, m_nAnnotColor);
  DDX_CBIndex(dx, IDC_ANNOT_FONT, m_nAnnotFont);
  DDX_Text(dx, IDC_ANNOT_SIZE, m_nAnnotSize);
  DDX_Check(dx, IDC_ANNOT_ITAL, m_bAnnotItal);
  DDX_Check(dx, IDC_ANNOT_UNDER, m_bAnnotUnder);
  // The order of the ids fixes the stored value: the first button is 0, the second 1 and the third
  // 2.
  DDX_Radio(dx, {IDC_OVERLAY_ABS, IDC_OVERLAY_BP, IDC_OVERLAY_DISPLAY}, m_nOverlayScaling);
  DDX_Check(dx, IDC_OVERLAY_AUTO_COLOR, m_bOverlayAutoColor);
}

// --- graph page -----------------------------------------------------------------------------------------------

VXGenericSetupPage::VXGenericSetupPage(int number, std::shared_ptr<GraphFontList> fonts)
    : VXGraphSetupPageBase(IDD, "Graph #" + std::to_string(number) + " Setup", std::move(fonts)),
      m_strTabTitle(caption()) {
  ModifyOn({IDC_AXIS_TITLE_BOLD,     IDC_AXIS_TITLE_ITAL, IDC_AXIS_TITLE_UNDER, IDC_TICK_BOLD,    IDC_TICK_ITAL,
            IDC_TICK_UNDER,          IDC_PEAK_BOLD,       IDC_PEAK_ITAL,        IDC_PEAK_UNDER,   IDC_SHOW_GRID,
            IDC_TITLE_BOLD,          IDC_TITLE_ITAL,      IDC_TITLE_UNDER,      IDC_RIGHT_Y_AXIS, IDC_COMPRESSION_MAX,
            IDC_COMPRESSION_AVERAGE, IDC_COMPRESSION_SUM, IDC_CURSOR_BOLD,      IDC_CURSOR_ITAL,  IDC_CURSOR_UNDER},
           {IDC_AXIS_COLOR, IDC_TRACE_COLOR, IDC_AXIS_TITLE_COLOR, IDC_AXIS_TITLE_FONT, IDC_TICK_COLOR, IDC_TICK_FONT,
            IDC_PEAK_COLOR, IDC_PEAK_FONT, IDC_TITLE_FONT, IDC_CURSOR_COLOR, IDC_CURSOR_Y_LABEL, IDC_CURSOR_FONT,
            IDC_CURSOR_XX_LABEL},
           {IDC_TRACE_NUMBER, IDC_LINE_WIDTH, IDC_AXIS_WIDTH, IDC_AXIS_TITLE_SIZE, IDC_TICK_SIZE, IDC_PEAK_SIZE,
            IDC_TITLE_SIZE, IDC_CURSOR_WIDTH, IDC_CURSOR_SIZE});
  for (int id : {IDC_TITLE_SIZE, IDC_PEAK_SIZE, IDC_TICK_SIZE, IDC_AXIS_TITLE_SIZE, IDC_CURSOR_SIZE})
    onNotify(id, Notify::killFocus, [this, id](const Notification&) { CorrectSize(id); });
  for (int id : {IDC_LINE_WIDTH, IDC_AXIS_WIDTH, IDC_CURSOR_WIDTH})
    onNotify(id, Notify::killFocus, [this, id](const Notification&) { CorrectWidth(id); });
  // Switching to bars can make the present width invalid, so it is corrected here as well: a width
  // of 0 becomes 1.
  onNotify(IDC_LINE_TYPE, Notify::selChange, [this](const Notification&) {
    CorrectWidth(IDC_LINE_WIDTH);
    SetModified(true);
  });
  onNotify(IDC_SHOW_TICK_LABELS, Notify::clicked, [this](const Notification&) {
    ApplyTickLabelEnabling();
    SetModified(true);
  });
  onNotify(IDC_SHOW_DATA_CURSOR, Notify::clicked, [this](const Notification&) {
    // Compared with the last exchanged value, so a click that brings the box back to that value
    // doesn't mark the page by itself.
    if ((IsDlgButtonChecked(IDC_SHOW_DATA_CURSOR) != 0) != (m_bShowDataCursor != 0)) SetModified(true);
    ApplyCursorEnabling();
  });
  // Both choices decide which cursor controls apply, so the enabling is worked out again after
  // either changes.
  for (int id : {IDC_CURSOR_TYPE, IDC_CURSOR_LINE_STYLE})
    onNotify(id, Notify::selChange, [this](const Notification&) {
      SetModified(true);
      ApplyCursorEnabling();
    });
  const std::pair<int, int> buddies[] = {
      {IDC_TRACE_NUMBER_SPIN, IDC_TRACE_NUMBER}, {IDC_LINE_WIDTH_SPIN, IDC_LINE_WIDTH},
      {IDC_AXIS_WIDTH_SPIN, IDC_AXIS_WIDTH},     {IDC_AXIS_TITLE_SIZE_SPIN, IDC_AXIS_TITLE_SIZE},
      {IDC_TICK_SIZE_SPIN, IDC_TICK_SIZE},       {IDC_PEAK_SIZE_SPIN, IDC_PEAK_SIZE},
      {IDC_TITLE_SIZE_SPIN, IDC_TITLE_SIZE},     {IDC_CURSOR_WIDTH_SPIN, IDC_CURSOR_WIDTH},
      {IDC_CURSOR_SIZE_SPIN, IDC_CURSOR_SIZE}};
  // The capture is written edit = edit because C++17 doesn't let a lambda capture a structured
  // binding by its plain name.
  for (const auto& [spin, edit] : buddies)
    onNotify(spin, Notify::deltaPos, [this, edit = edit](const Notification& n) {
      StepBuddy(*this, n, edit);
      SetModified(true);
    });
}

BOOL VXGenericSetupPage::OnInitDialog() {
  Controls& c = controls();
  FillColors(c,
             {IDC_AXIS_COLOR, IDC_TRACE_COLOR, IDC_AXIS_TITLE_COLOR, IDC_TICK_COLOR, IDC_PEAK_COLOR, IDC_CURSOR_COLOR});
  FillFixed(c, IDC_LINE_TYPE, kLineTypes);
  FillFixed(c, IDC_CURSOR_TYPE, kCursorTypes);
  FillFixed(c, IDC_CURSOR_Y_LABEL, kCursorYLabels);
  FillFixed(c, IDC_CURSOR_XX_LABEL, kCursorXXLabels);
  FillFixed(c, IDC_CURSOR_LINE_STYLE, kLineStyles);
  return VXGraphSetupPageBase::OnInitDialog();
}

BOOL VXGenericSetupPage::OnSetActive() {
  Controls& c = controls();
  const struct {
    int spin, min, max;
  } ranges[] = {{IDC_TRACE_NUMBER_SPIN, 0, 50}, {IDC_LINE_WIDTH_SPIN, 0, 20},   {IDC_AXIS_WIDTH_SPIN, -1, 20},
                {IDC_TITLE_SIZE_SPIN, 1, 72},   {IDC_PEAK_SIZE_SPIN, 1, 72},    {IDC_AXIS_TITLE_SIZE_SPIN, 1, 72},
                {IDC_TICK_SIZE_SPIN, 1, 72},    {IDC_CURSOR_WIDTH_SPIN, 0, 20}, {IDC_CURSOR_SIZE_SPIN, 1, 72}};
  for (const auto& r : ranges) c.setRange(r.spin, r.min, r.max);
  // The five font boxes are always filled together, so the peak box stands for all of them in this
  // test.
  if (c.itemCount(IDC_PEAK_FONT) == 0)
    FillFonts({{IDC_TITLE_FONT, m_nTitleFont},
               {IDC_AXIS_TITLE_FONT, m_nAxisTitleFont},
               {IDC_TICK_FONT, m_nTickLabelFont},
               {IDC_CURSOR_FONT, m_nCursorFont},
               {IDC_PEAK_FONT, m_nPeakLabelFont}});
  const BOOL active = VXGraphSetupPageBase::OnSetActive();
  // The enabling reads check boxes and selections, so it runs after the base activation and again
  // on each return to the page.
  ApplyTickLabelEnabling();
  ApplyCursorEnabling();
  return active;
}

void VXGenericSetupPage::ApplyTickLabelEnabling() {
  const bool on = IsDlgButtonChecked(IDC_SHOW_TICK_LABELS) != 0;
  for (int id :
       {IDC_TICK_COLOR, IDC_TICK_FONT, IDC_TICK_SIZE, IDC_TICK_SIZE_SPIN, IDC_TICK_BOLD, IDC_TICK_ITAL, IDC_TICK_UNDER})
    EnableControl(id, on);
}

// With the cursor off, everything but its switch is disabled. With it on, type 4 opens both label
// boxes, types 1 and 2 just the Y label, and type 3 just the XX label. The width needs line style
// 0 as well. With no type selected, both label boxes stay disabled.
void VXGenericSetupPage::ApplyCursorEnabling() {
  const bool on = IsDlgButtonChecked(IDC_SHOW_DATA_CURSOR) != 0;
  const int type = controls().curSel(IDC_CURSOR_TYPE);
  const bool solid = controls().curSel(IDC_CURSOR_LINE_STYLE) == 0;
  EnableControl(IDC_CURSOR_TYPE, on);
  EnableControl(IDC_CURSOR_Y_LABEL, on && (type == 1 || type == 2 || type == 4));
  EnableControl(IDC_CURSOR_XX_LABEL, on && (type == 3 || type == 4));
  EnableControl(IDC_CURSOR_WIDTH, on && solid);
  EnableControl(IDC_CURSOR_WIDTH_SPIN, on && solid);
  for (int id : {IDC_CURSOR_LINE_STYLE, IDC_CURSOR_COLOR, IDC_CURSOR_FONT, IDC_CURSOR_SIZE, IDC_CURSOR_SIZE_SPIN,
                 IDC_CURSOR_BOLD, IDC_CURSOR_ITAL, IDC_CURSOR_UNDER})
    EnableControl(id, on);
}

void VXGenericSetupPage::CorrectWidth(int id) {
  // A blank width counts as 0 and 25 becomes 20. For the axis and the cursor, a negative width
  // becomes 0.
  int width = std::min(ReadInt(id, 0), 20);
  if (id == IDC_LINE_WIDTH) {
    if (controls().curSel(IDC_LINE_TYPE) == 1 && width < 1) width = 1;  // a bar needs a width
  } else if (width < 0) {
    width = 0;
  }
  SetDlgItemText(id, std::to_string(width));
}

void VXGenericSetupPage::DoDataExchange(DataExchange* dx) {
  // CorrectWidth acts only on user events, so a bar loaded with width 0 is raised to 1 here,
  // before the width reaches its edit.
  if (!dx->saving() && m_nLineType == 1 && m_nLineWidth < 1) m_nLineWidth = 1;
  DDX_Text(dx, IDC_TRACE_NUMBER, m_nTraceNumber);
  DDV_MinMaxUInt(dx, m_nTraceNumber, 0, 15);
  DDX_Text(dx, IDC_LINE_WIDTH, m_nLineWidth);
  DDX_CBIndex(dx, IDC_AXIS_COLOR, m_nAxisColor);
  DDX_Text(dx, IDC_AXIS_WIDTH, m_nAxisWidth);
  DDX_CBIndex(dx, IDC_LINE_TYPE, m_nLineType);
  DDX_CBIndex(dx, IDC_TRACE_COLOR, m_nTraceColor);
  DDX_CBIndex(dx, IDC_AXIS_TITLE_COLOR, m_nAxisTitleColor);
  DDX_CBIndex(dx, IDC_AXIS_TITLE_FONT, m_nAxisTitleFont);
  DDX_Text(dx, IDC_AXIS_TITLE_SIZE, m_nAxisTitleSize);
  DDX_Check(dx, IDC_AXIS_TITLE_BOLD, m_bAxisTitleBold);
  DDX_Check(dx, IDC_AXIS_TITLE_ITAL, m_bAxisTitleItal);
  DDX_Check(dx, IDC_AXIS_TITLE_UNDER, m_bAxisTitleUnder);
  DDX_Check(dx, IDC_SHOW_TICK_LABELS, m_bShowTickLabels);
  DDX_CBIndex(dx, IDC_TICK_COLOR, m_nTickLabelColor);
  DDX_CBIndex(dx, IDC_TICK_FONT, m_nTickLabelFont);
  DDX_Text(dx, IDC_TICK_SIZE, m_nTickLabelSize);
  DDX_Check(dx, IDC_TICK_BOLD, m_bTickLabelBold);
  DDX_Check(dx, IDC_TICK_ITAL, m_bTickLabelItal);
  DDX_Check(dx, IDC_TICK_UNDER, m_bTickLabelUnder);
  DDX_Check(dx, IDC_PEAK_BOLD, m_bPeakLabelBold);
  DDX_Check(dx, IDC_PEAK_ITAL, m_bPeakLabelItal);
  DDX_Check(dx, IDC_PEAK_UNDER, m_bPeakLabelUnder);
  DDX_CBIndex(dx, IDC_PEAK_COLOR, m_nPeakLabelColor);
  DDX_CBIndex(dx, IDC_PEAK_FONT, m_nPeakLabelFont);
  DDX_Text(dx, IDC_PEAK_SIZE, m_nPeakLabelSize);
  DDX_Check(dx, IDC_SHOW_DATA_CURSOR, m_bShowDataCursor);
  DDX_Check(dx, IDC_SHOW_GRID, m_bShowGrid);
  DDX_Check(dx, IDC_TITLE_BOLD, m_bTitleBold);
  DDX_Check(dx, IDC_TITLE_ITAL, m_bTitleItal);
  DDX_Check(dx, IDC_TITLE_UNDER, m_bTitleUnder);
  DDX_Text(dx, IDC_GRAPH_NAME, m_strGraphName);
  DDX_CBIndex(dx, IDC_TITLE_FONT, m_nTitleFont);
  DDX_Text(dx, IDC_TITLE_SIZE, m_nTitleSize);
  DDX_Check(dx, IDC_RIGHT_Y_AXIS, m_bShowRightYAxis);
  DDX_Radio(dx, {IDC_COMPRESSION_MAX, IDC_COMPRESSION_AVERAGE, IDC_COMPRESSION_SUM}, m_nCompression);
  DDX_Text(dx, IDC_CURSOR_WIDTH, m_nCursorWidth);
  DDX_CBIndex(dx, IDC_CURSOR_COLOR, m_nCursorColor);
  DDX_CBIndex(dx, IDC_CURSOR_TYPE, m_nCursorType);
  DDX_CBIndex(dx, IDC_CURSOR_Y_LABEL, m_nCursorYLabel);
  DDX_Check(dx, IDC_CURSOR_BOLD, m_bCursorBold);
  DDX_CBIndex(dx, IDC_CURSOR_FONT, m_nCursorFont);
  DDX_Text(dx, IDC_CURSOR_SIZE, m_nCursorSize);
  DDX_Check(dx, IDC_CURSOR_ITAL, m_bCursorItal);
  DDX_Check(dx, IDC_CURSOR_UNDER, m_bCursorUnder);
  DDX_CBIndex(dx, IDC_CURSOR_XX_LABEL, m_nCursorXXLabel);
  DDX_CBIndex(dx, IDC_CURSOR_LINE_STYLE, m_nCursorLineStyle);
  // One set of settings for all graphs: the view page's choice as it was last exchanged.
  VXGraphOptsSheet* sheet = Sheet();
  if (!sheet || !sheet->ViewPage().m_bSameSettings) return;
  // The casts copy just the VXGraphPageValues part, so each page keeps its own caption and font
  // list. The font indices stay meaningful because the sheet's pages share one list. This runs on
  // loading as well as on saving.
  for (int i = 0; i < sheet->GraphPageCount(); ++i)
    static_cast<VXGraphPageValues&>(*sheet->GraphPage(i)) = static_cast<const VXGraphPageValues&>(*this);
}

// The one place that maps a font selector to its field. An unknown selector gives null, which
// makes SetFontByName do nothing and GetFontName return null.
int32_t* VXGenericSetupPage::FontField(int which) {
  switch (which) {
    case kTitleFont:
      return &m_nTitleFont;
    case kAxisTitleFont:
      return &m_nAxisTitleFont;
    case kTickLabelFont:
      return &m_nTickLabelFont;
    case kPeakLabelFont:
      return &m_nPeakLabelFont;
    case kCursorFont:
      return &m_nCursorFont;
    default:
      return nullptr;
  }
}

void VXGenericSetupPage::SetFontByName(const char* name, int which) {
  if (int32_t* field = FontField(which)) *field = ChooseFont(name);
}

const char* VXGenericSetupPage::GetFontName(int which) const {
  // The const_cast lets the getter share FontField with the setter; the field is only read here.
  const int32_t* field = const_cast<VXGenericSetupPage*>(this)->FontField(which);
  return field ? m_pFonts->NameAt(*field) : nullptr;
}

// --- sheet ----------------------------------------------------------------------------------------------------

VXGraphOptsSheet::VXGraphOptsSheet(TargetHandle parent, unsigned graphPages)
    : PropertySheet("Graph and Plot Options", parent) {
  // Without a parent, or with too many graphs, the sheet is left without pages and m_pViewPage
  // stays null.
  if (!parent || graphPages > unsigned(kMaxGraphPages)) return;
  // One list for all pages, so a font index means the same face on every page.
  std::shared_ptr<GraphFontList> fonts = GraphFontList::Build();
  m_pViewPage = std::make_unique<VXViewSetupPage>(fonts);
  AddPage(m_pViewPage.get());
  for (unsigned i = 0; i < graphPages; ++i) {
    // Titles count from 1 and indices from 0, so GraphPage(0) is "Graph #1 Setup". The sheet's
    // members own the pages and AddPage receives a plain pointer; unique_ptr keeps each address
    // fixed while the vector grows.
    m_GraphPages.push_back(std::make_unique<VXGenericSetupPage>(int(i) + 1, fonts));
    AddPage(m_GraphPages.back().get());
  }
  m_nGraphPages = int16_t(graphPages);
}

VXGenericSetupPage* VXGraphOptsSheet::GraphPage(int index) const {
  return index >= 0 && index < m_nGraphPages ? m_GraphPages[size_t(index)].get() : nullptr;
}

std::string VXGraphOptsSheet::WindowCaption() const {
  return m_strCaptionPrefix.empty() ? caption() : m_strCaptionPrefix + " - " + caption();
}

void VXGraphOptsSheet::OnApplyNow() {
  const int active = GetActiveIndex();
  for (int i = 0; i < GetPageCount(); ++i) {
    // Font boxes are filled in OnSetActive, so a page is made active before its controls are read;
    // one the user hasn't opened would otherwise have no fonts to select from.
    SetActivePage(i);
    GetPage(i)->UpdateData(TRUE);
  }
  SetActivePage(active);
  // Sent after the loop, so the owner finds the values of all pages exchanged and the user's page
  // active again.
  send(owner(), WM_COMMAND, kApplyCommand);
  CancelToClose();
  // Cleared last, so that a modified flag raised during the page changes above doesn't outlive the
  // apply.
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->SetModified(false);
}
