// The dialog's pictures, drawn from the scalable pictures compiled into the program. A picture
// is named as the model's image lists name it: a subject ("reload", "word-document") with an
// optional state suffix ("-hover", "-pressed", "-disabled").
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <string>

namespace norvane::qtview {

// The picture name at size (logical pixels) for a screen of device_pixel_ratio; a resting
// subject is drawn flat, "-hover" with a raised border, "-pressed" sunken and shifted by one
// pixel, "-disabled" greyed. An unknown subject gives a null pixmap.
QPixmap DrawPicture(const std::string& name, QSize size, qreal device_pixel_ratio);
// An icon of the picture with sharp pixmaps for 1x, 2x and 3x screens; null for an unknown name.
QIcon PictureIcon(const std::string& name, QSize size);
// True when the picture's subject is one of the compiled-in pictures.
bool HasPicture(const std::string& name);

}  // namespace norvane::qtview
