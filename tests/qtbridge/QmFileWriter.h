// Writes small Qt translation files (.qm) for tests: the layout QTranslator
// reads (magic, a table of message hashes, the messages), so fixtures need no
// translation tools. The tests load every file they write with QTranslator.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace QmFileWriter {

struct Message {
    QByteArray context;
    QByteArray source;
    QByteArray comment;
    QString translation;
};

QByteArray Make(const std::vector<Message>& inMessages);
// Writes the file, making its folder; false when that fails.
bool Write(const QString& inPath, const std::vector<Message>& inMessages);

}  // namespace QmFileWriter
