// The application class the library creates when the host process has none:
// the given Qt application class, started with one empty program name.
#pragma once

template <class Application>
class GQUINativeLookingApplication : public Application {
public:
    GQUINativeLookingApplication() : Application(sArgumentCount, sArguments) {}
    ~GQUINativeLookingApplication() override {}

private:
    // Qt keeps references to both for the application's life.
    static int sArgumentCount;
    static char sEmptyName[1];
    static char* sArguments[2];
};

template <class Application>
int GQUINativeLookingApplication<Application>::sArgumentCount = 1;
template <class Application>
char GQUINativeLookingApplication<Application>::sEmptyName[1] = {'\0'};
template <class Application>
char* GQUINativeLookingApplication<Application>::sArguments[2] = {
    GQUINativeLookingApplication<Application>::sEmptyName, nullptr};
