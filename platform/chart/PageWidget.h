#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <string>
#include <vector>

class QPrinter;

namespace chart {

class GraphWidget;

// A page of graphs placed at page fractions (y downward). The page owns its graphs as child widgets.
class PageWidget : public QWidget {
 public:
  explicit PageWidget(int pageStyle = 10, QWidget* parent = nullptr);

  int pageStyle() const { return pageStyle_; }  // 7-11, all drawn alike

  GraphWidget* addGraph(const QRectF& fractions);
  // Destroys a graph of this page.
  void removeGraph(GraphWidget* graph);
  const std::vector<QPointer<GraphWidget>>& graphs() const { return graphs_; }
  void setGraphPosition(GraphWidget* graph, const QRectF& fractions);
  QRectF graphPosition(const GraphWidget* graph) const;

  void setBackground(uint16_t color);
  uint16_t background() const { return background_; }

  void selectGraph(GraphWidget* graph);
  GraphWidget* selectedGraph() const { return selected_; }

  // The whole page onto a painter at a size (visible graphs at their fractions of it).
  void render(QPainter& painter, QSize size);
  // The page laid out afresh at `size`, with text measured as large as `painter` draws it, and rendered: a page is
  // printed whole whether its window is shown or not and whatever size it has there. The page and its graphs get
  // their own size and layout back afterwards; nothing is repainted meanwhile.
  void renderLaidOut(QPainter& painter, QSize size);
  bool exportTo(const QString& path, QSize size = {});
  void copyToClipboard(QSize size = {});
  bool print(QPrinter& printer);
  // Through the print dialog, or straight into a PDF file when one is named.
  bool print(const std::string& outputPdf = {});

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect placement(const QRectF& fractions, QSize size) const;
  void layoutGraphs();
  // Resizes the page and lays it out at once, shown or not.
  void layOutAt(QSize size);

  int pageStyle_;
  uint16_t background_ = 15;
  std::vector<QPointer<GraphWidget>> graphs_;
  std::vector<QRectF> positions_;
  QPointer<GraphWidget> selected_;
};

}  // namespace chart
