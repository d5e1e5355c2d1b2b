// The plug-in library as the host loads it serves the layer's Windows paths
// to Qt's file classes through its file-engine handler, while the C library
// calls Qt makes itself (lock and temporary files) see the paths as given:
// "C:/..." is a relative Linux path there. The geometry settings file is
// saved while the plug-in's mapping of its name fails, at each allocation in
// turn, at each time Qt asks for an engine for it during a save: nothing
// lands below the current folder (a "C:" tree with a lock file that no later
// save removes, so the next save waits for it for ever), and the plug-in's
// own geometry save, as its export dialog closes, then finishes.
#include <gtest/gtest.h>

#include <private/qabstractfileengine_p.h>

#include <QApplication>
#include <QByteArray>
#include <QSettings>
#include <QString>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/GBasicFrameworkCoreLayer.h"
#include "platform/GFileSystemBase.h"
#include "shim/host/HostRuntime.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TestRoot.h"

namespace PluginSettingsMappingFaultTests {

namespace {

using HostRuntime::Attempts;

const ActionID cExportDocument = 1674244;

// A handler made after the plug-in's, so Qt asks it first. At the chosen
// time Qt asks for an engine for the file's name, it makes the chosen
// allocation fail while the handlers behind it (the plug-in's) answer for
// the name, and passes their answer on; what Qt would do when none answers
// (its own engine) it does too.
class MappingFaults : public QAbstractFileEngineHandler {
public:
    explicit MappingFaults(const QString& inName) : fName(inName) {}

    void Arm(int inAsking, uint64_t inNth)
    {
        fAsking = inAsking;
        fNth = inNth;
        fAsked = 0;
        fReached = false;
    }
    // Whether Qt asked for the name as often as the armed asking.
    bool Asked() const { return fAsked >= fAsking; }
    // Whether the armed allocation was made (and failed).
    bool Reached() const { return fReached; }

    QAbstractFileEngine* create(const QString& inName) const override
    {
        if (fInside || inName != fName || ++fAsked != fAsking)
            return nullptr;
        fInside = true;
        HostRuntime::FailAllocationAt(fNth, Attempts::All);
        QAbstractFileEngine* engine = nullptr;
        try {
            engine = QAbstractFileEngine::create(inName);
        } catch (...) {
        }
        fReached = HostRuntime::GetAttemptsSince(Attempts::All) >= fNth;
        HostRuntime::FailAllocationAt(0);
        fInside = false;
        return engine;
    }

private:
    const QString fName;
    int fAsking = 0;
    uint64_t fNth = 0;
    mutable int fAsked = 0;
    mutable bool fReached = false;
    mutable bool fInside = false;
};

// What the dialog's geometry save does with the file.
void SaveGeometry(const QString& inFile)
{
    QSettings settings(inFile, QSettings::IniFormat);
    settings.setValue("Geometry/GDQPUSaveAsKalveredPDFDialog", QByteArray("geometry"));
}

// The names below the current folder.
std::string LeftInCurrentFolder()
{
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names += entry.path().filename().string() + " ";
    return names;
}

// Arguments: the folder to run in (made empty), the geometry settings file
// of the plug-in (Windows form). Exit codes: 0 held, 1 something was left
// below the current folder, 2 to 4 the session could not be played.
G_TEST_CHILD(GeometrySavesWhileTheMappingFails)
{
    if (inArguments.size() != 2 || chdir(inArguments[0].c_str()) != 0)
        return 2;
    const QString file = QString::fromStdString(inArguments[1]);
    int argc = 1;
    char program[] = "host";
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);
    SimHost host;
    if (!host.Load(G_PLUGIN_LIBRARY_PATH))
        return 3;
    // The plug-in's framework is not started yet: no new-handler of its own
    // makes up for the failed allocation.
    {
        MappingFaults faults(file);
        for (int asking = 1;; ++asking) {
            for (uint64_t nth = 1;; ++nth) {
                faults.Arm(asking, nth);
                SaveGeometry(file);
                const std::string left = LeftInCurrentFolder();
                if (!left.empty()) {
                    std::fprintf(stderr, "asking %d, allocation %llu failing: left %s\n", asking,
                                 static_cast<unsigned long long>(nth), left.c_str());
                    return 1;
                }
                if (!faults.Asked() || !faults.Reached())
                    break;
            }
            if (!faults.Asked())
                break;
        }
    }
    host.SetDocuments(SimDocumentSet::ReadFile(G_TEST_DATA_DIR "/hostsim/Sample.hostdocs"));
    SimUser user;
    user.WhenDialog([](QWidget* inDialog) { SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel); });
    host.RunAction(cExportDocument);
    if (user.GetDialogsSeen() != 1)
        return 4;
    host.Unload();
    const std::string left = LeftInCurrentFolder();
    if (!left.empty()) {
        std::fprintf(stderr, "left after the dialog: %s\n", left.c_str());
        return 1;
    }
    return 0;
}

TEST(PluginSettingsMappingFaults, NothingLandsBelowTheCurrentFolderAndTheNextGeometrySaveFinishes)
{
    std::string file;
    {
        GBasicFrameworkCoreLayer core;
        const GPathName path = GFileSystem::GetSpecialPath(35) / GPathName("Dravik_CC2018_32_InDesign") /
                               GPathName("UIGeometrySettingsQt5.ini");
        file = GTestSupport::Utf8Of(path.GetCrossPlatformString());
    }
    const std::string folder = GTestSupport::PrivateRootFolder() + "/current-folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(0, GTestSupport::RunChild("GeometrySavesWhileTheMappingFails", {folder, file}));
    std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace PluginSettingsMappingFaultTests
