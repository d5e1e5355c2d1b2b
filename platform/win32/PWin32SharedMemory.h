// PWin32SharedMemory: a named memory mapping on the paging file, mapped whole
// into the process. Its first 4 bytes (the size header) record the mapping's
// total size, payload + 4, as a signed 32-bit little-endian integer; the
// payload follows. Offsets given to Read and Write are payload offsets.
//
// The header lies in memory that every process with access can write, so it
// is never trusted for addressing: the object remembers the real size of its
// view (the size it created, the size it verified on opening with a size, or
// the size of the mapped region on a plain open), and every access stays
// inside that view.
//
// The name (path + name) is ANSI bytes; the path is a namespace path of
// GSessionInfo ("Global\", "Session\1\" or empty).
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "platform/win32/PWinHandle.h"

class PWin32SharedMemory {
public:
    enum { cOverhead = 4 };  // the size header

    // Whether a mapping named path + name can be opened with full access
    // (the handle is closed again at once). Memory running out here says
    // nothing of the mapping, and a name that a program of the user's own
    // keeps from this process (PWin32KernelObjectException::
    // IsHeldByOwnProgram) holds some mapping that cannot be reached: those
    // failures are thrown (a PWin32KernelObjectException), not taken for a
    // missing mapping.
    static bool Exists(const GBuffer& inPath, const GBuffer& inName);

    // Opens the existing mapping path + name and maps all of it.
    // GCustomException 2450 with the system's text when it cannot (a
    // PWin32KernelObjectException, as for every failure of the system's
    // calls below). A mapping meant to be the calling user's own
    // (inCurrentUserOnly) that another user owns is refused unread, as access
    // denied: another user made it under the name.
    PWin32SharedMemory(const GBuffer& inPath, const GBuffer& inName, bool inCurrentUserOnly = false);
    // Opens the mapping, or creates it with a payload of inSize bytes (zero
    // bytes, the header set to inSize + 4); outCreated tells which. A mapping
    // made here is open to the local system account and to authenticated
    // users, or to the calling user in their place when inCurrentUserOnly;
    // then an existing mapping that another user owns is refused unread and
    // unwritten, as access denied.
    // GCustomException 2450 with the system's text when the mapping can be
    // neither opened nor created nor mapped (also for a size below 0 or
    // beyond 32 bits with the header); GSimpleException 40168 when an
    // existing mapping has another size.
    PWin32SharedMemory(const GBuffer& inPath, const GBuffer& inName, int32_t inSize, bool& outCreated,
                       bool inCurrentUserOnly = false);
    // Unmaps the view and closes the handle; failures are recorded, not
    // thrown.
    ~PWin32SharedMemory();

    PWin32SharedMemory(const PWin32SharedMemory&) = delete;
    PWin32SharedMemory& operator=(const PWin32SharedMemory&) = delete;

    // The payload size the header records: the header less 4. Another
    // process may have written anything there: compare with GetMappedLength.
    int32_t GetLength() const;
    // The payload bytes this process can really reach: the view less 4.
    int32_t GetMappedLength() const { return fViewSize - cOverhead; }
    // Whether the header agrees with the view: a payload of 0 or more bytes
    // that fits the view.
    bool IsHeaderIntact() const;

    // Copy inCount bytes between the payload at inOffset and memory. A range
    // outside the view moves nothing and throws GSimpleException 40163
    // (read) or 40164 (write); checking against the payload size is the
    // caller's duty.
    void Read(int32_t inOffset, unsigned char* outDestination, int32_t inCount) const;
    void Write(int32_t inOffset, const unsigned char* inSource, int32_t inCount);

    // The longest name: 260.
    static int32_t GetMaxIDSize() { return 260; }  // MAX_PATH

private:
    // Maps the whole mapping; on failure closes the handle and throws 2450.
    void MapView();
    // For a mapping meant to be the calling user's own: unless the calling
    // user owns it, closes the handle and throws 2450 (access denied).
    void CheckOwnMapping(bool inCurrentUserOnly);
    // Whether inOffset .. inOffset + inCount lies in the view's payload.
    bool IsInView(int32_t inOffset, int32_t inCount) const;
    // The system's text for the calling thread's last error.
    static GString GetError();
    // Throws GCustomException 2450 with the last error (a
    // PWin32KernelObjectException), after closing what was made.
    [[noreturn]] void ThrowSystemFailure();

    PWinHandle fMapping;
    unsigned char* fView;  // the mapped view; the header at offset 0
    int32_t fViewSize;     // bytes of the view this object reaches, header included
};
