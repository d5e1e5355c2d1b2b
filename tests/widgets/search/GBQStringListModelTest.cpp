/*
 * Runs the string list model through its public calls and compares stringList() with the expected
 * rows. Where signals matter, a spy is attached after construction, so its count covers only the
 * calls made afterwards. Each test builds its own model, so no rows carry over from one test to
 * the next.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "widgets/search/GBQStringListModel.h"

TEST(GBQStringListModel, AddStringSkipsTextsAlreadyListed)
{
    GBQStringListModel model({"alpha", "Beta"});
    QSignalSpy changes(&model, &GBQStringListModel::changed);

    model.addString(QStringLiteral("alpha"));
    EXPECT_EQ(0, changes.count()) << "a listed text changes nothing";

    // The duplicate check minds case, so "beta" is added beside "Beta". The second "gamma" is
    // skipped because the first is listed by then.
    model.addStrings({"beta", "gamma", "gamma"});
    EXPECT_EQ((QStringList{"alpha", "Beta", "beta", "gamma"}), model.stringList());
    EXPECT_GE(changes.count(), 2);
}

TEST(GBQStringListModel, FindStringMatchesTheStartIgnoringCase)
{
    GBQStringListModel model({"apple", "Banana", "blueberry"});
    EXPECT_EQ(1, model.findString(QStringLiteral("ban")).row());
    EXPECT_EQ(2, model.findString(QStringLiteral("BLUE")).row());
    EXPECT_FALSE(model.findString(QStringLiteral("nana")).isValid());

    QSignalSpy changes(&model, &GBQStringListModel::changed);
    // Removal matches as findString does: "APP" takes out "apple". The two failing calls must not
    // report a change.
    EXPECT_TRUE(model.removeString(QStringLiteral("APP")));
    EXPECT_FALSE(model.removeString(QStringLiteral("cherry")));
    EXPECT_FALSE(model.removeIndex(QModelIndex()));
    EXPECT_EQ((QStringList{"Banana", "blueberry"}), model.stringList());
    EXPECT_EQ(1, changes.count());
}

TEST(GBQStringListModel, RemoveIndexesRemovesEachListedRowOnce)
{
    GBQStringListModel model({"r0", "r1", "r2", "r3", "r4"});
    // Unordered, with an invalid index and one row named twice.
    model.removeIndexes({model.index(3), QModelIndex(), model.index(0), model.index(3)});
    EXPECT_EQ((QStringList{"r1", "r2", "r4"}), model.stringList());
}

TEST(GBQStringListModel, EveryKindOfChangeIsReported)
{
    GBQStringListModel model({"c", "a", "b"});
    QSignalSpy changes(&model, &GBQStringListModel::changed);

    model.sortAscending();
    EXPECT_EQ((QStringList{"a", "b", "c"}), model.stringList());
    EXPECT_EQ(1, changes.count());

    model.setData(model.index(0), QStringLiteral("z"));
    EXPECT_EQ(2, changes.count());

    model.insertRows(0, 1);
    EXPECT_EQ(3, changes.count());

    // The target row is counted before the move: in "", "z", "b", "c" the empty row 0 lands
    // between "b" and "c".
    model.moveRows(QModelIndex(), 0, 1, QModelIndex(), 3);
    EXPECT_EQ(4, changes.count());

    model.setStringList({});
    EXPECT_EQ(5, changes.count());
}
