// GVariableSubstitutionImp: the framework's substitutor of preference path
// values. Before a path value is stored it replaces known folder paths by
// placeholders that do not depend on the machine, and after reading it puts
// the folders back. The bit set chooses the folders:
//
//   1       common application data (special path -3)  "%OrlavexGlobalPreferences%"
//   2       the user's application data (-4)          "%OrlavexUserPreferences%"
//   4       the temporary folder (-2)                 "%SystemGlobalTemp%"
//   0x1000  the resources folder (11)                 "%OrlavexResourceFolder%"
//
// Folders are taken in the portable path form, looked up afresh for every
// string, and replaced in this order wherever they occur.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GNonCopyable.h"
#include "io/GVariableSubstitution.h"

class GVariableSubstitutionImp : public GVariableSubstitution, private GNonCopyable {
public:
    enum PathNameTypes : int32_t {
        cGlobalPreferencesFolder = 1,
        cUserPreferencesFolder = 2,
        cSystemGlobalTempFolder = 4,
        cResourceFolder = 0x1000,
        cAllFolders = cGlobalPreferencesFolder | cUserPreferencesFolder | cSystemGlobalTempFolder | cResourceFolder,
    };

    // The placeholders, in ASCII.
    static const GBuffer cBuffer_OrlavexGlobalPreferences;
    static const GBuffer cBuffer_OrlavexUserPreferences;
    static const GBuffer cBuffer_SystemGlobalTemp;
    static const GBuffer cBuffer_OrlavexResourceFolder;

    // By default every folder is handled.
    explicit GVariableSubstitutionImp(PathNameTypes inTypes = cAllFolders);
    ~GVariableSubstitutionImp() override;

    void ToVariables(GString& ioText) const override;
    void FromVariables(GString& ioText) const override;
    // True for kinds with bit 0 set (path values).
    bool WillProcessStringTypes(StringType inType) const override;

    PathNameTypes GetPathNameTypes() const { return fTypes; }

private:
    void Substitute(GString& ioText, bool inToVariables) const;

    PathNameTypes fTypes;
};
