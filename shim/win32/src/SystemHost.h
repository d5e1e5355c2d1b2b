// What the layer's system settings take from the Linux host by default, and
// the text forms in which those settings reach child processes.
#pragma once

#include <string>
#include <vector>

#include "shim/Win32Shim.h"

namespace Win32Shim {
namespace SystemHost {

// The host's Ethernet and wireless interfaces (loopback and others left out)
// in interface-index order, with their first IPv4 address.
std::vector<NetworkAdapter> Adapters();
// The full name of the host user's account entry (the first comma field).
std::string DisplayName();
DWORD ProcessorCount();
// The host's zone as a POSIX TZ rule, from the TZ variable as the C library
// reads it: the rule of the zone file it (or /etc/localtime) names, else the
// rule it is; "UTC0" when it is neither.
std::string TimeZone();
bool UserIsAdmin();
// The processor's model name, vendor, family, model and stepping.
struct Processor {
    std::string Name;
    std::string Vendor;
    unsigned Family = 6;
    unsigned Model = 0;
    unsigned Stepping = 0;
    unsigned MegaHertz = 0;
};
Processor ProcessorInfo();

// Text forms for the environment of child processes: fields joined by ',',
// entries by ';', with '%', ',' and ';' written as %XX; numbers as whole
// decimals, an adapter's address as pairs of hexadecimal digits. A decoding
// of a text that is no such form is false, its result unchanged.
std::string EncodeAdapters(const std::vector<NetworkAdapter>& inAdapters);
bool DecodeAdapters(const std::string& inText, std::vector<NetworkAdapter>& outAdapters);
std::string EncodeDrives(const std::vector<NetworkDrive>& inDrives);
std::vector<NetworkDrive> DecodeDrives(const std::string& inText);
std::string EncodeMemory(const MemoryStatus& inMemory);
bool DecodeMemory(const std::string& inText, MemoryStatus& outMemory);

}  // namespace SystemHost

// The one reader of the layer's own variables (WIN32SHIM_...), in
// Settings.cpp: false when the variable is not set.
bool LayerVariable(const char* inName, std::string& outValue);

}  // namespace Win32Shim
