#pragma once

#include <QSize>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace chart {

// Draws a picture onto a painter at a size; pages and graphs export through one of these.
using RenderFunction = std::function<void(QPainter&, QSize)>;

// Writes the picture as SVG, PDF or PNG, chosen by the name's extension; the file is replaced only once the new
// one is complete. False for another extension or a failed write.
bool exportPicture(QWidget* parent, const QString& path, QSize size, const RenderFunction& render);
// Puts the picture on the clipboard as PNG and SVG.
void copyPicture(QSize size, const RenderFunction& render);
// Prints the picture scaled into the printer's page, aspect kept.
bool printPicture(QPrinter& printer, QSize size, const RenderFunction& render);

QByteArray svgBytes(QSize size, const RenderFunction& render);

}  // namespace chart
