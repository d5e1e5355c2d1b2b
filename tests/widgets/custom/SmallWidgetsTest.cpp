/*
 * Exercises four small helpers: a line edit that reports finished edits, a placeholder model, a
 * vertical tab widget, and file dialogs that remember their last folder under a settings key. The
 * first three are checked directly, with real key presses and clicks where user input matters. The
 * dialog tests share a fixture that points QSettings at a temporary folder and prepares files. Its
 * Choose must be called before each dialog call, because that call blocks until the queued handler
 * has accepted or cancelled the dialog.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QHeaderView>

#include "tests/support/ModalWindows.h"
#include "tests/support/RootTemporaryDir.h"
#include "tests/support/TestPictures.h"
#include "widgets/custom/GDUXFileDialogSupport.h"
#include "widgets/custom/GDUXSmartLineEdit.h"
#include "widgets/custom/GDUXStructureLoadingModel.h"
#include "widgets/custom/GDUXVerticalTabWidget.h"

TEST(SmartLineEdit, ReportsOnlyRealChangesOnce)
{
    GDUXSmartLineEdit edit;
    QSignalSpy done(&edit, &GDUXSmartLineEdit::EditingDone);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.setText("program");
    QTest::keyClick(&edit, Qt::Key_Return);
    // Text set by the program counts as the starting point, so Return without typing reports
    // nothing.
    EXPECT_EQ(done.count(), 0);

    edit.selectAll();
    QTest::keyClicks(&edit, "typed");
    QTest::keyClick(&edit, Qt::Key_Return);
    // The second Return finds the text unchanged since the last report, so the count stays at 1.
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done[0][0].toString(), "typed");

    // Text arriving from the buddy replaces the content without a report; otherwise two linked
    // edits could keep notifying each other.
    edit.SetTextFromBuddy("buddy");
    EXPECT_EQ(edit.text(), "buddy");
    EXPECT_EQ(done.count(), 1);
}

TEST(LoadingModel, ShowsOneLoadingCellUnderTheHeader)
{
    GDUXStructureLoadingModel model("Structure");
    EXPECT_EQ(model.rowCount(), 1);
    // The single cell has no children, which keeps views from descending further; the same goes
    // for the index asked for beneath it below.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_FALSE(model.index(1, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Loading. Please wait...");
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Structure");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());

    QTreeView view;
    view.setModel(&model);
    view.resize(300, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    GTestSupport::SavePicture(&view, "loading-model");
}

TEST(VerticalTabWidget, SelectsTheFirstTabAndFollowsClicks)
{
    GDUXVerticalTabWidget tabs;
    // The pages are stack objects declared after the tab widget, so they are destroyed before it
    // and leave their parent in time. In the other order the parent would delete objects it did
    // not allocate.
    QLabel first("First page");
    QLabel second("Second page");
    // AddTab returns the number of tabs after adding, 1 and then 2, and not the new tab's index.
    EXPECT_EQ(tabs.AddTab(&first, "First"), 1);
    EXPECT_EQ(tabs.GetCurrentIndex(), 0);
    EXPECT_EQ(tabs.AddTab(&second, "Second"), 2);
    // Adding a further tab does not move the selection away from the first.
    EXPECT_EQ(tabs.GetCurrentIndex(), 0);
    EXPECT_EQ(tabs.GetTabList()->item(1)->sizeHint().height(), 36);
    tabs.resize(400, 200);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QListWidget* list = tabs.GetTabList();
    // The click goes to the viewport, because item rectangles are given in its coordinates and it
    // is the widget that receives the list's mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(tabs.GetCurrentIndex(), 1);
    EXPECT_EQ(tabs.GetCurrentWidget(), &second);
    GTestSupport::SavePicture(&tabs, "vertical-tab-widget");

    tabs.SetTabEnabled(1, false);
    EXPECT_FALSE(tabs.IsTabEnabled(1));
    tabs.SetTabEnabled(1, true);
    EXPECT_TRUE(tabs.IsTabEnabled(1));
    // Index 2 is past the end with two tabs. Such indexes, and negative ones, give false or an
    // invalid value.
    EXPECT_FALSE(tabs.IsTabEnabled(2));
    tabs.SetTabData(0, Qt::UserRole, 5);
    EXPECT_EQ(tabs.GetTabData(0, Qt::UserRole).toInt(), 5);
    EXPECT_FALSE(tabs.GetTabData(2, Qt::UserRole).isValid());
    EXPECT_FALSE(tabs.GetTabData(-1, Qt::DisplayRole).isValid());

    tabs.RemoveAllTabs();
    EXPECT_EQ(tabs.GetTabCount(), 0);
    EXPECT_EQ(tabs.GetCurrentWidget(), nullptr);
}

class RememberingDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // This has to come before any QSettings object is created, as setPath does not affect
        // existing ones. The two names below are what a default-constructed QSettings uses to find
        // its store.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fSettingsFolder.path());
        QCoreApplication::setOrganizationName("WidgetTests");
        QCoreApplication::setApplicationName("RememberingDialogs");
        QDir(fFiles.path()).mkpath("one");
        QDir(fFiles.path()).mkpath("two");
        // Choosing a file to open requires that it exists, so an empty one is created; it closes
        // when the local object goes out of scope.
        QFile file(fFiles.path() + "/one/a.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Notes the next file dialog's folder and file name, then chooses the path or cancels.
    void Choose(const QString& inPath)
    {
        // The path is copied into the handler, which runs after Choose has returned. Folder and
        // name are noted before anything is typed, so they show what the dialog opened with.
        GTestSupport::WhenModal([this, inPath](QWidget* inModal) {
            auto* dialog = qobject_cast<QFileDialog*>(inModal);
            ASSERT_NE(dialog, nullptr);
            fSeenFolder = dialog->directory().absolutePath();
            // This is the object name of the name field in Qt's own file dialog. A native dialog
            // has no such child, which is why fOptions rules it out.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            fSeenName = edit->text();
            // An empty path stands for cancelling the dialog.
            if (inPath.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            edit->setText(inPath);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }

    GTestSupport::RootTemporaryDir fSettingsFolder{"settings"};
    GTestSupport::RootTemporaryDir fFiles{"files"};
    QString fSeenFolder;
    QString fSeenName;
    const QFileDialog::Options fOptions = QFileDialog::DontUseNativeDialog;
};

TEST_F(RememberingDialogs, RememberPerKeyAndLetAnExplicitFolderWin)
{
    const QString one = fFiles.path() + "/one";
    const QString two = fFiles.path() + "/two";
    Choose(one + "/a.txt");
    EXPECT_EQ(GDUXFileDialogSupport::GetOpenFileName(nullptr, "Open", "", "Key", one, fOptions), one + "/a.txt");
    // What is stored is the chosen file's folder, not the file's path.
    EXPECT_EQ(QSettings().value("Key").toString(), one);

    // With no folder passed, the dialog must open in the remembered "one", and cancelling must
    // leave the stored value alone.
    Choose(QString());
    EXPECT_TRUE(GDUXFileDialogSupport::GetOpenFileNames(nullptr, "Open", "", "Key", QString(), fOptions).isEmpty());
    EXPECT_EQ(fSeenFolder, one);
    EXPECT_EQ(QSettings().value("Key").toString(), one);

    Choose(two);
    EXPECT_EQ(GDUXFileDialogSupport::GetExistingDirectory(nullptr, "Folder", "Key", QString(),
                                                          QFileDialog::ShowDirsOnly | fOptions),
              two);
    EXPECT_EQ(fSeenFolder, one);
    // For a directory choice the chosen folder itself is stored, not its parent.
    EXPECT_EQ(QSettings().value("Key").toString(), two);

    // A bare file name carries no folder, so the remembered "two" is used and the name is filled
    // in.
    Choose(QString());
    GDUXFileDialogSupport::GetSaveFileName(nullptr, "Save", "", "Key", "report.pdf", fOptions);
    EXPECT_EQ(fSeenFolder, two);
    EXPECT_EQ(fSeenName, "report.pdf");

    // Here the path brings its own folder, which wins over the remembered "two".
    Choose(QString());
    GDUXFileDialogSupport::GetSaveFileName(nullptr, "Save", "", "Key", one + "/b.pdf", fOptions);
    EXPECT_EQ(fSeenFolder, one);
    EXPECT_EQ(fSeenName, "b.pdf");
}

TEST_F(RememberingDialogs, AnEmptyKeyNeverTouchesTheSettings)
{
    Choose(fFiles.path() + "/one/a.txt");
    GDUXFileDialogSupport::GetOpenFileName(nullptr, "Open", "", "", fFiles.path() + "/one", fOptions);
    // A file was chosen and accepted, yet no key may have been written.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
    QSettings settings;
    EXPECT_EQ(GDUXFileDialogSupport::GetStartFolder(settings, "", ""), GDUXFileDialogSupport::GetDesktopFolder());
    // A key with nothing stored under it falls back to the desktop folder.
    EXPECT_EQ(GDUXFileDialogSupport::GetStartFolder(settings, "Unknown", ""),
              GDUXFileDialogSupport::GetDesktopFolder());
}
