// GFileType: a registered kind of file, and the process-wide registry of
// them.
//
// A kind has a description (a string id of the registered texts, or a text of
// its own), a file-name extension without the dot, the Mac creator and type
// codes (four bytes each; "????" stands for no particular code) and a user id
// that callers such as file dialogs use to tell kinds apart.
//
// The registry holds the built-in kinds registered by Initialize, the kinds
// callers add, and kinds made on demand: a lookup by extension or by creator
// and type that finds nothing registers a new kind and returns it, so those
// lookups never give null. Every returned pointer stays valid until
// Finalize; nothing else removes a kind. Rows are kept in registration order
// and every walk takes the first match. Extensions are found through a
// dictionary keyed by the lower-cased extension in UTF-8, leading to the first
// row registered with it.
//
// A platform hook (GFileTypeImp), installed by the platform start-up, gives
// the kinds made on demand their descriptions.
//
// Nothing is locked: the registry is used from the framework's thread, and a
// lookup may add a row. No operation throws on its own.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"

class GLngString;

// The platform's descriptions of file kinds. The virtual operations keep this
// order: destructor, GetDescriptionFromCreatorAndType, GetDescription.
class GFileTypeImp {
public:
    virtual ~GFileTypeImp();

    // The description of a Mac creator and type (each code's four bytes read
    // big-endian); false when the platform has none.
    virtual bool GetDescriptionFromCreatorAndType(uint32_t inCreator, uint32_t inType, GString& outDescription) = 0;
    // The description of an extension (without the dot, as the caller of
    // the lookup wrote it); false when the platform has none.
    virtual bool GetDescription(const GString& inExtension, GString& outDescription) = 0;
};

class GFileType {
public:
    // The code that stands for no particular creator or type.
    static const char cAnyCode[5];  // "????"

    // ---- The registry ------------------------------------------------------

    // Registers the English texts of the kinds and of the stream content
    // types (string pools, "enUS"), then the 44 built-in kinds in their fixed
    // order.
    static void Initialize();
    // Empties the extension dictionary, deletes every kind (last first) and
    // forgets the default kind. The platform hook stays.
    static void Finalize();

    // Installs the platform hook (owned), deleting the one installed before;
    // null removes it.
    static void SetFileTypeImp(GFileTypeImp* inImp);
    static GFileTypeImp* GetFileTypeImp() { return sFileTypeImp; }

    // The kind registered first with the extension, compared ignoring case.
    // None: a new kind with that extension (as written here), creator and
    // type "????", user id 0 and the platform's description, registered and
    // returned. Never null.
    static const GFileType* GetFromExtension(const GString& inExtension);
    // The first kind whose creator and type equal the given bytes (and whose
    // extension equals the given one, case-sensitively, unless that is
    // empty); else the first kind that matches with "????" on either side
    // counting as any code (a kind whose codes are both "????" does not take
    // part); else a new kind with these codes and extension, user id 0,
    // registered and returned. Never null.
    static const GFileType* GetFromCreatorAndType(const GBuffer& inCreator, const GBuffer& inType,
                                                  const GString& inExtension);
    // The same with the codes as numbers, most significant byte first.
    static const GFileType* GetFromCreatorAndType(uint32_t inCreator, uint32_t inType, const GString& inExtension);
    // The first kind whose description (GetDescriptor) equals the text; null
    // when none.
    static const GFileType* GetFromDescriptor(const GString& inDescriptor);
    // The first kind whose creator, respectively type, equals the bytes; null
    // when none.
    static const GFileType* GetFromCreator(const GBuffer& inCreator);
    static const GFileType* GetFromType(const GBuffer& inType);
    // The first kind with the user id; null when none.
    static const GFileType* GetFromUserID(int32_t inUserID);

    // Registers a kind described by a string id, respectively by a text of
    // its own; an extension registered before keeps leading to the earlier
    // kind. Returns the new kind.
    static const GFileType* AddFileType(int32_t inDescriptorID, const GString& inExtension, const GBuffer& inCreator,
                                        const GBuffer& inType, int32_t inUserID);
    static const GFileType* AddFileType(const GString& inDescriptor, const GString& inExtension,
                                        const GBuffer& inCreator, const GBuffer& inType, int32_t inUserID);

    // The default kind: the one set, else the first registered, else null.
    static void SetDefault(const GFileType* inFileType);
    static const GFileType* GetDefault();

    // The registered kinds in registration order.
    static int32_t GetCount() { return sFileTypes.GetCount(); }
    static const GFileType* GetAt(int32_t inIndex) { return sFileTypes[inIndex]; }

    // ---- One kind ----------------------------------------------------------

    GFileType(const GFileType& inOther) = default;
    GFileType& operator=(const GFileType& inOther) = default;

    // The own text when the descriptor id is -1, else the id's text in the
    // current language (empty when the id has no text).
    const GString& GetDescriptor() const;
    void GetDescriptor(GString& outDescriptor) const;
    // The own text as a literal message, else the string id, so the text
    // follows a later change of language.
    void GetDescriptor(GLngString& outDescriptor) const;
    // The string id of the description; -1 for a kind with a text of its
    // own.
    int32_t GetDescriptorID() const { return fDescriptorID; }

    const GString& GetExtension() const { return fExtension; }
    void GetExtension(GString& outExtension) const { outExtension = fExtension; }
    const GBuffer& GetCreator() const { return fCreator; }
    void GetCreator(GBuffer& outCreator) const { outCreator = fCreator; }
    const GBuffer& GetType() const { return fType; }
    void GetType(GBuffer& outType) const { outType = fType; }
    // The code's first four bytes read big-endian (a shorter code counts
    // missing bytes as 0).
    uint32_t GetMacCreator() const;
    uint32_t GetMacType() const;
    int32_t GetUserID() const { return fUserID; }

    // Equal descriptor ids and own texts, extensions equal ignoring case,
    // byte-equal creators and types, equal user ids.
    bool operator==(const GFileType& inOther) const;
    bool operator!=(const GFileType& inOther) const { return !(*this == inOther); }

    // Big-endian number of a code's first four bytes, and the four bytes of
    // a number.
    static uint32_t CodeToNumber(const GBuffer& inCode);
    static GBuffer NumberToCode(uint32_t inCode);

private:
    GFileType(int32_t inDescriptorID, const GString& inDescriptor, const GString& inExtension,
              const GBuffer& inCreator, const GBuffer& inType, int32_t inUserID);

    // Appends the kind (taking it over) and enters its extension into the
    // dictionary unless present. Deletes the kind when that fails.
    static GFileType* Register(GFileType* inFileType);
    // The dictionary key of an extension: lower-cased, in UTF-8.
    static GBuffer GetExtensionKey(const GString& inExtension);
    static void RegisterTexts();
    static void RegisterBuiltInTypes();

    int32_t fDescriptorID;  // string id, or -1 for the own text
    GString fDescriptor;    // own text, used when the id is -1
    GString fExtension;     // without the dot, as registered
    GBuffer fCreator;       // Mac creator code, "????" for none
    GBuffer fType;          // Mac type code, "????" for none
    int32_t fUserID;

    static GTable<GFileType*> sFileTypes;            // owned kinds, in registration order
    static GDict<GBuffer, GFileType*> sExtensions;   // lower-cased UTF-8 extension -> first kind
    static const GFileType* sDefault;                // null: the first kind
    static GFileTypeImp* sFileTypeImp;               // owned; null when none is installed
};
