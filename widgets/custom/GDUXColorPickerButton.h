// GDUXColorPickerButton: a text-colour button: a tool button showing a
// letter above a bar in the current colour, which opens the colour dialog,
// and an arrow button whose menu offers nine named colours and "Choose..".
#pragma once

#include <QColor>
#include <QPixmap>
#include <QScopedPointer>
#include <QWidget>

class QMenu;
class QToolButton;

class GDUXColorPickerButton : public QWidget {
    Q_OBJECT
public:
    explicit GDUXColorPickerButton(QWidget* inParent = nullptr);
    ~GDUXColorPickerButton() override;

    QColor GetColor() const { return fColor; }
    // Makes the colour current and repaints the bar; emits nothing.
    void SetColor(const QColor& inColor);
    void AddColorAction(const QColor& inColor, const QString& inName);

    QToolButton* GetMainButton() const { return fMainButton; }
    QToolButton* GetArrowButton() const { return fArrowButton; }
    QMenu* GetMenu() const { return fMenu.data(); }
    const QPixmap& GetLetterPicture() const { return fLetter; }

signals:
    void ColorSelectionChanged();

public slots:
    void OnColorActionTriggered();
    void DoShowColorDialog();

private:
    void UpdateColorIcon();

    QToolButton* fArrowButton;
    QToolButton* fMainButton;
    QScopedPointer<QMenu> fMenu;  // no parent: owned here
    QPixmap fLetter;
    QColor fColor;
};
