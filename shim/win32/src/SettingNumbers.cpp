// The layer's refusal of a setting's value (SettingNumbers.h).
#include "SettingNumbers.h"

#include <unistd.h>

#include <mutex>
#include <set>

namespace Win32Shim {

void TellRefusedSetting(const char* inName, const std::string& inValue, const std::string& inWanted,
                        const std::string& inDefault)
{
    // Kept for the process's whole life: the settings may be read again
    // while it ends.
    static std::mutex* const sLock = new std::mutex;
    static std::set<std::string>* const sTold = new std::set<std::string>;
    {
        std::lock_guard<std::mutex> guard(*sLock);
        if (!sTold->insert(std::string(inName) + '=' + inValue).second)
            return;
    }
    const std::string text = "win32shim: " + std::string(inName) + " is \"" + inValue + "\", which is not " + inWanted +
                             ": the layer takes " + inDefault + " instead.\n";
    const ssize_t written = write(2, text.data(), text.size());
    (void)written;
}

}  // namespace Win32Shim
