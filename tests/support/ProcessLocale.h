// The C library's locale of this process switched for a scope, for the tests
// that show a text format reads and writes the same whatever the user's
// locale. A locale is taken from those installed, else from those the build
// makes in its folder (build/locales, found through LOCPATH; the build folder
// is the nearest folder above the program that holds CMakeCache.txt, so no
// path of the checkout is compiled into the tests).
//
//   GTestSupport::DecimalCommaLocale locale(LC_NUMERIC);
//   if (!locale.IsSet())
//       GTEST_SKIP() << "no locale with a decimal comma";
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace GTestSupport {

// "locales" in the build folder of this program; empty when there is none.
inline std::string BuildLocaleFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (; !error && folder.has_relative_path(); folder = folder.parent_path())
        if (std::filesystem::exists(folder / "CMakeCache.txt", error))
            return (folder / "locales").string();
    return std::string();
}

class ProcessLocale {
public:
    // Switches inCategory to the first of inNames the C library has.
    ProcessLocale(int inCategory, std::initializer_list<const char*> inNames) : fCategory(inCategory)
    {
        const char* saved = std::setlocale(inCategory, nullptr);
        fSaved = saved != nullptr ? saved : "C";
        fSet = SetFirst(inNames);
        const std::string buildLocales = fSet ? std::string() : BuildLocaleFolder();
        if (!buildLocales.empty()) {
            // The C library reads LOCPATH when it loads a locale; what it
            // loaded stays after the variable is restored.
            const char* path = std::getenv("LOCPATH");
            const std::string savedPath = path != nullptr ? path : "";
            setenv("LOCPATH", buildLocales.c_str(), 1);
            fSet = SetFirst(inNames);
            if (path != nullptr)
                setenv("LOCPATH", savedPath.c_str(), 1);
            else
                unsetenv("LOCPATH");
        }
    }
    ~ProcessLocale()
    {
        if (fSet)
            std::setlocale(fCategory, fSaved.c_str());
    }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool IsSet() const
    {
        return fSet;
    }

private:
    bool SetFirst(std::initializer_list<const char*> inNames) const
    {
        for (const char* name : inNames)
            if (std::setlocale(fCategory, name) != nullptr)
                return true;
        return false;
    }

    int fCategory;
    std::string fSaved;
    bool fSet = false;
};

// A locale that writes reals with a decimal comma: German, else French.
class DecimalCommaLocale : public ProcessLocale {
public:
    explicit DecimalCommaLocale(int inCategory = LC_ALL)
        : ProcessLocale(inCategory, {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    {}
};

// A locale whose "i" has no ASCII capital and whose "I" no ASCII small letter.
class TurkishLocale : public ProcessLocale {
public:
    explicit TurkishLocale(int inCategory = LC_ALL) : ProcessLocale(inCategory, {"tr_TR.UTF-8", "tr_TR.utf8"}) {}
};

}  // namespace GTestSupport
