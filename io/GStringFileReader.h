// GStringFileReader: reads a string file into the string pools. Each table
// of the file fills the pool table of its language (created when missing);
// a file's text replaces what the id had, a compiled-in default or a text of
// an earlier file.
//
// Copies share the reference to the target table (not owned).
#pragma once

#include "io/GStringFileReaderBase.h"

class GStringPoolTable;

class GStringFileReader : public GStringFileReaderBase {
public:
    explicit GStringFileReader(const GPathName& inPath);
    GStringFileReader(const GStringFileReader& inOther) = default;
    GStringFileReader& operator=(const GStringFileReader& inOther) = default;
    ~GStringFileReader() override;

protected:
    // The target becomes the pool table of the header's language.
    void HeaderParsed() override;
    void AddString(int32_t inID, const GString& inText) override;

private:
    GStringPoolTable* fTable;  // not owned
};
