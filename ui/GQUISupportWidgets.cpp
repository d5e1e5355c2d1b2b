// Colours, pictures, tool buttons, fitting widths, tree paths, texts split
// around widgets and the persistence of widget states in the geometry file.
#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "geometry/GScreenColor.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUISupport.h"

namespace {

// The slash turns each prefix into a section of the INI file, so the geometry, header and
// expansion entries of like-named widgets stay apart.
const QString cWidgetGeometryPrefix = QStringLiteral("Geometry/");
const QString cHeaderStatePrefix = QStringLiteral("State/");
const QString cTreeExpandStatePrefix = QStringLiteral("ExpandState/");

// Builds for instance "Geometry/QDialog_Main" from the class QDialog and the object name "Main".
// Objects of the same class and name share one entry, and renaming either part leaves the stored
// state unread, so the object name must be set before saving or restoring.
QString ObjectKey(const QString& inPrefix, const QObject* inObject)
{
    return inPrefix + QString::fromLatin1(inObject->metaObject()->className()) + QLatin1Char('_') +
           inObject->objectName();
}

// The first available size of the icon becomes the button's icon size.
void ApplyIcon(QAbstractButton* ioButton, const QIcon& inIcon)
{
    ioButton->setIcon(inIcon);
    QList<QSize> sizes = inIcon.availableSizes(QIcon::Normal, QIcon::Off);
    // An icon without pixmaps reports no sizes; the button then keeps the icon size it had.
    if (!sizes.isEmpty())
        ioButton->setIconSize(sizes.first());
}

}  // namespace

void GQUISupport::ToQColor(const GScreenColor& inColor, QColor& outColor)
{
    // The result is opaque whatever the source. ToScreenColor passes on only red, green and blue,
    // so an alpha value does not survive a round trip.
    outColor.setRgbF(inColor.GetRed(), inColor.GetGreen(), inColor.GetBlue(), 1.0);
}

QColor GQUISupport::ToQColor(const GScreenColor& inColor)
{
    QColor color;
    ToQColor(inColor, color);
    return color;
}

GScreenColor GQUISupport::ToScreenColor(const QColor& inColor)
{
    return GScreenColor(inColor.redF(), inColor.greenF(), inColor.blueF());
}

QPixmap GQUISupport::LoadPixmap(const QString& inFile, int inWidth, int inHeight)
{
    QPixmap pixmap(ResolveArtworkPath(inFile));
    // Scaling needs both dimensions positive; otherwise the picture keeps its natural size. The
    // proportions are not kept: 16 by 16 requested as 32 by 10 is stretched to exactly that. A
    // file that fails to load gives a null pixmap, which is returned as it is.
    if (inWidth > 0 && inHeight > 0 && !pixmap.isNull())
        pixmap = pixmap.scaled(inWidth, inHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return pixmap;
}

void GQUISupport::SetLabelPixmap(QLabel* inLabel, const QString& inFile)
{
    inLabel->setPixmap(QPixmap(ResolveArtworkPath(inFile)));
}

void GQUISupport::MakeMissingImagePixmap(const QSize& inSize, QPixmap& outPixmap)
{
    const QRect r(0, 0, inSize.width() - 1, inSize.height() - 1);
    outPixmap = QPixmap(r.size());
    // A width or height of 1 leaves a rectangle of 0 here and so a null pixmap, on which a painter
    // cannot be opened.
    if (outPixmap.isNull())
        return;
    QPainter painter(&outPixmap);
    painter.fillRect(r, QGuiApplication::palette().color(QPalette::Window));
    // Above 2 the rectangle is at least 2 pixels each way, which keeps the margins below from
    // becoming negative.
    if (inSize.width() > 2 && inSize.height() > 2) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(128, 128, 128, 255));
        // Small pictures get a smaller margin so that the cross does not collapse: a rectangle 11
        // wide has margin 5 and a cross 1 wide, one 10 wide has margin 4 and a cross 2 wide, and
        // one 2 wide has margin 0.
        const int marginX = r.width() > 10 ? 5 : r.width() / 2 - 1;
        const int marginY = r.height() > 10 ? 5 : r.height() / 2 - 1;
        const QRect cross = r.adjusted(marginX, marginY, -marginX, -marginY);
        QPainterPath path;
        path.moveTo(cross.topLeft());
        path.lineTo(cross.bottomRight());
        path.moveTo(cross.topRight());
        path.lineTo(cross.bottomLeft());
        painter.drawPath(path);
    }
}

// The parent, when given, owns the button; without one the caller does. The popup mode makes a
// menu attached later open as soon as the button is pressed.
QToolButton* GQUISupport::CreateToolButton(const QString& inIconFile, QWidget* inParent)
{
    QToolButton* button = new QToolButton(inParent);
    ApplyIcon(button, QIcon(ResolveArtworkPath(inIconFile)));
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void GQUISupport::SetButtonIcon(QAbstractButton* inButton, const QString& inFile)
{
    ApplyIcon(inButton, QIcon(ResolveArtworkPath(inFile)));
}

void GQUISupport::SetButtonStateIcons(QAbstractButton* inButton, const QString& inNormalOn,
                                      const QString& inNormalOff, const QString& inActiveOn,
                                      const QString& inActiveOff)
{
    const QString normalOn = ResolveArtworkPath(inNormalOn);
    QIcon icon(normalOn);
    icon.addPixmap(QPixmap(normalOn), QIcon::Normal, QIcon::On);
    // The icon already holds the normal-on picture for both states, so an empty name here leaves
    // that picture in use when the button is off. Empty active names likewise leave the choice to
    // QIcon's fallback among the pictures present.
    if (!inNormalOff.isEmpty())
        icon.addPixmap(QPixmap(ResolveArtworkPath(inNormalOff)), QIcon::Normal, QIcon::Off);
    if (!inActiveOn.isEmpty())
        icon.addPixmap(QPixmap(ResolveArtworkPath(inActiveOn)), QIcon::Active, QIcon::On);
    if (!inActiveOff.isEmpty())
        icon.addPixmap(QPixmap(ResolveArtworkPath(inActiveOff)), QIcon::Active, QIcon::Off);
    inButton->setIcon(icon);
    QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (!sizes.isEmpty()) {
        inButton->setIconSize(sizes.first());
        // Equal minimum and maximum sizes fix the button to its picture, unlike SetButtonIcon,
        // which leaves the layout free to size it.
        inButton->setMinimumSize(sizes.first());
        inButton->setMaximumSize(sizes.first());
    }
}

int GQUISupport::GetFittingWidth(QListWidget* inList)
{
    QFontMetrics metrics(inList->font());
    int widest = 0;
    for (int i = 0; i < inList->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(inList->item(i)->text()));
    // The extra 50 pixels are added to the widest text, so 120 gives 170 and an empty list gives
    // 50.
    return widest + 50;
}

int GQUISupport::GetFittingWidth(QComboBox* inComboBox)
{
    QFontMetrics metrics(inComboBox->font());
    int widest = 0;
    for (int i = 0; i < inComboBox->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(inComboBox->itemText(i)));
    // The result never falls below the present width: a widest text of 60 gives 100, but a box now
    // 150 wide stays at 150.
    return qMax(widest + 40, inComboBox->width());
}

// Climbs from the item to its top-level ancestor and inserts each index at the front, so the path
// reads from the top down. The third child of the second top-level item gives 1, 2; a null item
// gives an empty path.
void GQUISupport::GetTreeItemPath(QTreeWidget* inTree, QTreeWidgetItem* inItem, GTable<int32_t>& outPath)
{
    outPath.RemoveAll();
    for (QTreeWidgetItem* item = inItem; item != nullptr; item = item->parent()) {
        int index = item->parent() != nullptr ? item->parent()->indexOfChild(item) : inTree->indexOfTopLevelItem(item);
        outPath.Insert(0, index);
    }
}

// Follows a path made by GetTreeItemPath. An index that no longer exists makes the result null,
// and it stays null for the remaining steps; an empty path also gives null.
QTreeWidgetItem* GQUISupport::GetTreeItemFromPath(const GTable<int32_t>& inPath, QTreeWidget* inTree)
{
    QTreeWidgetItem* result = nullptr;
    for (int32_t i = 0; i < inPath.GetCount(); ++i) {
        if (i == 0)
            result = inTree->topLevelItem(inPath[0]);
        else if (result != nullptr)
            result = result->child(inPath[i]);
    }
    return result;
}

// Cuts the text at the placeholders %1 to %9 and drops one space on either side of each. "Scale %1
// by %2 now" gives the label "Scale", the first widget, the label "by", the second widget and the
// label "now". The new labels have no parent, so the caller must place them under one or delete
// them.
void GQUISupport::SplitTextAroundWidgets(const QString& inText, const GTable<QWidget*>& inWidgets,
                                         GTable<QWidget*>& outWidgets)
{
    auto appendLabel = [&outWidgets](const QString& inPiece) {
        if (!inPiece.isEmpty())
            outWidgets.Append(new QLabel(inPiece));
    };
    int start = 0;
    int search = 0;
    for (;;) {
        int p = inText.indexOf(QLatin1Char('%'), search);
        if (p < 0)
            break;
        // A percent sign at the very end yields a null character, which sorts below '1' and so
        // counts as ordinary text.
        QChar digit = p + 1 < inText.size() ? inText[p + 1] : QChar();
        if (digit < QLatin1Char('1') || digit > QLatin1Char('9')) {
            // Not a placeholder: it stays in the text around it.
            search = p + 1;
            continue;
        }
        int end = p > 0 && inText[p - 1] == QLatin1Char(' ') ? p - 1 : p;
        // In "%1 %2" the space was already skipped after the first placeholder, so the end lies
        // before the start. Without this test mid would get a negative length and return the whole
        // rest of the text.
        if (end > start)
            appendLabel(inText.mid(start, end - start));
        int index = digit.unicode() - '1';
        // A placeholder without a matching widget vanishes from the text and adds nothing.
        if (index < inWidgets.GetCount())
            outWidgets.Append(inWidgets[index]);
        start = p + 2;
        if (start < inText.size() && inText[start] == QLatin1Char(' '))
            ++start;
        search = start;
    }
    if (start != inText.size())
        appendLabel(inText.mid(start));
}

QString GQUISupport::GetGeometrySettingsFile()
{
    GPathName path;
    GQUILayer::GetGeometrySettingsPath(path);
    // Qt opens files by their portable form (slashes) on every platform; the
    // backslash form would name a different file where Qt is not on Windows.
    return path.IsEmpty() ? QString() : GQStringSupport::ToQString(path);
}

void GQUISupport::SaveWidgetGeometry(QWidget* inWidget)
{
    QSettings settings(GetGeometrySettingsFile(), QSettings::IniFormat);
    settings.setValue(ObjectKey(cWidgetGeometryPrefix, inWidget), inWidget->saveGeometry());
}

void GQUISupport::RestoreWidgetGeometry(QWidget* inWidget)
{
    QSettings settings(GetGeometrySettingsFile(), QSettings::IniFormat);
    const QString key = ObjectKey(cWidgetGeometryPrefix, inWidget);
    // Without a stored entry the widget keeps the geometry it has.
    if (settings.contains(key))
        inWidget->restoreGeometry(settings.value(key).toByteArray());
}

namespace {

QString HeaderKey(const QHeaderView* inHeader)
{
    // The name comes from the parent view, so it is the view that needs an object name: a plain
    // header in a tree named "files" is stored as "State/QHeaderView_files".
    const QObject* named = inHeader->parent() != nullptr ? inHeader->parent() : inHeader;
    return cHeaderStatePrefix + QString::fromLatin1(inHeader->metaObject()->className()) + QLatin1Char('_') +
           named->objectName();
}

}  // namespace

void GQUISupport::SaveHeaderState(QHeaderView* inHeader)
{
    QSettings settings(GetGeometrySettingsFile(), QSettings::IniFormat);
    settings.setValue(HeaderKey(inHeader), inHeader->saveState());
}

void GQUISupport::RestoreHeaderState(QHeaderView* inHeader)
{
    QSettings settings(GetGeometrySettingsFile(), QSettings::IniFormat);
    const QString key = HeaderKey(inHeader);
    if (settings.contains(key))
        inHeader->restoreState(settings.value(key).toByteArray());
}

void GQUISupport::SaveTreeExpandState(QTreeWidget* inTree)
{
    QVariantList states;
    // The iterator visits a parent before its children, and one flag is stored per item without
    // anything that identifies the item.
    for (QTreeWidgetItemIterator it(inTree); *it != nullptr; ++it)
        states.append((*it)->isExpanded());
    QSettings settings(GetGeometrySettingsFile(), QSettings::IniFormat);
    settings.setValue(ObjectKey(cTreeExpandStatePrefix, inTree), states);
}

void GQUISupport::RestoreTreeExpandState(QTreeWidget* inTree)
{
    QSettings settings(GetGeometrySettingsFile(), QSettings::IniFormat);
    QVariantList states = settings.value(ObjectKey(cTreeExpandStatePrefix, inTree)).toList();
    // Flags are matched to items by position alone, so the tree must be filled in the same order
    // as when it was saved. With 3 flags for 5 items the last two stay as they are; surplus flags
    // are ignored.
    for (QTreeWidgetItemIterator it(inTree); *it != nullptr && !states.isEmpty(); ++it)
        (*it)->setExpanded(states.takeFirst().toBool());
}
