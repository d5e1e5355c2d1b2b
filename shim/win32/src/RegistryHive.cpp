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
#include "RegistryHive.h"


#include <cstdlib>
#include <cstring>

#include "TextLines.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace Win32Shim {
namespace Registry {

// File-local: the layer's sources are compiled together.
namespace HiveFile {

const char* const cHeader = "#WIN32SHIM REGISTRY 1";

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

bool Unescape(const std::string& inText, std::u16string& outText)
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

bool DecodeData(const std::string& inText, std::vector<BYTE>& outData)
{
    outData.clear();
    if (inText.size() < 2 || inText[1] != ':')
        return false;
    const std::string body = inText.substr(2);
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
        const uint64_t value = std::strtoull(body.c_str(), nullptr, 10);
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

std::vector<std::string> SplitTabs(const std::string& inLine)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = inLine.find('\t', start);
        fields.push_back(inLine.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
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

bool Tree::Parse(const std::string& inText)
{
    const std::vector<std::string> lines = SplitAt(inText, '\n');
    if (lines.empty() || lines[0] != HiveFile::cHeader)
        return false;
    fTop.reset(new Key);
    fHidden.clear();
    fById.clear();
    fNextId = 1;
    uint64_t highestId = 0;
    Key* current = nullptr;
    for (size_t number = 1; number < lines.size(); ++number) {
        const std::string& line = lines[number];
        const std::vector<std::string> fields = HiveFile::SplitTabs(line);
        if (fields[0] == "N" && fields.size() == 2) {
            fNextId = std::strtoull(fields[1].c_str(), nullptr, 10);
        } else if (fields[0] == "K" && fields.size() == 5) {
            // Names write '\' escaped, so every '\' of the path separates two names.
            std::u16string className;
            if (!HiveFile::Unescape(fields[4], className))
                return false;
            Key* key = fTop.get();
            const std::string& path = fields[3];
            size_t from = 0;
            while (!path.empty()) {
                const size_t separator = path.find('\\', from);
                std::u16string name;
                if (!HiveFile::Unescape(path.substr(from, separator == std::string::npos ? std::string::npos
                                                                                         : separator - from),
                                        name))
                    return false;
                Key* sub = key->FindSubKey(name);
                if (!sub) {
                    std::unique_ptr<Key> made(new Key);
                    made->Name = name;
                    made->Parent = key;
                    sub = made.get();
                    key->SubKeys[FoldName(name)] = std::move(made);
                }
                key = sub;
                if (separator == std::string::npos)
                    break;
                from = separator + 1;
            }
            key->Id = std::strtoull(fields[1].c_str(), nullptr, 10);
            key->LastWrite = std::strtoull(fields[2].c_str(), nullptr, 10);
            key->Class = className;
            current = key;
        } else if (fields[0] == "V" && fields.size() == 4 && current) {
            Value value;
            value.Type = static_cast<DWORD>(std::strtoul(fields[1].c_str(), nullptr, 10));
            if (!HiveFile::DecodeData(fields[2], value.Data) || !HiveFile::Unescape(fields[3], value.Name))
                return false;
            current->Values.push_back(value);
        } else if (!line.empty()) {
            return false;
        }
    }
    // Index every key; a key met only as a part of a path gets a fresh id.
    std::function<void(Key&)> collect = [&](Key& inKey) {
        if (inKey.Id > highestId)
            highestId = inKey.Id;
        for (auto& entry : inKey.SubKeys)
            collect(*entry.second);
    };
    collect(*fTop);
    if (fNextId <= highestId)
        fNextId = highestId + 1;
    std::function<void(Key&)> index = [&](Key& inKey) {
        if (inKey.Id == 0 || fById.count(inKey.Id))
            inKey.Id = fNextId++;
        Index(inKey);
        for (auto& entry : inKey.SubKeys)
            index(*entry.second);
    };
    index(*fTop);
    return true;
}

}  // namespace Registry
}  // namespace Win32Shim
