// Mac file types and PC extensions. Files from classic Mac OS workflows carry
// their kind as a four-character type and creator outside their data: in the
// ":AFP_AfpInfo" stream of an NTFS file or in an AppleDouble companion. The
// correspondence table (an XML file of "Record" rows) maps them to PC
// extensions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Orlavex {

// The process-wide correspondence table.
class PcExchange {
public:
    // Releases an existing table, loads a new one from the file and makes it
    // the instance (also when the file gives no rows).
    static PcExchange* createPcExchange(const QString& inTablePath);
    static PcExchange* instance();
    static void release();

    PcExchange(const PcExchange& inOther) = default;
    PcExchange& operator=(const PcExchange& inOther) = default;

    // The row of this type and creator, else the last row of this type for
    // any creator ("????").
    bool findExtension(const QString& inType, const QString& inCreator, QString& outExtension) const;
    bool findExtension(const QString& inProgram, QString& outExtension) const;
    // The type and creator of the first row of the extension, ignoring case.
    bool findFileTypeAndCreator(const QString& inExtension, QString& outType, QString& outCreator) const;
    // The program of every row, in table order.
    QStringList getAllEntries() const;

protected:
    explicit PcExchange(const QString& inTablePath);

private:
    struct Row {
        QString extension;
        QString type;
        QString creator;
        QString program;
    };
    QList<Row> fRows;
};

// Type and creator from the ":AFP_AfpInfo" stream of the file (four
// Latin-1 characters each, zero bytes included).
bool getMacFileTypeFromAfpInfo(const QString& inPath, QString& outType, QString& outCreator);

class FileExtensionManager {
public:
    // From the file's AFP information, else from its AppleDouble companion.
    static bool getFileInfo(const QString& inPath, QString& outType, QString& outCreator);
    // The PC extension for the file's Mac type and creator.
    static bool getExtension(const QString& inPath, QString& outExtension);
    // A file of that extension (by suffix or Mac type); for a folder, any
    // file directly in it.
    static bool isType(const QString& inPath, const QString& inExtension);
    // The name with the extension the table gives for a file without suffix.
    static QString adjustNameWithExtension(const QString& inPath, const QString& inName);
};

}  // namespace Orlavex
