// The Qt bridge runs as a Windows program whose local 8-bit encoding is the
// ANSI code page: windows-1252 stands in for it in the tests of local text,
// for their scope only. Qt also names files in the local encoding, and the
// other tests' files lie below the system's temporary folder, whose name
// may have letters outside ASCII, kept in UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <QTextCodec>

class LocalCodecScope {
public:
    LocalCodecScope() : fSaved(QTextCodec::codecForLocale())
    {
        QTextCodec* codec = QTextCodec::codecForName("windows-1252");
        EXPECT_NE(codec, nullptr);
        if (codec != nullptr)
            QTextCodec::setCodecForLocale(codec);
    }
    ~LocalCodecScope() { QTextCodec::setCodecForLocale(fSaved); }
    LocalCodecScope(const LocalCodecScope&) = delete;
    LocalCodecScope& operator=(const LocalCodecScope&) = delete;

private:
    QTextCodec* fSaved;
};
