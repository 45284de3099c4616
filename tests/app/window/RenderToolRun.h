// What the window's tests compare with orbitrax-render: a file's bytes, and a run of the tool.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifndef ORBITRAX_RENDER_TOOL
#    error "the tests need ORBITRAX_RENDER_TOOL"
#endif

extern char** environ;

// A file's bytes, empty when it cannot be read.
inline std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// orbitrax-render run with these arguments; its exit status, -1 when it did not exit.
inline int RenderTool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ORBITRAX_RENDER_TOOL);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
