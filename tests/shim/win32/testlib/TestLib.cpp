// A tiny shared library for the dynamic-library tests: one exported function
// and one exported variable, looked up by name.
extern "C" {

__attribute__((visibility("default"))) int GTestLibAdd(int inLeft, int inRight)
{
    return inLeft + inRight;
}

__attribute__((visibility("default"))) int GTestLibValue = 4711;
}
