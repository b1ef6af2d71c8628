/*
 * Keeps peak labels in two layers: records of what a caller asked for, and a fixed pool of kit
 * objects that draw them. Records are sorted, then thinned so that crowded ones lose their visible
 * flag. Pool slots are taken in order by Step, and the current one gets its lines through
 * PlaceCurrent. The layers do not call each other, so the caller carries text and positions from
 * record to slot. CreateAll has to run before a slot can draw, and without a kit the drawing
 * methods do nothing.
 */
#include "graph/PeakLabels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/QtText.h"

namespace {
constexpr uint16_t kLabelAlignment = 8;     // above the anchor
constexpr uint16_t kVerticalAlignment = 0;  // rising from the anchor
}  // namespace

// --- records ----------------------------------------------------------------------------------------------------

void VXPeakLabelList::AddLabel(uint16_t trace, double x, double y, const char* text, const char* text2, uint16_t color,
                               double leftX, double leftY, double rightX, double rightY, uint16_t kind) {
  auto r = std::make_unique<VXPeakLabelElement>();
  r->m_strText = text ? text : "";
  r->m_strText2 = text2 ? text2 : "";
  // Both heights start at y, so a later move of the label leaves the key of the height sort alone.
  r->m_rLabelY = r->m_rApexY = y;
  r->m_rX = x;
  r->m_nTrace = trace;
  r->m_nPeakKind = kind;
  r->m_rLeftX = leftX, r->m_rLeftY = leftY, r->m_rRightX = rightX, r->m_rRightY = rightY;
  r->m_nColor = color;
  m_Records.push_back(std::move(r));
}

// The copy keeps the visible flag and the label height as the layout left them, while AddLabel
// starts with a shown record.
void VXPeakLabelList::AddCopy(const VXPeakLabelElement& record) {
  m_Records.push_back(std::make_unique<VXPeakLabelElement>(record));
}

// The list keeps ownership. The pointer survives a sort, which moves the owning pointers and not
// the records, but not the removal of its record.
VXPeakLabelElement* VXPeakLabelList::GetAt(int32_t index) const {
  return index >= 0 && index < GetCount() ? m_Records[size_t(index)].get() : nullptr;
}

int VXPeakLabelList::CopyAt(int32_t index, VXPeakLabelElement& out) const {
  const VXPeakLabelElement* r = GetAt(index);
  if (!r) return 0;
  out = *r;
  return 1;
}

void VXPeakLabelList::RemoveAt(int32_t index) {
  if (GetAt(index)) m_Records.erase(m_Records.begin() + index);
}

void VXPeakLabelList::RemoveTrace(uint16_t trace) {
  // The sort runs even when no record belongs to the trace, so an index held by a caller may name
  // another record afterwards.
  Sort(0, GetCount());
  std::erase_if(m_Records, [trace](const auto& r) { return r->m_nTrace == trace; });
}

void VXPeakLabelList::RemoveAll() {
  while (!m_Records.empty()) m_Records.pop_back();
}

void VXPeakLabelList::ShowAll() {
  for (const auto& r : m_Records) r->m_bVisible = 1;
}

void VXPeakLabelList::Sort(int32_t first, int32_t n) {
  // The count is subtracted rather than added to first, so a huge n cannot overflow the sum.
  if (first < 0 || n < 2 || first > GetCount() - n) return;
  // A NaN key sorts last, so the comparison stays a strict weak order.
  const auto less = [this](const auto& a, const auto& b) {
    const double ka = Key(*a), kb = Key(*b);
    if (std::isnan(kb)) return !std::isnan(ka);
    return ka < kb;
  };
  std::sort(m_Records.begin() + first, m_Records.begin() + first + n, less);
}

// Records added afterwards go to the end and stay unsorted until the next sort.
void VXPeakLabelList::SortBy(int32_t key) {
  m_nSortKey = key;
  Sort(0, GetCount());
}

// Walking from the back lets the later record win, which after a height sort is the higher peak.
// With dx 2 and records at x 10 (height 5) and x 11 (height 9), 11 stays and 10 is hidden. Hidden
// records are skipped and never shown again here, so a fresh layout needs ShowAll first.
int32_t VXPeakLabelList::Thin(double xmin, double xmax, double dx) {
  // The x values kept so far, per trace, in order: each test is one logarithmic search.
  std::map<uint16_t, std::multiset<double>> kept;
  int32_t top = -1;
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    VXPeakLabelElement& r = *m_Records[size_t(i)];
    if (!r.m_bVisible) continue;
    // The negated test also catches a NaN x, which would break the order of the set below.
    if (!(xmin <= r.m_rX && r.m_rX <= xmax)) {
      r.m_bVisible = 0;
      continue;
    }
    std::multiset<double>& set = kept[r.m_nTrace];
    // This is the smallest kept x not below x - dx. If it lies beyond x + dx, no kept label of the
    // trace is near; a distance of exactly dx counts as near.
    const auto near = set.lower_bound(r.m_rX - dx);
    if (near != set.end() && *near <= r.m_rX + dx) {
      r.m_bVisible = 0;
      continue;
    }
    set.insert(r.m_rX);
    if (top < 0) top = i;
  }
  return top;
}

// --- one label slot ---------------------------------------------------------------------------------------------

VXGraphPeakLabel::~VXGraphPeakLabel() { DeleteObjects(); }

// Also runs from the destructor, so the graph must still be able to answer Kit() when its slots
// go.
void VXGraphPeakLabel::DeleteObjects() {
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!kit) return;
  for (const uint16_t id : {m_hLeft, m_hRight, m_hBase, m_hSpare, m_hText}) kit->deleteObject(id);
  m_hLeft = m_hRight = m_hBase = m_hSpare = m_hText = 0;
}

void VXGraphPeakLabel::CreateObjects(int orientation) {
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!kit) return;
  // A second call replaces the slot's objects instead of leaving the old ones in the kit.
  DeleteObjects();
  for (uint16_t* line : {&m_hLeft, &m_hRight, &m_hBase, &m_hSpare})
    *line = kit->addLine(chart::Axis::X, chart::Axis::RightY, 0.0, 0.0, 0.0, 0.0);
  // The alignment has to fit the angle: 900 makes the text rise from its anchor, while level and
  // slanted text sit above it.
  m_hText = kit->addText(chart::Axis::X, chart::Axis::RightY, QString(), 0.0, 0.0,
                         orientation == 900 ? kVerticalAlignment : kLabelAlignment);
  chart::Font font = kit->font(m_hText);
  font.angle = orientation;
  kit->setFont(m_hText, font);
}

void VXGraphPeakLabel::ShowText(int show) {
  if (chart::GraphWidget* kit = m_pGraph->Kit()) kit->showObject(m_hText, show != 0);
}

void VXGraphPeakLabel::ShowLines(int show) {
  if (chart::GraphWidget* kit = m_pGraph->Kit())
    for (const uint16_t id : {m_hLeft, m_hRight, m_hBase, m_hSpare}) kit->showObject(id, show != 0);
}

void VXGraphPeakLabel::SetText(const char* text, uint16_t color, double x, double y) {
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!kit) return;
  kit->setText(m_hText, korvane::ui::ToQt(text ? text : ""));
  kit->setLineColor(m_hText, color);
  kit->moveObject(m_hText, x, y, 0.0, 0.0);
}

void VXGraphPeakLabel::PlaceBounds(uint16_t color, uint16_t width, double yPerPixel, double xFrom, double xTo,
                                   double leftX, double leftY, double rightX, double rightY, uint16_t kind, double,
                                   double) {
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!kit) return;
  // Ten pixels in y units: 0.5 units per pixel give 5.
  const double ext = 10.0 * yPerPixel;
  const bool leftShown = xFrom <= leftX && leftX <= xTo;
  const bool rightShown = xFrom <= rightX && rightX <= xTo;
  const bool leftIsLower = leftY < rightY;  // on a tie the right point is the lower one
  const double lowY = std::min(leftY, rightY);

  // A bound rises ten pixels from its base point; for a valley-type base the upper side's bound rises from the
  // common low level to ten pixels above its own point.
  const auto placeBound = [&](uint16_t line, bool shown, double x, double y, bool lower) {
    if (!shown) {
      kit->showObject(line, false);
      return;
    }
    if (kind != 0 && !lower) {
      kit->moveObject(line, x, lowY, x, y + ext);
    } else {
      kit->moveObject(line, x, y, x, y + ext);
      kit->setLineColor(line, color);
    }
    kit->setLineWidth(line, width);
  };
  // Take base points (2, 10) and (6, 14) with an extension of 5. The left bound runs from 10 to
  // 15. The right one runs from 14 to 19 for kind 0, or from 10 to 19 for another kind, whose base
  // then lies level at 10.
  placeBound(m_hLeft, leftShown, leftX, leftY, leftIsLower);
  placeBound(m_hRight, rightShown, rightX, rightY, !leftIsLower);

  if (kind == 0) {
    kit->moveObject(m_hBase, leftShown ? leftX : xFrom, leftY, rightShown ? rightX : xTo, rightY);
  } else {
    kit->moveObject(m_hBase, leftShown ? leftX : xFrom, lowY, rightShown ? rightX : xTo, lowY);
  }
  kit->setLineColor(m_hBase, color);
  kit->setLineWidth(m_hBase, width);
  // The spare has no place in this layout, but ShowLines switches it on with the others.
  kit->showObject(m_hSpare, false);
}

void VXGraphPeakLabel::SetLineStyle(uint16_t color, uint16_t width, uint16_t style) {
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!kit) return;
  for (const uint16_t id : {m_hLeft, m_hRight, m_hBase, m_hSpare}) {
    if (color < 20) kit->setLineColor(id, color);
    if (style < 5) kit->setLineStyle(id, style);
    if (width >= 1 && width <= 19) kit->setLineWidth(id, width);
  }
}

// --- the pool ---------------------------------------------------------------------------------------------------

VXGraphPeakLabelList::VXGraphPeakLabelList(int32_t count, NQPlotGraph* graph)
    : m_nCount(std::max(count, 0)), m_pGraph(graph) {
  m_Slots.reserve(size_t(m_nCount));
  for (int32_t i = 0; i < m_nCount; ++i) m_Slots.push_back(std::make_unique<VXGraphPeakLabel>(graph));
}

VXGraphPeakLabel* VXGraphPeakLabelList::GetSlot(int32_t index) const {
  return index >= 0 && index < m_nCount ? m_Slots[size_t(index)].get() : nullptr;
}

void VXGraphPeakLabelList::CreateAll(void* owner) {
  // New texts start level, so an angle set earlier through SetFont is lost and has to be set
  // again.
  m_nOrientation = 0;
  for (const auto& slot : m_Slots) slot->CreateObjects(0);
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!kit) return;
  for (const auto& slot : m_Slots)
    if (chart::Descriptor* d = kit->descriptor(slot->m_hText)) d->owner = owner;
}

void VXGraphPeakLabelList::ShowAll(int show) {
  for (const auto& slot : m_Slots) {
    slot->ShowText(show);
    slot->ShowLines(show);
  }
}

void VXGraphPeakLabelList::HideUsed() {
  if (m_nCount == 0) return;
  // m_nCurrent is the last slot taken, or -1 for none. A slot beyond it that ShowOne made visible
  // is not hidden here.
  for (int32_t i = 0; i <= m_nCurrent && i < m_nCount; ++i) {
    m_Slots[size_t(i)]->ShowText(0);
    m_Slots[size_t(i)]->ShowLines(0);
  }
  m_nCurrent = -1;
}

// A pool of three gives slots 0, 1 and 2, and a fourth request returns 0. Taking a slot shows its
// text alone; its lines wait for PlaceCurrent.
int VXGraphPeakLabelList::Step(int show) {
  if (show) {
    if (m_nCurrent >= m_nCount - 1) return 0;
    ++m_nCurrent;
    m_Slots[size_t(m_nCurrent)]->ShowText(1);
    return 1;
  }
  if (m_nCurrent < 0) return 0;
  m_Slots[size_t(m_nCurrent)]->ShowText(0);
  m_Slots[size_t(m_nCurrent)]->ShowLines(0);
  --m_nCurrent;
  return 1;
}

// Leaves the current slot as it is. Showing brings back the text alone, while hiding takes the
// lines too.
void VXGraphPeakLabelList::ShowOne(int32_t index, int show) {
  VXGraphPeakLabel* slot = GetSlot(index);
  if (!slot) return;
  slot->ShowText(show);
  if (!show) slot->ShowLines(0);
}

void VXGraphPeakLabelList::SetText(int32_t index, const char* text, uint16_t color, double x, double y) {
  if (VXGraphPeakLabel* slot = GetSlot(index)) slot->SetText(text, color, x, y);
}

int VXGraphPeakLabelList::PlaceCurrent(uint16_t color, uint16_t width, double yPerPixel, double xFrom, double xTo,
                                       double leftX, double leftY, double rightX, double rightY, uint16_t kind,
                                       double a, double b) {
  VXGraphPeakLabel* slot = GetSlot(m_nCurrent);
  if (!slot) return 0;
  // The lines must be shown first, because PlaceBounds hides those out of view but does not show
  // the others again.
  slot->ShowLines(1);
  slot->PlaceBounds(color, width, yPerPixel, xFrom, xTo, leftX, leftY, rightX, rightY, kind, a, b);
  return 1;
}

QRect VXGraphPeakLabelList::GetTextRect(int32_t index) const {
  const VXGraphPeakLabel* slot = GetSlot(index);
  chart::GraphWidget* kit = m_pGraph->Kit();
  if (!slot || !kit) return QRect();
  // The kit's rectangle is already upright for turned text.
  const QRectF f = kit->objectRect(slot->m_hText);
  const double w = kit->width(), h = kit->height();
  const auto px = [](double v) { return int(std::lround(std::clamp(v, -1e6, 1e6))); };
  // The kit's fractions are scaled to pixels, and QRect's right and bottom are inclusive, hence
  // the - 1. From 0.1 to 0.2 of a 500 pixel width gives 50 to 99, which is 50 pixels.
  return QRect(QPoint(px(f.left() * w), px(f.top() * h)), QPoint(px(f.right() * w) - 1, px(f.bottom() * h) - 1));
}

// Style comes before width here, but after it in the slot's method; both are uint16_t, so the
// compiler does not notice a swap.
void VXGraphPeakLabelList::SetLineStyle(uint16_t color, uint16_t style, uint16_t width) {
  for (const auto& slot : m_Slots) slot->SetLineStyle(color, width, style);
}

void VXGraphPeakLabelList::SetFont(const char* face, int size, int bold, int italic, int underline, int orientation) {
  chart::GraphWidget* kit = m_pGraph->Kit();
  m_nOrientation = orientation;
  if (!kit) return;
  chart::Font font;
  font.face = korvane::ui::ToQt(face ? face : "");
  font.size = size;
  font.angle = orientation;
  font.weight = bold ? 700 : 400;
  font.italic = italic != 0;
  font.underline = underline != 0;
  for (const auto& slot : m_Slots) {
    kit->setFont(slot->m_hText, font);
    // Keeps the alignment in step with the new angle, by the same rule as CreateObjects.
    if (chart::Descriptor* d = kit->descriptor(slot->m_hText))
      d->alignment = orientation == 900 ? kVerticalAlignment : kLabelAlignment;
  }
}

// 0 stands for an unknown slot as well as for one whose objects are not made yet.
uint16_t VXGraphPeakLabelList::GetTextObject(int32_t index) const {
  const VXGraphPeakLabel* slot = GetSlot(index);
  return slot ? slot->m_hText : 0;
}
