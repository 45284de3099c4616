// Feeds arbitrary bytes to the script reader and checks what it promises:
// - a script read whole holds one command for each line that has one, in order, each naming a
//   line of the text; its view commands apply to a view without a mistake; reading it twice gives
//   the same commands;
// - a script with a mistake gives "script.txt:LINE:COLUMN: what" with a line of the text and a
//   column from 1, and leaves the script it was read into as it was.
// Nothing is run: load and write would touch files.
// A broken promise aborts, so that libFuzzer keeps the input.
#include "script/Script.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Expect(bool promise)
{
    if (!promise)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    Script script;
    script.name = "untouched";
    std::string error;
    if (!ParseScript(text, "script.txt", script, error)) {
        Expect(script.name == "untouched" && script.commands.empty());
        if (size > MaxScriptBytes)
            return 0;
        Expect(error.rfind("script.txt:", 0) == 0);
        char* end = nullptr;
        const long line = std::strtol(error.c_str() + 11, &end, 10);
        Expect(line >= 1 && static_cast<std::size_t>(line) <= lines && *end == ':');
        const long column = std::strtol(end + 1, &end, 10);
        Expect(column >= 1 && static_cast<std::size_t>(column) <= size + 2 && *end == ':');
        return 0;
    }
    std::size_t last = 0;
    ViewState view;
    for (const ScriptCommand& command : script.commands) {
        Expect(command.line > last && command.line <= lines && command.column >= 1);
        last = command.line;
        if (command.op == ScriptOp::View) {
            std::vector<std::string_view> words(command.words.begin(), command.words.end());
            ViewRead read;
            ViewCommandProblem problem;
            Expect(ApplyViewCommand(words, view, read, problem) == ViewCommand::Applied);
        }
        if (command.op == ScriptOp::Write) {
            std::string problem;
            std::size_t at = 0;
            WriteFormat format = WriteFormat::Png;
            Expect(CheckNamePattern(command.text, problem, at) && FormatOfName(command.text, format));
        }
    }
    Script again;
    Expect(ParseScript(text, "script.txt", again, error) && again.commands.size() == script.commands.size());
    for (std::size_t i = 0; i < again.commands.size(); ++i) {
        Expect(again.commands[i].op == script.commands[i].op
            && again.commands[i].text == script.commands[i].text
            && again.commands[i].words == script.commands[i].words);
    }
    return 0;
}
