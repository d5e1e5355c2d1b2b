// A small in-memory tree: every node has a key, a value, named string
// attributes (kept sorted by name) and an ordered list of child nodes that it
// owns. A whole tree is written to and read from a QDataStream.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

class QDataStream;

namespace Orlavex {

class GBQTree {
public:
    GBQTree();
    GBQTree(const QString& inKey, const QString& inValue);
    // Deep copies: new child nodes in the same order.
    GBQTree(const GBQTree& inOther);
    GBQTree& operator=(const GBQTree& inOther);
    virtual ~GBQTree();

    const QString& GetKey() const { return fKey; }
    void SetKey(const QString& inKey) { fKey = inKey; }
    const QString& GetValue() const { return fValue; }
    void SetValue(const QString& inValue) { fValue = inValue; }

    int GetAttributesCount() const { return fAttributes.size(); }
    int GetChildrenCount() const { return fChildren.size(); }

    // Adds the attribute or replaces its value.
    void SetAttribute(const QString& inName, const QString& inValue);
    bool HasAttribute(const QString& inName) const;
    // The value, or inDefault when there is no such attribute.
    QString Attribute(const QString& inName, const QString& inDefault = QString()) const;

    // A new child at the end; the node owns it.
    GBQTree* AddChild(const QString& inKey, const QString& inValue = QString());

    // Lookups return the tree's own nodes. An empty key matches every node.
    QList<GBQTree*> ChildNodes(const QString& inKey = QString()) const;
    GBQTree* FirstChildElement(const QString& inKey = QString()) const;
    GBQTree* LastChildElement(const QString& inKey = QString()) const;
    bool HasChildElement(const QString& inKey = QString()) const;
    // All descendants (not this node) with the key, depth first, each node
    // before its own descendants.
    QList<GBQTree*> ElementsByKey(const QString& inKey = QString()) const;

    // Key, value, attribute count and pairs by name, child count and children,
    // in the stream's own conventions.
    void Serialize(QDataStream& ioStream) const;
    // Reads a node into this one: key and value are replaced, attributes are
    // set over the ones the node has, children are appended. A damaged stream
    // (counts that run past its end, nesting deeper than cMaxDepth) stops the
    // reading with the stream's status set; what was read whole stays.
    void Deserialize(QDataStream& ioStream);

    // Deep, exact equality; the order in which attributes were set does not
    // count.
    bool Equals(const GBQTree& inOther) const;
    bool Equals(const GBQTree* inOther) const;

    static const int cMaxDepth = 1024;

private:
    void DeleteChildren();
    void CopyChildren(const GBQTree& inOther);
    void Deserialize(QDataStream& ioStream, int inDepth);
    void CollectElements(const QString& inKey, QList<GBQTree*>& ioElements) const;

    QString fKey;
    QString fValue;
    QList<GBQTree*> fChildren;
    QMap<QString, QString> fAttributes;
};

}  // namespace Orlavex
