// GLngString: a localisable message, turned into text only when it is shown,
// in the language current at that moment.
//
// A message is a base text (a string id of the string pools, or a literal
// text used when the id is 0) plus an ordered list of typed substitutions for
// its placeholders: "%1" .. "%9" take the substitution of that number and
// each "%s" the next one in order (GString::SubstituteParams). The kinds of
// substitution, with the letter of each in the text form:
//
//   1 "s" a string id, shown as that id's text in the same language
//   2 "i" a 32-bit integer, in decimal
//   3 "S" a literal text
//   4 "p" a path, shown as its portable (cross-platform) text
//   5 "l" a nested message, rendered in the same language
//   6 "m" a length in points, shown in the user's default unit with 4
//         fraction digits and the unit's symbol
//
// Every substitution is a deep copy owned by the message; copies are deep.
// No operation throws for bad input.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"

class GLngException;

class GLngString {
public:
    enum SubstitutionKind : int32_t {
        cStringIDKind = 1,
        cInt32Kind = 2,
        cStringKind = 3,
        cPathNameKind = 4,
        cLngStringKind = 5,
        cMeasurementKind = 6,
    };

    // Empty: id 0, empty literal, no substitutions.
    GLngString();
    // A message whose base text is the string id's text.
    explicit GLngString(int32_t inStringID);
    // A message whose base text is this literal text, the same in every
    // language.
    explicit GLngString(const GString& inText);
    GLngString(const GLngString& inOther);
    GLngString(GLngString&& ioOther) noexcept;
    GLngString& operator=(const GLngString& inOther);
    GLngString& operator=(GLngString&& ioOther) noexcept;
    ~GLngString();

    // Append one substitution (a deep copy of the argument).
    void AddStringID(int32_t inStringID);
    void AddInt32(int32_t inValue);
    void AddString(const GString& inText);
    void AddLngString(const GLngString& inMessage);
    void AddMeasurement(double inPoints);

    // True when the id is 0 and the literal is empty (substitutions are not
    // looked at).
    bool IsEmpty() const;
    // True when the base text is a string id.
    bool IsTranslatable() const;

    // Equal ids, equal literals and equal substitutions, kind by kind and
    // value by value (nested messages compared recursively).
    bool operator==(const GLngString& inOther) const;
    bool operator!=(const GLngString& inOther) const { return !(*this == inOther); }

    // Joins two messages: an empty message becomes a copy of the other; an
    // empty other changes nothing; otherwise this message becomes the literal
    // "%1%2" with its old self and the other as nested substitutions, so it
    // renders as the two texts joined.
    GLngString& operator+=(const GLngString& inOther);

    // The text in the current language of the string pools; when the base id
    // or a nested message has no text in it, the text in "enUS"; when that
    // fails too, the empty text.
    GString GetReadableString() const;
    void GetReadableString(GString& outText) const;
    // The text in the given language only (its string files are read on the
    // first request). False, with the out text empty, when the base id or a
    // nested message has no text in that language; a substituted string id
    // without text just gives an empty text.
    bool GetReadableString(const GString& inLanguage, GString& outText) const;

    // The id if not 0; else the first substitution that gives a non-zero id:
    // a string id, or a nested message's base id (recursively); else 0.
    int32_t GetBaseStringID() const;

    // Hash for dictionaries: the sum of the literal's hash, the id and one
    // value per substitution.
    uint32_t GetHash() const;

    // The text form, items separated by one space, numbers in decimal and
    // lengths in UTF-16 units: "s" and the id, or "S", the literal's length
    // and the literal; the number of substitutions; per substitution its
    // letter and value ("s"/"i": the number; "S"/"p"/"l": the text's length
    // and the text, a nested message in its own text form; "m": the value
    // with up to 9 fraction digits). The message 2450 with the text C:/x.txt
    // and the integer 5 is "s 2450 2 S 8 C:/x.txt i 5".
    static void ToString(const GLngString& inMessage, GString& outText);
    // A new message read from the text form; the caller owns it. Text that
    // does not follow the form gives an empty message, or the substitutions
    // read before the point where it stops making sense.
    static GLngString* FromString(const GString& inText);

private:
    friend class GLngException;

    // One substitution: its kind and the payload the kind uses.
    struct Substitution {
        Substitution();
        Substitution(const Substitution& inOther);
        Substitution& operator=(const Substitution& inOther);
        ~Substitution();

        bool operator==(const Substitution& inOther) const;

        int32_t fKind;
        int32_t fNumber;      // kinds 1 and 2
        double fMeasurement;  // kind 6, in points
        GString fText;        // kind 3; kind 4: the path's portable text
        GLngString* fNested;  // kind 5, owned

        static constexpr bool cBitwiseRelocatable = true;
    };

    // A path substitution from the path's portable text.
    void AddPathText(const GString& inPortableText);
    // Takes over a nested message made with new.
    void AddNested(GLngString* inMessage);
    // The measurement in the user's default unit with its symbol.
    static void FormatMeasurement(double inPoints, GString& outText);
    static GLngString* FromString(const GString& inText, int32_t inDepth);

    int32_t fBaseStringID;  // 0: none, the literal is the base text
    GString fLiteral;
    GTable<Substitution> fSubstitutions;
};

// A copy of the first message with the second joined to it by operator+=.
GLngString operator+(const GLngString& inFirst, const GLngString& inSecond);
