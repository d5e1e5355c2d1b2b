/*
 * Exercises the basic widgets and their static helpers as a user would meet them: labels are
 * resized and their shown text read back, a message box is fitted to its text, and files are
 * chosen in real dialogs. The dialog calls block, so the action on the dialog is queued first and
 * runs from the event loop inside the call. The remembered folder is static state that outlives a
 * test, while the desktop handlers are put in and taken out within one test.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/LayoutChecks.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/RootTemporaryDir.h"
#include "tests/support/TestPictures.h"
#include "widgets/basic/GBQEllipsisLabel.h"
#include "widgets/basic/GBQFileDialogSupport.h"
#include "ui/GBQItemModelSupport.h"
#include "widgets/basic/GBQLabel.h"
#include "widgets/basic/GBQMessageBox.h"
#include "widgets/basic/GBQShellSupport.h"

TEST(EllipsisLabel, ElidesToItsWidthWithTheWholeTextAsToolTip)
{
    const QString text("A rather long caption that cannot fit into a narrow label");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new GBQEllipsisLabel(text);
    layout->addWidget(label);
    window.resize(1000, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(label->text(), text);
    EXPECT_TRUE(label->toolTip().isEmpty());

    // The layout hands the label its new width through events, so they are run before the label is
    // read.
    window.resize(120, 40);
    QApplication::processEvents();
    EXPECT_NE(label->text(), text);
    const QString mark = GTestSupport::ElisionMark(label->font());
    EXPECT_TRUE(label->text().endsWith(mark)) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), text);
    GTestSupport::SavePicture(&window, "ellipsis-label");

    label->setElideMode(Qt::ElideLeft);
    EXPECT_TRUE(label->text().startsWith(mark)) << label->text().toStdString();
}

TEST(ElidingFrameLabel, ElidesOnlyWithAMode)
{
    GBQLabel frame("Some text that is wide enough to be cut");
    frame.resize(80, 30);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.label()->text(), frame.text());
    frame.setElideMode(Qt::ElideRight);
    frame.resize(80, 30);
    QApplication::processEvents();
    EXPECT_TRUE(frame.label()->text().endsWith(GTestSupport::ElisionMark(frame.label()->font())))
        << frame.label()->text().toStdString();
    // Eliding puts a minimum width on the inner label, and ElideNone has to take it back to 0.
    EXPECT_GT(frame.label()->minimumWidth(), 0);
    frame.setElideMode(Qt::ElideNone);
    EXPECT_EQ(frame.label()->minimumWidth(), 0);
}

TEST(FittingMessageBox, WidensToTheLongestLineAndNeverNarrows)
{
    GBQMessageBox box(QMessageBox::Information, "Title", "Text", QMessageBox::Ok);
    box.fitText(QString());
    EXPECT_EQ(box.minimumTextWidth(), 0);

    const QFontMetrics metrics(box.font());
    QString line;
    // Grown in the box's own font until it is at least 300 pixels wide, so the line's width does
    // not hang on the font in use. The fitted width must then reach 350, which means fitText adds
    // room beyond the bare line.
    while (metrics.horizontalAdvance(line) < 300)
        line += 'x';
    // The long line comes second, so measuring only the first would leave the box too narrow.
    box.setText("short\n" + line);
    box.fitText("short\n" + line);
    EXPECT_GE(box.minimumTextWidth(), 350);
    const int fitted = box.minimumTextWidth();
    box.fitText("tiny");
    EXPECT_EQ(box.minimumTextWidth(), fitted);
    // A new icon rebuilds the box's layout; the fitted width stays (the
    // label's width below shows it).
    box.setIcon(QMessageBox::Warning);
    EXPECT_EQ(box.minimumTextWidth(), fitted);

    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_GE(box.width(), 350);
    GTestSupport::SavePicture(&box, "fitting-message-box");

    // The widened column is the text's own: the text starts beside the icon
    // and its label is at least as wide as the fitted width.
    auto* text = box.findChild<QLabel*>("qt_msgbox_label");
    // Both object names are the ones QMessageBox gives its inner labels; the checks below stop the
    // test before a null label is used.
    auto* icon = box.findChild<QLabel*>("qt_msgboxex_icon_label");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->isVisible());
    GTestSupport::ExpectBesideIcon(icon, text);
    GTestSupport::ExpectTextShownWhole(text);
    EXPECT_GE(text->width(), fitted);
}

namespace {
// Picks a path in the next non-native file dialog and accepts it, or cancels;
// the dialog must be in the given mode.
void ChooseInDialog(const QString& inPath, QFileDialog::FileMode inMode)
{
    // The values are captured by copy because the lambda runs after this function has returned,
    // when a temporary passed as inPath is gone.
    GTestSupport::WhenModal([inPath, inMode](QWidget* inModal) {
        auto* dialog = qobject_cast<QFileDialog*>(inModal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), inMode);
        if (inPath.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The edit is found by the name Qt's own dialog gives it, which is why callers pass
        // DontUseNativeDialog.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(inPath);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}
}  // namespace

TEST(RememberingFileDialogs, RememberTheChosenFileFolderUntilACancel)
{
    GTestSupport::RootTemporaryDir dir;
    QDir(dir.path()).mkdir("sub");
    QFile file(dir.path() + "/sub/a.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Clears what an earlier test may have left in the shared remembered folder.
    GBQFileDialogSupport::SetRememberedFolder(QString());

    ChooseInDialog(file.fileName(), QFileDialog::ExistingFile);
    const QString chosen = GBQFileDialogSupport::GetOpenFileName(nullptr, "Open", dir.path(), "Text (*.txt)",
                                                                 nullptr, QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(chosen, file.fileName());
    EXPECT_EQ(GBQFileDialogSupport::GetRememberedFolder(), dir.path() + "/sub");

    // A cancel gives an empty list and leaves the remembered folder alone.
    ChooseInDialog(QString(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(GBQFileDialogSupport::GetOpenFileNames(nullptr, "Open", QString(), QString(), nullptr,
                                                       QFileDialog::DontUseNativeDialog)
                    .isEmpty());
    EXPECT_EQ(GBQFileDialogSupport::GetRememberedFolder(), dir.path() + "/sub");
}

TEST(RememberingFileDialogs, OpenFileNamesTakesSeveralFiles)
{
    GTestSupport::RootTemporaryDir dir;
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The typed names pass in either mode; the list only lets the user select
    // several files in the several-files mode.
    GTestSupport::WhenModal([](QWidget* inModal) {
        auto* dialog = qobject_cast<QFileDialog*>(inModal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        // Qt's dialog splits quoted names into several files and resolves them against its current
        // folder, here dir.
        edit->setText("\"a.txt\" \"b.txt\"");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const QStringList chosen = GBQFileDialogSupport::GetOpenFileNames(nullptr, "Open", dir.path(), QString(), nullptr,
                                                                      QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(chosen, QStringList({dir.filePath("a.txt"), dir.filePath("b.txt")}));
    EXPECT_EQ(GBQFileDialogSupport::GetRememberedFolder(), dir.path());
}

TEST(RememberingFileDialogs, ChosenFolderIsRememberedWithoutTrailingSlash)
{
    GTestSupport::RootTemporaryDir dir;
    QDir(dir.path()).mkdir("pick");
    // The slash is typed here, and both the result and the remembered folder must come back
    // without it.
    ChooseInDialog(dir.path() + "/pick/", QFileDialog::Directory);
    const QString chosen = GBQFileDialogSupport::GetExistingDirectory(
        nullptr, "Folder", dir.path(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(chosen, dir.path() + "/pick");
    EXPECT_EQ(GBQFileDialogSupport::GetRememberedFolder(), dir.path() + "/pick");
}

TEST(ItemModelSupport, ReadsStringTextsAndFindsChildrenCaseSensitively)
{
    QStandardItemModel model;
    QString text("unchanged");
    // Failing reads must leave text as it was; the check after the number item covers this call
    // too.
    EXPECT_FALSE(GBQItemModelSupport::GetDisplayText(QModelIndex(), text));
    EXPECT_FALSE(GBQItemModelSupport::FindIndexByText(&model, "x", Qt::DisplayRole).isValid());

    auto* top = new QStandardItem("Top");
    auto* child = new QStandardItem("Child");
    top->appendRow(child);
    model.appendRow(top);
    auto* number = new QStandardItem;
    // 42 is stored as an int, so there is a display value but no string to read.
    number->setData(42, Qt::DisplayRole);
    model.appendRow(number);

    EXPECT_FALSE(GBQItemModelSupport::GetDisplayText(number->index(), text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(GBQItemModelSupport::GetDisplayText(top->index(), text));
    EXPECT_EQ(text, "Top");
    // Child sits below Top, so the search has to go deeper than the first level.
    EXPECT_EQ(GBQItemModelSupport::FindIndexByText(&model, "Child", Qt::DisplayRole), child->index());
    EXPECT_FALSE(GBQItemModelSupport::FindIndexByText(&model, "child", Qt::DisplayRole).isValid());
}

// Stands in for the desktop: Qt calls Open by its name through the meta-object, so the slot must
// keep its name and its QUrl argument. As the class is defined in a .cpp file, the .moc include at
// the end is needed too.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& inUrl) { Urls.append(inUrl); }
};

TEST(ShellSupport, HandsExistingFilesAndUrlsToTheDesktop)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    GTestSupport::RootTemporaryDir dir;
    QFile file(dir.path() + "/doc.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // An empty URL and a missing file must be dropped, and this is checked before a valid one adds
    // to the list.
    GBQShellSupport::OpenUrl(nullptr, QUrl());
    GBQShellSupport::OpenFile(nullptr, QFileInfo(dir.path() + "/missing.txt"));
    EXPECT_TRUE(recorder.Urls.isEmpty());
    GBQShellSupport::OpenUrl(nullptr, QUrl("https://example.org/a"));
    GBQShellSupport::OpenFile(nullptr, QFileInfo(file.fileName()));
    // Taken out before the ASSERT, which would return early and leave Qt with handlers pointing at
    // the dead recorder.
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(recorder.Urls.size(), 2);
    EXPECT_EQ(recorder.Urls[0], QUrl("https://example.org/a"));
    EXPECT_EQ(recorder.Urls[1].toLocalFile(), QFileInfo(file.fileName()).canonicalFilePath());
}

#include "BasicWidgetsTest.moc"
