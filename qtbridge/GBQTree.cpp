/*
 * Builds, searches, copies, compares and streams a tree whose nodes own their children through raw
 * pointers. Copying, searching, comparing and streaming recurse from a node into its children, and
 * so does destruction. Serialize and Deserialize must keep the same field order. Pointers handed
 * out by AddChild and the lookups last only until a node above them is destroyed or assigned to.
 */
#include "qtbridge/GBQTree.h"

#include <QDataStream>

namespace Orlavex {

GBQTree::GBQTree() = default;

GBQTree::GBQTree(const QString& inKey, const QString& inValue) : fKey(inKey), fValue(inValue) {}

GBQTree::GBQTree(const GBQTree& inOther)
    : fKey(inOther.fKey), fValue(inOther.fValue), fAttributes(inOther.fAttributes)
{
    CopyChildren(inOther);
}

GBQTree& GBQTree::operator=(const GBQTree& inOther)
{
    if (this == &inOther)
        return *this;
    fKey = inOther.fKey;
    fValue = inOther.fValue;
    fAttributes = inOther.fAttributes;
    // The other node may be a descendant of this one: copy before deleting.
    GBQTree copy(inOther);
    DeleteChildren();
    // DeleteChildren left this list empty, so after the swap the local copy owns nothing and its
    // destructor cannot delete the nodes just taken over.
    fChildren.swap(copy.fChildren);
    return *this;
}

GBQTree::~GBQTree()
{
    DeleteChildren();
}

void GBQTree::DeleteChildren()
{
    // The list is emptied before the nodes are deleted, so fChildren holds no dangling pointers
    // during or after the deletion; the assignment operator relies on that when it swaps.
    QList<GBQTree*> children;
    children.swap(fChildren);
    qDeleteAll(children);
}

void GBQTree::CopyChildren(const GBQTree& inOther)
{
    // Each new node comes from the copy constructor, which calls this method again for the next
    // level.
    for (const GBQTree* child : inOther.fChildren)
        fChildren.append(new GBQTree(*child));
}

void GBQTree::SetAttribute(const QString& inName, const QString& inValue)
{
    fAttributes.insert(inName, inValue);
}

bool GBQTree::HasAttribute(const QString& inName) const
{
    return fAttributes.contains(inName);
}

QString GBQTree::Attribute(const QString& inName, const QString& inDefault) const
{
    return fAttributes.value(inName, inDefault);
}

GBQTree* GBQTree::AddChild(const QString& inKey, const QString& inValue)
{
    GBQTree* child = new GBQTree(inKey, inValue);
    fChildren.append(child);
    return child;
}

QList<GBQTree*> GBQTree::ChildNodes(const QString& inKey) const
{
    if (inKey.isEmpty())
        return fChildren;
    // The list is new but the nodes are the tree's own; callers must not delete them.
    QList<GBQTree*> children;
    for (GBQTree* child : fChildren)
        if (child->fKey == inKey)
            children.append(child);
    return children;
}

GBQTree* GBQTree::FirstChildElement(const QString& inKey) const
{
    for (GBQTree* child : fChildren)
        if (inKey.isEmpty() || child->fKey == inKey)
            return child;
    return nullptr;
}

GBQTree* GBQTree::LastChildElement(const QString& inKey) const
{
    for (auto child = fChildren.crbegin(); child != fChildren.crend(); ++child)
        if (inKey.isEmpty() || (*child)->fKey == inKey)
            return *child;
    return nullptr;
}

bool GBQTree::HasChildElement(const QString& inKey) const
{
    return FirstChildElement(inKey) != nullptr;
}

QList<GBQTree*> GBQTree::ElementsByKey(const QString& inKey) const
{
    QList<GBQTree*> elements;
    CollectElements(inKey, elements);
    return elements;
}

void GBQTree::CollectElements(const QString& inKey, QList<GBQTree*>& ioElements) const
{
    for (GBQTree* child : fChildren) {
        if (inKey.isEmpty() || child->fKey == inKey)
            ioElements.append(child);
        // The search goes on below nodes that matched as well as those that did not. For a root
        // with children a and c, where a holds b, an empty key gives a, b, c.
        child->CollectElements(inKey, ioElements);
    }
}

void GBQTree::Serialize(QDataStream& ioStream) const
{
    ioStream << fKey << fValue;
    // The fixed 32-bit count tells the reader how many pairs follow, as the format has no end
    // mark. The map yields them by name, whatever order they were set in.
    ioStream << static_cast<qint32>(fAttributes.size());
    for (auto attribute = fAttributes.cbegin(); attribute != fAttributes.cend(); ++attribute)
        ioStream << attribute.key() << attribute.value();
    ioStream << static_cast<qint32>(fChildren.size());
    for (const GBQTree* child : fChildren)
        child->Serialize(ioStream);
}

void GBQTree::Deserialize(QDataStream& ioStream)
{
    Deserialize(ioStream, 0);
}

void GBQTree::Deserialize(QDataStream& ioStream, int inDepth)
{
    QString key;
    QString value;
    // Read into locals first, so a failure here leaves the node's key and value untouched.
    ioStream >> key >> value;
    if (ioStream.status() != QDataStream::Ok)
        return;
    fKey = key;
    fValue = value;

    // The counts are bounded by what the stream holds: reading stops at the
    // first failed read, so a damaged count cannot make the loops run on.
    qint32 attributeCount = 0;
    ioStream >> attributeCount;
    // A zero or negative count skips the loop.
    for (qint32 i = 0; i < attributeCount && ioStream.status() == QDataStream::Ok; ++i) {
        QString name;
        QString attributeValue;
        ioStream >> name >> attributeValue;
        // Checked again after the read, so a pair cut off in the middle is not stored.
        if (ioStream.status() == QDataStream::Ok)
            fAttributes.insert(name, attributeValue);
    }

    qint32 childCount = 0;
    ioStream >> childCount;
    // The outermost node has depth 0, so a node at depth 1024 may exist but may not have children.
    // This bounds the recursion, and with it the stack that a damaged stream can use up.
    if (childCount > 0 && inDepth >= cMaxDepth) {
        ioStream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (qint32 i = 0; i < childCount && ioStream.status() == QDataStream::Ok; ++i) {
        GBQTree* child = new GBQTree;
        child->Deserialize(ioStream, inDepth + 1);
        if (ioStream.status() != QDataStream::Ok) {
            // The failed status makes every level above drop its unfinished child as well. If the
            // third child of the outermost node fails, the first two stay and the third goes with
            // all it had read.
            delete child;
            break;
        }
        fChildren.append(child);
    }
}

bool GBQTree::Equals(const GBQTree& inOther) const
{
    // The size comparison keeps the index below valid in both lists. Children are compared by
    // position, so the same children in another order are not equal.
    if (fKey != inOther.fKey || fValue != inOther.fValue || fAttributes != inOther.fAttributes ||
        fChildren.size() != inOther.fChildren.size())
        return false;
    for (int i = 0; i < fChildren.size(); ++i)
        if (!fChildren[i]->Equals(*inOther.fChildren[i]))
            return false;
    return true;
}

bool GBQTree::Equals(const GBQTree* inOther) const
{
    return inOther != nullptr && Equals(*inOther);
}

}  // namespace Orlavex
