/*
 * Pairs the opened and closed notices by storing the window id.
 */
#include "ui/GQUIModalScope.h"

#include "ui/GQUILayer.h"

GQUIModalScope::GQUIModalScope(WId inWindow) : fWindow(inWindow)
{
    GQUILayer::NotifyModalOpened(fWindow);
}

GQUIModalScope::~GQUIModalScope()
{
    GQUILayer::NotifyModalClosed(fWindow);
}
