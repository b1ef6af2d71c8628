/*
 * Shows one mass spectrum on a hosted plot control and turns left-button drags into zooms.
 * CreatePlot has to run first, since it creates the control and hooks up its mouse events;
 * DoSetSpectrum then loads the arrays and sets the full range. A button release ends in DoZoomTo
 * or DoZoomOut, which change this display and pass the range on to the linked ones. The spectrum
 * is only borrowed, and links are raw pointers kept in step on both sides until DestroyDisplay
 * drops them.
 */
#include "toolkit_client/ui/ZTSpectrumDisplay.h"

#include "platform/com/SafeArray.h"
#include "toolkit_client/CZTMassSpectrum.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using korvane::com::ComPtr;
using korvane::com::SafeArray;
using korvane::com::SafeArrayData;
using korvane::com::Variant;

namespace {

constexpr UINT kPlotId = 1001;
constexpr DWORD kPlotStyle = 0x50800000;  // child, visible, bordered

// Switches the plot's redraw off for a batch of puts and on again afterwards, also when a put throws.
class RedrawOff {
 public:
  explicit RedrawOff(CZTDataPlot& plot) : plot_(plot) { plot_.SetEnableRedraw(FALSE); }
  ~RedrawOff() {
    // A destructor is noexcept by default, so an exception leaving it would end the program, even
    // while a failed put is being unwound.
    try {
      plot_.SetEnableRedraw(TRUE);
    } catch (...) {
      // The batch's own failure is the one the caller hears about.
    }
  }

 private:
  CZTDataPlot& plot_;
};

// The spectrum object behind a client, whose arrays are read through its own interface.
ComPtr<IZTMassSpectrum> SpectrumObject(const CZTMassSpectrum& spectrum) {
  ComPtr<IZTMassSpectrum> object;
  IDispatch* dispatch = spectrum;  // one reference for us
  if (dispatch) {
    // The result is not checked: when the interface is missing, object stays null and ReadArray
    // returns an empty Variant.
    dispatch->QueryInterface(object.GetAddressOf());
    dispatch->Release();
  }
  return object;
}

enum class SpectrumArray { kMasses, kIntensities, kColors };

// The spectrum object's own array VARIANT, or an empty one when it cannot be read.
Variant ReadArray(const CZTMassSpectrum& spectrum, SpectrumArray which) {
  ComPtr<IZTMassSpectrum> object = SpectrumObject(spectrum);
  Variant v;
  if (!object) return v;
  HRESULT hr = E_FAIL;
  switch (which) {
    case SpectrumArray::kMasses:
      hr = object->get_MassArray(v.Out());
      break;
    case SpectrumArray::kIntensities:
      hr = object->get_IntensityArray(v.Out());
      break;
    case SpectrumArray::kColors:
      hr = object->get_ColorArray(v.Out());
      break;
  }
  // Folds both outcomes into one, so callers need only ask IsEmpty: a getter that succeeds without
  // delivering an array counts as no data.
  if (FAILED(hr) || !(v.vt & VT_ARRAY)) v.Clear();
  return v;
}

}  // namespace

ZTSpectrumDisplay::ZTSpectrumDisplay(std::vector<LONG> colors, bool minimumFromSpectrum)
    : m_colors(std::move(colors)), m_minimumFromSpectrum(minimumFromSpectrum) {}

ZTSpectrumDisplay::~ZTSpectrumDisplay() { DestroyDisplay(); }

int ZTSpectrumDisplay::CreatePlot(QWidget* host) {
  if (!m_plot.Create("MSSpectrum", kPlotStyle, host->rect(), host, kPlotId)) return -1;
  // The handlers take x, y, the inside flag and the world position in that order. An event with
  // fewer than five arguments is dropped, as reading a[4] would run past the vector.
  m_plot.OnEvent(1, [this](const std::vector<Variant>& a) {
    if (a.size() >= 5)
      OnLButtonDown(a[0].ToLong(), a[1].ToLong(), a[2].ToLong() != 0, a[3].ToDouble(), a[4].ToDouble());
  });
  m_plot.OnEvent(2, [this](const std::vector<Variant>& a) {
    if (a.size() >= 5) OnLButtonUp(a[0].ToLong(), a[1].ToLong(), a[2].ToLong() != 0, a[3].ToDouble(), a[4].ToDouble());
  });
  {
    RedrawOff batch(m_plot);
    m_plot.SetEnabled(TRUE);
    m_plot.SetTitleText("MS Spectrum");
    m_plot.SetTitleColor(0xFF0000);
    m_plot.SetAxisLabelX("m/Z");
    m_plot.SetAxisLabelY("Count");
    m_plot.SetAxisAutoTickX(TRUE);
    m_plot.SetAxisAutoTickY(TRUE);
    m_plot.SetAxisRangeStyleX(1);
    m_plot.SetAxisRangeStyleY(0);
    m_plot.SetAxisForceZeroY(TRUE);
    m_plot.SetAxisTickDecimalPlacesY(0);
    m_plot.SetDataColorDefault(0xFF0000);
    m_plot.SetSelectionColor(0x0000FF);
    m_plot.SetAxisRangeMinimumX(m_selStart);
    m_plot.SetAxisRangeMaximumX(m_selEnd);
    m_plot.SetDisplayRangeMinimumX(m_selStart);
    m_plot.SetDisplayRangeMaximumX(m_selEnd);
    m_plot.SetPlotStyle(1);
    // The table is counted from 1, so m_colors[0] becomes element 1. The inner scope ends the
    // element access before Detach hands the array to the Variant.
    SafeArray table = SafeArray::Vector(VT_I4, static_cast<ULONG>(m_colors.size()), 1);
    {
      SafeArrayData<LONG> data(table.Get());
      std::copy(m_colors.begin(), m_colors.end(), data.begin());
    }
    m_plot.SetDataColors(Variant::FromArray(table.Detach()));
  }
  return 0;
}

void ZTSpectrumDisplay::DestroyDisplay() {
  // Both directions have to go: this call takes the display out of the back lists of those it
  // links to, the loop below out of the link lists of those that link to it. An entry left behind
  // would dangle, and the next zoom over there would call into a dead object.
  DoClearAllLinks();
  for (ZTSpectrumDisplay* source : m_linkedFrom) std::erase(source->m_links, this);
  m_linkedFrom.clear();
  m_plot.Destroy();
  // The host window may go after this object; the plot must not be freed twice.
  m_plot.setParent(nullptr);
}

void ZTSpectrumDisplay::DoSetSpectrum(const CZTMassSpectrum* spectrum, double low, double high) {
  // Null only forgets the spectrum: the plot keeps its data, and later zooms fall back to
  // putYRange's 0 to 100.
  if (!spectrum) {
    m_pSpectrum = nullptr;
    return;
  }
  // When neither bound is at or above 0, NaN included, the range comes from the spectrum; one such
  // bound is enough to take both as given. Masses from 103 to 1999.6 become 100 to 2024: 103 * 0.2
  // truncates to 20, times 5, and 1999.6 + 25 loses its fraction.
  if (!(low >= 0 || high >= 0)) {
    double lo = -1.0, hi = -1.0;
    spectrum->GetMassRange(lo, hi);
    low = 5.0 * std::trunc(lo * 0.2);
    high = std::trunc(hi + 25.0);
    if (low < 0) low = 0.0;
  }
  m_selStart = m_fullLow = low;
  m_selEnd = m_fullHigh = high;

  Variant masses = ReadArray(*spectrum, SpectrumArray::kMasses);
  Variant intensities = masses.IsEmpty() ? Variant() : ReadArray(*spectrum, SpectrumArray::kIntensities);
  if (!masses.IsEmpty() && !intensities.IsEmpty()) {
    RedrawOff batch(m_plot);
    m_plot.SetData(masses, intensities);
    m_plot.SetAxisRangeMinimumX(low);
    m_plot.SetAxisRangeMaximumX(high);
    m_plot.SetDisplayRangeMinimumX(low);
    m_plot.SetDisplayRangeMaximumX(high);
    m_plot.SetAxisRangeMinimumY(0.0);
    if (spectrum->GetUsesColor()) ApplyColorIndices(spectrum);
    m_plot.SetPlotStyle(spectrum->GetIsCentroid() ? 1 : 2);
  }
  // The pointer is kept, not a copy: putYRange asks it for intensities at later zooms, so the
  // spectrum must live until it is replaced or cleared with null.
  m_pSpectrum = spectrum;
}

void ZTSpectrumDisplay::DoSetColorIndices(const CZTMassSpectrum* spectrum) {
  if (!spectrum || spectrum->GetCount() <= 0) return;
  Variant colors = ReadArray(*spectrum, SpectrumArray::kColors);
  if (colors.IsEmpty()) return;
  m_plot.SetColorIndices(colors);
}

void ZTSpectrumDisplay::putYRange(double low, double high, bool minimum) {
  double top = 100.0, bottom = 0.0;
  if (m_pSpectrum) {
    top = m_pSpectrum->MaxIntensityInMassRange(low, high);
    if (minimum && m_minimumFromSpectrum && !m_pSpectrum->GetIsCentroid())
      bottom = m_pSpectrum->MinIntensityInMassRange(low, high);
  }
  m_plot.SetDisplayRangeMaximumY(top);
  m_plot.SetDisplayRangeMinimumY(bottom);
}

void ZTSpectrumDisplay::ZoomToAux(double low, double high, bool minimum) {
  {
    RedrawOff batch(m_plot);
    m_plot.SetDisplayRangeMinimumX(low);
    m_plot.SetDisplayRangeMaximumX(high);
    putYRange(low, high, minimum);
  }
  // Comes after the puts, so one that throws leaves the zoom memory as it was. From a full range
  // of 0 to 1000, zooming to 200-400 and then to 250-300 remembers first 0-1000 and then 200-400.
  if (m_bZoomed) {
    m_prevLow = m_zoomLow;
    m_prevHigh = m_zoomHigh;
  } else {
    m_prevLow = m_fullLow;
    m_prevHigh = m_fullHigh;
    m_bZoomed = true;
  }
  m_zoomLow = low;
  m_zoomHigh = high;
}

void ZTSpectrumDisplay::DoZoomTo(double low, double high, bool minimum) {
  // A range that is not a range (NaN, reversed) would leave every linked display on garbage bounds.
  if (!(low <= high)) return;
  ZoomToAux(low, high, minimum);
  // Linked displays get ZoomToAux rather than DoZoomTo, so a zoom travels one link only and two
  // displays linked to each other do not call back and forth without end.
  for (ZTSpectrumDisplay* other : std::vector<ZTSpectrumDisplay*>(m_links)) other->ZoomToAux(low, high, minimum);
}

void ZTSpectrumDisplay::DoZoomOut() {
  if (m_bZoomed) {
    // The flag is cleared after DoZoomTo because ZoomToAux sets it. With 200-400 remembered and
    // 250-300 shown, the first zoom-out shows 200-400, and the next one, finding the flag off,
    // goes to the full range.
    DoZoomTo(m_prevLow, m_prevHigh, true);
    m_bZoomed = false;
    return;
  }
  {
    RedrawOff batch(m_plot);
    m_plot.SetDisplayRangeMinimumX(m_fullLow);
    m_plot.SetDisplayRangeMaximumX(m_fullHigh);
    putYRange(m_fullLow, m_fullHigh, true);
    m_selStart = m_fullLow;
    m_selEnd = m_fullHigh;
  }
  for (ZTSpectrumDisplay* other : std::vector<ZTSpectrumDisplay*>(m_links))
    other->ZoomToAux(m_fullLow, m_fullHigh, true);
}

void ZTSpectrumDisplay::DoDrawTo(QPainter* painter, const QRect& rect) {
  if (painter && m_plot.HasControl()) m_plot.Control()->Draw(*painter, rect);
}

void ZTSpectrumDisplay::DoOnSize(int cx, int cy) {
  if (m_plot.HasControl()) {
    m_plot.setGeometry(0, 0, cx, cy);
    m_plot.update();
  }
}

bool ZTSpectrumDisplay::DoLink(ZTSpectrumDisplay* other) {
  if (!other) return false;
  // A link is one-way, so two displays that should follow each other must each link the other.
  // Linking twice succeeds without a second entry, which keeps one back entry per link for
  // DoUnlink to erase.
  if (std::find(m_links.begin(), m_links.end(), other) != m_links.end()) return true;
  m_links.push_back(other);
  other->m_linkedFrom.push_back(this);
  return true;
}

bool ZTSpectrumDisplay::DoUnlink(ZTSpectrumDisplay* other) {
  if (!other) return false;
  auto it = std::find(m_links.begin(), m_links.end(), other);
  if (it == m_links.end()) return false;
  m_links.erase(it);
  auto back = std::find(other->m_linkedFrom.begin(), other->m_linkedFrom.end(), this);
  if (back != other->m_linkedFrom.end()) other->m_linkedFrom.erase(back);
  return true;
}

bool ZTSpectrumDisplay::DoClearAllLinks() {
  for (ZTSpectrumDisplay* other : m_links) {
    auto back = std::find(other->m_linkedFrom.begin(), other->m_linkedFrom.end(), this);
    if (back != other->m_linkedFrom.end()) other->m_linkedFrom.erase(back);
  }
  m_links.clear();
  return true;
}

void ZTSpectrumDisplay::OnLButtonDown(LONG x, LONG y, BOOL inside, double worldX, double /*worldY*/) {
  // A press reported as not inside starts no band, so the release that follows is ignored as well.
  if (!inside) return;
  m_selStart = worldX;
  m_startPixel = x;
  m_plot.RubberBandStart(x, y, 1, TRUE);
  m_bRubberBand = true;
}

void ZTSpectrumDisplay::OnLButtonUp(LONG x, LONG /*y*/, BOOL /*inside*/, double worldX, double /*worldY*/) {
  if (!m_bRubberBand) return;
  m_bRubberBand = false;
  m_plot.RubberBandEnd();
  // A drag of up to 5 pixels either way counts as a click and zooms out. Widening to 64 bits keeps
  // the difference of two LONGs from overflowing.
  if (std::abs(int64_t{x} - m_startPixel) <= 5) {
    DoZoomOut();
    return;
  }
  // m_selEnd has to be worked out first, while m_selStart still holds the press: a drag from 500
  // back to 300 gives 500 and then 300, but the other order would give 300 twice.
  m_selEnd = std::max(m_selStart, worldX);
  m_selStart = std::min(m_selStart, worldX);
  DoZoomTo(m_selStart, m_selEnd, true);
}
