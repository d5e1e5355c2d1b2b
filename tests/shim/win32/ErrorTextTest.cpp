// System message texts: FormatMessage from the system table and from strings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <windows.h>

namespace {

// Checks the texts and error codes that FormatMessage gives for system codes and for patterns
// passed as strings. SystemText and FormatArray wrap the two ways of calling it, so that most
// tests only compare the returned text with the expected one. One test takes its cases from the
// layer's own header and source files, which FileText reads whole. Where a call is to fail,
// GetLastError is read straight after it, before another call can replace the code.
std::string SystemText(DWORD inCode, DWORD inFlags = 0)
{
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | inFlags, nullptr,
                                        inCode, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof(buffer),
                                        nullptr);
    // The returned length leaves out the terminating null, so it must equal the string's own
    // length. A failed call gives 0 on both sides and passes here; it is the caller's comparison
    // with the expected text that catches it.
    EXPECT_EQ(std::string(buffer).size(), length);
    return std::string(buffer, length);
}

// Formats a pattern with its inserts taken from an array. With FORMAT_MESSAGE_ARGUMENT_ARRAY the
// last parameter is a pointer to DWORD_PTR values and not a real va_list, hence the casts. The
// size of 256 counts characters, not bytes. When the call fails, outText becomes empty and 0 is
// returned.
DWORD FormatArray(const char16_t* inPattern, const DWORD_PTR* inArguments, std::u16string& outText)
{
    WCHAR buffer[256] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, inPattern, 0, 0,
                                        buffer, 256, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inArguments)));
    outText.assign(buffer, length);
    return length;
}

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string and no
// error, so the test that uses this asserts that known names were found.
std::string FileText(const std::filesystem::path& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(Win32ShimFormatMessage, SystemTextsAreWindowsTexts)
{
    EXPECT_EQ("Attempt to release mutex not owned by caller.\r\n", SystemText(ERROR_NOT_OWNER));
    EXPECT_EQ("The system cannot find the file specified.\r\n", SystemText(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ("Cannot create a file when that file already exists.\r\n", SystemText(ERROR_ALREADY_EXISTS));
    EXPECT_EQ("%1 is not a valid Win32 application.\r\n", SystemText(ERROR_BAD_EXE_FORMAT))
        << "inserts stay when they are ignored";
    // The width mask drops the text's own line break and leaves a space in its place, so the text
    // ends in a blank and not in "\r\n".
    EXPECT_EQ("Access is denied. ", SystemText(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_MAX_WIDTH_MASK));
    EXPECT_EQ("The registry is corrupted. The structure of one of the files containing registry data is corrupted, "
              "or the system's memory image of the file is corrupted, or the file could not be recovered because the "
              "alternate copy or log was absent or corrupted.\r\n",
              SystemText(ERROR_REGISTRY_CORRUPT));
    EXPECT_EQ("An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
              "write out, or flush, one of the files that contain the system's image of the registry.\r\n",
              SystemText(ERROR_REGISTRY_IO_FAILED));

    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer parameter is the address of a pointer that
    // the call fills in, so the size of 0 is only a minimum. The memory then belongs to the
    // caller, who frees it with LocalFree.
    LPWSTR allocated = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, ERROR_INVALID_HANDLE, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                        reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
    ASSERT_TRUE(allocated);
    EXPECT_EQ(u"The handle is invalid.\r\n", std::u16string(allocated, length));
    LocalFree(allocated);
}

// Every error code that the layer's sources name has its system text: the
// names are read from the sources themselves, their values from the layer's
// header, so that a call that comes to return a code without a text fails
// here.
TEST(Win32ShimFormatMessage, EveryCodeTheLayerNamesHasItsText)
{
    const std::filesystem::path folder(G_SHIM_WIN32_FOLDER);
    // Takes only decimal values with an L suffix: "#define ERROR_FILE_NOT_FOUND 2L" gives the name
    // and 2. A code defined in another form does not get into the map and is reported below as
    // undefined.
    const std::regex definition(R"(#define\s+(\w+)\s+(\d+)L\b)");
    const std::string header = FileText(folder / "include/shim/winerror.h");
    std::map<std::string, DWORD> values;
    for (std::sregex_iterator it(header.begin(), header.end(), definition), end; it != end; ++it)
        values[(*it)[1]] = static_cast<DWORD>(std::stoul((*it)[2]));
    // The map's operator[] adds a 0 for a name it lacks, so an unread header or a pattern that no
    // longer matches fails here, as does a value that differs from the compiled one.
    ASSERT_EQ(DWORD(ERROR_REGISTRY_IO_FAILED), values["ERROR_REGISTRY_IO_FAILED"]);

    // An underscore is a word character, so the leading \b keeps the pattern from matching the
    // tail of a longer name. Names in the sources' comments count as well.
    const std::regex code(R"(\b(ERROR_\w+|WAIT_TIMEOUT|NO_ERROR|RPC_S_\w+)\b)");
    std::set<std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "src")) {
        const std::string text = FileText(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), code), end; it != end; ++it)
            named.insert((*it)[1]);
    }
    // Without this check an empty set of names would let the loop below pass without testing
    // anything.
    ASSERT_TRUE(named.count("ERROR_REGISTRY_CORRUPT"));
    for (const std::string& name : named) {
        const auto value = values.find(name);
        if (value == values.end()) {
            ADD_FAILURE() << name << " is named in the layer's sources but not defined in winerror.h";
            // Going on to the next name lets one run report every code that fails.
            continue;
        }
        char buffer[1024] = {};
        EXPECT_NE(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, value->second,
                                     0, buffer, sizeof(buffer), nullptr))
            << name << " (" << value->second << ") has no text";
    }
}

TEST(Win32ShimFormatMessage, FailuresAreReported)
{
    // Kept at 16 characters on purpose: the file-not-found text needs 44 and cannot fit. The
    // access-denied text would not fit either, so its expected 15100 also shows that the language
    // is looked up before the size matters.
    char buffer[16];
    const struct {
        DWORD Code;
        DWORD Language;
        DWORD Size;
        DWORD Error;
    } cases[] = {
        {0x1234567, 0, sizeof(buffer), ERROR_MR_MID_NOT_FOUND},
        {ERROR_ACCESS_DENIED, MAKELANGID(0x07, 0x01), sizeof(buffer), 15100},  // no file of German texts
        {ERROR_FILE_NOT_FOUND, 0, sizeof(buffer), ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.Code,
                                     c.Language, buffer, c.Size, nullptr));
        EXPECT_EQ(c.Error, GetLastError()) << c.Code;
    }
    // A null module stands for the running program itself, which is expected to have no message
    // table.
    EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 1, 0, buffer, sizeof(buffer), nullptr));
    EXPECT_EQ(DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
}

TEST(Win32ShimFormatMessage, InsertsAndEscapesOfAString)
{
    // Inserts count from 1, so %1 is the string and %4 is -5. Numbers and string pointers share
    // the one array, and only the pattern tells which is which.
    const DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(u"box"), 12, 42, static_cast<DWORD_PTR>(-5)};
    std::u16string text;
    // %3!08X! turns 42 into 0000002A, %n gives "\r\n", %% a single percent sign, and %0 ends the
    // message, so " not this" is dropped.
    FormatArray(u"%1 has %2!d! items%n%3!08X!%% %4!d!%0 not this", arguments, text);
    EXPECT_EQ(u"box has 12 items\r\n0000002A% -5", text);
    // Inserts may come in any order, and one without a format, as %1 here, is taken as a string.
    // %t gives a tab, while %. and %! give the bare character.
    FormatArray(u"%2!u!-%1%t%.%!", arguments, text);
    EXPECT_EQ(u"12-box\t.!", text);
    EXPECT_EQ(0u, FormatArray(u"%1!q!", arguments, text));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}
