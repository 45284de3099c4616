// Keeps an environment variable's value and gives it back when the owner goes: set again as it
// was, or unset if it was not set, so that a test that points a variable elsewhere leaves no trace.
#pragma once

#include <cstdlib>
#include <string>

class SavedEnvironment {
public:
    explicit SavedEnvironment(const char* variable)
        : name(variable)
    {
        if (const char* old = std::getenv(variable)) {
            wasSet = true;
            value = old;
        }
    }
    ~SavedEnvironment()
    {
        if (wasSet)
            ::setenv(name.c_str(), value.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    std::string name;
    std::string value;
    bool wasSet = false;
};
