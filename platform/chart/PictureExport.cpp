/*
 * Sends one picture, given as a render callback and a size, to a file, the clipboard or a printer.
 * Each route sets up its own paint device and runs the callback on it, so the drawing code is the
 * same for all. File export and the clipboard draw at the given size into memory buffers, while
 * both print routes go through one helper that scales the picture to the page.
 */
#include "platform/chart/PictureExport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>

#include "platform/core/WholeFile.h"
#include "platform/ui/Services.h"

namespace chart {
namespace {

QImage rasterImage(QSize size, const RenderFunction& render) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, so whatever the callback leaves unpainted would
  // otherwise be garbage.
  image.fill(Qt::white);
  QPainter p(&image);
  render(p, size);
  p.end();
  return image;
}

void writeSvg(QIODevice* device, QSize size, const RenderFunction& render) {
  QSvgGenerator generator;
  generator.setOutputDevice(device);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  QPainter p(&generator);
  render(p, size);
  // The generator completes its output when painting ends, so this must come before the caller
  // reads or saves the bytes.
  p.end();
}

}  // namespace

QByteArray svgBytes(QSize size, const RenderFunction& render) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  writeSvg(&buffer, size, render);
  return bytes;
}

// Fits a picture of a size into a page rectangle, aspect kept, and draws it there.
static void renderInto(QPainter& p, const QRect& page, QSize size, const RenderFunction& render) {
  // The smaller ratio makes both sides fit: 400x300 on an 800x900 page gives min(2, 3) = 2, drawn
  // 800x600 from the top left corner, not centred. Both sizes are divisors, so callers turn away
  // empty ones first.
  const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
  p.save();
  p.translate(page.topLeft());
  p.scale(scale, scale);
  render(p, size);
  p.restore();
}

bool exportPicture(QWidget* parent, const QString& name, QSize size, const RenderFunction& render) {
  QString path = name;
  if (path.isEmpty()) {
    korvane::ui::FileDialogRequest request;
    request.open = false;
    request.filter = "PNG image (*.png)|*.png|SVG picture (*.svg)|*.svg|PDF document (*.pdf)|*.pdf||";
    request.defaultExtension = "png";
    const std::vector<std::string> chosen = korvane::ui::RunFileDialog(request, parent);
    if (chosen.empty()) return false;
    path = QString::fromStdString(chosen.front());
  }
  if (path.isEmpty() || size.isEmpty()) return false;
  const QString suffix = QFileInfo(path).suffix().toLower();
  // Checked before anything is drawn; the suffix is in lower case by now, so "plot.PNG" passes and
  // a name without an extension fails.
  if (suffix != "svg" && suffix != "pdf" && suffix != "png") return false;
  // The picture is made in memory, then saved whole: a failed save leaves an existing file as it was.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (suffix == "svg") {
    writeSvg(&buffer, size, render);
  } else if (suffix == "png") {
    if (!rasterImage(size, render).save(&buffer, "PNG")) return false;
  } else {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so a 600x400 picture fills its 600x400
    // point page unscaled.
    writer.setResolution(72);
    QPainter p(&writer);
    render(p, size);
    p.end();
  }
  buffer.close();
  return WriteFileAtomically(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()))
      .Ok();
}

void copyPicture(QSize size, const RenderFunction& render) {
  if (size.isEmpty()) return;
  auto* mime = new QMimeData;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  const QImage image = rasterImage(size, render);
  image.save(&buffer, "PNG");
  mime->setData("image/png", png);
  // The callback runs a second time here, after the raster pass, so it must be repeatable.
  mime->setData("image/svg+xml", svgBytes(size, render));
  mime->setImageData(image);
  // The clipboard takes ownership of the mime data.
  QGuiApplication::clipboard()->setMimeData(mime);
}

bool printPicture(QPrinter& printer, QSize size, const RenderFunction& render) {
  if (size.isEmpty()) return false;
  QPainter p;
  if (!p.begin(&printer)) return false;
  renderInto(p, p.viewport(), size, render);
  return p.end();
}

bool printPicture(QWidget* parent, QSize size, const RenderFunction& render, const std::string& outputPdf) {
  if (size.isEmpty()) return false;
  korvane::ui::PrintJob job;
  job.name = "Graph";
  // Captures size and render by reference, so the job is valid only during this call.
  job.printPage = [&](QPainter& p, const QRect& page, int) { renderInto(p, page, size, render); };
  return korvane::ui::Print(job, parent, outputPdf);
}

}  // namespace chart
