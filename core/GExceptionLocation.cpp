#include "core/GExceptionLocation.h"

#include "platform/GPathName.h"

GThreadLocalTable<GExceptionContext*> GExceptionLocation::sContextStack;

GExceptionContext::~GExceptionContext() = default;

namespace GExceptionLocationKinds {

// A path of the caller's, shown literally in native form.
class GExceptionContextPathName : public GExceptionContext {
public:
    explicit GExceptionContextPathName(const GPathName& inPath) : fPath(inPath) {}
    GLngString GetLngDescription() const override { return GLngString(fPath.GetNativePathString()); }

private:
    const GPathName& fPath;
};

// A text of the caller's, shown literally.
class GExceptionContextString : public GExceptionContext {
public:
    explicit GExceptionContextString(const GString& inText) : fText(inText) {}
    GLngString GetLngDescription() const override { return GLngString(fText); }

private:
    const GString& fText;
};

// The message of an id.
class GExceptionContextStringID : public GExceptionContext {
public:
    explicit GExceptionContextStringID(int32_t inMessageID) : fMessageID(inMessageID) {}
    GLngString GetLngDescription() const override { return GLngString(fMessageID); }

private:
    int32_t fMessageID;
};

// The message of an id with two paths of the caller's, in native form, as its
// literal substitutions 1 and 2.
class GExceptionContextStringID2PathNames : public GExceptionContext {
public:
    GExceptionContextStringID2PathNames(int32_t inMessageID, const GPathName& inFirstPath,
                                        const GPathName& inSecondPath)
        : fMessageID(inMessageID), fFirstPath(inFirstPath), fSecondPath(inSecondPath)
    {
    }
    GLngString GetLngDescription() const override
    {
        GLngString description(fMessageID);
        description.AddString(fFirstPath.GetNativePathString());
        description.AddString(fSecondPath.GetNativePathString());
        return description;
    }

private:
    int32_t fMessageID;
    const GPathName& fFirstPath;
    const GPathName& fSecondPath;
};

}  // namespace GExceptionLocationKinds

GExceptionLocation::GExceptionLocation() = default;

GExceptionLocation::GExceptionLocation(const GPathName& inPath)
{
    PushContext(new GExceptionLocationKinds::GExceptionContextPathName(inPath));
}

GExceptionLocation::GExceptionLocation(const GString& inText)
{
    PushContext(new GExceptionLocationKinds::GExceptionContextString(inText));
}

GExceptionLocation::GExceptionLocation(int32_t inMessageID)
{
    PushContext(new GExceptionLocationKinds::GExceptionContextStringID(inMessageID));
}

GExceptionLocation::GExceptionLocation(int32_t inMessageID, const GPathName& inFirstPath,
                                       const GPathName& inSecondPath)
{
    PushContext(new GExceptionLocationKinds::GExceptionContextStringID2PathNames(inMessageID, inFirstPath,
                                                                                  inSecondPath));
}

GExceptionLocation::~GExceptionLocation()
{
    // Getting the table may need memory the first time; a destructor must
    // not throw, and a thread without a table has nothing to pop.
    GTable<GExceptionContext*>* stack = sContextStack.FindTable();
    if (!stack || stack->IsEmpty())
        return;
    const int32_t last = stack->GetCount() - 1;
    GExceptionContext* context = (*stack)[last];
    stack->RemoveAt(last);
    delete context;
}

void GExceptionLocation::PushContext(GExceptionContext* inContext)
{
    try {
        sContextStack.GetTable().Append(inContext);
    } catch (...) {
        delete inContext;
        throw;
    }
}

GLngString GExceptionLocation::GetLngDescription()
{
    const GTable<GExceptionContext*>* stack = sContextStack.FindTable();
    if (!stack || stack->IsEmpty())
        return GLngString();
    return (*stack)[stack->GetCount() - 1]->GetLngDescription();
}
