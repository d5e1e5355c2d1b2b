// File-name and file-path normalisation: characters that the local system (or
// some system) refuses become underscores, and the text is put into Unicode
// normalisation form C (ForLocal) or D (ForAny). Dot-dot parts and drive or
// long-path prefixes are kept: callers that must stay inside a folder check
// the normalised path themselves.
#include "qtbridge/GBQCEncode.h"

namespace {

const QChar cUnderscore(u'_');
const QString cLongPathPrefix = QStringLiteral("\\\\?\\");

bool IsControl(QChar inChar)
{
    return inChar.unicode() <= 0x1F || inChar.unicode() == 0x7F;
}

void ReplaceControl(QString& ioText)
{
    for (QChar& c : ioText)
        if (IsControl(c))
            c = cUnderscore;
}

void ReplaceReplacementMarks(QString& ioText)
{
    ioText.replace(QChar(0xFFFD), cUnderscore);
    ioText.replace(QChar(0xFFFC), cUnderscore);
}

// "*", quotation mark, "<", ">" and "|"; then every "?" except inside a
// leading long-path prefix.
void ReplaceReserved(QString& ioText)
{
    for (QChar c : {u'*', u'"', u'<', u'>', u'|'})
        ioText.replace(c, cUnderscore);
    const int keepUpTo = ioText.startsWith(cLongPathPrefix) ? cLongPathPrefix.size() : 0;
    for (int i = keepUpTo; i < ioText.size(); ++i)
        if (ioText[i] == u'?')
            ioText[i] = cUnderscore;
}

void ReplaceSeparators(QString& ioText)
{
    for (QChar c : {u':', u'/', u'\\'})
        ioText.replace(c, cUnderscore);
}

bool IsAsciiLetter(QChar inChar)
{
    const char16_t c = inChar.unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The length of the drive prefix at the start of a path: an optional long-path
// prefix, a letter, a colon and a slash or backslash; 0 when there is none.
int DrivePrefixLength(const QString& inPath)
{
    const int start = inPath.startsWith(cLongPathPrefix) ? cLongPathPrefix.size() : 0;
    if (inPath.size() < start + 3)
        return 0;
    if (!IsAsciiLetter(inPath[start]) || inPath[start + 1] != u':')
        return 0;
    const QChar separator = inPath[start + 2];
    return (separator == u'\\' || separator == u'/') ? start + 3 : 0;
}

void ReplaceDriveColon(QString& ioPath)
{
    for (int i = DrivePrefixLength(ioPath); i < ioPath.size(); ++i)
        if (ioPath[i] == u':')
            ioPath[i] = cUnderscore;
}

void RemoveTrailingDots(QString& ioText)
{
    int size = ioText.size();
    while (size > 0 && ioText[size - 1] == u'.')
        --size;
    ioText.truncate(size);
}

}  // namespace

namespace GBQCEncode {

QString normalizeFilenameForLocal(const QString& inName)
{
    QString name = inName;
    ReplaceControl(name);
    ReplaceReplacementMarks(name);
    ReplaceReserved(name);
    ReplaceSeparators(name);
    RemoveTrailingDots(name);
    return name.normalized(QString::NormalizationForm_C);
}

QString normalizeFilenameForAny(const QString& inName)
{
    QString name = inName;
    ReplaceControl(name);
    ReplaceReplacementMarks(name);
    ReplaceReserved(name);
    ReplaceSeparators(name);
    return name.normalized(QString::NormalizationForm_D);
}

QString normalizeFilepathForLocal(const QString& inPath)
{
    QString path = inPath;
    ReplaceControl(path);
    ReplaceReplacementMarks(path);
    RemoveTrailingDots(path);
    ReplaceReserved(path);
    ReplaceDriveColon(path);
    return path.normalized(QString::NormalizationForm_C);
}

QString normalizeFilepathForAny(const QString& inPath)
{
    QString path = inPath;
    ReplaceControl(path);
    ReplaceReplacementMarks(path);
    ReplaceReserved(path);
    return path.normalized(QString::NormalizationForm_D);
}

QByteArray normalizeFilepathForLocalToUtf8(const QString& inPath)
{
    return normalizeFilepathForLocal(inPath).toUtf8();
}

QString normalizeDotAtBegin(const QString& inName)
{
    return inName;
}

QString normalizeColonInRelativePath(const QString& inPath)
{
    QString path = inPath;
    path.replace(u':', cUnderscore);
    return path;
}

}  // namespace GBQCEncode
