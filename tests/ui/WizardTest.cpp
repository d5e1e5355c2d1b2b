// The wizard: default parent, modality and flags, the side picture, and the
// host's notifications around its modal loop, also when an exception ends it.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "platform/GFileSystemBase.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIWizard.h"

namespace {

class WizardTest : public UiTest::ArtworkTest {
protected:
    void SetUp() override
    {
        // The override replaces the base fixture's SetUp, so the base has to be called by hand,
        // and before the picture is made.
        UiTest::ArtworkTest::SetUp();
        MakePicture(QStringLiteral("GQUIWizardWin620x440.bmp"), QSize(620, 440), QColor(40, 90, 160));
    }
};

TEST_F(WizardTest, ParentModalityFlagsAndSidePicture)
{
    QWidget host;
    host.show();
    // No parent is passed below, so the wizard has to pick the active window; the host is made
    // active first for that.
    QApplication::setActiveWindow(&host);
    GQUIWizard wizard(GString("New Setup"));
    EXPECT_EQ(wizard.parentWidget(), &host);
    EXPECT_EQ(wizard.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(wizard.isModal());
    EXPECT_FALSE(wizard.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("New Setup"));
    EXPECT_TRUE(wizard.isSizeGripEnabled());
    const QPixmap watermark = wizard.pixmap(QWizard::WatermarkPixmap);
    // The 620x440 picture is scaled to a height of 310 with its proportions kept: 620 * 310 / 440
    // is 436.8, rounded to 437.
    EXPECT_EQ(watermark.size(), QSize(437, 310));

    QWidget orphan;
    // A parent that is passed wins, even though the host is still the active window.
    GQUIWizard own(GString("Own"), &orphan);
    EXPECT_EQ(own.parentWidget(), &orphan);
    // Without special path 54 the next wizard finds no picture; it must still be built, with a
    // null watermark.
    GFileSystem::RemoveSpecialPath(54);
    GQUIWizard bare(GString("No picture"), &orphan);
    EXPECT_TRUE(bare.pixmap(QWizard::WatermarkPixmap).isNull());
}

TEST_F(WizardTest, ExecRunsBetweenTheHostNotifications)
{
    GQUIWizard wizard(GString("Steps"));
    wizard.setWizardStyle(QWizard::ClassicStyle);
    // A page as a wizard has it, its text beside the side picture.
    auto* first = new QWizardPage;
    first->setTitle(QStringLiteral("First"));
    auto* fields = new QVBoxLayout(first);
    fields->addWidget(new QLabel(QStringLiteral("Choose the folder the new setup keeps its files in.")));
    fields->addWidget(new QLineEdit);
    // Ids are handed out in the order of adding, so this page is 0 and the empty one after it is
    // 1.
    wizard.addPage(first);
    wizard.addPage(new QWizardPage);
    // Queued before exec(), which blocks until the clicks in here have finished the wizard.
    UiTest::WhenModalOfClass("GQUIWizard", [](QWidget* inWizard) {
        auto* w = static_cast<QWizard*>(inWizard);
        GTestSupport::ExpectTextsShownWhole(w);
        UiTest::SavePicture(w, QStringLiteral("wizard"));
        QTest::mouseClick(w->button(QWizard::NextButton), Qt::LeftButton);
        EXPECT_EQ(w->currentId(), 1);
        QTest::mouseClick(w->button(QWizard::FinishButton), Qt::LeftButton);
    });
    EXPECT_EQ(wizard.exec(), QDialog::Accepted);
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 1);
    EXPECT_EQ(UiTest::CountHooks("modal-closed"), 1);
    EXPECT_EQ(UiTest::HookCalls().back().Window, wizard.winId());
}

// Qt does not promise to survive an exception through its event loop, so
// the case runs in a child process.
G_TEST_CHILD(UiExceptionLeavesWizard)
{
    return UiTest::ThrowOutOfModalLoop("GQUIWizard", [] {
        GQUIWizard wizard(GString("Steps"));
        wizard.addPage(new QWizardPage);
        // Rejecting ends exec() without a walk through the pages.
        UiTest::WhenModalOfClass("GQUIWizard", [](QWidget* inWizard) { static_cast<QDialog*>(inWizard)->reject(); });
        wizard.exec();
    });
}

TEST(WizardExceptionTest, ExceptionLeavingTheWizardStillClosesForTheHost)
{
    // The name is a string, so it has to be kept equal to the one in G_TEST_CHILD by hand.
    EXPECT_EQ(GTestSupport::RunChild("UiExceptionLeavesWizard", {}), 0);
}

}  // namespace
