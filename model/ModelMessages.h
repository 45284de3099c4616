// The texts of the model file reader's message boxes, and the bounded formatter that fills them in.
//
// The typos ("Lines %d" on some messages, "fill.") are the program's own texts and stay.
// A message is composed in a buffer of MessageBufferSize bytes: a longer one (a long path or colour
// token) is cut to 255 bytes at a UTF-8 character boundary and never overruns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

inline constexpr char CouldNotOpenMessage[] = "Could not open %s";
inline constexpr char AtomOperandsMessage[] = "Line %d\nATOM needs 6 operands\n\"PLACE X Y Z RADIUS COLOUR\"";
inline constexpr char AtomPlaceRangeMessage[] = "Line %d\nAtom place %d out of range (1 to %d).";
inline constexpr char AtomPlaceInUseMessage[] = "Lines %d\nAtom place %d in use.";
inline constexpr char ColourUnknownMessage[] = "Lines %d\nColour %s not known.";
inline constexpr char LineOperandsMessage[] = "Line %d\nLINE needs 2 operands\n\"ATOMPLACE ATOMPLACE\"";
inline constexpr char LinePlaceRangeMessage[] = "Line %d\nLine atom place %d out of range (1 to %d).";
inline constexpr char NoAtomMessage[] = "Lines %d\nNo atom at %d.";
inline constexpr char LineListFullMessage[] = "Lines %d\nLine list fill. %d lines.";

constexpr std::size_t MessageBufferSize = 256;

// One value for a %d or %s of a message.
class MessageArgument {
public:
    MessageArgument(std::int64_t number)
        : number_(number)
        , isText_(false)
    {
    }
    MessageArgument(int number)
        : MessageArgument(static_cast<std::int64_t>(number))
    {
    }
    MessageArgument(std::string_view text)
        : text_(text)
        , isText_(true)
    {
    }
    MessageArgument(const char* text)
        : MessageArgument(std::string_view(text != nullptr ? text : ""))
    {
    }

    bool IsText() const { return isText_; }
    std::int64_t Number() const { return number_; }
    std::string_view Text() const { return text_; }

private:
    std::int64_t number_ = 0;
    std::string_view text_;
    bool isText_;
};

struct MessageText {
    char text[MessageBufferSize] = {};
    std::size_t length = 0;
};

// Fills in format: %d takes a number (decimal, no locale), %s a text, %% is a percent sign, in the
// order of the arguments. A missing argument prints nothing; an argument of the other kind prints as
// its own kind. The result holds at most MessageBufferSize - 1 bytes and is zero-terminated.
MessageText FormatMessageText(const char* format, std::initializer_list<MessageArgument> arguments);
