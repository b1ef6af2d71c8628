#include "platform/chart/PictureExport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace chart {
namespace {

QImage rasterImage(QSize size, const RenderFunction& render) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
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

bool exportPicture(QWidget* parent, const QString& path, QSize size, const RenderFunction& render) {
  (void)parent;
  if (path.isEmpty() || size.isEmpty()) return false;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != "svg" && suffix != "pdf" && suffix != "png") return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (suffix == "svg") {
    writeSvg(&file, size, render);
  } else if (suffix == "png") {
    if (!rasterImage(size, render).save(&file, "PNG")) {
      file.cancelWriting();
      return false;
    }
  } else {
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter p(&writer);
    render(p, size);
    p.end();
  }
  return file.commit();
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
  mime->setData("image/svg+xml", svgBytes(size, render));
  mime->setImageData(image);
  QGuiApplication::clipboard()->setMimeData(mime);
}

bool printPicture(QPrinter& printer, QSize size, const RenderFunction& render) {
  if (size.isEmpty()) return false;
  QPainter p;
  if (!p.begin(&printer)) return false;
  const QRect page = p.viewport();
  const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
  p.scale(scale, scale);
  render(p, size);
  return p.end();
}

}  // namespace chart
