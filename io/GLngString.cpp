#include "io/GLngString.h"
#include "core/GUnitSupport.h"

#include <cstring>
#include <utility>

#include "io/GStringPool.h"
#include "io/GUnicodeEncoding.h"

namespace GLngStringLocal {

const char* const cEnglish = "enUS";

// Nested messages read from the text form deeper than this are read as
// empty messages: a crafted text must not exhaust the stack.
const int32_t cMaxTextFormDepth = 256;

// The letters of the text form, by kind (index 0 unused).
const char cKindLetters[] = {'\0', 's', 'i', 'S', 'p', 'l', 'm'};

int32_t KindOfLetter(unsigned short inUnit)
{
    for (int32_t kind = 1; kind <= 6; ++kind) {
        if (inUnit == static_cast<unsigned char>(cKindLetters[kind]))
            return kind;
    }
    return 0;
}

bool IsCSpace(unsigned short inUnit)
{
    return inUnit == ' ' || (inUnit >= 0x09 && inUnit <= 0x0D);
}

bool IsDigit(unsigned short inUnit)
{
    return inUnit >= '0' && inUnit <= '9';
}

// The number of characters of a value written in decimal.
int32_t DecimalLength(int32_t inValue)
{
    int64_t value = inValue;
    int32_t length = 1;
    if (value < 0) {
        ++length;
        value = -value;
    }
    for (; value >= 10; value /= 10)
        ++length;
    return length;
}

GString ASCIIText(const char* inText)
{
    return GString(inText);
}

// 64-bit FNV-1a of the double's bytes in memory order, each byte sign-
// extended before it is mixed in, folded to 32 bits.
uint32_t HashMeasurement(double inValue)
{
    if (inValue == 0.0)
        return 0;
    unsigned char bytes[sizeof(double)];
    std::memcpy(bytes, &inValue, sizeof bytes);
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) {
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(byte)));
        hash *= 1099511628211ull;
    }
    return static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash);
}

// Reads the text form from the front of a working copy, the way the form is
// defined: every read removes what it took from the copy, and a removal that
// would reach beyond the end empties the copy. The copy is never changed;
// a position marks its front.
class TextFormReader {
public:
    explicit TextFormReader(const GString& inText) : fPosition(0)
    {
        inText.GetBuffer(fUnits, GUnicodeEncoding::GetInstance());
        fCount = fUnits.GetLength() / 2;
    }

    bool IsEmpty() const { return fPosition >= fCount; }

    // The first character's kind (0 for none of the six letters), then two
    // characters removed.
    int32_t ReadLetter()
    {
        const int32_t kind = IsEmpty() ? 0 : KindOfLetter(Unit(fPosition));
        Remove(2);
        return kind;
    }

    // The leading signed integer as the C library's atol reads it (32 bits,
    // saturating), then as many characters as its decimal form has, plus one.
    int32_t ReadNumber()
    {
        int32_t i = SkipSpace(fPosition);
        bool negative = false;
        if (i < fCount && (Unit(i) == '+' || Unit(i) == '-')) {
            negative = Unit(i) == '-';
            ++i;
        }
        int64_t value = 0;
        for (; i < fCount && IsDigit(Unit(i)) && value <= INT32_MAX; ++i)
            value = value * 10 + (Unit(i) - '0');
        if (negative)
            value = -value;
        const int32_t number =
            static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
        Remove(int64_t(DecimalLength(number)) + 1);
        return number;
    }

    // A number n, then the next n characters; n + 1 characters removed.
    GString ReadCountedText()
    {
        const int32_t length = ReadNumber();
        const int32_t available = fCount - fPosition;
        const int32_t taken = length < 0 ? 0 : length > available ? available : length;
        GString text(fUnits.GetPtr() + 2 * fPosition, 2 * taken, GUnicodeEncoding::GetInstance(), false);
        Remove(int64_t(length) + 1);
        return text;
    }

    // The real number at the front (no leading white space is skipped), then
    // its characters: leading white space, a sign, digits with at most one
    // point, an exponent with its sign and digits; plus one.
    double ReadMeasurement()
    {
        int32_t end = SkipSpace(fPosition);
        if (end < fCount && (Unit(end) == '+' || Unit(end) == '-'))
            ++end;
        bool point = false;
        for (; end < fCount; ++end) {
            if (Unit(end) == '.' && !point)
                point = true;
            else if (!IsDigit(Unit(end)))
                break;
        }
        if (end < fCount && (Unit(end) == 'e' || Unit(end) == 'E')) {
            ++end;
            if (end < fCount && (Unit(end) == '+' || Unit(end) == '-'))
                ++end;
            while (end < fCount && IsDigit(Unit(end)))
                ++end;
        }
        // The number's own characters, and enough beyond them for "nan",
        // "inf" and "infinity".
        int32_t last = end - fPosition < 9 ? fPosition + 9 : end;
        if (last > fCount)
            last = fCount;
        GBuffer ascii;
        for (int32_t i = fPosition; i < last; ++i) {
            const unsigned short unit = Unit(i);
            ascii += static_cast<unsigned char>(unit < 0x80 ? unit : '@');
        }
        const double value = ascii.GetReal();
        Remove(int64_t(end - fPosition) + 1);
        return value;
    }

private:
    unsigned short Unit(int32_t inIndex) const { return fUnits.GetWordAt(inIndex); }

    void Remove(int64_t inCount)
    {
        if (inCount <= 0)
            return;
        if (inCount >= fCount - fPosition)
            fPosition = fCount;
        else
            fPosition += static_cast<int32_t>(inCount);
    }

    // The first position at or after inFrom that is not white space.
    int32_t SkipSpace(int32_t inFrom) const
    {
        int32_t i = inFrom;
        while (i < fCount && IsCSpace(Unit(i)))
            ++i;
        return i;
    }

    GBuffer fUnits;
    int32_t fCount;
    int32_t fPosition;
};

void AppendNumber(GString& ioText, int32_t inValue)
{
    ioText += GString(inValue);
}

void AppendCountedText(GString& ioText, const GString& inText)
{
    AppendNumber(ioText, inText.GetLength());
    ioText += ASCIIText(" ");
    ioText += inText;
}

}  // namespace GLngStringLocal

// ---------------------------------------------------------------------------
// Substitutions

GLngString::Substitution::Substitution() : fKind(0), fNumber(0), fMeasurement(0.0), fNested(nullptr)
{
}

GLngString::Substitution::Substitution(const Substitution& inOther)
    : fKind(inOther.fKind),
      fNumber(inOther.fNumber),
      fMeasurement(inOther.fMeasurement),
      fText(inOther.fText),
      fNested(inOther.fNested != nullptr ? new GLngString(*inOther.fNested) : nullptr)
{
}

GLngString::Substitution& GLngString::Substitution::operator=(const Substitution& inOther)
{
    if (this != &inOther) {
        Substitution copy(inOther);
        std::swap(fKind, copy.fKind);
        std::swap(fNumber, copy.fNumber);
        std::swap(fMeasurement, copy.fMeasurement);
        std::swap(fText, copy.fText);
        std::swap(fNested, copy.fNested);
    }
    return *this;
}

GLngString::Substitution::~Substitution()
{
    delete fNested;
}

bool GLngString::Substitution::operator==(const Substitution& inOther) const
{
    if (fKind != inOther.fKind)
        return false;
    switch (fKind) {
    case cStringIDKind:
    case cInt32Kind:
        return fNumber == inOther.fNumber;
    case cStringKind:
    case cPathNameKind:
        return fText == inOther.fText;
    case cLngStringKind:
        return fNested == inOther.fNested
               || (fNested != nullptr && inOther.fNested != nullptr && *fNested == *inOther.fNested);
    case cMeasurementKind:
        return fMeasurement == inOther.fMeasurement;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------
// Construction

GLngString::GLngString() : fBaseStringID(0)
{
}

GLngString::GLngString(int32_t inStringID) : fBaseStringID(inStringID)
{
}

GLngString::GLngString(const GString& inText) : fBaseStringID(0), fLiteral(inText)
{
}

GLngString::GLngString(const GLngString& inOther)
    : fBaseStringID(inOther.fBaseStringID), fLiteral(inOther.fLiteral), fSubstitutions(inOther.fSubstitutions)
{
}

GLngString::GLngString(GLngString&& ioOther) noexcept
    : fBaseStringID(ioOther.fBaseStringID),
      fLiteral(std::move(ioOther.fLiteral)),
      fSubstitutions(std::move(ioOther.fSubstitutions))
{
    ioOther.fBaseStringID = 0;
}

GLngString& GLngString::operator=(const GLngString& inOther)
{
    if (this != &inOther) {
        GLngString copy(inOther);
        *this = std::move(copy);
    }
    return *this;
}

GLngString& GLngString::operator=(GLngString&& ioOther) noexcept
{
    if (this != &ioOther) {
        fBaseStringID = ioOther.fBaseStringID;
        fLiteral = std::move(ioOther.fLiteral);
        fSubstitutions = std::move(ioOther.fSubstitutions);
        ioOther.fBaseStringID = 0;
    }
    return *this;
}

GLngString::~GLngString() = default;

void GLngString::AddStringID(int32_t inStringID)
{
    Substitution& added = fSubstitutions.Append(Substitution());
    added.fKind = cStringIDKind;
    added.fNumber = inStringID;
}

void GLngString::AddInt32(int32_t inValue)
{
    Substitution& added = fSubstitutions.Append(Substitution());
    added.fKind = cInt32Kind;
    added.fNumber = inValue;
}

void GLngString::AddString(const GString& inText)
{
    Substitution& added = fSubstitutions.Append(Substitution());
    added.fKind = cStringKind;
    added.fText = inText;
}

void GLngString::AddPathText(const GString& inPortableText)
{
    Substitution& added = fSubstitutions.Append(Substitution());
    added.fKind = cPathNameKind;
    added.fText = inPortableText;
}

void GLngString::AddLngString(const GLngString& inMessage)
{
    AddNested(new GLngString(inMessage));
}

void GLngString::AddNested(GLngString* inMessage)
{
    Substitution substitution;
    substitution.fKind = cLngStringKind;
    substitution.fNested = inMessage;  // deleted with the substitution, also when appending fails
    Substitution& added = fSubstitutions.Append(Substitution());
    added.fKind = cLngStringKind;
    std::swap(added.fNested, substitution.fNested);
}

void GLngString::AddMeasurement(double inPoints)
{
    Substitution& added = fSubstitutions.Append(Substitution());
    added.fKind = cMeasurementKind;
    added.fMeasurement = inPoints;
}

// ---------------------------------------------------------------------------
// Queries

bool GLngString::IsEmpty() const
{
    return fBaseStringID == 0 && fLiteral.IsEmpty();
}

bool GLngString::IsTranslatable() const
{
    return fBaseStringID != 0;
}

bool GLngString::operator==(const GLngString& inOther) const
{
    if (this == &inOther)
        return true;
    if (fBaseStringID != inOther.fBaseStringID || fLiteral != inOther.fLiteral
        || fSubstitutions.GetCount() != inOther.fSubstitutions.GetCount())
        return false;
    for (int32_t i = 0; i < fSubstitutions.GetCount(); ++i) {
        if (!(fSubstitutions[i] == inOther.fSubstitutions[i]))
            return false;
    }
    return true;
}

GLngString& GLngString::operator+=(const GLngString& inOther)
{
    if (IsEmpty()) {
        if (this != &inOther)
            *this = inOther;
        return *this;
    }
    if (inOther.IsEmpty())
        return *this;
    // Built aside and swapped in: the other may be this message itself, and
    // a failure leaves this message as it was.
    GLngString joined(GString("%1%2"));
    joined.fSubstitutions.Reserve(2);
    joined.AddLngString(*this);
    joined.AddLngString(inOther);
    *this = std::move(joined);
    return *this;
}

GLngString operator+(const GLngString& inFirst, const GLngString& inSecond)
{
    GLngString joined(inFirst);
    joined += inSecond;
    return joined;
}

int32_t GLngString::GetBaseStringID() const
{
    if (fBaseStringID != 0)
        return fBaseStringID;
    for (int32_t i = 0; i < fSubstitutions.GetCount(); ++i) {
        const Substitution& substitution = fSubstitutions[i];
        if (substitution.fKind == cStringIDKind && substitution.fNumber != 0)
            return substitution.fNumber;
        if (substitution.fKind == cLngStringKind && substitution.fNested != nullptr) {
            const int32_t id = substitution.fNested->GetBaseStringID();
            if (id != 0)
                return id;
        }
    }
    return 0;
}

uint32_t GLngString::GetHash() const
{
    uint32_t hash = fLiteral.GetHash() + static_cast<uint32_t>(fBaseStringID);
    for (int32_t i = 0; i < fSubstitutions.GetCount(); ++i) {
        const Substitution& substitution = fSubstitutions[i];
        switch (substitution.fKind) {
        case cStringIDKind:
        case cInt32Kind:
            hash += static_cast<uint32_t>(substitution.fNumber);
            break;
        case cStringKind:
        case cPathNameKind:
            hash += substitution.fText.GetHash();
            break;
        case cLngStringKind:
            if (substitution.fNested != nullptr)
                hash += substitution.fNested->GetHash();
            break;
        case cMeasurementKind:
            hash += GLngStringLocal::HashMeasurement(substitution.fMeasurement);
            break;
        default:
            break;
        }
    }
    return hash;
}

// ---------------------------------------------------------------------------
// Rendering

// The measurement-unit support (the user's default unit, a preference) is not
// part of the framework yet. Without a unit preference the default unit is
// points, so the length is written in points: 4 fraction digits, trailing
// zeros dropped, a space and "pt".
// A length in points shown in the default display unit.
void GLngString::FormatMeasurement(double inPoints, GString& outText)
{
    GUnitSupport::FormatValueWithUnit(outText, inPoints, 4);
}

bool GLngString::GetReadableString(const GString& inLanguage, GString& outText) const
{
    if (fBaseStringID == 0) {
        outText = fLiteral;
    } else if (!GStringPool::GetString(inLanguage, fBaseStringID, outText)) {
        outText.Clear();
        return false;
    }
    const int32_t count = fSubstitutions.GetCount();
    if (count == 0)
        return true;

    GTable<GString> texts;
    texts.Reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        const Substitution& substitution = fSubstitutions[i];
        GString& text = texts.Append(GString());
        switch (substitution.fKind) {
        case cStringIDKind:
            text = GStringPool::GetString(inLanguage, substitution.fNumber);
            break;
        case cInt32Kind:
            text = GString(substitution.fNumber);
            break;
        case cStringKind:
        case cPathNameKind:
            text = substitution.fText;
            break;
        case cLngStringKind:
            if (substitution.fNested != nullptr && !substitution.fNested->GetReadableString(inLanguage, text)) {
                outText.Clear();
                return false;
            }
            break;
        case cMeasurementKind:
            FormatMeasurement(substitution.fMeasurement, text);
            break;
        default:
            break;
        }
    }
    // The texts are all in place before their addresses are taken.
    GTable<const GString*> parameters;
    parameters.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        parameters.Append(&texts[i]);
    outText.SubstituteParams(parameters);
    return true;
}

void GLngString::GetReadableString(GString& outText) const
{
    GString language;
    GStringPool::GetLanguage(language);
    if (GetReadableString(language, outText))
        return;
    const GString english(GLngStringLocal::cEnglish);
    if (language != english && GetReadableString(english, outText))
        return;
    outText.Clear();
}

GString GLngString::GetReadableString() const
{
    GString text;
    GetReadableString(text);
    return text;
}

// ---------------------------------------------------------------------------
// Text form

void GLngString::ToString(const GLngString& inMessage, GString& outText)
{
    using GLngStringLocal::ASCIIText;
    GString text;
    if (inMessage.fBaseStringID != 0) {
        text = ASCIIText("s ");
        GLngStringLocal::AppendNumber(text, inMessage.fBaseStringID);
    } else {
        text = ASCIIText("S ");
        GLngStringLocal::AppendCountedText(text, inMessage.fLiteral);
    }
    const int32_t count = inMessage.fSubstitutions.GetCount();
    text += ASCIIText(" ");
    GLngStringLocal::AppendNumber(text, count);
    for (int32_t i = 0; i < count; ++i) {
        const Substitution& substitution = inMessage.fSubstitutions[i];
        const int32_t kind = substitution.fKind >= 1 && substitution.fKind <= 6 ? substitution.fKind : 0;
        const char item[] = {' ', GLngStringLocal::cKindLetters[kind], ' ', '\0'};
        text += ASCIIText(item);
        switch (kind) {
        case cStringIDKind:
        case cInt32Kind:
            GLngStringLocal::AppendNumber(text, substitution.fNumber);
            break;
        case cStringKind:
        case cPathNameKind:
            GLngStringLocal::AppendCountedText(text, substitution.fText);
            break;
        case cLngStringKind: {
            GString nested;
            if (substitution.fNested != nullptr)
                ToString(*substitution.fNested, nested);
            GLngStringLocal::AppendCountedText(text, nested);
            break;
        }
        case cMeasurementKind:
            text += GString(substitution.fMeasurement, 9);
            break;
        default:
            break;
        }
    }
    outText = std::move(text);
}

GLngString* GLngString::FromString(const GString& inText)
{
    return FromString(inText, 0);
}

GLngString* GLngString::FromString(const GString& inText, int32_t inDepth)
{
    if (inText.IsEmpty() || inDepth > GLngStringLocal::cMaxTextFormDepth)
        return new GLngString;
    GLngStringLocal::TextFormReader reader(inText);
    GLngString* message = nullptr;
    switch (reader.ReadLetter()) {
    case cStringIDKind:
        message = new GLngString(reader.ReadNumber());
        break;
    case cStringKind:
        message = new GLngString(reader.ReadCountedText());
        break;
    default:
        return new GLngString;
    }
    try {
        const int32_t count = reader.ReadNumber();
        for (int32_t i = 0; i < count && !reader.IsEmpty(); ++i) {
            switch (reader.ReadLetter()) {
            case cStringIDKind:
                message->AddStringID(reader.ReadNumber());
                break;
            case cInt32Kind:
                message->AddInt32(reader.ReadNumber());
                break;
            case cStringKind:
                message->AddString(reader.ReadCountedText());
                break;
            case cPathNameKind:
                message->AddPathText(reader.ReadCountedText());
                break;
            case cLngStringKind:
                message->AddNested(FromString(reader.ReadCountedText(), inDepth + 1));
                break;
            case cMeasurementKind:
                message->AddMeasurement(reader.ReadMeasurement());
                break;
            default:
                break;  // an unknown letter adds nothing
            }
        }
    } catch (...) {
        delete message;
        throw;
    }
    return message;
}
