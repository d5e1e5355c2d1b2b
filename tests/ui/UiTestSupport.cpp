/*
 * Runs the interface layer for tests in a folder of their own and notes what it tells its host.
 * The hooks append to one process-wide list, which is emptied whenever they are installed, so a
 * test sees just its own calls. LayerTest sets the layer up and takes it down around each test,
 * and ArtworkTest nests an artwork folder inside that, so the base set-up runs first and the base
 * tear-down last. The remaining helpers type keys, list combo items, draw a window in its place on
 * the screen, or throw an exception out of a modal loop and turn the outcome into an exit code.
 */
#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QTest>
#include <stdexcept>

#include "io/GPrefMemoryModule.h"
#include "io/GPreferences.h"
#include "platform/GFileSystemBase.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/support/RootTemporaryDir.h"
#include "tests/support/TestRoot.h"
#include "tests/support/WindowKeys.h"
#include "ui/GQUILayer.h"

namespace UiTest {

std::vector<HookCall>& HookCalls()
{
    // Made on first use and kept for the life of the process, so the hooks can reach it without
    // capturing anything.
    static std::vector<HookCall> sCalls;
    return sCalls;
}

void InstallRecordingHooks()
{
    HookCalls().clear();
    GQUILayer::SetModalOpenedHook([](WId inWindow) { HookCalls().push_back({"modal-opened", inWindow, 0}); });
    GQUILayer::SetModalClosedHook([](WId inWindow) { HookCalls().push_back({"modal-closed", inWindow, 0}); });
    GQUILayer::SetModelessOpenedHook([](WId inWindow) { HookCalls().push_back({"modeless-opened", inWindow, 0}); });
    GQUILayer::SetModelessClosedHook([](WId inWindow) { HookCalls().push_back({"modeless-closed", inWindow, 0}); });
    GQUILayer::SetWindowEventHook(
        [](WId inWindow, int inCode) { HookCalls().push_back({"window-event", inWindow, inCode}); });
}

int CountHooks(const std::string& inKind)
{
    int count = 0;
    for (const HookCall& call : HookCalls())
        count += call.Kind == inKind ? 1 : 0;
    return count;
}

namespace {

// Throws out of the event loop, once, when a window of the class hides.
class ThrowOnHide : public QObject {
public:
    // Installed on the application, so it sees the events of every object; eventFilter narrows
    // them down by class.
    explicit ThrowOnHide(const char* inClassName) : fClassName(inClassName) { qApp->installEventFilter(this); }
    ~ThrowOnHide() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* inObject, QEvent* inEvent) override
    {
        // inherits() also accepts classes derived from the named one. The flag is set before the
        // throw, so a window that hides while the stack unwinds cannot throw a second time.
        if (inEvent->type() == QEvent::Hide && inObject->inherits(fClassName) && !fThrown) {
            fThrown = true;
            throw std::runtime_error("from the modal loop");
        }
        // False lets the event go on to its receiver, so the filter does not otherwise change how
        // windows behave.
        return false;
    }

private:
    const char* fClassName;
    bool fThrown = false;
};

}  // namespace

int ThrowOutOfModalLoop(const char* inClassName, const std::function<void()>& inOpen)
{
    GQUILayer::Initialize();
    InstallRecordingHooks();
    // The windows' geometry goes to a folder of the child's own, not to the
    // working folder.
    GTestSupport::RootTemporaryDir geometryFolder("geometry");
    GQUILayer::SetGeometrySettingsPath(
        GQStringSupport::ToGPathName(geometryFolder.filePath(QStringLiteral("geometry.ini")), true));
    // Only counted, never looked into: a widget left behind by the exception
    // may lie in a stack frame that is gone.
    const int widgetsBefore = QApplication::allWidgets().size();
    bool thrown = false;
    try {
        // Declared inside the try block, so the filter is already removed when the widgets are
        // counted below.
        ThrowOnHide thrower(inClassName);
        inOpen();
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    // The checks run in this order and the first that fails gives the exit code: with nothing
    // thrown the result is 2, whatever the hooks recorded.
    if (!thrown)
        return 2;
    if (CountHooks("modal-opened") != 1)
        return 3;
    if (CountHooks("modal-closed") != 1)
        return 4;
    return QApplication::allWidgets().size() == widgetsBefore ? 0 : 5;
}

void TypeIntoSpinBox(QAbstractSpinBox* inBox, const QString& inText)
{
    // The keys go straight to the line edit inside the box. Typing inserts at the cursor, so the
    // old text has to be deleted first.
    QLineEdit* edit = inBox->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, inText);
    QTest::keyClick(edit, Qt::Key_Return);
}

void ReplaceThroughWindow(QWindow* inWindow, const QString& inText, Qt::Key inFinish)
{
    // The window passes the keys to its focus widget, so the field must already have the focus.
    // Ctrl+A selects the old text, and the typing replaces it.
    QTest::keyClick(inWindow, Qt::Key_A, Qt::ControlModifier);
    GTestSupport::TypeThroughWindow(inWindow, inText);
    QTest::keyClick(inWindow, inFinish);
}

QStringList ComboItems(const QComboBox& inCombo)
{
    QStringList items;
    for (int i = 0; i < inCombo.count(); ++i) {
        // Qt marks a combo box separator through this role; the item's text alone would not tell
        // it from an ordinary item.
        const bool separator =
            inCombo.itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
        items << (separator ? QStringLiteral("--") : inCombo.itemText(i));
    }
    return items;
}

void SaveScreenPicture(QWidget* inWindow, const QString& inName)
{
    const QRect screen = inWindow->screen()->geometry();
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(QColor(70, 90, 120));
    QPainter painter(&picture);
    // geometry() leaves out the window frame and frameGeometry() includes it. Both are in desktop
    // coordinates, so the screen's corner is subtracted: on a screen starting at x = 1920, a
    // window at 2000 is drawn at 80.
    inWindow->render(&painter, inWindow->geometry().topLeft() - screen.topLeft());
    const QRect frame = inWindow->frameGeometry().translated(-screen.topLeft());
    painter.setPen(QPen(QColor(250, 200, 40), 2));
    // drawRect puts the right and bottom lines one pixel beyond the rectangle, so only the left
    // and top edges need moving outwards.
    painter.drawRect(frame.adjusted(-1, -1, 0, 0));
    const QString caption = QStringLiteral("%1 at %2, %3 (%4 x %5)")
                                .arg(inWindow->windowTitle())
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height());
    // The caption goes above the frame if there is room: a top at 100 puts the baseline at 94.
    // With a top of 20 or less it goes 18 pixels below the bottom edge.
    const int baseline = frame.top() > 20 ? frame.top() - 6 : frame.bottom() + 18;
    painter.setPen(Qt::white);
    painter.drawText(QPoint(frame.left(), baseline), caption);
    // Drawing has to end before the image is saved.
    painter.end();
    SavePicture(picture, inName);
}

void LayerTest::SetUp()
{
    // A folder of the test's own in the program's root, which no other user
    // reaches.
    fFolder = QFile::decodeName(GTestSupport::FreshFolderInRoot("ui-test").c_str());
    GQUILayer::Initialize();
    GPreferences::SetPrefModule(-3, new GPrefMemoryModule(), true);
    // The path lies in fFolder, so the folder must have been made by now.
    GQUILayer::SetGeometrySettingsPath(GQStringSupport::ToGPathName(GeometryFile(), true));
    InstallRecordingHooks();
}

void LayerTest::TearDown()
{
    GQUILayer::SetHostWindowProvider(nullptr);
    // The layer is finalized while the geometry path still points into the test's folder. The path
    // is cleared next and the folder deleted last.
    GQUILayer::Finalize();
    GQUILayer::SetWindowEventHook(nullptr);
    GQUILayer::SetGeometrySettingsPath(GPathName());
    QDir(fFolder).removeRecursively();
}

QString LayerTest::GeometryFile() const
{
    return QDir(fFolder).filePath(QStringLiteral("geometry.ini"));
}

void ArtworkTest::SetUp()
{
    LayerTest::SetUp();
    // The artwork lies inside the test's folder, so LayerTest::TearDown removes it together with
    // everything else.
    fArtwork = QDir(fFolder).filePath(QStringLiteral("Artwork"));
    QDir().mkpath(fArtwork);
    GFileSystem::AddSpecialPath(54, GQStringSupport::ToGPathName(fArtwork, true));
}

void ArtworkTest::TearDown()
{
    // Unregistered before the base tear-down deletes the folder it points to.
    GFileSystem::RemoveSpecialPath(54);
    LayerTest::TearDown();
}

void ArtworkTest::MakePicture(const QString& inName, const QSize& inSize, const QColor& inColor)
{
    // Framed in a darker shade, so that pictures side by side (a grid of
    // buttons) show as separate pictures.
    QImage picture(inSize, QImage::Format_RGB32);
    picture.fill(inColor);
    QPainter painter(&picture);
    painter.setPen(inColor.darker(160));
    // One less each way keeps the frame inside the picture: for 30 x 20 the lines fall on columns
    // 0 and 29 and rows 0 and 19.
    painter.drawRect(QRect(QPoint(0, 0), inSize).adjusted(0, 0, -1, -1));
    painter.end();
    // A failed save marks the test as failed, but the assertion leaves just this helper, and the
    // caller runs on.
    ASSERT_TRUE(picture.save(QDir(fArtwork).filePath(inName)));
}

}  // namespace UiTest
