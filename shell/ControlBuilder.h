#pragma once

#include "Twips.h"

#include <QColor>
#include <QFont>
#include <QString>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// The windows are laid out from tables of places in twips and a few colours;
// these helpers turn one table row into one named control.

inline const QColor LightGrey(224, 224, 224);
inline const QColor LightYellow(255, 255, 192);
inline const QColor Olive(128, 128, 0);
inline const QColor Teal(0, 128, 128);

template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(TwipsRect(left, top, width, height));
    return control;
}

template <typename Control>
Control* Make(QWidget* holder, const char* name, int left, int top, int width, int height) {
    return Place(new Control(holder), name, left, top, width, height);
}

// A frame whose caption alone is coloured and bold.
QGroupBox* MakeFrame(QWidget* holder, const char* name, const QString& caption,
                     const QColor& colour, int left, int top, int width, int height);
QLabel* MakeLabel(QWidget* holder, const char* name, const QString& caption, int left, int top,
                  int width, int height);
QPushButton* MakeButton(QWidget* holder, const char* name, const QString& caption, int left,
                        int top, int width, int height);
// An editable box whose drop-down is the history stored under key; Shift+Delete
// removes an entry from it.
QComboBox* MakeHistoryBox(QWidget* holder, const char* name, const QString& key, int left, int top,
                          int width, int height);
// A horizontal rule three pixels thick, drawn from left to right at top.
QFrame* MakeLine(QWidget* holder, const char* name, int left, int right, int top);

void SetForeground(QWidget* control, const QColor& colour);
// A fixed background comes with a fixed, dark foreground, readable under any
// desktop palette.
void SetBackground(QWidget* control, const QColor& colour);
// The windows' fixed colours were chosen against the classic light face: the
// program keeps that face, and black text on it, under a dark desktop palette.
void UseClassicFace();

// The font asked for by name, with a stand-in of the same width where the
// face is missing.
QFont NamedFont(const QString& family, qreal points, bool bold);
