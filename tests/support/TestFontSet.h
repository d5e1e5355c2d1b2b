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

// Empty when the application font is the family the set names first, or
// no set is named; else why not: a set whose fonts fontconfig did not find
// would test the machine's fonts again, and pass whatever they are.
inline std::string TestFontSetProblem()
{
    const QString wanted = qEnvironmentVariable("G_TEST_FONT_FAMILY");
    const QString used = QFontInfo(QApplication::font()).family();
    if (wanted.isEmpty() || used == wanted)
        return std::string();
    return "The font set " + TestFontSetName().toStdString() + " is not in use: the application font is \"" +
           used.toStdString() + "\", not \"" + wanted.toStdString() +
           "\" (FONTCONFIG_FILE=" + qEnvironmentVariable("FONTCONFIG_FILE").toStdString() + ")\n";
}

}  // namespace GTestSupport
