// GPluginSettings: typed access to the page adjustments of one export, kept
// as text in the "PluginSettings" group of a preference module. Every get
// reads the module and every set writes it at once; nothing is kept here.
//
// Text forms: a choice is its exact name; a bool "true" or "false" (read as
// true only for exactly "true"); a length in points with six decimals.
#pragma once

#include <cstdint>

class GBuffer;
class GPrefModule;

class GPluginSettings {
public:
    // The module is not owned and must outlive the accessor.
    explicit GPluginSettings(GPrefModule* inModule) : fModule(inModule) {}

    // "BleedNotSet" 0, "BleedValueSet" 1, "BleedUseDocSettingsSet" 2;
    // anything else reads as 0, and any other value is written as 0.
    int32_t GetBleedChoice() const;
    void SetBleedChoice(int32_t inChoice);
    double GetBleedTopValue() const;
    void SetBleedTopValue(double inPoints);
    double GetBleedBottomValue() const;
    void SetBleedBottomValue(double inPoints);
    double GetBleedInsideValue() const;
    void SetBleedInsideValue(double inPoints);
    double GetBleedOutsideValue() const;
    void SetBleedOutsideValue(double inPoints);
    bool GetBleedSlugArea() const;
    void SetBleedSlugArea(bool inValue);
    bool GetPrintSpreads() const;
    void SetPrintSpreads(bool inValue);
    bool GetPrinterMarks() const;
    void SetPrinterMarks(bool inValue);
    bool GetTrim() const;
    void SetTrim(bool inValue);
    bool GetBleedMarks() const;  // "Bleed"
    void SetBleedMarks(bool inValue);
    bool GetPrinterRegistration() const;
    void SetPrinterRegistration(bool inValue);
    bool GetColorBars() const;
    void SetColorBars(bool inValue);
    bool GetPageInfo() const;
    void SetPageInfo(bool inValue);
    // "MarkWeight0125" 0, "MarkWeight025" 1, "MarkWeight050" 2; anything
    // else reads as 1, and any other value is written as 1.
    int32_t GetMarkWeight() const;
    void SetMarkWeight(int32_t inWeight);
    double GetMarkOffset() const;
    void SetMarkOffset(double inPoints);
    bool GetUserSettings() const;
    void SetUserSettings(bool inValue);
    bool GetIncludeFilePackage() const;
    void SetIncludeFilePackage(bool inValue);

    // Equal bleed choices (and, when both are 1, equal bleed value texts),
    // and equal spreads, marks, weight, user-settings and package values;
    // "BleedSlugArea" and "MarkOffset" take no part.
    bool operator==(const GPluginSettings& inOther) const;

private:
    bool GetBool(const char* inKey) const;
    void SetBool(const char* inKey, bool inValue);
    double GetLength(const char* inKey) const;
    void SetLength(const char* inKey, double inPoints);
    bool SameText(const GPluginSettings& inOther, const char* inKey) const;

    GPrefModule* fModule;
};
