#include "widgets/custom/GDUXIconBundle.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the rcc initialiser in the enclosing namespace,
// so it must be used at global scope.
static void GDUXRegisterIconResources()
{
    Q_INIT_RESOURCE(DUXIcons);
}

void GDUXIconBundle::Register()
{
    static const bool sRegistered = (GDUXRegisterIconResources(), true);
    Q_UNUSED(sRegistered);
}
