/*
 * Checks how entry names and file attributes become the bytes a zip archive stores, and how they
 * are read back, by calling the helper directly through Z without building an archive. A name can
 * come from a tagged extra-field record, from UTF-8 or from OEM bytes: each form is tested by
 * itself, then the order in which decodeEntryName falls back from one to the next. The code page
 * test changes the layer's settings, so it has to put them back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "shim/Win32Shim.h"

#include <QtEndian>

#include "tests/qtbridge/zip/ZipHelperAccess.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipNamesTests {

using Z = ZipHelperAccess;

namespace {

// Takes int because a value such as 0xD3 in braces would be a narrowing error where char is
// signed.
QByteArray Bytes(std::initializer_list<int> inBytes)
{
    QByteArray bytes;
    for (int b : inBytes)
        bytes.append(static_cast<char>(b));
    return bytes;
}

QByteArray BigEndian32(qint32 inValue)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(inValue, bytes.data());
    return bytes;
}

// The field comes by value: data() on this copy detaches it, so the parser gets a writable pointer
// and the caller's bytes stay as they are.
bool Parse(QByteArray inField, QString& outName)
{
    return Z::parseExtraField(inField.data(), inField.size(), outName);
}

TEST(ZipNames, NameRecordIsTagBigEndianLengthWithMarkThenUtf8)
{
    const QString name = QString::fromUtf8("Ordner/Grüße.txt");
    const QByteArray utf8 = name.toUtf8();
    // The length counts the mark and the text, not the tag or itself: 18 bytes of UTF-8 plus 3
    // give 21, stored as 00 00 00 15.
    const QByteArray expected =
        Bytes({0xD3, 0xD7}) + BigEndian32(utf8.size() + 3) + Bytes({0xEF, 0xBB, 0xBF}) + utf8;
    EXPECT_EQ(Z::createExtraField(name), expected);

    QString parsed;
    EXPECT_TRUE(Parse(expected, parsed));
    EXPECT_EQ(parsed, name);
}

TEST(ZipNames, ParseWalksRecordsAndRefusesMalformedOnes)
{
    const QByteArray record = Z::createExtraField("name.txt");
    // Another archiver's standard block first: an extended time stamp
    // ("UT", little-endian size 5, flags and time).
    const QByteArray timeStamp = Bytes({0x55, 0x54, 0x05, 0x00, 0x03, 0x10, 0x20, 0x30, 0x40});
    // Its length is right but it has no mark, so the parser must step over 2 + 4 + 2 = 8 bytes to
    // reach the next record.
    const QByteArray noMark = Bytes({0xD3, 0xD7}) + BigEndian32(2) + QByteArray("ab");
    struct Case {
        const char* fWhat;
        QByteArray fField;
        bool fFound;
    } cases[] = {
        {"empty field", QByteArray(), false},
        {"one byte", Bytes({0xD3}), false},
        {"another archiver's block first", timeStamp + record, false},
        {"record after a record without mark", noMark + record, true},
        {"record without mark only", noMark, false},
        {"negative length", Bytes({0xD3, 0xD7}) + BigEndian32(-1) + QByteArray(8, 'x'), false},
        {"length beyond the field", Bytes({0xD3, 0xD7}) + BigEndian32(100) + QByteArray(8, 'x'), false},
        {"truncated data", record.left(record.size() - 1), false},
    };
    for (const Case& c : cases) {
        QString name;
        EXPECT_EQ(Parse(c.fField, name), c.fFound) << c.fWhat;
        if (c.fFound) {
            EXPECT_EQ(name, "name.txt") << c.fWhat;
        }
    }
}

TEST(ZipNames, OemNamesCarryUnderscoreForWhatCodePage437Lacks)
{
    const QString name = QString::fromUtf8("Grüße €.txt");
    // 437: ü 0x81, ß 0xE1; the euro sign has no OEM form.
    EXPECT_EQ(Z::encodeZipName(name), QByteArray("Gr\x81\xE1" "e _.txt"));
    // The literal is split after \xE1 because a hex escape would take the following e as another
    // digit. The euro sign is left out, as its underscore cannot be turned back.
    EXPECT_EQ(Z::decodeZipName(QByteArray("Gr\x81\xE1" "e.txt")), QString::fromUtf8("Grüße.txt"));
}

// The OEM code page is the layer's setting when one is given (here 850,
// which has the O with stroke that 437 lacks).
TEST(ZipNames, OemCodePageFollowsTheLayerSetting)
{
    const Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings settings = saved;
    settings.OemCodePage = 850;
    Win32Shim::SetSettings(settings);
    const QByteArray in850 = Z::encodeZipName(QString::fromUtf8("Ø.txt"));
    const QString back = Z::decodeZipName(in850);
    // Restored before the last check, which would otherwise still get 0x9D instead of the
    // underscore.
    Win32Shim::SetSettings(saved);
    EXPECT_EQ(in850, QByteArray("\x9D.txt"));
    EXPECT_EQ(back, QString::fromUtf8("Ø.txt"));
    EXPECT_EQ(Z::encodeZipName(QString::fromUtf8("Ø.txt")), QByteArray("_.txt"));  // 437 again
}

TEST(ZipNames, EntryNameComesFromRecordElseUtf8ElseOem)
{
    const QString umlauts = QString::fromUtf8("Grüße.txt");
    // 0x81 after a plain r is a UTF-8 continuation byte without a lead byte, which makes these
    // bytes invalid as UTF-8.
    const QByteArray oem("Gr\x81\xE1" "e.txt");
    // The row with a zero byte passes its size, 5 + 1 + 4 = 10, since QByteArray would otherwise
    // stop at the zero.
    struct Case {
        const char* fWhat;
        QByteArray fRaw;
        QByteArray fExtra;
        QString fExpected;
    } cases[] = {
        {"record wins over OEM bytes", oem, Z::createExtraField(umlauts), umlauts},
        {"record with an empty name: raw bytes as UTF-8", umlauts.toUtf8(), Z::createExtraField(QString()),
         umlauts},
        {"valid UTF-8 without record", umlauts.toUtf8(), QByteArray(), umlauts},
        {"invalid UTF-8: OEM", oem, QByteArray(), umlauts},
        {"raw bytes end at the first zero", QByteArray("a.txt\0junk", 10), QByteArray(), "a.txt"},
        {"normalised for the local system", QByteArray("a?b.txt"), QByteArray(), "a_b.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Z::decodeEntryName(c.fRaw, c.fExtra), c.fExpected) << c.fWhat;
}

TEST(ZipNames, ToCharIsUtf16WithTwoZeroBytes)
{
    const QByteArray bytes = Z::toChar(QString::fromUtf8("aé"));
    EXPECT_EQ(bytes, Bytes({'a', 0, 0xE9, 0, 0, 0}));
}

TEST(ZipNames, UnixModeBecomesOwnerGroupOtherPermissionsNeverUser)
{
    // The Unix mode sits in the upper 16 bits; the leading 0100000 marks a regular file and adds
    // no permission.
    const QFile::Permissions fromMode = Z::permissionsFromExternalAttributes(0100644u << 16, 0);
    EXPECT_EQ(fromMode, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(Z::permissionsFromExternalAttributes(0x20u | 0x10u, 0), QFile::Permissions());
    const QFile::Permissions all(0x7777);
    EXPECT_EQ(Z::externalAttributesFromPermissions(all), 0777u << 16);  // the user bits add nothing
    EXPECT_EQ(Z::permissionsFromExternalAttributes(Z::externalAttributesFromPermissions(fromMode), 0), fromMode);
}

// Hidden and read-only are the Windows attributes, as Qt reads them there.
TEST(ZipNames, ExternalAttributesMarkFoldersHiddenAndReadOnlyItems)
{
    GTestSupport::RootTemporaryDir folder("zip");
    const QString path = folder.path() + "/.dotted";
    ZipTestSupport::WriteBytes(path, "x");
    const QString native = QString(path).replace('/', '\\');
    // Points into native's own buffer, so native must stay alive and unchanged while api is used.
    const auto* api = reinterpret_cast<LPCWSTR>(native.utf16());
    zip_fileinfo info = {};
    Z::getExternalFileAttributes(QFileInfo(folder.path()), &info, 0);
    EXPECT_EQ(info.external_fa, 0x10u);
    // The same info is reused, so the folder's 0x10 must be overwritten, not added to.
    Z::getExternalFileAttributes(QFileInfo(path), &info, 0);
    EXPECT_EQ(info.external_fa, 0x00u);  // a leading dot does not hide a file on Windows
    ASSERT_TRUE(SetFileAttributesW(api, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    Z::getExternalFileAttributes(QFileInfo(path), &info, 0);
    EXPECT_EQ(info.external_fa, 0x03u);
    // Windows does not delete a read-only file, so the attribute goes before the temporary folder
    // is removed.
    SetFileAttributesW(api, FILE_ATTRIBUTE_NORMAL);
}

TEST(ZipNames, EntryPathsThatLeaveTheDestinationAreUnsafe)
{
    // Both slashes separate components. Windows drops trailing dots and spaces, so ".. " can act
    // as "..", and "c:x.txt" is relative to that drive's current folder.
    const char* unsafe[] = {"", "../x", "a/../../x", "PrinterFiles/../../x", "/abs.txt", "\\abs.txt",
                            "C:/x.txt", "c:x.txt", "\\\\server\\share\\x", "\\\\?\\C:\\x", "a\\..\\..\\x",
                            "a/.../x", "a/.. /x"};
    for (const char* name : unsafe)
        EXPECT_FALSE(Z::isEntryPathSafe(name)) << name;
    // Two dots inside a longer component, as in "..a" or "b..c", are part of an ordinary name, and
    // a trailing slash is allowed.
    const char* safe[] = {"a.txt", "PrinterFiles/x.joboptions", "a/b/", "a\\b\\c.txt", "..a/b..c", ".hidden"};
    for (const char* name : safe)
        EXPECT_TRUE(Z::isEntryPathSafe(name)) << name;
}

}  // namespace

}  // namespace ZipNamesTests
