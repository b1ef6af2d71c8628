// A child window showing one CZTMassSpectrum on a data plot, with the spectrum view's zoom, links and drawing.
//   CZTMSSpectrumWnd wnd;
//   wnd.Create(parent, QRect(0, 0, 600, 400));
//   wnd.SetSpectrum(&spectrum, -1, -1);
#pragma once

#include "toolkit_client/ui/ZTSpectrumDisplay.h"

#include <QWidget>
#include <memory>

class CZTMSSpectrumWnd : public QWidget, public ZTSpectrumDisplay {
 public:
  explicit CZTMSSpectrumWnd(QWidget* parent = nullptr);
  ~CZTMSSpectrumWnd() override;
  static std::unique_ptr<CZTMSSpectrumWnd> CreateObject() { return std::make_unique<CZTMSSpectrumWnd>(); }

  // Places the window and makes its plot (OnCreate); false when that fails.
  bool Create(QWidget* parent, const QRect& rect);

  virtual void SetSpectrum(const CZTMassSpectrum* spectrum, double low, double high);
  virtual void SetColorIndices(const CZTMassSpectrum* spectrum);
  virtual void ZoomTo(double low, double high, bool minimum);
  virtual void ZoomOut();
  virtual void DrawTo(QPainter* painter, const QRect& rect);
  virtual void OnSize(UINT type, int cx, int cy);

  bool Link(CZTMSSpectrumWnd* other) { return DoLink(other); }
  bool Unlink(CZTMSSpectrumWnd* other) { return DoUnlink(other); }
  bool ClearAllLinks() { return DoClearAllLinks(); }

  int OnCreate();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void ApplyColorIndices(const CZTMassSpectrum* spectrum) override { SetColorIndices(spectrum); }
};
