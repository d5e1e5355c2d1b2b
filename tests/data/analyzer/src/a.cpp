#include "Strings.h"

void Show()
{
    Print(GStringPool::GetString(12345));
    Print(GStringPool::GetString(0x10));
    Print(GStringPool::GetString( MyStrings::kHello ));
    Print(GStringPool::GetString(kX));
    Print(GStringPool::GetString(kY));
    Print(GStringPool::GetString(kZ));
    Print(GStringPool::GetString(12345));
    Print(Extra::kWorld);
}

static const int kZ = 42;
