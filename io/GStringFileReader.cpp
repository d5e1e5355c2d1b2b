#include "io/GStringFileReader.h"

#include "io/GStringPool.h"

GStringFileReader::GStringFileReader(const GPathName& inPath) : GStringFileReaderBase(inPath), fTable(nullptr)
{
}

GStringFileReader::~GStringFileReader() = default;

void GStringFileReader::HeaderParsed()
{
    fTable = &GStringPool::GetTable(GetLanguageID());
}

void GStringFileReader::AddString(int32_t inID, const GString& inText)
{
    if (fTable != nullptr)
        fTable->SetString(inID, inText, GetFileEncoding());
}
