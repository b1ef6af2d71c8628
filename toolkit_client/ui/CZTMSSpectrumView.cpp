/*
 * Gives a document view its own Qt window and passes spectrum, zoom, drawing and size calls to the
 * shared display base. View and window point at each other, and either may be destroyed first: the
 * window's destructor takes the plot down through the view, while the view's QPointer turns null
 * once Qt has deleted the window.
 */
#include "toolkit_client/ui/CZTMSSpectrumView.h"

#include "platform/ui/MainFrame.h"

#include <QPainter>
#include <QResizeEvent>

// The view's window: passes its size on and takes the plot down before Qt frees its children.
class CZTMSSpectrumView::Window : public QWidget {
 public:
  Window(CZTMSSpectrumView* view, QWidget* parent) : QWidget(parent), view_(view) {}
  ~Window() override {
    if (view_) view_->DestroyDisplay();
  }
  // Called before the view deletes the window, so that the window's destructor does not call back
  // into the view.
  void forget() { view_ = nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (view_) view_->OnSize(0, event->size().width(), event->size().height());
  }

 private:
  CZTMSSpectrumView* view_;
};

CZTMSSpectrumView::CZTMSSpectrumView() : ZTSpectrumDisplay({0xFF0000, 0x008000}, true) {}

// If Qt deleted the window first, DestroyDisplay has already run once, so it must accept a second
// call. m_widget is then null and there is nothing left to delete.
CZTMSSpectrumView::~CZTMSSpectrumView() {
  DestroyDisplay();
  if (m_widget) {
    static_cast<Window*>(m_widget.data())->forget();
    delete m_widget.data();
  }
}

korvane::ui::DocTemplate::FrameFactory CZTMSSpectrumView::FrameFactory(
    std::function<void(korvane::ui::ChildFrame*)> place) {
  // place is captured by value because the factory is called after this function has returned.
  return [place](korvane::ui::Document& document, korvane::ui::DocTemplate&) -> korvane::ui::FrameWindow* {
    std::unique_ptr<CZTMSSpectrumView> view = CreateObject();
    // On failure the unique_ptr frees the view, and the null return reports that no frame was
    // made.
    if (!view->CreateWindow(nullptr, QRect(0, 0, 400, 300))) return nullptr;
    document.AddView(view.get());
    // Read before the call below, since arguments may be evaluated in any order and release()
    // empties view.
    QWidget* widget = view->widget();
    auto* frame = new korvane::ui::ChildFrame(view.release(), widget, document.GetTitle());  // owns the view
    if (place) place(frame);
    return frame;
  };
}

bool CZTMSSpectrumView::CreateWindow(QWidget* parent, const QRect& rect) {
  if (m_widget) return false;
  m_widget = new Window(this, parent);
  m_widget->setGeometry(rect);
  // Detaching first keeps the window's destructor from calling DestroyDisplay. Deleting the window
  // clears m_widget, so CreateWindow may be tried again.
  if (OnCreate() == -1) {
    static_cast<Window*>(m_widget.data())->forget();
    delete m_widget.data();
    return false;
  }
  return true;
}

int CZTMSSpectrumView::OnCreate() { return CreatePlot(m_widget); }

void CZTMSSpectrumView::SetSpectrum(const CZTMassSpectrum* spectrum, double low, double high) {
  DoSetSpectrum(spectrum, low, high);
}
void CZTMSSpectrumView::ZoomTo(double low, double high, bool minimum) { DoZoomTo(low, high, minimum); }
void CZTMSSpectrumView::ZoomOut() { DoZoomOut(); }

void CZTMSSpectrumView::DrawTo(QPainter* painter, const QRect& rect) {
  if (!painter) return;
  // Keeps the caller's pen, transform and clipping as they were, whatever the drawing changes.
  painter->save();
  DoDrawTo(painter, rect);
  painter->restore();
}

void CZTMSSpectrumView::OnSize(UINT, int cx, int cy) { DoOnSize(cx, cy); }
