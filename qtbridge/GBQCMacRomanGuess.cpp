// The two score tables of the Mac Roman guess, built once on first use.
#include "qtbridge/GBQCMacRomanGuess.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace {

// Bytes first..last (inclusive) with one score.
struct ScoreRange {
    unsigned char first;
    unsigned char last;
    int8_t score;
};

// Scores of the upper half (0x80-0xFF); bytes not listed score 0.
using ScoreTable = std::array<int8_t, 128>;

ScoreTable BuildTable(std::initializer_list<ScoreRange> inRanges)
{
    ScoreTable table{};
    for (const ScoreRange& range : inRanges)
        for (int byte = range.first; byte <= range.last; ++byte)
            table[byte - 0x80] = range.score;
    return table;
}

// Built on the first call; the initialisation of a function-local static is
// safe under concurrent first calls.
const ScoreTable& MacRomanTable()
{
    static const ScoreTable sTable = BuildTable({
        // 1: punctuation and symbols
        {0xA0, 0xA1, 1}, {0xA4, 0xA6, 1}, {0xAB, 0xAD, 1}, {0xB0, 0xB3, 1},
        {0xB5, 0xBD, 1}, {0xC1, 0xC9, 1}, {0xD0, 0xD7, 1}, {0xDA, 0xDA, 1},
        {0xDC, 0xE3, 1}, {0xF5, 0xFF, 1},
        // 2: common signs
        {0xA2, 0xA3, 2}, {0xA8, 0xAA, 2}, {0xB4, 0xB4, 2}, {0xC0, 0xC0, 2},
        {0xDB, 0xDB, 2}, {0xE4, 0xE4, 2},
        // 3: capital accented letters
        {0x80, 0x86, 3}, {0xAE, 0xAF, 3}, {0xCB, 0xCE, 3}, {0xD9, 0xD9, 3},
        {0xE5, 0xEF, 3}, {0xF1, 0xF4, 3},
        // 4: small accented letters
        {0x87, 0x9F, 4}, {0xA7, 0xA7, 4}, {0xBE, 0xBF, 4}, {0xCF, 0xCF, 4},
        {0xD8, 0xD8, 4},
    });
    return sTable;
}

const ScoreTable& WinLatin1Table()
{
    static const ScoreTable sTable = BuildTable({
        // 1: punctuation and symbols
        {0x82, 0x88, 1}, {0x8B, 0x8B, 1}, {0x91, 0x98, 1}, {0x9B, 0x9B, 1},
        {0xA1, 0xA1, 1}, {0xA4, 0xA4, 1}, {0xA6, 0xA8, 1}, {0xAA, 0xAC, 1},
        {0xAF, 0xBE, 1}, {0xD7, 0xD7, 1}, {0xDE, 0xDE, 1}, {0xF7, 0xF7, 1},
        {0xFE, 0xFE, 1},
        // 2: common signs
        {0x80, 0x80, 2}, {0x89, 0x89, 2}, {0x99, 0x99, 2}, {0xA2, 0xA3, 2},
        {0xA5, 0xA5, 2}, {0xA9, 0xA9, 2}, {0xAE, 0xAE, 2}, {0xBF, 0xBF, 2},
        // 3: capital accented letters
        {0x8A, 0x8A, 3}, {0x8C, 0x8C, 3}, {0x8E, 0x8E, 3}, {0x9A, 0x9A, 3},
        {0x9E, 0x9F, 3}, {0xC0, 0xD6, 3}, {0xD8, 0xDD, 3},
        // 4: small accented letters
        {0x9C, 0x9C, 4}, {0xDF, 0xF6, 4}, {0xF8, 0xFD, 4}, {0xFF, 0xFF, 4},
    });
    return sTable;
}

}  // namespace

namespace GBQCMacRomanGuess {

int MacRomanScore(unsigned char inByte)
{
    return inByte < 0x80 ? 0 : MacRomanTable()[inByte - 0x80];
}

int WinLatin1Score(unsigned char inByte)
{
    return inByte < 0x80 ? 0 : WinLatin1Table()[inByte - 0x80];
}

int Score(const QByteArray& inBytes)
{
    int sum = 0;
    for (char c : inBytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            sum += MacRomanScore(byte) - WinLatin1Score(byte);
    }
    return sum;
}

}  // namespace GBQCMacRomanGuess
