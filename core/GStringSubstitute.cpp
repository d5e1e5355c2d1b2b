// GString: parameter substitution. "%1" .. "%9" name a parameter by number,
// "%s" the next parameter in turn; the two kinds count independently. There
// is no escape for "%", a reference beyond the parameters stays as written
// and inserted text is never scanned again, so a parameter holding "%1" is
// inserted literally.
#include "core/GString.h"

#include <cstdarg>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GTable.h"
#include "io/GUnicodeEncoding.h"

namespace {
namespace GStringSubstituteLocal {

const unsigned short cPercent = '%';
const unsigned short cDigitOne = '1';
const unsigned short cDigitNine = '9';
const unsigned short cNextParam = 's';  // lower case only

// The parameter a reference names: 0-based for "%1".."%9" and "%s", -1 when
// the unit after "%" names none. inNextParam is the "%s" counter.
int32_t GetReferencedParam(unsigned short inUnit, int32_t inNextParam)
{
    if (inUnit >= cDigitOne && inUnit <= cDigitNine)
        return inUnit - cDigitOne;
    if (inUnit == cNextParam)
        return inNextParam;
    return -1;
}

}  // namespace GStringSubstituteLocal
}  // namespace

GString& GString::SubstituteParams(const GTable<const GString*>& inParams)
{
    namespace local = GStringSubstituteLocal;
    GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr)
        throw GSimpleException(GMessageIDs::cGeneralException);

    GBuffer text;
    GetBuffer(text, unicode);
    const int32_t count = inParams.GetCount();
    GTable<GBuffer> params;
    for (int32_t i = 0; i < count; ++i) {
        GBuffer units;
        if (inParams[i] != nullptr)
            inParams[i]->GetBuffer(units, unicode);
        params.Append(units);
    }

    // The result is built by copying the text up to each reference and the
    // parameter in its place; scanning goes on in the original text after the
    // reference, which is where it would continue after the inserted text.
    // The last unit never starts a reference.
    GBuffer result;
    result.Allocate(text.GetLength());
    const int32_t units = text.GetLength() / 2;
    const unsigned char* bytes = text.GetPtr();
    int32_t copied = 0;  // units of text already in result
    int32_t nextParam = 0;
    for (int32_t p = 0; p < units - 1; ++p) {
        if (text.GetWordAt(p) != local::cPercent)
            continue;
        const unsigned short unit = text.GetWordAt(p + 1);
        const int32_t param = local::GetReferencedParam(unit, nextParam);
        if (param < 0 || param >= count)
            continue;
        if (unit == local::cNextParam)
            ++nextParam;
        result.AppendByteArray(bytes + 2 * int64_t(copied), 2 * (p - copied));
        result += params[param];
        copied = p + 2;
        ++p;
    }
    result.AppendByteArray(bytes + 2 * int64_t(copied), text.GetLength() - 2 * copied);

    unicode->Normalize(result);
    fBytes.Swap(result);
    fEncoding = unicode;
    return *this;
}

GString& GString::SubstituteParams(const GString& inParam1)
{
    GTable<const GString*> params;
    params.Append(&inParam1);
    return SubstituteParams(params);
}

GString& GString::SubstituteParams(const GString& inParam1, const GString& inParam2)
{
    GTable<const GString*> params;
    params.Append(&inParam1);
    params.Append(&inParam2);
    return SubstituteParams(params);
}

GString& GString::SubstituteParams(const GString& inParam1, const GString& inParam2, const GString& inParam3)
{
    GTable<const GString*> params;
    params.Append(&inParam1);
    params.Append(&inParam2);
    params.Append(&inParam3);
    return SubstituteParams(params);
}

GString& GString::SubstituteParams(const GString* inParam1, ...)
{
    GTable<const GString*> params;
    va_list arguments;
    va_start(arguments, inParam1);
    try {
        for (const GString* param = inParam1; param != nullptr; param = va_arg(arguments, const GString*))
            params.Append(param);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
    return SubstituteParams(params);
}

int32_t GString::GetNumSubstitutes() const
{
    namespace local = GStringSubstituteLocal;
    GBuffer temp;
    const GBuffer* text = &fBytes;
    if (!IsUnicode()) {
        GetUnicodeCopy(temp);
        text = &temp;
    }
    const int32_t units = text->GetLength() / 2;
    int32_t references = 0;
    for (int32_t p = 0; p < units - 1; ++p) {
        if (text->GetWordAt(p) == local::cPercent
            && local::GetReferencedParam(text->GetWordAt(p + 1), 0) >= 0) {
            ++references;
            ++p;
        }
    }
    return references;
}
