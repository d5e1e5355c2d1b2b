/*
 * Starts and stops the plug-in's modules in a fixed order under two separate counters, one for the
 * user interface and one for the inner layer it contains. The user-interface start brings up the
 * library, then the inner layer, and last the message service and the teller that show failures
 * through them. The inner layer can also be started on its own, and its count keeps it running
 * until the last of its users has finalized.
 */
#include "plugin/GDQPULayer.h"


#include "core/GBasicFrameworkCoreLayer.h"
#include "plugin/GDKTExportStrings.h"
#include "plugin/GDKTSmartPathName.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "plugin/GDQPTranslations.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIMessageBox.h"

namespace {

int32_t sUIStartCount = 0;
int32_t sInnerStartCount = 0;
GDQPTranslations* sTranslations = nullptr;

}  // namespace

void GDQPULayer::Initialize()
{
    // The count is raised by every call, but only the step from 0 to 1 goes on to start anything.
    if (sUIStartCount++ != 0)
        return;
    GQUILayer::Initialize();
    GDQPLayer::Initialize();
    GUserMessage::SetInstance(new GDQPUUserMessage);
    GIDDQPEdgeSupport::SetOwnMessagesInstalled(true);
    // What the library's widgets stop at Qt's edge is told as the plug-in's
    // own failures are.
    GQUIEdgeSupport::SetTeller(&GIDDQPEdgeSupport::ShowCurrentException);
}

void GDQPULayer::Finalize()
{
    // The first test keeps a Finalize without its Initialize from taking the count below 0, which
    // would make the next start be skipped.
    if (sUIStartCount <= 0 || --sUIStartCount != 0)
        return;
    // Taken away before the layers stop, because the message boxes ask GQUILayer for their parent
    // window.
    GQUIEdgeSupport::SetTeller(nullptr);
    GIDDQPEdgeSupport::SetOwnMessagesInstalled(false);
    GUserMessage::SetInstance(nullptr);
    GDQPLayer::Finalize();
    GQUILayer::Finalize();
}

int32_t GDQPULayer::GetStartCount()
{
    return sUIStartCount;
}

void GDQPLayer::Initialize()
{
    if (sInnerStartCount++ != 0)
        return;
    GBasicFrameworkCoreLayer::Initialize();
    GPPLayer::Initialize();
    GDKTLayer::Initialize();
    // Made after the framework core, since its constructor looks up a special folder and fills the
    // string pool.
    sTranslations = new GDQPTranslations;
    GDKTExportStrings::RegisterEnglishTexts();
}

void GDQPLayer::Finalize()
{
    if (sInnerStartCount <= 0 || --sInnerStartCount != 0)
        return;
    delete sTranslations;
    sTranslations = nullptr;
    GDKTLayer::Finalize();
    GPPLayer::Finalize();
    GBasicFrameworkCoreLayer::Finalize();
}

int32_t GDQPLayer::GetStartCount()
{
    return sInnerStartCount;
}

void GDQPUUserMessage::ShowInfoMessage(const GString& inTitle, const GString& inMessage) const
{
    GQUIMessageBox::Run(GQUILayer::GetDefaultParent(), QMessageBox::Information, GQStringSupport::ToQString(inTitle),
                        GQStringSupport::ToQString(inMessage), QMessageBox::Ok);
}

void GDQPUUserMessage::ShowErrorMessage(const GString& inTitle, const GString& inMessage) const
{
    GQUIMessageBox::Run(GQUILayer::GetDefaultParent(), QMessageBox::Critical, GQStringSupport::ToQString(inTitle),
                        GQStringSupport::ToQString(inMessage), QMessageBox::Ok);
}

GUserMessage::Result GDQPUUserMessage::ShowWarningMessage(const GString& inTitle, const GString& inMessage) const
{
    const QMessageBox::StandardButton pressed =
        GQUIMessageBox::Run(GQUILayer::GetDefaultParent(), QMessageBox::Warning, GQStringSupport::ToQString(inTitle),
                            GQStringSupport::ToQString(inMessage), QMessageBox::Ok | QMessageBox::Cancel);
    return pressed == QMessageBox::Ok ? cAffirmative : cNegative;
}
