/*
 * Lays out a page of child graphs from rectangles held as fractions of the page, and draws the
 * page either on screen or through any painter. Two parallel lists pair each graph with its
 * fractions by index, so they must grow and shrink together. On screen the page paints just its
 * background and the child widgets paint themselves; export, clipboard and printing go through
 * render, which computes the places anew for the requested size and leaves the widgets' geometry
 * alone.
 */
#include "platform/chart/PageWidget.h"

#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

#include "platform/chart/GraphWidget.h"
#include "platform/chart/Palette.h"
#include "platform/chart/PictureExport.h"

namespace chart {

PageWidget::PageWidget(int pageStyle, QWidget* parent) : QWidget(parent), pageStyle_(pageStyle) {}

GraphWidget* PageWidget::addGraph(const QRectF& fractions) {
  auto* graph = new GraphWidget(this);
  graphs_.emplace_back(graph);
  positions_.push_back(fractions);
  graph->setGeometry(placement(fractions, size()));
  // Qt does not show a child added to an already visible parent by itself.
  graph->show();
  return graph;
}

void PageWidget::removeGraph(GraphWidget* graph) {
  for (size_t i = 0; i < graphs_.size(); ++i) {
    // A pointer that is not on this page matches nothing and is not deleted.
    if (graphs_[i] == graph) {
      graphs_.erase(graphs_.begin() + long(i));
      positions_.erase(positions_.begin() + long(i));
      delete graph;
      return;
    }
  }
}

void PageWidget::setGraphPosition(GraphWidget* graph, const QRectF& fractions) {
  for (size_t i = 0; i < graphs_.size(); ++i) {
    if (graphs_[i] == graph) {
      positions_[i] = fractions;
      graph->setGeometry(placement(fractions, size()));
    }
  }
}

QRectF PageWidget::graphPosition(const GraphWidget* graph) const {
  for (size_t i = 0; i < graphs_.size(); ++i)
    if (graphs_[i] == graph) return positions_[i];
  return QRectF();
}

void PageWidget::setBackground(uint16_t color) {
  background_ = color;
  update();
}

void PageWidget::selectGraph(GraphWidget* graph) { selected_ = graph; }

QRect PageWidget::placement(const QRectF& f, QSize size) const {
  // Non-finite values become 0, and the clamp keeps the rounded value within int range.
  const auto px = [](double v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e6, 1e6))) : 0; };
  // Edges are rounded rather than widths, so neighbours meet exactly: at width 101, fractions 0 to
  // 0.5 and 0.5 to 1 give 0 to 51 and 51 to 101, with no gap or overlap.
  const int left = px(f.left() * size.width()), top = px(f.top() * size.height());
  const int right = px(f.right() * size.width()), bottom = px(f.bottom() * size.height());
  return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

void PageWidget::layoutGraphs() {
  for (size_t i = 0; i < graphs_.size(); ++i)
    if (graphs_[i]) graphs_[i]->setGeometry(placement(positions_[i], size()));
}

void PageWidget::resizeEvent(QResizeEvent*) { layoutGraphs(); }

void PageWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::color(background_));
}

void PageWidget::render(QPainter& painter, QSize size) {
  painter.save();
  painter.fillRect(QRect(QPoint(0, 0), size), Palette::color(background_));
  for (size_t i = 0; i < graphs_.size(); ++i) {
    GraphWidget* graph = graphs_[i];
    // isHidden is true just for graphs hidden themselves, so a page that was never shown still
    // renders its graphs.
    if (!graph || graph->isHidden()) continue;
    const QRect place = placement(positions_[i], size);
    if (place.isEmpty()) continue;
    painter.save();
    // Translating first makes the clip and the graph's own drawing start at (0, 0); the restore
    // undoes both before the next graph.
    painter.translate(place.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), place.size()));
    graph->render(painter, place.size());
    painter.restore();
  }
  painter.restore();
}

void PageWidget::layOutAt(QSize size) {
  const QSize old = this->size();
  resize(size);
  // A window that is shown gets its resize event from a change of size; one that is not, only when it shows.
  if (!isVisible() || this->size() == old) {
    QResizeEvent event(this->size(), old);
    QCoreApplication::sendEvent(this, &event);
  }
}

void PageWidget::renderLaidOut(QPainter& painter, QSize size) {
  if (size.isEmpty()) return;
  const QSize own = this->size();
  const bool updates = updatesEnabled();
  // Keeps the temporary size from being painted on screen.
  setUpdatesEnabled(false);
  const double textScale = GraphWidget::textScaleFor(painter);
  // The scale must be set before the layout, so that text measured during the resize already has
  // the painter's scale.
  for (GraphWidget* graph : graphs_)
    if (graph) graph->setTextScale(textScale);
  layOutAt(size);
  render(painter, size);
  // Back to screen scale before the old size is laid out again, for the same reason.
  for (GraphWidget* graph : graphs_)
    if (graph) graph->setTextScale(1.0);
  layOutAt(own);
  setUpdatesEnabled(updates);
}

bool PageWidget::exportTo(const QString& path, QSize size) {
  if (size.isEmpty()) size = this->size();
  return exportPicture(this, path, size, [this](QPainter& p, QSize s) { render(p, s); });
}

void PageWidget::copyToClipboard(QSize size) {
  if (size.isEmpty()) size = this->size();
  copyPicture(size, [this](QPainter& p, QSize s) { render(p, s); });
}

bool PageWidget::print(QPrinter& printer) {
  return printPicture(printer, size(), [this](QPainter& p, QSize s) { render(p, s); });
}

bool PageWidget::print(const std::string& outputPdf) {
  return printPicture(
      this, size(), [this](QPainter& p, QSize s) { render(p, s); }, outputPdf);
}

}  // namespace chart
