// GDUXDialog: the plain dialog base of the custom widget set; it shows no
// context-help button in its title bar.
#pragma once

#include <QDialog>

class GDUXDialog : public QDialog {
public:
    explicit GDUXDialog(QWidget* inParent = nullptr, Qt::WindowFlags inFlags = Qt::WindowFlags());
    ~GDUXDialog() override;
};
