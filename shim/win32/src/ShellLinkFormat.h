// The layer's shortcut file format (described in shim/wincomobj.h): the
// content of a shell link and its text form.
#pragma once

#include <string>

#include "shim/winfile.h"

namespace Win32Shim {
namespace ShellLinks {

struct LinkData {
    std::u16string Path;
    std::u16string Arguments;
    std::u16string WorkingDirectory;
    std::u16string Description;
    std::u16string IconLocation;
    int IconIndex = 0;
    int ShowCmd = 1;  // SW_SHOWNORMAL
    WORD Hotkey = 0;
    std::u16string RelativePath;
    // What was known of the target when the path was set.
    WIN32_FIND_DATAW Target{};
    std::string TargetId;  // "device:inode", empty when unknown
};

const size_t cMaxLinkFileSize = 64 * 1024;

std::string Format(const LinkData& inLink);
// False when the text is not a shortcut.
bool Parse(const std::string& inText, LinkData& outLink);

}  // namespace ShellLinks
}  // namespace Win32Shim
