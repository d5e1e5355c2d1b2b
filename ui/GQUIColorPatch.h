// GQUIColorPatch: a frame filled with one colour; a double click opens the
// colour dialog and takes the colour picked there.
#pragma once

#include <QColor>
#include <QFrame>
#include <QSize>

#include "core/GString.h"
#include "geometry/GScreenColor.h"

class GQUIColorPatch : public QFrame {
    Q_OBJECT
public:
    GQUIColorPatch(const GString& inTitle, int inMinimumWidth, int inMinimumHeight);

    GScreenColor GetColor() const;
    // Emits ColorChanged when the colour differs from the current one.
    void SetColor(const GScreenColor& inColor);
    void SetSizeHint(const QSize& inSize);

    QSize sizeHint() const override { return fSizeHint; }
    QSize minimumSizeHint() const override { return fMinimumSizeHint; }

Q_SIGNALS:
    void ColorChanged();

protected:
    // Always emits ColorChanged once more after the pick, so a listener
    // learns that the dialog closed; twice when the colour changed.
    void mouseDoubleClickEvent(QMouseEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    QColor fColor;
    QSize fSizeHint;
    QSize fMinimumSizeHint;
    GString fTitle;
};
