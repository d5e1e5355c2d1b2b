#include "io/GInStreamConnector.h"

#include "core/GBuffer.h"

GInStreamConnector::GInStreamConnector(GTable<GInStream*>& inStreams, bool inOwnsStreams)
    : fStreams(inStreams), fOwnsStreams(inOwnsStreams), fCurrent(0)
{
}

GInStreamConnector::GInStreamConnector(bool inOwnsStreams) : fOwnsStreams(inOwnsStreams), fCurrent(0)
{
}

GInStreamConnector::~GInStreamConnector()
{
    if (fOwnsStreams) {
        for (int32_t i = fStreams.GetCount() - 1; i >= 0; --i)
            delete fStreams[i];
    }
}

GInStream* GInStreamConnector::CreateClone() const
{
    GInStreamConnector* clone = new GInStreamConnector(true);
    for (int32_t i = 0; i < fStreams.GetCount(); ++i) {
        GInStream* member = nullptr;
        if (fStreams[i] != nullptr) {
            member = fStreams[i]->CreateClone();
            if (member == nullptr) {
                delete clone;
                return nullptr;
            }
        }
        clone->fStreams.Append(member);
    }
    clone->fCurrent = fCurrent;
    return clone;
}

int32_t GInStreamConnector::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    outBuffer.Clear();
    GBuffer chunk;
    while (outBuffer.GetLength() < inMaxCount && fCurrent < fStreams.GetCount()) {
        const int32_t wanted = inMaxCount - outBuffer.GetLength();
        GInStream* const member = fStreams[fCurrent];
        const int32_t read = member != nullptr ? member->Read(chunk, wanted) : -1;
        if (read > 0)
            outBuffer += chunk;
        if (read != wanted) {
            // This member has ended: go on with the next one, or stop after
            // the last.
            if (fCurrent + 1 >= fStreams.GetCount())
                break;
            ++fCurrent;
        }
    }
    return outBuffer.IsEmpty() ? -1 : outBuffer.GetLength();
}

void GInStreamConnector::Reset()
{
    for (int32_t i = 0; i < fStreams.GetCount(); ++i) {
        if (fStreams[i] != nullptr)
            fStreams[i]->Reset();
    }
    fCurrent = 0;
}
