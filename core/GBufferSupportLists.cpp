// Separated lists: splitting at separator bytes, joining, and the
// self-describing form that names its own escape and separator bytes.
#include "core/GBufferSupport.h"

#include <utility>

#include "core/GBuffer.h"
#include "core/GTable.h"

namespace {
namespace GBufferSupportListsPrivate {

const unsigned char cMergeEscape = '#';
const unsigned char cMergeSeparator = '|';

}  // namespace GBufferSupportListsPrivate
}  // namespace

void GBufferSupport::SeparatedBufferToBufferTable(const GBuffer& inText, const GTable<unsigned char>& inSeparators,
                                                  GTable<GBuffer>& outFields, bool inKeepEmpty)
{
    bool isSeparator[256] = {};
    for (int32_t i = 0; i < inSeparators.GetCount(); ++i)
        isSeparator[inSeparators[i]] = true;
    // Built aside: the input may be one of the output's elements.
    GTable<GBuffer> fields;
    const int32_t length = inText.GetLength();
    int32_t start = 0;
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && !isSeparator[inText[i]])
            continue;
        if (i > start || inKeepEmpty)
            fields.Append(inText.GetSubBuffer(start, i - start));
        start = i + 1;
    }
    outFields = std::move(fields);
}

void GBufferSupport::BufferTableToSeparatedBuffer(const GTable<GBuffer>& inFields, const GBuffer& inSeparator,
                                                  GBuffer& outText)
{
    // Built aside: the output may be the separator or one of the elements.
    GBuffer joined;
    for (int32_t i = 0; i < inFields.GetCount(); ++i) {
        if (i > 0)
            joined += inSeparator;
        joined += inFields[i];
    }
    outText.Swap(joined);
}

void GBufferSupport::MergeIntoSeparatedBuffer(const GTable<GBuffer>& inFields, GBuffer& outText)
{
    using namespace GBufferSupportListsPrivate;
    GBuffer merged;
    if (!inFields.IsEmpty()) {
        merged += cMergeEscape;
        merged += cMergeSeparator;
        for (int32_t i = 0; i < inFields.GetCount(); ++i) {
            if (i > 0)
                merged += cMergeSeparator;
            const GBuffer& field = inFields[i];
            for (int32_t j = 0; j < field.GetLength(); ++j) {
                const unsigned char byte = field[j];
                if (byte == cMergeEscape || byte == cMergeSeparator)
                    merged += cMergeEscape;
                merged += byte;
            }
        }
    }
    outText.Swap(merged);
}

void GBufferSupport::SplitSeparatedBuffer(const GBuffer& inText, GTable<GBuffer>& outFields)
{
    GTable<GBuffer> fields;
    const int32_t length = inText.GetLength();
    if (length > 2) {
        const unsigned char escape = inText[0];
        const unsigned char separator = inText[1];
        GBuffer* field = &fields.Append(GBuffer());
        for (int32_t i = 2; i < length; ++i) {
            const unsigned char byte = inText[i];
            // The separator test comes first, for lists whose escape and
            // separator bytes are the same.
            if (byte == separator) {
                field = &fields.Append(GBuffer());
            } else if (byte == escape) {
                if (++i < length)
                    *field += inText[i];
            } else {
                *field += byte;
            }
        }
    }
    outFields = std::move(fields);
}
