// PWinFileTypeImp: the Windows descriptions of file kinds, read from the
// registry's classes root.
//
// An extension's key ".<extension>" names the class of its files in its
// default value; the class key's default value is the description. Mac
// creator and type codes have no description on Windows.
#pragma once

#include "platform/GFileType.h"

class PWinFileTypeImp : public GFileTypeImp {
public:
    PWinFileTypeImp() = default;
    ~PWinFileTypeImp() override;

    // Always false; the text is left as it is.
    bool GetDescriptionFromCreatorAndType(uint32_t inCreator, uint32_t inType, GString& outDescription) override;
    // HKEY_CLASSES_ROOT\.<extension> (default value: the class), then
    // HKEY_CLASSES_ROOT\<class> (default value: the description); both values
    // must be REG_SZ texts of at most cMaxValueBytes bytes. False, with the
    // text left as it is, when any step fails.
    bool GetDescription(const GString& inExtension, GString& outDescription) override;

    // The longest default value read, in bytes.
    static const uint32_t cMaxValueBytes = 100;

    // The platform start-up's step: installs a new hook with
    // GFileType::SetFileTypeImp; and the shut-down's step, which removes it.
    static void Install();
    static void Remove();

private:
    // The default value of the key below the classes root, when it is a
    // REG_SZ text of at most cMaxValueBytes bytes.
    static bool ReadDefaultText(const GString& inKeyPath, GString& outText);
};
