/*
 * Turns a picture name into pixels. The name is split into a subject and a state, and the
 * subject's compiled-in SVG resource is rendered at the screen's device size. The state then greys
 * the result or adds a raised or sunken edge. Finished pixmaps go into the shared QPixmapCache
 * under a key of name, size and ratio, so a repeat request skips the rendering. PictureIcon
 * gathers three ratios into one icon.
 */
#include "qtview/picture_book.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>
#include <cstring>
#include <utility>

namespace norvane::qtview {
namespace {

enum class State { kResting, kHover, kPressed, kDisabled };

struct ParsedName {
  QString subject;
  State state = State::kResting;
};

// Strips at most one suffix, the first in the list that matches, so "x-hover-disabled" gives
// subject "x-hover" in the disabled state; a name with no suffix is resting.
ParsedName Parse(const std::string& name) {
  ParsedName parsed{QString::fromStdString(name)};
  const std::pair<const char*, State> suffixes[] = {
      {"-hover", State::kHover}, {"-pressed", State::kPressed}, {"-disabled", State::kDisabled}};
  for (const auto& [suffix, state] : suffixes) {
    if (parsed.subject.endsWith(QLatin1String(suffix))) {
      parsed.subject.chop(static_cast<int>(std::strlen(suffix)));
      parsed.state = state;
      break;
    }
  }
  return parsed;
}

QString ResourcePath(const QString& subject) {
  return QStringLiteral(":/pictures/") + subject + QStringLiteral(".svg");
}

// The classic three-dimensional button edge: light above and left, dark below and right.
void DrawEdge(QPainter& p, QSize size, bool raised) {
  const QColor light(255, 255, 255), dark(128, 128, 128);
  // Half-pixel coordinates put each one-pixel line on a pixel's centre rather than between two
  // pixels.
  const qreal right = size.width() - 0.5, bottom = size.height() - 0.5;
  p.setPen(QPen(raised ? light : dark, 1));
  p.drawLine(QPointF(0.5, bottom), QPointF(0.5, 0.5));
  p.drawLine(QPointF(0.5, 0.5), QPointF(right, 0.5));
  p.setPen(QPen(raised ? dark : light, 1));
  p.drawLine(QPointF(right, 0.5), QPointF(right, bottom));
  p.drawLine(QPointF(right, bottom), QPointF(0.5, bottom));
}

// Grey with its contrast flattened toward the background, as disabled pictures look.
void Grey(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = line[x];
      const int alpha = qAlpha(c);
      if (alpha == 0) continue;
      // Premultiplied pixels: compare in unpremultiplied terms, then premultiply again.
      const QRgb plain = qUnpremultiply(c);
      // Lifts every shade into the upper half and cuts alpha by a quarter: opaque black becomes
      // grey 128 at alpha 191, and white stays 255.
      const int grey = 128 + qGray(plain) / 2;
      line[x] = qPremultiply(qRgba(grey, grey, grey, alpha * 3 / 4));
    }
  }
}

}  // namespace

bool HasPicture(const std::string& name) {
  return QFile::exists(ResourcePath(Parse(name).subject));
}

QPixmap DrawPicture(const std::string& name, QSize size, qreal device_pixel_ratio) {
  // The full name, suffix included, is part of the key, so each state of a subject is cached on
  // its own.
  const QString key = QStringLiteral("norvane/%1/%2x%3@%4")
                          .arg(QString::fromStdString(name))
                          .arg(size.width())
                          .arg(size.height())
                          .arg(device_pixel_ratio);
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached;
  const ParsedName parsed = Parse(name);
  QSvgRenderer renderer(ResourcePath(parsed.subject));
  // A null result is returned before insertion, so an unknown subject or an empty size is never
  // cached.
  if (!renderer.isValid() || size.isEmpty()) return {};
  // Rounds up, so 15 logical pixels at ratio 1.25 become 19 device pixels.
  const QSize device_size(static_cast<int>(std::ceil(size.width() * device_pixel_ratio)),
                          static_cast<int>(std::ceil(size.height() * device_pixel_ratio)));
  QImage image(device_size, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(device_pixel_ratio);
  // A new QImage's pixels are uninitialised, so it is cleared before the SVG is drawn over it.
  image.fill(Qt::transparent);
  {
    // Closing this painter at the block's end finishes the drawing before Grey rewrites the
    // pixels.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF area(QPointF(0, 0), QSizeF(size));
    if (parsed.state == State::kPressed) area.translate(1, 1);  // pushed in
    renderer.render(&p, area);
  }
  if (parsed.state == State::kDisabled) Grey(image);
  if (parsed.state == State::kHover || parsed.state == State::kPressed) {
    QPainter p(&image);
    DrawEdge(p, size, parsed.state == State::kHover);
  }
  QPixmap drawn = QPixmap::fromImage(std::move(image));
  QPixmapCache::insert(key, drawn);
  return drawn;
}

QIcon PictureIcon(const std::string& name, QSize size) {
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0, 3.0}) {
    const QPixmap pixmap = DrawPicture(name, size, ratio);
    // A null pixmap at any ratio gives a null icon, never a partly filled one.
    if (pixmap.isNull()) return {};
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace norvane::qtview
