// Writes a DOM tree with the attributes of every element sorted by name, so
// the same document always gives the same text.
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QMap>
#include <QXmlStreamWriter>

#include "qtbridge/FileHandler.h"

namespace Orlavex {

// Writes an element, its attributes and its subtree to the stream, then goes on through the node's
// later siblings, so a call covers the rest of that sibling list. Elements and text are the only
// nodes written; a document node passed in gives no output, since it is neither. Children are
// handled by recursion, so call depth follows nesting depth.
void FileHandler::saveXmlNodeKeepingAttributesOrder(const QDomNode& inNode, bool inDescending,
                                                    QXmlStreamWriter& ioWriter)
{
    for (QDomNode node = inNode; !node.isNull(); node = node.nextSibling()) {
        if (node.isElement() && !node.toElement().isNull()) {
            const QDomElement element = node.toElement();
            ioWriter.writeStartElement(element.tagName());
            // QMap keeps its keys sorted by UTF-16 code unit, so "B" comes before "a".
            QMap<QString, QString> attributes;
            const QDomNamedNodeMap map = element.attributes();
            for (int index = 0; index < map.length(); ++index) {
                const QDomAttr attribute = map.item(index).toAttr();
                attributes.insert(attribute.name(), attribute.value());
            }
            const QStringList names = attributes.keys();
            for (int index = 0; index < names.size(); ++index) {
                // With names a, b, c and inDescending set, index 0 reads position 2, giving c, b,
                // a.
                const QString& name = names.at(inDescending ? names.size() - 1 - index : index);
                ioWriter.writeAttribute(name, attributes.value(name));
            }
            // Attributes must be out before this call, because the writer accepts them only
            // directly after the start tag. A childless element passes a null node, which ends the
            // recursion.
            saveXmlNodeKeepingAttributesOrder(element.firstChild(), inDescending, ioWriter);
            ioWriter.writeEndElement();
        } else if (node.isText() && !node.toText().isNull()) {
            ioWriter.writeCharacters(node.toText().data());
        }
    }
}

}  // namespace Orlavex
