// GDUXTextTreeNode: a node of a tree of texts: its text and its children in order.
#pragma once

#include <QList>
#include <QString>

struct GDUXTextTreeNode {
    QString Text;
    QList<GDUXTextTreeNode> Children;
};
