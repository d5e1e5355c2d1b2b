// Pictures that the widget tests take, all in one folder per test program:
// <build folder>/test-pictures/<program>/<name>.png, or, under a test font
// set, in its sub-folder fonts-<set>/. The build folder is the nearest folder
// above the program that holds CMakeCache.txt (the program's own folder when
// there is none). Header only, so that every Qt test program that wants
// pictures has them without a library of its own.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "tests/support/TestFontSet.h"

namespace GTestSupport {

// Made on first use. CTest empties it before the program's first piece runs
// (g_add_gtest), so after a run it holds that run's pictures; the program
// itself never empties it, because its pieces run side by side.
inline QString PictureFolder()
{
    static const QString sFolder = [] {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        QDir build = program.absoluteDir();
        for (QDir up = build;; ) {
            if (up.exists(QStringLiteral("CMakeCache.txt"))) {
                build = up;
                break;
            }
            if (!up.cdUp())
                break;
        }
        QString folder = build.filePath(QStringLiteral("test-pictures/") + program.completeBaseName());
        if (!TestFontSetName().isEmpty())
            folder += QStringLiteral("/fonts-") + TestFontSetName();
        QDir().mkpath(folder);
        return folder;
    }();
    return sFolder;
}

// The path of the picture <name>.png in the program's folder, for a saver
// that takes a path (one that reports its failure to the test).
inline QString PicturePath(const QString& inName)
{
    return QDir(PictureFolder()).filePath(inName + QStringLiteral(".png"));
}

// Saves the picture as <name>.png in the program's folder; a picture that
// cannot be saved (an empty one included) fails the test.
inline void SavePicture(const QImage& inPicture, const QString& inName)
{
    const QString path = PicturePath(inName);
    EXPECT_TRUE(inPicture.save(path)) << path.toStdString();
}

// Renders the widget onto a cleared picture (grab() would leave the pixels
// under a widget that paints no background of its own, such as a
// translucent window, uninitialised) and saves it, in device pixels: a
// scaled window's picture shows it as its screen does.
inline void SavePicture(QWidget* inWidget, const QString& inName)
{
    const qreal ratio = inWidget->devicePixelRatioF();
    QPixmap picture(inWidget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    inWidget->render(&picture);
    SavePicture(picture.toImage(), inName);
}

}  // namespace GTestSupport
