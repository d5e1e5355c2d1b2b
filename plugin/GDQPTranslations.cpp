/*
 * Reads the plug-in's string files and its Qt translation for the current language in the
 * constructor; the member translator then decides how long the Qt texts stay translated.
 */
#include "plugin/GDQPTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "platform/GFileSystemBase.h"
#include "plugin/host/GIDDQPPluginSupport.h"
#include "qtbridge/GQStringSupport.h"

namespace {
const int32_t cPluginStringsFolder = 22;
}

GDQPTranslations::GDQPTranslations()
{
    const GString language = GetPluginLanguage();
    const GPathName folder = GFileSystem::GetSpecialPath(cPluginStringsFolder);
    GStringPoolSupport::ReadStringFiles(folder, GString("DQP"), 0, 0, 0);
    GStringPool::SetLanguage(language);

    // Qt opens the file by the layer's portable path (Qt must accept those).
    GPathName qmFile = folder / GPathName((GString("Plugin_") + language + GString(".qm")));
    // Without the file fTranslator stays null and Qt shows the source texts.
    if (GFileSystem::TryFileExists(qmFile)) {
        std::unique_ptr<QTranslator> translator(new QTranslator);
        if (translator->load(GQStringSupport::ToQString(qmFile), QString(), QString(), QString())) {
            // Qt does not take ownership here; the move keeps the installed object's address
            // valid.
            QCoreApplication::installTranslator(translator.get());
            fTranslator = std::move(translator);
        }
    }
}

// Defined here because unique_ptr needs the complete QTranslator to delete it.
GDQPTranslations::~GDQPTranslations() = default;
