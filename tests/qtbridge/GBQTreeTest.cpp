// The key-value tree: copies, lookups, equality and its stream form.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

#include <memory>

#include "qtbridge/GBQTree.h"

namespace GBQTreeTests {

using Orlavex::GBQTree;

namespace {

// root (a=1, b=2) with children A (child C) and B.
std::unique_ptr<GBQTree> SampleTree()
{
    // The attributes are set out of name order, b before a, so a result that depends on insertion
    // order would show up in the tests that use this tree.
    auto root = std::make_unique<GBQTree>("root", "r");
    root->SetAttribute("b", "2");
    root->SetAttribute("a", "1");
    // The value of A is one letter outside ASCII (UTF-8 C3 A4), so streaming and copying also meet
    // text that a plain 8-bit conversion could damage. AddChild returns the new node, which lets C
    // be hung below A in the next statement.
    GBQTree* a = root->AddChild("A", QString::fromUtf8("\xC3\xA4"));
    a->AddChild("C", "c")->SetAttribute("deep", "yes");
    root->AddChild("B", "");
    return root;
}

QByteArray Serialized(const GBQTree& inTree)
{
    QByteArray bytes;
    // The stream writes straight into the array, so the bytes are complete as soon as Serialize
    // returns, while the stream is still alive.
    QDataStream out(&bytes, QIODevice::WriteOnly);
    inTree.Serialize(out);
    return bytes;
}

// Collects the keys in list order, so a comparison with the result checks the order of the nodes
// as well as which ones were found.
QStringList Keys(const QList<GBQTree*>& inNodes)
{
    QStringList keys;
    for (const GBQTree* node : inNodes)
        keys.append(node->GetKey());
    return keys;
}

TEST(GBQTreeTest, StreamRoundTrip)
{
    const auto tree = SampleTree();
    QByteArray bytes = Serialized(*tree);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    GBQTree read;
    read.Deserialize(in);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // Being at the end with status Ok means that the reader took exactly the bytes the writer
    // produced; a field written but not read would leave a rest here.
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(read.Equals(*tree));
    EXPECT_TRUE(read.Equals(tree.get()));
}

// Reads the bytes back field by field instead of through Deserialize, so a change made to writer
// and reader alike, which a round trip cannot notice, fails here.
TEST(GBQTreeTest, StreamFormatWritesAttributesByName)
{
    GBQTree node("k", "v");
    node.SetAttribute("z", "1");
    node.SetAttribute("a", "2");
    QByteArray bytes = Serialized(node);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    QString key, value, firstName, firstValue, secondName, secondValue;
    // The layout is key, value, a 32-bit attribute count, that many name and value pairs, then a
    // 32-bit child count. The attributes were set as z, a and must come out as a, z.
    qint32 attributes = 0, children = -1;
    in >> key >> value >> attributes >> firstName >> firstValue >> secondName >> secondValue >> children;
    EXPECT_EQ(key, "k");
    EXPECT_EQ(value, "v");
    EXPECT_EQ(attributes, 2);
    EXPECT_EQ(firstName, "a");
    EXPECT_EQ(secondName, "z");
    EXPECT_EQ(children, 0);
    EXPECT_TRUE(in.atEnd());
}

// Deserialize does not clear the node first. The key is replaced, an attribute of the same name is
// overwritten (a goes from 1 to 2), other attributes stay, and the children read are appended
// after the existing ones: w, then x and y.
TEST(GBQTreeTest, DeserializeMergesIntoTheNode)
{
    GBQTree source("new", "value");
    source.SetAttribute("a", "2");
    source.AddChild("x");
    source.AddChild("y");
    QByteArray bytes = Serialized(source);

    GBQTree target("old", "");
    target.SetAttribute("a", "1");
    target.SetAttribute("keep", "k");
    target.AddChild("w");
    QDataStream in(&bytes, QIODevice::ReadOnly);
    target.Deserialize(in);
    EXPECT_EQ(target.GetKey(), "new");
    EXPECT_EQ(target.Attribute("a"), "2");
    EXPECT_EQ(target.Attribute("keep"), "k");
    EXPECT_EQ(Keys(target.ChildNodes()), (QStringList{"w", "x", "y"}));
}

TEST(GBQTreeTest, DamagedStreamsEndTheReading)
{
    // The loop stops one byte short of the whole stream, so each length tried is a real
    // truncation, starting with no bytes at all.
    const QByteArray whole = Serialized(*SampleTree());
    // Every truncation: no crash, the status says so, nothing runs on.
    for (int size = 0; size < whole.size(); ++size) {
        QByteArray bytes = whole.left(size);
        QDataStream in(&bytes, QIODevice::ReadOnly);
        GBQTree read;
        read.Deserialize(in);
        EXPECT_NE(in.status(), QDataStream::Ok) << size;
    }
    // A huge child count with nothing behind it.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // An attribute count of -5 followed by a child count of 2147483647. The reader must
        // neither loop nor reserve memory by these numbers: the first child that cannot be read
        // ends the work, and it is not left behind in the tree.
        out << QString("k") << QString("v") << qint32(-5) << qint32(0x7FFFFFFF);
    }
    QDataStream in(&bytes, QIODevice::ReadOnly);
    GBQTree read;
    read.Deserialize(in);
    EXPECT_NE(in.status(), QDataStream::Ok);
    EXPECT_EQ(read.GetChildrenCount(), 0);
    EXPECT_EQ(read.GetAttributesCount(), 0);
}

// The status tells the two ways of failing apart: running out of bytes would give ReadPastEnd, so
// ReadCorruptData shows that the depth limit stopped the reading.
TEST(GBQTreeTest, NestingBeyondTheLimitIsCorrupt)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Writes cMaxDepth + 2 nodes, each announcing one child, so with the root at depth 0 the
        // last one lies at cMaxDepth + 1. The bytes must reach beyond the limit, or the stream
        // would end before the limit is met.
        for (int depth = 0; depth <= GBQTree::cMaxDepth + 1; ++depth)
            out << QString("n") << QString() << qint32(0) << qint32(1);
    }
    QDataStream in(&bytes, QIODevice::ReadOnly);
    GBQTree read;
    read.Deserialize(in);
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
}

// Each step leaves a single difference between the two trees, so a failing line names the part of
// the comparison that broke.
TEST(GBQTreeTest, Equality)
{
    GBQTree first("k", "v");
    first.SetAttribute("a", "1");
    first.SetAttribute("b", "2");
    GBQTree second("k", "v");
    // The same attributes in the opposite order still compare equal.
    second.SetAttribute("b", "2");
    second.SetAttribute("a", "1");
    EXPECT_TRUE(first.Equals(second));
    second.SetKey("K");
    EXPECT_FALSE(first.Equals(second));
    // Puts the key back, so that from here on only the children differ; keys compare with case, as
    // K against k has just shown.
    second.SetKey("k");
    second.AddChild("c");
    EXPECT_FALSE(first.Equals(second));
    // Both nodes now have one child c, and only its value differs, so the comparison must go down
    // into the children and not stop at their keys or number.
    first.AddChild("c", "other");
    EXPECT_FALSE(first.Equals(second));
    EXPECT_FALSE(first.Equals(nullptr));
}

TEST(GBQTreeTest, CopiesAreIndependent)
{
    auto source = SampleTree();
    GBQTree copy(*source);
    EXPECT_TRUE(copy.Equals(*source));
    // A copy that shared its child nodes with the source would change the source here too.
    copy.FirstChildElement("A")->SetValue("changed");
    EXPECT_EQ(source->FirstChildElement("A")->GetValue(), QString::fromUtf8("\xC3\xA4"));

    GBQTree assigned("x", "y");
    // This child must vanish: assignment replaces the content, unlike Deserialize, which adds to
    // it.
    assigned.AddChild("gone");
    assigned = *source;
    EXPECT_TRUE(assigned.Equals(*source));
    // The source is destroyed before the copies are read again, so a pointer they still held into
    // it would now dangle.
    source.reset();
    EXPECT_EQ(Keys(copy.ElementsByKey()), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(Keys(assigned.ElementsByKey()), (QStringList{"A", "C", "B"}));

    // Assigning a node's own descendant to it.
    GBQTree* child = assigned.FirstChildElement("A");
    // The right side belongs to the subtree that the assignment replaces. Its content has to be
    // taken before the old children are deleted, and the pointer child must not be used
    // afterwards.
    assigned = *child;
    EXPECT_EQ(assigned.GetKey(), "A");
    EXPECT_EQ(Keys(assigned.ChildNodes()), (QStringList{"C"}));
}

TEST(GBQTreeTest, Lookups)
{
    const auto tree = SampleTree();
    tree->AddChild("A", "second");
    // Without a key, ElementsByKey walks the whole subtree depth first and leaves out the starting
    // node: C comes right after its parent A, before B.
    EXPECT_EQ(Keys(tree->ElementsByKey()), (QStringList{"A", "C", "B", "A"}));
    EXPECT_EQ(tree->ElementsByKey("C").size(), 1);
    // ChildNodes looks at direct children only, while ElementsByKey above also finds the
    // grandchild C.
    EXPECT_EQ(Keys(tree->ChildNodes("A")), (QStringList{"A", "A"}));
    EXPECT_EQ(tree->FirstChildElement("A")->GetValue(), QString::fromUtf8("\xC3\xA4"));
    EXPECT_EQ(tree->LastChildElement("A")->GetValue(), "second");
    EXPECT_EQ(tree->LastChildElement()->GetValue(), "second");
    EXPECT_EQ(tree->FirstChildElement()->GetKey(), "A");
    EXPECT_EQ(tree->FirstChildElement("Z"), nullptr);
    EXPECT_FALSE(tree->HasChildElement("C"));  // a grandchild, not a child
    EXPECT_TRUE(tree->HasChildElement("B"));
    GBQTree leaf;
    // A node without children answers with null, so callers must check before they dereference.
    EXPECT_EQ(leaf.FirstChildElement(), nullptr);
    EXPECT_EQ(leaf.LastChildElement(), nullptr);
    EXPECT_EQ(tree->Attribute("missing", "default"), "default");
    EXPECT_TRUE(tree->HasAttribute("a"));
    // Setting an existing name overwrites its value; the count stays at 2.
    tree->SetAttribute("a", "changed");
    EXPECT_EQ(tree->GetAttributesCount(), 2);
    EXPECT_EQ(tree->Attribute("a"), "changed");
}

}  // namespace

}  // namespace GBQTreeTests
