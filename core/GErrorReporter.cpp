#include "core/GErrorReporter.h"

GErrorReporter* GErrorReporter::sInstance = nullptr;

GErrorReporter::GErrorReporter() = default;

GErrorReporter::~GErrorReporter() = default;

void GErrorReporter::Report(const GString&) const {}

GErrorReporter* GErrorReporter::GetInstance()
{
    if (!sInstance)
        sInstance = new GErrorReporter;
    return sInstance;
}

void GErrorReporter::SetInstance(GErrorReporter* inReporter)
{
    if (inReporter == sInstance)
        return;
    GErrorReporter* previous = sInstance;
    sInstance = inReporter;
    delete previous;
}
