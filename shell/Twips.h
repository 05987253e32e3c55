#pragma once

#include <QRect>
#include <QSize>
#include <QtMath>

// Places and sizes of the windows are given in twips, 15 to a pixel.
constexpr int TwipsPerPixel = 15;

inline int Twips(int twips) {
    return qRound(twips / double(TwipsPerPixel));
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

inline QSize TwipsSize(int width, int height) {
    return QSize(Twips(width), Twips(height));
}

inline int PixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}
