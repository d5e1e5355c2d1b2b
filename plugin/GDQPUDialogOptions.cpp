/*
 * Keeps the options by number in a dictionary that the constructor fills for 0 to 5.
 */
#include "plugin/GDQPUDialogOptions.h"

GDQPUDialogOptions::GDQPUDialogOptions() : fOptions(7)
{
    for (uint32_t option = kShowSlugArea; option <= kShowFilePackage; ++option)
        fOptions.Set(option, false);
    fOptions.Set(kEnablePageRange, true);
}

GDQPUDialogOptions::~GDQPUDialogOptions() = default;

bool GDQPUDialogOptions::Get(uint32_t inOption) const
{
    // Null for a number never set, so it is tested before the value is read.
    const bool* value = fOptions.Find(inOption);
    return value && *value;
}

void GDQPUDialogOptions::Set(uint32_t inOption, bool inValue)
{
    fOptions.Set(inOption, inValue);
}
