#include "io/GAddZeroes.h"

#include <algorithm>

#include "core/GBuffer.h"
#include "io/GInStreamCloneSupport.h"

GAddZeroes::GAddZeroes(GInStream& inSource, int32_t inZeroes, int32_t inAlreadyAdded)
    : fOwnsSource(false), fSource(&inSource), fAdded(0), fZeroes(std::max(inZeroes, 0))
{
    fAdded = std::min(std::max(inAlreadyAdded, 0), fZeroes);
}

GAddZeroes::GAddZeroes(GInStream* inSource, int32_t inZeroes, int32_t inAlreadyAdded)
    : fOwnsSource(inSource != nullptr), fSource(inSource), fAdded(0), fZeroes(std::max(inZeroes, 0))
{
    fAdded = std::min(std::max(inAlreadyAdded, 0), fZeroes);
}

GAddZeroes::~GAddZeroes()
{
    if (fOwnsSource)
        delete fSource;
}

GInStream* GAddZeroes::CreateClone() const
{
    // Without a source the clone has none either.
    if (fSource == nullptr)
        return new GAddZeroes(nullptr, fZeroes, fAdded);
    return GInStreamCloneSupport::CloneOver<GAddZeroes>(fSource, fZeroes, fAdded);
}

int32_t GAddZeroes::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    int32_t count = 0;
    if (fSource != nullptr && inMaxCount > 0)
        count = std::max(fSource->Read(outBuffer, inMaxCount), 0);
    if (count == 0)
        outBuffer.Clear();
    if (count < inMaxCount) {
        const int32_t zeroes = std::min(inMaxCount - count, fZeroes - fAdded);
        for (int32_t i = 0; i < zeroes; ++i)
            outBuffer += static_cast<unsigned char>('0');
        fAdded += zeroes;
        count += zeroes;
    }
    return count > 0 ? count : -1;
}

void GAddZeroes::Reset()
{
    fAdded = 0;
    if (fSource != nullptr)
        fSource->Reset();
}
