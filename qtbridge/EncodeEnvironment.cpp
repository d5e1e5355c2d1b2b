/*
 * Nothing here detects the language: the getter returns the last value set, and false before that.
 */
#include "qtbridge/EncodeEnvironment.h"

namespace Orlavex {

bool EncodeEnvironment::sRunningInJapaneseEnvironment = false;

bool EncodeEnvironment::runningInJapaneseEnvironment()
{
    return sRunningInJapaneseEnvironment;
}

void EncodeEnvironment::setRunningInJapaneseEnvironment(bool inJapanese)
{
    sRunningInJapaneseEnvironment = inJapanese;
}

}  // namespace Orlavex
