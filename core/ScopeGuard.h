// Scope guards: a guard runs its action when its scope ends unless it was
// dismissed, and swallows anything the action throws, so clean-up never
// leaves a destructor with an exception. Copying a guard hands the duty to the
// copy: the copy runs the action and the original no longer does.
//
//   ScopeGuard closeGuard = MakeGuard(CloseHandle, handle);
//   ScopeGuard undoGuard = MakeObjGuard(list, &GList::RemoveLast);
//   ... work that may throw ...
//   undoGuard.Dismiss();            // success: keep the change
//
// A ScopeGuard is a const reference to the guard object MakeGuard returns; the
// reference keeps it alive to the end of the scope. Bound arguments are
// copied when the guard is made; pass std::ref(x) to have the action see x as
// it is at scope end. MakeGuard also takes a member function followed by an
// object pointer; MakeObjGuard takes the object itself. Either way the object
// is called through the member's own class.
#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class ScopeGuardImplBase {
public:
    ScopeGuardImplBase() : fDismissed(false) {}
    ScopeGuardImplBase& operator=(const ScopeGuardImplBase&) = delete;

    void Dismiss() const { fDismissed = true; }

protected:
    // Takes over the other guard's duty: exactly one of the two runs the action.
    ScopeGuardImplBase(const ScopeGuardImplBase& inOther) : fDismissed(inOther.fDismissed)
    {
        inOther.Dismiss();
    }
    // Does nothing; the concrete guard's destructor runs the action.
    ~ScopeGuardImplBase() {}

    // Runs the guard's action once unless the guard was dismissed; whatever
    // the action throws is caught and dropped.
    template <class J>
    static void ExecuteUnlessDismissed(J& ioGuard) noexcept
    {
        if (ioGuard.fDismissed)
            return;
        ioGuard.fDismissed = true;
        try {
            ioGuard.Execute();
        } catch (...) {
        }
    }

    mutable bool fDismissed;
};

typedef const ScopeGuardImplBase& ScopeGuard;

// Guard over a function (or any callable) with its bound arguments.
template <class F, class... Args>
class ScopeGuardImpl : public ScopeGuardImplBase {
public:
    explicit ScopeGuardImpl(F inFunction, Args... inArguments)
        : fFunction(std::move(inFunction)), fArguments(std::move(inArguments)...)
    {
    }
    ScopeGuardImpl(const ScopeGuardImpl&) = default;
    ~ScopeGuardImpl() { ExecuteUnlessDismissed(*this); }

private:
    friend class ScopeGuardImplBase;

    void Execute() { std::apply(fFunction, fArguments); }

    F fFunction;
    std::tuple<Args...> fArguments;
};

// Guard over an object and one of its member functions with bound arguments.
template <class Obj, class MemFun, class... Args>
class ObjScopeGuardImpl : public ScopeGuardImplBase {
public:
    ObjScopeGuardImpl(Obj& inObject, MemFun inMemFun, Args... inArguments)
        : fObject(inObject), fMemFun(inMemFun), fArguments(std::move(inArguments)...)
    {
    }
    ObjScopeGuardImpl(const ObjScopeGuardImpl&) = default;
    ~ObjScopeGuardImpl() { ExecuteUnlessDismissed(*this); }

private:
    friend class ScopeGuardImplBase;

    void Execute()
    {
        std::apply([this](auto&... inArguments) { std::invoke(fMemFun, fObject, inArguments...); },
                   fArguments);
    }

    Obj& fObject;
    MemFun fMemFun;
    std::tuple<Args...> fArguments;
};

template <class F, class... Args>
[[nodiscard]] ScopeGuardImpl<std::decay_t<F>, std::decay_t<Args>...> MakeGuard(F&& inFunction,
                                                                              Args&&... inArguments)
{
    return ScopeGuardImpl<std::decay_t<F>, std::decay_t<Args>...>(std::forward<F>(inFunction),
                                                                   std::forward<Args>(inArguments)...);
}

template <class Obj, class MemFun, class... Args>
[[nodiscard]] ObjScopeGuardImpl<Obj, MemFun, std::decay_t<Args>...> MakeObjGuard(Obj& inObject,
                                                                                 MemFun inMemFun,
                                                                                 Args&&... inArguments)
{
    static_assert(std::is_member_function_pointer<MemFun>::value,
                  "MakeObjGuard takes a member function of the object");
    return ObjScopeGuardImpl<Obj, MemFun, std::decay_t<Args>...>(inObject, inMemFun,
                                                                  std::forward<Args>(inArguments)...);
}
