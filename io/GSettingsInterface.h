// GSettingsInterface: the get, set and has view of a store of text values
// addressed by group and key (both ASCII text in GBuffers). Preference modules
// implement it; settings objects that wrap a module take it.
//
// The virtual operations keep this order: destructor, Get, Set, Has.
#pragma once

class GBuffer;
class GString;

class GSettingsInterface {
public:
    GSettingsInterface() = default;
    GSettingsInterface(const GSettingsInterface&) = default;
    virtual ~GSettingsInterface() = default;

    // The value, or an empty string when the group or key is missing.
    virtual const GString& Get(const GBuffer& inGroup, const GBuffer& inKey) const = 0;
    virtual void Set(const GBuffer& inGroup, const GBuffer& inKey, const GString& inValue) = 0;
    virtual bool Has(const GBuffer& inGroup, const GBuffer& inKey) const = 0;

protected:
    GSettingsInterface& operator=(const GSettingsInterface&) = default;
};
