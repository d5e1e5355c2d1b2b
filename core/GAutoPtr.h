// Owning pointer: GAutoPtr holds one object and, when it owns it, applies its
// deleter at the end of its life. The deleter is GDeletePtr (delete) for
// single objects and GDeleteArrayPtr (delete[]) for arrays.
//
// Ownership is handed over by copying: a copy, also one made from a const
// reference (a function's result, an argument), takes the owns flag and
// clears it in the source, which keeps its pointer as a borrowed one. So
// exactly one GAutoPtr deletes the object. Release() gives ownership up the
// same way: the caller becomes responsible for the object, and Get() still
// returns it.
#pragma once

// GDeletePtr deletes one object (through its virtual destructor where it has
// one), GDeleteArrayPtr an array made with new[]. Both refuse types that are
// not complete where the deletion is compiled, whose destructors would
// silently not run.
struct GDeletePtr {
    template <class T>
    void operator()(T* inObject) const
    {
        static_assert(sizeof(T) > 0, "deleting an object of incomplete type");
        delete inObject;
    }
};

struct GDeleteArrayPtr {
    template <class T>
    void operator()(T* inArray) const
    {
        static_assert(sizeof(T) > 0, "deleting an array of incomplete type");
        delete[] inArray;
    }
};

template <class T, class D = GDeletePtr>
class GAutoPtr {
public:
    // Owns a non-null object unless inOwns is false.
    explicit GAutoPtr(T* inObject = nullptr, bool inOwns = true)
        : fOwns(inObject != nullptr && inOwns), fObject(inObject)
    {
    }
    GAutoPtr(const GAutoPtr& inOther) : fOwns(inOther.fOwns), fObject(inOther.fObject)
    {
        inOther.fOwns = false;
    }
    // Hands over from a GAutoPtr of a derived class.
    template <class U>
    GAutoPtr(const GAutoPtr<U, D>& inOther) : fOwns(inOther.fOwns), fObject(inOther.fObject)
    {
        inOther.fOwns = false;
    }
    ~GAutoPtr()
    {
        if (fOwns && fObject)
            D()(fObject);
    }

    // Takes the other's pointer and ownership; the object held before is
    // deleted when owned, unless it is the same object. Self-assignment keeps
    // the object and its ownership.
    GAutoPtr& operator=(const GAutoPtr& inOther)
    {
        bool owns = inOther.fOwns;
        inOther.fOwns = false;
        Take(inOther.fObject, owns, true);
        return *this;
    }
    template <class U>
    GAutoPtr& operator=(const GAutoPtr<U, D>& inOther)
    {
        bool owns = inOther.fOwns;
        inOther.fOwns = false;
        Take(inOther.fObject, owns, true);
        return *this;
    }

    // Holds inObject, owning it unless inOwns is false; the object held before
    // is deleted when owned and different from inObject. Resetting to the held
    // object only changes whether it is owned.
    void Reset(T* inObject = nullptr, bool inOwns = true) { Take(inObject, inOwns, false); }

    // Gives up ownership and returns the object; the pointer stays readable
    // through Get() but is no longer deleted here.
    T* Release()
    {
        fOwns = false;
        return fObject;
    }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    bool IsNull() const { return fObject == nullptr; }
    bool IsOwner() const { return fOwns; }

private:
    template <class U, class E>
    friend class GAutoPtr;

    // Stores the new pointer before deleting the old object, so a destructor
    // that reaches this pointer finds it already updated. For the same object
    // a hand-over adds the incoming ownership and a reset sets it.
    void Take(T* inObject, bool inOwns, bool inHandOver)
    {
        if (inObject == fObject) {
            fOwns = inObject != nullptr && (inHandOver ? (fOwns || inOwns) : inOwns);
            return;
        }
        T* old = fObject;
        bool ownedOld = fOwns;
        fObject = inObject;
        fOwns = inObject != nullptr && inOwns;
        if (ownedOld && old)
            D()(old);
    }

    mutable bool fOwns;
    T* fObject;
};
