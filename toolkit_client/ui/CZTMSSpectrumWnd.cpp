/*
 * Shows a spectrum in a widget that is itself the parent of the plot, so no separate window object
 * is needed. Create places the widget and makes the plot; after that the public calls and Qt's
 * resize events go on to the shared display base.
 */
#include "toolkit_client/ui/CZTMSSpectrumWnd.h"

#include <QResizeEvent>

CZTMSSpectrumWnd::CZTMSSpectrumWnd(QWidget* parent)
    : QWidget(parent), ZTSpectrumDisplay({0xFF0000, 0x008000, 0x0000FF, 0x00FF00, 0xFF0000}, false) {}

// Runs before the QWidget base destructor deletes the children, so the plot is taken down while
// its parent still exists.
CZTMSSpectrumWnd::~CZTMSSpectrumWnd() { DestroyDisplay(); }

bool CZTMSSpectrumWnd::Create(QWidget* parent, const QRect& rect) {
  // A null parent keeps the one given to the constructor.
  if (parent) setParent(parent);
  setGeometry(rect);
  return OnCreate() == 0;
}

int CZTMSSpectrumWnd::OnCreate() { return CreatePlot(this); }

void CZTMSSpectrumWnd::SetSpectrum(const CZTMassSpectrum* spectrum, double low, double high) {
  DoSetSpectrum(spectrum, low, high);
}
void CZTMSSpectrumWnd::SetColorIndices(const CZTMassSpectrum* spectrum) { DoSetColorIndices(spectrum); }
void CZTMSSpectrumWnd::ZoomTo(double low, double high, bool minimum) { DoZoomTo(low, high, minimum); }
void CZTMSSpectrumWnd::ZoomOut() { DoZoomOut(); }
void CZTMSSpectrumWnd::DrawTo(QPainter* painter, const QRect& rect) { DoDrawTo(painter, rect); }
void CZTMSSpectrumWnd::OnSize(UINT, int cx, int cy) { DoOnSize(cx, cy); }

void CZTMSSpectrumWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Goes through the virtual OnSize, so a derived class can react to the new size.
  OnSize(0, event->size().width(), event->size().height());
}
