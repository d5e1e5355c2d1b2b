// Registry files written as the layer writes them, for the tests that plant
// one (an earlier layer's file, a forged one, one an earlier layer's program
// adds keys to): the header, the next id, then each key on a line of its
// own after the keys above it, with an id of its own below the next id, and
// its values after it.
#pragma once

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace RegistryTexts {

// The pieces of a text between separators (none after a last separator).
inline std::vector<std::string> Pieces(const std::string& inText, char inSeparator)
{
    std::vector<std::string> pieces;
    std::istringstream stream(inText);
    for (std::string piece; std::getline(stream, piece, inSeparator);)
        pieces.push_back(piece);
    return pieces;
}

inline std::string Folded(std::string inText)
{
    for (char& c : inText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return inText;
}

// A key's line and the lines of its values.
struct KeyLines {
    std::string Path;
    std::string Line;
    std::vector<std::string> Values;
};

// The text of a registry file (empty: one of the top key alone) with the
// records added: key lines ("K\t<id>\t<time>\t<path>\t<class>", whose id is
// not kept) and the value lines of each after it. A key the text lacks is
// made with the keys above it that it lacks too, each with the next id of
// the file (which then goes up); the values of a key the text has go to
// that key.
inline std::string WithRecords(const std::string& inText, const std::string& inRecords)
{
    std::vector<KeyLines> keys;
    uint64_t next = 2;
    if (inText.empty()) {
        keys.push_back({"", "K\t1\t0\t\t", {}});
    } else {
        for (const std::string& line : Pieces(inText, '\n')) {
            const std::vector<std::string> fields = Pieces(line + '\t', '\t');
            if (fields.size() == 2 && fields[0] == "N")
                next = std::stoull(fields[1]);
            else if (fields.size() == 5 && fields[0] == "K")
                keys.push_back({Folded(fields[3]), line, {}});
            else if (fields.size() == 4 && fields[0] == "V" && !keys.empty())
                keys.back().Values.push_back(line);
        }
    }
    const auto find = [&keys](const std::string& inPath) {
        size_t index = 0;
        while (index < keys.size() && keys[index].Path != Folded(inPath))
            ++index;
        return index;
    };
    size_t current = keys.size();  // the key of the values that follow
    for (const std::string& record : Pieces(inRecords, '\n')) {
        const std::vector<std::string> fields = Pieces(record + '\t', '\t');
        if (fields.size() != 5 || fields[0] != "K") {
            if (current < keys.size())
                keys[current].Values.push_back(record);
            continue;
        }
        const std::string& path = fields[3];
        for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
            const std::string above = path.substr(0, end);
            current = find(above);
            if (current == keys.size()) {
                const std::string kept = end == std::string::npos ? fields[4] : std::string();
                keys.push_back({Folded(above),
                                "K\t" + std::to_string(next++) + "\t" + fields[2] + "\t" + above + "\t" + kept,
                                {}});
            }
            if (end == std::string::npos)
                break;
        }
    }
    std::string text = "#WIN32SHIM REGISTRY 1\nN\t" + std::to_string(next) + "\n";
    for (const KeyLines& key : keys) {
        text += key.Line + "\n";
        for (const std::string& value : key.Values)
            text += value + "\n";
    }
    return text;
}

}  // namespace RegistryTexts
