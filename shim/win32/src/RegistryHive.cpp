// The registry tree and its text file (the hives are described in
// RegistryHive.h).
//
// The file is UTF-8 text, one record per line, fields separated by tabs:
//   #WIN32SHIM REGISTRY 1                      the first line
//   N <next id>
//   K <id> <last write> <path> <class>         a key; the path of names below
//                                               the top key joined by '\'
//   V <type> <data> <name>                     a value of the key before it
// Data is "x:" and hexadecimal bytes, "s:" and the text of a string type of
// even length, "d:" a REG_DWORD or "q:" a REG_QWORD in decimal. Names, texts
// and classes write '%', '\', control characters and unpaired surrogates as
// %XX or %uXXXX. Keys come before their sub-keys.
//
// A file is read only as the layer writes it: a text that would write back
// otherwise (a name lost or merged at the next write, an id shared by two
// keys or beyond what a tree gives, a key whose parent has no line before
// it) is damaged, never read in part.
#include "RegistryHive.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace Win32Shim {
namespace Registry {

// File-local: the layer's sources are compiled together.
namespace HiveFile {

const char* const cHeader = "#WIN32SHIM REGISTRY 1";
// The most the next id of a file may be: a tree gives ids up from it, one
// for each key made, and never comes near the end of their 64 bits.
const uint64_t cMostNextId = uint64_t(1) << 63;

void AppendHex(std::string& ioText, unsigned inValue, int inDigits)
{
    static const char cDigits[] = "0123456789ABCDEF";
    for (int shift = (inDigits - 1) * 4; shift >= 0; shift -= 4)
        ioText += cDigits[(inValue >> shift) & 0xF];
}

int HexValue(char inChar)
{
    if (inChar >= '0' && inChar <= '9')
        return inChar - '0';
    if (inChar >= 'A' && inChar <= 'F')
        return inChar - 'A' + 10;
    if (inChar >= 'a' && inChar <= 'f')
        return inChar - 'a' + 10;
    return -1;
}

std::string Escape(const std::u16string& inText)
{
    std::string result;
    for (size_t i = 0; i < inText.size(); ++i) {
        const char16_t unit = inText[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < inText.size() && inText[i + 1] >= 0xDC00 && inText[i + 1] <= 0xDFFF) {
            result += ToUtf8(&inText[i], 2);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            result += "%u";
            AppendHex(result, unit, 4);
        } else if (unit < 0x20 || unit == u'%' || unit == u'\\' || unit == 0x7F) {
            result += '%';
            AppendHex(result, unit, 2);
        } else {
            result += ToUtf8(&inText[i], 1);
        }
    }
    return result;
}

bool Unescape(std::string_view inText, std::u16string& outText)
{
    outText.clear();
    std::string plain;
    auto flush = [&]() {
        outText += ToUtf16(plain);
        plain.clear();
    };
    for (size_t i = 0; i < inText.size(); ++i) {
        if (inText[i] != '%') {
            plain += inText[i];
            continue;
        }
        flush();
        const size_t digits = i + 1 < inText.size() && inText[i + 1] == 'u' ? 4 : 2;
        const size_t first = digits == 4 ? i + 2 : i + 1;
        if (first + digits > inText.size())
            return false;
        unsigned value = 0;
        for (size_t k = 0; k < digits; ++k) {
            const int digit = HexValue(inText[first + k]);
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        outText += static_cast<char16_t>(value);
        i = first + digits - 1;
    }
    flush();
    return true;
}

bool IsStringType(DWORD inType)
{
    return inType == 1 || inType == 2 || inType == 7;  // REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ
}

std::string EncodeData(DWORD inType, const std::vector<BYTE>& inData)
{
    if (IsStringType(inType) && inData.size() % 2 == 0) {
        std::u16string text(inData.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(inData[2 * i] | (inData[2 * i + 1] << 8));
        return "s:" + Escape(text);
    }
    if (inType == 4 && inData.size() == 4) {  // REG_DWORD
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | inData[static_cast<size_t>(i)];
        return "d:" + std::to_string(value);
    }
    if (inType == 11 && inData.size() == 8) {  // REG_QWORD
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | inData[static_cast<size_t>(i)];
        return "q:" + std::to_string(value);
    }
    std::string result = "x:";
    for (BYTE b : inData)
        AppendHex(result, b, 2);
    return result;
}

// A whole decimal number as the file writes it (digits only, no leading
// zero but in 0 itself) of at most inMost; false for anything else.
bool ReadDecimal(std::string_view inText, uint64_t inMost, uint64_t& outValue)
{
    if (inText.empty() || (inText.size() > 1 && inText[0] == '0') || inText[0] < '0' || inText[0] > '9')
        return false;
    const char* end = inText.data() + inText.size();
    const std::from_chars_result read = std::from_chars(inText.data(), end, outValue);
    return read.ec == std::errc() && read.ptr == end && outValue <= inMost;
}

bool DecodeData(std::string_view inText, std::vector<BYTE>& outData)
{
    outData.clear();
    if (inText.size() < 2 || inText[1] != ':')
        return false;
    const std::string_view body = inText.substr(2);
    switch (inText[0]) {
    case 's': {
        std::u16string text;
        if (!Unescape(body, text))
            return false;
        for (char16_t unit : text) {
            outData.push_back(static_cast<BYTE>(unit & 0xFF));
            outData.push_back(static_cast<BYTE>(unit >> 8));
        }
        return true;
    }
    case 'd':
    case 'q': {
        uint64_t value = 0;
        if (!ReadDecimal(body, inText[0] == 'd' ? UINT32_MAX : UINT64_MAX, value))
            return false;
        for (int i = 0; i < (inText[0] == 'd' ? 4 : 8); ++i)
            outData.push_back(static_cast<BYTE>(value >> (8 * i)));
        return true;
    }
    case 'x':
        if (body.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < body.size(); i += 2) {
            const int high = HexValue(body[i]), low = HexValue(body[i + 1]);
            if (high < 0 || low < 0)
                return false;
            outData.push_back(static_cast<BYTE>(high * 16 + low));
        }
        return true;
    default:
        return false;
    }
}

// A name, text or class as the file writes it (Escape); false for any other
// spelling of it, which would write back otherwise.
bool ReadText(std::string_view inField, std::u16string& outText)
{
    if (!Unescape(inField, outText))
        return false;
    const bool plain = std::all_of(inField.begin(), inField.end(), [](char inByte) {
        return inByte >= 0x20 && inByte < 0x7F && inByte != '%' && inByte != '\\';
    });
    return plain || Escape(outText) == inField;
}

// The most fields a line has (a key's), and one more for a line that has
// too many.
const size_t cMostFields = 5;

// Splits a line at its tabs into outFields; the number of fields, more than
// cMostFields for a line of too many.
size_t SplitTabs(std::string_view inLine, std::string_view (&outFields)[cMostFields + 1])
{
    size_t count = 0;
    for (size_t start = 0; count <= cMostFields; ++count) {
        const size_t tab = inLine.find('\t', start);
        outFields[count] = inLine.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos)
            return count + 1;
        start = tab + 1;
    }
    return count;
}

std::string PathOf(const Key& inKey)
{
    if (!inKey.Parent)
        return std::string();
    const std::string parent = PathOf(*inKey.Parent);
    return parent.empty() ? Escape(inKey.Name) : parent + "\\" + Escape(inKey.Name);
}

void SerializeKey(const Key& inKey, std::string& ioText)
{
    ioText += "K\t" + std::to_string(inKey.Id) + '\t' + std::to_string(inKey.LastWrite) + '\t' + PathOf(inKey) +
        '\t' + Escape(inKey.Class) + '\n';
    for (const Value& value : inKey.Values)
        ioText += "V\t" + std::to_string(value.Type) + '\t' + EncodeData(value.Type, value.Data) + '\t' +
            Escape(value.Name) + '\n';
    for (const auto& entry : inKey.SubKeys)
        SerializeKey(*entry.second, ioText);
}

}  // namespace HiveFile

Value* Key::FindValue(const std::u16string& inName)
{
    const std::u16string folded = FoldName(inName);
    for (Value& value : Values)
        if (value.Name.size() == inName.size() && FoldName(value.Name) == folded)
            return &value;
    return nullptr;
}

Key* Key::FindSubKey(const std::u16string& inName) const
{
    auto entry = SubKeys.find(FoldName(inName));
    return entry == SubKeys.end() ? nullptr : entry->second.get();
}

std::u16string FoldName(const std::u16string& inName)
{
    std::u16string result = inName;
    if (!result.empty())
        CharUpperBuffW(&result[0], static_cast<DWORD>(result.size()));
    return result;
}

Tree::Tree() : fTop(new Key)
{
    fTop->Id = fNextId++;
    Index(*fTop);
}

Key* Tree::FindById(uint64_t inId) const
{
    auto entry = fById.find(inId);
    return entry == fById.end() ? nullptr : entry->second;
}

Key* Tree::Find(Key& inFrom, const std::vector<std::u16string>& inPath) const
{
    Key* key = &inFrom;
    for (const std::u16string& name : inPath) {
        key = key->FindSubKey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

Key& Tree::AddSubKey(Key& inParent, const std::u16string& inName, uint64_t inTime)
{
    std::unique_ptr<Key> key(new Key);
    key->Id = fNextId++;
    key->Name = inName;
    key->LastWrite = inTime;
    key->Parent = &inParent;
    Key& result = *key;
    inParent.SubKeys[FoldName(inName)] = std::move(key);
    Index(result);
    return result;
}

void Tree::Remove(Key& inKey)
{
    if (!inKey.Parent)
        return;
    Unindex(inKey);
    inKey.Parent->SubKeys.erase(FoldName(inKey.Name));
}

Key& Tree::Graft(Key& inParent, const Key& inSource)
{
    Key& copy = AddSubKey(inParent, inSource.Name, inSource.LastWrite);
    copy.Class = inSource.Class;
    copy.Values = inSource.Values;
    for (const auto& entry : inSource.SubKeys)
        Graft(copy, *entry.second);
    return copy;
}

void Tree::Hide(Key& inKey, const std::u16string& inKept)
{
    const std::u16string kept = FoldName(inKept);
    for (auto entry = inKey.SubKeys.begin(); entry != inKey.SubKeys.end();) {
        if (entry->first == kept) {
            ++entry;
            continue;
        }
        Unindex(*entry->second);
        fHidden.push_back(std::move(entry->second));
        entry = inKey.SubKeys.erase(entry);
    }
}

std::vector<std::unique_ptr<Key>>::const_iterator Tree::HiddenAt(const std::vector<std::u16string>& inPath) const
{
    for (auto hidden = fHidden.begin(); hidden != fHidden.end(); ++hidden) {
        const Key* key = hidden->get();
        size_t depth = inPath.size();
        while (key && depth > 0 && FoldName(key->Name) == FoldName(inPath[depth - 1])) {
            key = key->Parent;
            --depth;
        }
        if (depth == 0 && key && !key->Parent)
            return hidden;
    }
    return fHidden.end();
}

std::unique_ptr<Key> Tree::TakeHidden(const std::vector<std::u16string>& inPath)
{
    const auto hidden = HiddenAt(inPath);
    if (hidden == fHidden.end())
        return nullptr;
    const auto position = fHidden.begin() + (hidden - fHidden.cbegin());
    std::unique_ptr<Key> taken = std::move(*position);
    fHidden.erase(position);
    return taken;
}

const Key* Tree::FindHidden(const std::vector<std::u16string>& inPath) const
{
    const auto hidden = HiddenAt(inPath);
    return hidden == fHidden.end() ? nullptr : hidden->get();
}

bool Tree::Merge(Key& ioInto, const Key& inSource)
{
    bool changed = false;
    const bool later = inSource.LastWrite >= ioInto.LastWrite;
    for (const Value& value : inSource.Values) {
        Value* own = ioInto.FindValue(value.Name);
        if (!own) {
            ioInto.Values.push_back(value);
            changed = true;
        } else if (later && (own->Type != value.Type || own->Data != value.Data)) {
            own->Data = value.Data;
            own->Type = value.Type;
            changed = true;
        }
    }
    if (later && !inSource.Class.empty() && ioInto.Class != inSource.Class) {
        ioInto.Class = inSource.Class;
        changed = true;
    }
    for (const auto& entry : inSource.SubKeys) {
        if (Key* own = ioInto.FindSubKey(entry.second->Name)) {
            changed = Merge(*own, *entry.second) || changed;
        } else {
            Graft(ioInto, *entry.second);
            changed = true;
        }
    }
    if (changed && later)
        ioInto.LastWrite = inSource.LastWrite;
    return changed;
}

uint64_t Tree::Digest(const Key& inKey)
{
    std::string text;
    HiveFile::SerializeKey(inKey, text);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char byte : text) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

void Tree::Index(Key& inKey)
{
    fById[inKey.Id] = &inKey;
}

void Tree::Unindex(Key& inKey)
{
    fById.erase(inKey.Id);
    for (auto& entry : inKey.SubKeys)
        Unindex(*entry.second);
}

std::string Tree::Serialize() const
{
    std::string text = std::string(HiveFile::cHeader) + "\nN\t" + std::to_string(fNextId) + '\n';
    HiveFile::SerializeKey(*fTop, text);
    for (const std::unique_ptr<Key>& hidden : fHidden)
        HiveFile::SerializeKey(*hidden, text);
    return text;
}

bool Tree::Parse(const std::string& inText, size_t* outLine)
{
    fTop.reset(new Key);
    fHidden.clear();
    fById.clear();
    fNextId = 1;
    // Each key by the text of its path, for the keys that follow it: a key's
    // parent is met with the spelling its own line has.
    std::unordered_map<std::string_view, Key*> byPath;
    const std::string_view text(inText);
    size_t number = 0;  // of the line, from 1
    const auto damaged = [&]() {
        if (outLine)
            *outLine = number;
        return false;
    };
    bool topRead = false, nextRead = false;
    uint64_t highestId = 0;
    Key* current = nullptr;
    std::string_view fields[HiveFile::cMostFields + 1];
    for (size_t start = 0; start < text.size();) {
        ++number;
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return damaged();  // cut short: every line ends with its line end
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (number == 1) {
            if (line != HiveFile::cHeader)
                return damaged();
            continue;
        }
        const size_t count = HiveFile::SplitTabs(line, fields);
        if (number == 2) {
            // The next id, above every key's and with room for as many again.
            if (count != 2 || fields[0] != "N" || !HiveFile::ReadDecimal(fields[1], HiveFile::cMostNextId, fNextId))
                return damaged();
            nextRead = true;
        } else if (count == 5 && fields[0] == "K") {
            uint64_t id = 0;
            std::u16string name;
            Key* key = nullptr;
            const std::string_view path = fields[3];
            if (path.empty()) {
                // The top key, first of all.
                if (topRead)
                    return damaged();
                key = fTop.get();
                topRead = true;
            } else {
                // Below a key read before, under a name that none of its
                // sub-keys has and that the path keeps.
                const size_t separator = path.rfind('\\');
                Key* parent = fTop.get();
                if (separator != std::string_view::npos) {
                    const auto found = byPath.find(path.substr(0, separator));
                    parent = found == byPath.end() ? nullptr : found->second;
                }
                if (!topRead || !parent ||
                    !HiveFile::ReadText(path.substr(separator == std::string_view::npos ? 0 : separator + 1), name) ||
                    name.empty())
                    return damaged();
                const auto slot = parent->SubKeys.emplace(FoldName(name), nullptr);
                if (!slot.second)
                    return damaged();
                slot.first->second.reset(new Key);
                key = slot.first->second.get();
                key->Name = std::move(name);
                key->Parent = parent;
                byPath.emplace(path, key);
            }
            if (!HiveFile::ReadDecimal(fields[1], HiveFile::cMostNextId - 1, id) || id == 0 ||
                !HiveFile::ReadDecimal(fields[2], UINT64_MAX, key->LastWrite) ||
                !HiveFile::ReadText(fields[4], key->Class))
                return damaged();
            key->Id = id;
            if (!fById.emplace(id, key).second)
                return damaged();
            highestId = std::max(highestId, id);
            current = key;
        } else if (count == 4 && fields[0] == "V" && current) {
            Value value;
            uint64_t type = 0;
            if (!HiveFile::ReadDecimal(fields[1], UINT32_MAX, type))
                return damaged();
            value.Type = static_cast<DWORD>(type);
            if (!HiveFile::DecodeData(fields[2], value.Data) ||
                HiveFile::EncodeData(value.Type, value.Data) != fields[2] || !HiveFile::ReadText(fields[3], value.Name))
                return damaged();
            current->Values.push_back(std::move(value));
        } else {
            return damaged();
        }
    }
    ++number;  // a file that ends before its top key's line
    if (!nextRead || !topRead)
        return damaged();
    number = 2;
    return fNextId > highestId || damaged();
}

}  // namespace Registry

bool RewriteRegistryText(const std::string& inText, std::string& outWritten)
{
    Registry::Tree tree;
    if (!tree.Parse(inText))
        return false;
    outWritten = tree.Serialize();
    return true;
}

}  // namespace Win32Shim
