// A document view showing one CZTMassSpectrum on a data plot: sticks for centroid data, a line for profile data;
// a left drag zooms, a click zooms out, zooms reach the linked views. The view owns its window.
//   auto frames = CZTMSSpectrumView::FrameFactory();        // a DocTemplate's frame factory
//   view->SetSpectrum(&spectrum, -1, -1);                    // the range from the spectrum's masses
//   view->Link(otherView);
#pragma once

#include "platform/ui/core/Document.h"
#include "toolkit_client/ui/ZTSpectrumDisplay.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace korvane::ui {
class ChildFrame;
}

class CZTMSSpectrumView : public korvane::ui::View, public ZTSpectrumDisplay {
 public:
  CZTMSSpectrumView();
  ~CZTMSSpectrumView() override;
  static std::unique_ptr<CZTMSSpectrumView> CreateObject() { return std::make_unique<CZTMSSpectrumView>(); }
  // Makes a ChildFrame around a new view of the document (the dynamic creation a template uses) and hands it to
  // place (a main frame's addChild) when given.
  static korvane::ui::DocTemplate::FrameFactory FrameFactory(std::function<void(korvane::ui::ChildFrame*)> place = {});

  // Makes the view's window as a child of parent and its plot (OnCreate); false when that fails.
  bool CreateWindow(QWidget* parent, const QRect& rect);
  QWidget* widget() const { return m_widget.data(); }

  virtual void SetSpectrum(const CZTMassSpectrum* spectrum, double low, double high);
  virtual void ZoomTo(double low, double high, bool minimum);
  virtual void ZoomOut();
  virtual void DrawTo(QPainter* painter, const QRect& rect);
  virtual void OnSize(UINT type, int cx, int cy);
  // The plot paints itself.
  virtual void OnDraw(QPainter* painter) {}
  void OnUpdate(korvane::ui::View* sender, LPARAM hint, void* object) override { View::OnUpdate(sender, hint, object); }

  void SetColorIndices(const CZTMassSpectrum* spectrum) { DoSetColorIndices(spectrum); }
  bool Link(CZTMSSpectrumView* other) { return DoLink(other); }
  bool Unlink(CZTMSSpectrumView* other) { return DoUnlink(other); }
  bool ClearAllLinks() { return DoClearAllLinks(); }

  // WM_CREATE: the base creation, then the plot; 0, or -1 when the plot cannot be made.
  int OnCreate();

 protected:
  void ApplyColorIndices(const CZTMassSpectrum* spectrum) override { SetColorIndices(spectrum); }

 private:
  class Window;
  QPointer<QWidget> m_widget;
};
