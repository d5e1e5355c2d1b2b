// The framework's numbered messages: one name for every id that code of the
// framework or above it throws, shows or tests against. The English texts are
// registered under these ids by GException::Initialize (core/GExceptionTexts.cpp);
// an id that code starts to use gets its name here, once. Folders above the
// framework keep catalogues of their own ids (their own ranges) but name
// framework ids only through this one.
#pragma once

#include <cstdint>

namespace GMessageIDs {

// General
constexpr int32_t cGeneralException = 2450;     // "General Exception"
constexpr int32_t cOutOfMemory = 2451;          // "Out of memory"
constexpr int32_t cInvalidDataToDecode = 2452;  // "Invalid data to decode"
constexpr int32_t cUnexpectedEndOfData = 2453;  // "Unexpected end of data"
constexpr int32_t cActionCanceled = 2459;       // "Action has been canceled"
constexpr int32_t cCouldNotWriteData = 2464;    // "Could not write data to file"

// Files, paths and the file system
constexpr int32_t cDuplicateName = 40015;      // "Duplicate file name and version / Destination file already exists / ..."
constexpr int32_t cInvalidParameter = 40017;   // "Invalid value passed a parameter"
constexpr int32_t cDifferentVolumes = 40033;   // "Files on different volumes"
constexpr int32_t cMalformedData = 40056;      // "Data is structured improperly"
constexpr int32_t cNoUniqueName = 40063;       // "Unique file or folder can't be created"
constexpr int32_t cDestinationExists = 40065;  // "Destination file already exists"
constexpr int32_t cPathNotRelative = 40066;    // "Path is not relative"
constexpr int32_t cPathNotAbsolute = 40067;    // "Path is not absolute"
constexpr int32_t cInvalidPath = 40068;        // "Invalid path"
constexpr int32_t cWin32HResultError = 40071;  // "A Win32 Hresult Error has occurred"
constexpr int32_t cWin32ShellError = 40072;    // "A Win32 Shell Error has occurred"
constexpr int32_t cWin32SystemError = 40073;   // "A Win32 System Error has occurred"
constexpr int32_t cMoving = 40075;             // "Moving %1 to %2"
constexpr int32_t cCopying = 40076;            // "Copying %1 to %2"
constexpr int32_t cCopyingPermissions = 40077; // "Copying permissions from %1 to %2"
constexpr int32_t cCreatingAlias = 40078;      // "Creating Alias %1 to %2"
constexpr int32_t cURLNotSupported = 40090;    // "URLs are not supported as path names"
constexpr int32_t cCouldNotLock = 40092;       // "Internal error. Could not lock."
constexpr int32_t cLockFileInUse = 40093;      // "Internal error. The lock file is still in use."

// Messages between processes and shared memory
constexpr int32_t cTargetNotRunning = 40152;        // "Target application was not running"
constexpr int32_t cMessageTooLarge = 40153;         // "The message you tried to send was too large"
constexpr int32_t cUnknownIPCVersion = 40154;       // "Unknown IPC version"
constexpr int32_t cNotEnoughSpace = 40160;          // "Not enough space left for the specified write operation"
constexpr int32_t cNotEnoughData = 40161;           // "Not enough data left to read an object of the specified type"
constexpr int32_t cInvalidSharedMemoryID = 40162;   // "The specified shared memory identifier contains invalid characters"
constexpr int32_t cSharedMemoryReadError = 40163;   // "Unknown error while reading from the shared memory"
constexpr int32_t cSharedMemoryWriteError = 40164;  // "Unknown error while writing to the shared memory"
constexpr int32_t cSharedMemoryOtherSize = 40168;   // "The specified shared memory was already created with another file size"

// Synchronisation and threads
constexpr int32_t cCouldNotLockMutex = 40202;        // "Could not lock the mutex"
constexpr int32_t cCouldNotCreateMutex = 40204;      // "Could not create the mutex (common resources lock)"
constexpr int32_t cThreadNoResources = 40253;        // "... lacked the necessary resources to create another thread ..."
constexpr int32_t cThreadInvalidArgument = 40254;    // "... Error creating thread: the value specified by attr is invalid."
constexpr int32_t cThreadPermissionDenied = 40255;   // "... Error creating thread: permission denied"
constexpr int32_t cThreadCreationFailed = 40256;     // "... Error creating thread"
constexpr int32_t cRandomAlreadyInitialized = 40270; // "Random generator already initialised"

}  // namespace GMessageIDs
