// One process-wide flag: whether the process runs in a Japanese environment.
#pragma once

namespace Orlavex {

class EncodeEnvironment {
public:
    static bool runningInJapaneseEnvironment();
    static void setRunningInJapaneseEnvironment(bool inJapanese);

private:
    static bool sRunningInJapaneseEnvironment;
};

}  // namespace Orlavex
