// The state and behaviour shared by the spectrum view and the spectrum window: one CZTMassSpectrum on a hosted
// data plot, rubber-band zoom with the left button, one remembered zoom, zooms passed on to linked displays.
// Links are guarded: a display being destroyed leaves the link list of every display that links to it.
#pragma once

#include "toolkit_client/ui/CZTDataPlot.h"

#include <vector>

class CZTMassSpectrum;
class QPainter;

class ZTSpectrumDisplay {
 public:
  ZTSpectrumDisplay(const ZTSpectrumDisplay&) = delete;
  ZTSpectrumDisplay& operator=(const ZTSpectrumDisplay&) = delete;

  // Zooms this display only: X to [low, high], Y from 0 (or, where the display allows it and minimum is set, the
  // spectrum's least intensity there) to its greatest intensity there; remembers the zoom it leaves.
  void ZoomToAux(double low, double high, bool minimum);

  CZTDataPlot& plot() { return m_plot; }
  const CZTMassSpectrum* spectrum() const { return m_pSpectrum; }
  double fullLow() const { return m_fullLow; }
  double fullHigh() const { return m_fullHigh; }
  double selectionStart() const { return m_selStart; }
  double selectionEnd() const { return m_selEnd; }
  bool zoomRemembered() const { return m_bZoomed; }
  bool rubberBanding() const { return m_bRubberBand; }
  size_t linkCount() const { return m_links.size(); }

 protected:
  // colors: the colour table handed to the plot at creation; minimumFromSpectrum: whether a zoom with the
  // minimum flag may start Y above 0 for profile data.
  ZTSpectrumDisplay(std::vector<LONG> colors, bool minimumFromSpectrum);
  virtual ~ZTSpectrumDisplay();

  // Creates the plot over the host's client area and sets it up; -1 when the plot cannot be created.
  int CreatePlot(QWidget* host);
  // Empties the link list (and leaves every other display's) and destroys the plot.
  void DestroyDisplay();
  // Sends the spectrum's colour indices to the plot (the window routes this through its virtual member).
  virtual void ApplyColorIndices(const CZTMassSpectrum* spectrum) = 0;

  void DoSetSpectrum(const CZTMassSpectrum* spectrum, double low, double high);
  void DoSetColorIndices(const CZTMassSpectrum* spectrum);
  void DoZoomTo(double low, double high, bool minimum);
  void DoZoomOut();
  void DoDrawTo(QPainter* painter, const QRect& rect);
  void DoOnSize(int cx, int cy);
  bool DoLink(ZTSpectrumDisplay* other);
  bool DoUnlink(ZTSpectrumDisplay* other);
  bool DoClearAllLinks();

  void OnLButtonDown(LONG x, LONG y, BOOL inside, double worldX, double worldY);
  void OnLButtonUp(LONG x, LONG y, BOOL inside, double worldX, double worldY);

 private:
  // Puts the Y range for [low, high]; minimum as ZoomToAux takes it.
  void putYRange(double low, double high, bool minimum);

  const CZTMassSpectrum* m_pSpectrum = nullptr;
  CZTDataPlot m_plot;
  bool m_bZoomed = false;
  bool m_bRubberBand = false;
  LONG m_startPixel = 0;
  double m_selStart = 0.0, m_selEnd = 100.0;
  double m_fullLow = 0.0, m_fullHigh = 100.0;
  double m_zoomLow = 0.0, m_zoomHigh = 0.0;
  double m_prevLow = 0.0, m_prevHigh = 0.0;
  std::vector<ZTSpectrumDisplay*> m_links;
  // The displays whose lists hold this one, so that it can leave them when it goes.
  std::vector<ZTSpectrumDisplay*> m_linkedFrom;

  std::vector<LONG> m_colors;
  bool m_minimumFromSpectrum;
};
