// Support functions: artwork paths and pictures, colours, fitting widths,
// tree paths, texts split around widgets and widget states in the geometry file.
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTreeWidget>

#include "geometry/GScreenColor.h"
#include "platform/GFileSystemBase.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUISupport.h"

namespace {

// Adds one real picture, 30 by 20 pixels and green, to the private artwork folder, so that the
// tests can resolve and load a name whose size they know.
class SupportFunctionsTest : public UiTest::ArtworkTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it makes the folder and sets fArtwork, which
        // MakePicture writes into.
        UiTest::ArtworkTest::SetUp();
        MakePicture(QStringLiteral("Picture.png"), QSize(30, 20), Qt::green);
    }
};

TEST_F(SupportFunctionsTest, ArtworkPathsAndPictures)
{
    // A bare name is looked up in the artwork folder and comes back absolute, while a path that is
    // already absolute comes back unchanged.
    EXPECT_EQ(GQUISupport::ResolveArtworkPath(QStringLiteral("App_Icon.png")),
              QDir(fArtwork).absolutePath() + QStringLiteral("/App_Icon.png"));
    EXPECT_EQ(GQUISupport::ResolveArtworkPath(QStringLiteral("/abs/x.png")), QStringLiteral("/abs/x.png"));
    // With a width of 0 and a height of 20 the picture keeps its 30 x 20 pixels. With both sides
    // given, the next call yields exactly 10 x 12, so the 3:2 proportion is not kept.
    EXPECT_EQ(GQUISupport::LoadPixmap(QStringLiteral("Picture.png"), 0, 20).size(), QSize(30, 20));
    EXPECT_EQ(GQUISupport::LoadPixmap(QStringLiteral("Picture.png"), 10, 12).size(), QSize(10, 12));
    EXPECT_TRUE(GQUISupport::LoadPixmap(QStringLiteral("Missing.png"), 10, 12).isNull());
    EXPECT_FALSE(GQUISupport::LoadIcon(QStringLiteral("Picture.png")).isNull());
}

TEST_F(SupportFunctionsTest, MissingImagePlaceholder)
{
    QPixmap placeholder;
    GQUISupport::MakeMissingImagePixmap(QSize(40, 30), placeholder);
    // The pixmap is one pixel smaller each way than the size asked for: 40 x 30 gives 39 x 29.
    EXPECT_EQ(placeholder.size(), QSize(39, 29));
    QImage image = placeholder.toImage();
    QColor background = QGuiApplication::palette().color(QPalette::Window);
    EXPECT_EQ(image.pixelColor(1, 1), background);
    EXPECT_NE(image.pixelColor(19, 14), background);  // the cross in the middle
    // A very small size must still give a pixmap whose corner is filled with the background.
    GQUISupport::MakeMissingImagePixmap(QSize(3, 2), placeholder);
    EXPECT_EQ(placeholder.toImage().pixelColor(0, 0), background);
}

TEST_F(SupportFunctionsTest, ColoursFittingWidthsAndTreePaths)
{
    QColor color = GQUISupport::ToQColor(GScreenColor(1.0, 0.5, 0.0));
    EXPECT_EQ(color.red(), 255);
    EXPECT_EQ(color.alpha(), 255);
    EXPECT_DOUBLE_EQ(GQUISupport::ToScreenColor(QColor(0, 0, 255)).GetBlue(), 1.0);

    QListWidget list;
    EXPECT_EQ(GQUISupport::GetFittingWidth(&list), 50);
    QComboBox combo;
    combo.resize(30, 20);
    // At 30 pixels wide the empty combo box is given 40, but at 90 its own width is returned, so a
    // box that is already wider is not shrunk.
    EXPECT_EQ(GQUISupport::GetFittingWidth(&combo), 40);
    combo.resize(90, 20);
    EXPECT_EQ(GQUISupport::GetFittingWidth(&combo), 90);

    QTreeWidget tree;
    QTreeWidgetItem* top = new QTreeWidgetItem(&tree);
    new QTreeWidgetItem(&tree);
    QTreeWidgetItem* child = new QTreeWidgetItem(top);
    QTreeWidgetItem* grandChild = new QTreeWidgetItem(child);
    GTable<int32_t> path;
    GQUISupport::GetTreeItemPath(&tree, top, path);
    EXPECT_EQ(path.GetCount(), 1);
    EXPECT_EQ(GQUISupport::GetTreeItemFromPath(path, &tree), top);
    // The same table is passed again and ends with 3 entries, not 4: the call replaces what the
    // table held. A path has one index for each level, here top, child and grandchild.
    GQUISupport::GetTreeItemPath(&tree, grandChild, path);
    EXPECT_EQ(path.GetCount(), 3);
    EXPECT_EQ(GQUISupport::GetTreeItemFromPath(path, &tree), grandChild);
    // Entry 1 is the child's position below the top item. That item has a single child, so index 5
    // leads nowhere and the lookup gives null.
    path[1] = 5;
    EXPECT_EQ(GQUISupport::GetTreeItemFromPath(path, &tree), nullptr);
    EXPECT_EQ(GQUISupport::GetTreeItemFromPath(GTable<int32_t>(), &tree), nullptr);
}

// The labels and widgets, labels written as their text in brackets.
QStringList SplitAroundWidgets(const QString& inText, const GTable<QWidget*>& inWidgets)
{
    // The table mixes labels made by the call with the caller's own widgets, in the order of the
    // text.
    GTable<QWidget*> pieces;
    GQUISupport::SplitTextAroundWidgets(inText, inWidgets, pieces);
    QStringList result;
    for (int32_t i = 0; i < pieces.GetCount(); ++i) {
        if (QLabel* label = qobject_cast<QLabel*>(pieces[i])) {
            result << QLatin1Char('[') + label->text() + QLatin1Char(']');
            // The labels were made for this call and are freed here, while the widgets stay with
            // the caller. The cast tells them apart by class, so a QLabel must not be passed in as
            // one of the widgets.
            delete label;
        }
        else
            result << pieces[i]->objectName();
    }
    return result;
}

TEST_F(SupportFunctionsTest, SplitTextAroundWidgets)
{
    // These widgets live on the stack, so nothing may delete them; SplitAroundWidgets reads just
    // their names.
    QWidget a, b;
    a.setObjectName(QStringLiteral("A"));
    b.setObjectName(QStringLiteral("B"));
    GTable<QWidget*> widgets;
    widgets.Append(&a);
    widgets.Append(&b);
    // Marks count from 1 and blanks next to a mark are dropped: "Scale %1 by %2" gives the label
    // "Scale", A, the label "by" and B. A lone blank between two marks makes no label, %3 vanishes
    // because there are two widgets, and a percent sign without a number stays as text.
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"Scale %1 by %2", "[Scale]|A|[by]|B"},
        {"%1", "A"},
        {"Text", "[Text]"},
        {"A %3", "[A]"},
        {"%1 %2", "A|B"},
        {"100%x of %1", "[100%x of]|A"},
        {"end %", "[end %]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitAroundWidgets(QString::fromLatin1(c.Text), widgets).join(QLatin1Char('|')), QString::fromLatin1(c.Expected))
            << c.Text;
}

TEST_F(SupportFunctionsTest, WidgetStatesInTheGeometryFile)
{
    QWidget files;
    // The header has no name of its own, so its key takes the parent's name: QHeaderView_files.
    files.setObjectName(QStringLiteral("files"));
    QHeaderView* header = new QHeaderView(Qt::Horizontal, &files);
    GQUISupport::SaveHeaderState(header);

    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("tree"));
    QTreeWidgetItem* first = new QTreeWidgetItem(&tree);
    new QTreeWidgetItem(first);
    QTreeWidgetItem* second = new QTreeWidgetItem(&tree);
    new QTreeWidgetItem(second);
    first->setExpanded(true);
    GQUISupport::SaveTreeExpandState(&tree);
    {
        // The block ends the settings object before the restore, and its destructor writes the
        // changed list to the file.
        QSettings settings(GeometryFile(), QSettings::IniFormat);
        EXPECT_TRUE(settings.contains(QStringLiteral("State/QHeaderView_files")));
        // Only the first item's state is stored: the rest keep theirs.
        settings.setValue(QStringLiteral("ExpandState/QTreeWidget_tree"), QVariantList{false});
    }
    // Expanded after the save and beyond the end of the one-entry list. If a missing entry were
    // read as false, this item would collapse in the restore.
    second->setExpanded(true);
    GQUISupport::RestoreTreeExpandState(&tree);
    EXPECT_FALSE(first->isExpanded());
    EXPECT_TRUE(second->isExpanded());

    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setGeometry(30, 40, 200, 100);
    GQUISupport::SaveWidgetGeometry(&window);
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    // The key joins the class name and the object name with an underscore.
    EXPECT_TRUE(settings.contains(QStringLiteral("Geometry/QWidget_window")));
}

}  // namespace
