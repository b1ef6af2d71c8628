#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <string>

class QPainter;
class QPrinter;
class QWidget;

namespace chart {

// Draws a picture onto a painter at a size; pages and graphs export through one of these.
using RenderFunction = std::function<void(QPainter&, QSize)>;

// Writes the picture as SVG, PDF or PNG, chosen by the name's extension; without a name the Save As dialog asks
// for one. The file is replaced only once the new one is complete. False when cancelled, for another extension
// or a failed write.
bool exportPicture(QWidget* parent, const QString& path, QSize size, const RenderFunction& render);
// Puts the picture on the clipboard as PNG and SVG.
void copyPicture(QSize size, const RenderFunction& render);
// Prints the picture scaled into the printer's page, aspect kept.
bool printPicture(QPrinter& printer, QSize size, const RenderFunction& render);
// The same through the desktop's print job (the print dialog first, or straight into outputPdf when given).
bool printPicture(QWidget* parent, QSize size, const RenderFunction& render, const std::string& outputPdf = {});

QByteArray svgBytes(QSize size, const RenderFunction& render);

}  // namespace chart
