// The font set a Qt test program runs under: the machine's own, or one of
// the build's test font sets (cmake/GTestFonts.cmake), which the program's
// CTest entry names in G_TEST_FONT_SET, with the family that must be the
// application font in G_TEST_FONT_FAMILY, and points fontconfig at
// (FONTCONFIG_FILE). Header only, for every Qt test program.
#pragma once

#include <QApplication>
#include <QFontInfo>
#include <QString>

#include <string>

namespace GTestSupport {

// The set's name; empty under the machine's own fonts.
inline QString TestFontSetName()
{
    return qEnvironmentVariable("G_TEST_FONT_SET");
}

// Empty when the tests can run at the application font; else why not:
// no font is found for it (fontconfig finds none, as where its cache holds
// the fonts' folder empty, and no text is drawn), or under a test font set
// it is not the family the set names first (a set whose fonts fontconfig
// did not find would test the machine's fonts again, and pass whatever
// they are).
inline std::string FontProblem()
{
    const QString used = QFontInfo(QApplication::font()).family();
    if (used.isEmpty())
        return "No font is in use: fontconfig finds none (fc-list lists what it finds; fc-cache -f rebuilds a "
               "cache that lost them)\n";
    const QString wanted = qEnvironmentVariable("G_TEST_FONT_FAMILY");
    if (wanted.isEmpty() || used == wanted)
        return std::string();
    return "The font set " + TestFontSetName().toStdString() + " is not in use: the application font is \"" +
           used.toStdString() + "\", not \"" + wanted.toStdString() +
           "\" (FONTCONFIG_FILE=" + qEnvironmentVariable("FONTCONFIG_FILE").toStdString() + ")\n";
}

}  // namespace GTestSupport
