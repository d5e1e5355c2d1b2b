#include "plugin/GDQPULayer.h"


#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GStringPoolSupport.h"
#include "plugin/GDKTSmartPathName.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "plugin/GDQPTranslations.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIMessageBox.h"

namespace {

int32_t sUIStartCount = 0;
int32_t sInnerStartCount = 0;
GDQPTranslations* sTranslations = nullptr;

const GStringPoolDataStruct cPluginStrings[] = {
    {30060000, "Can't acquire plug-in"},
    {-1, "No current document"},
    {-1, "Export as Kalvered PDF error"},
    {-1, "Unable to automatically launch Relvox. Launch the Relvox manually and try again."},
    {-1, "Unable to retrieve PDF setting: %1"},
    {-1, "Plug-in Error: %1"},
    {-1, "PDF Export command not found"},
    {-1, "Unable to execute PDF Export command"},
    {-1, "Unable to retrieve PDF Export preferences"},
    {-1, "Unable to read job options. Reselect the job options setting under the Printer tab and recreate the "
         "Relvox again."},
    {-1, "Unable to retrieve system file data"},
    {-1, "Font is Missing! Correct the following font and try again:"},
    {-1, "Fonts are Missing! Correct the following fonts and try again:"},
    {-1, "Can't retrieve all fonts used in the document."},
    {-1, "Export to Relvox error"},
    {-1, "Create Package command not found"},
    {-1, "Unable to execute Create Package command"},
    {-1, "Create Package Report command not found"},
    {-1, "Unable to execute Create Package Report command"},
    {-1, "Unable to save current document. Save the document and try again."},
    {-1, "Invalid document."},
    {-1, "Unable to open document."},
    {-1, "Book is either empty or invalid."},
    {-1, "No current book."},
    {-1, "An unexpected error occurred. Try again; if it happens again, restart the application."},
};
static_assert(sizeof(cPluginStrings) / sizeof(cPluginStrings[0]) == 25, "the plug-in has 25 English texts");

}  // namespace

void GDQPULayer::Initialize()
{
    if (sUIStartCount++ != 0)
        return;
    GQUILayer::Initialize();
    GDQPLayer::Initialize();
    GUserMessage::SetInstance(new GDQPUUserMessage);
    GIDDQPEdgeSupport::SetOwnMessagesInstalled(true);
}

void GDQPULayer::Finalize()
{
    if (sUIStartCount <= 0 || --sUIStartCount != 0)
        return;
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
    sTranslations = new GDQPTranslations;
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cPluginStrings,
                                          int32_t(sizeof(cPluginStrings) / sizeof(cPluginStrings[0])), false);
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
