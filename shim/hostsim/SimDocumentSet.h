// The simulator's documents and books, read from a small text format of its
// own, one statement per line ('#' starts a comment, names in double quotes):
//
//   document "Brochure.indd"        a document; the lines below describe it
//     saved no                      whether it is saved (yes/no; yes when missing)
//     page 595.276 841.89           a page of that width and height in points
//     bleed 9                       the document's own bleed, in points on every side
//     missing-font "Minion Pro"     a font the document uses but the system lacks
//     save-fails                    saving the document fails
//     open-fails                    opening the document's file fails
//     invalid                       the opened document has no document interface
//   book "Catalogue.indb"           a book; the lines below describe it
//     content "Brochure.indd"       a document of the book, in book order
//     output "Brochure.indd"        a document chosen for output (none: all)
//     save-needed                   the book must be saved before an export
//   front "Brochure.indd"           the front document (none when missing)
//   active-book "Catalogue.indb"    the active book (none when missing)
//
// A malformed line, an unknown statement or a name that names nothing gives
// std::runtime_error with the line number.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct SimDocumentSpec {
    std::string Name;
    bool Saved = true;
    std::vector<std::pair<double, double>> Pages;  // width, height in points
    double Bleed = 0;                              // the document's own bleed, in points
    std::vector<std::string> MissingFonts;
    bool SaveFails = false;
    bool OpenFails = false;
    bool Invalid = false;
};

struct SimBookSpec {
    std::string Name;
    std::vector<std::string> Contents;  // document names
    std::vector<std::string> Output;    // the documents chosen for output; empty: none chosen
    bool SaveNeeded = false;
};

struct SimDocumentSet {
    std::vector<SimDocumentSpec> Documents;
    std::vector<SimBookSpec> Books;
    std::string Front;       // empty: no front document
    std::string ActiveBook;  // empty: no active book

    static SimDocumentSet Parse(const std::string& inText);
    static SimDocumentSet ReadFile(const std::string& inLinuxPath);
};
