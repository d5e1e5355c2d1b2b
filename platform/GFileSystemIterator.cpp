// The folder iterator: a current path over the Windows walk.
#include "platform/GFileSystemIterator.h"

const GFileSystemIterator GFileSystemIterator::cEnd;

GFileSystemIterator::GFileSystemIterator() {}

GFileSystemIterator::GFileSystemIterator(const GPathName& inFolder, int32_t inReportWord, int32_t inDescendWord)
{
    BeginIterate(inFolder, inReportWord, inDescendWord);
    fCurrentPath.Reset(new GPathName());
    Step();
}

GFileSystemIterator::~GFileSystemIterator() {}

const GPathName& GFileSystemIterator::operator*() const
{
    return fCurrentPath.IsNull() ? GPathName::cEmptyPathName : *fCurrentPath;
}

const GPathName* GFileSystemIterator::operator->() const
{
    return &**this;
}

GFileSystemIterator& GFileSystemIterator::operator++()
{
    if (!fCurrentPath.IsNull())
        Step();
    return *this;
}

void GFileSystemIterator::Step()
{
    if (!GetNextFileOrFolder(*fCurrentPath)) {
        fCurrentPath.Reset();
        EndIterate();
    }
}

bool operator==(const GFileSystemIterator& inFirst, const GFileSystemIterator& inSecond)
{
    if (!inFirst.CurrentFileOrFolderIsValid() || !inSecond.CurrentFileOrFolderIsValid())
        return inFirst.CurrentFileOrFolderIsValid() == inSecond.CurrentFileOrFolderIsValid();
    return *inFirst == *inSecond && inFirst.GetSearchState() == inSecond.GetSearchState();
}

bool operator!=(const GFileSystemIterator& inFirst, const GFileSystemIterator& inSecond)
{
    return !(inFirst == inSecond);
}
