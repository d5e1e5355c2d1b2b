/*
 * Counts starts in sStartCount so that nested Initialize and Finalize pairs bring the
 * user-interface layer up and down once.
 */
#include "widgets/custom/GDUXLayer.h"

#include "ui/GQUILayer.h"
#include "widgets/custom/GDUXIconBundle.h"

namespace {
int32_t sStartCount = 0;
}

namespace GDUXConstants {
const QString cNameAlreadyTakenId("NameAlreadyTakenId");
const QString cLineFeed("\n");
}  // namespace GDUXConstants

bool GDUXLayer::Initialize()
{
    GDUXIconBundle::Register();
    const int32_t previous = sStartCount++;
    if (previous == 0)
        GQUILayer::Initialize();
    return true;
}

int32_t GDUXLayer::Finalize()
{
    --sStartCount;
    if (sStartCount == 0)
        GQUILayer::Finalize();
    // A surplus Finalize reaches -1, which skips the layer's shutdown and is reset here.
    if (sStartCount < 0)
        sStartCount = 0;
    return sStartCount;
}
