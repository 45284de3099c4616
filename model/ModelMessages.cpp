#include "model/ModelMessages.h"

#include <charconv>

namespace {

// Appends bytes while there is room for them and the closing zero; remembers the first byte that
// did not fit, to cut the text at a character boundary afterwards.
class BoundedText {
public:
    void Append(char c)
    {
        if (result_.length + 1 < MessageBufferSize) {
            result_.text[result_.length++] = c;
        } else if (!truncated_) {
            truncated_ = true;
            firstDropped_ = static_cast<unsigned char>(c);
        }
    }

    void Append(std::string_view text)
    {
        for (char c : text)
            Append(c);
    }

    MessageText Finish()
    {
        // If the first dropped byte continues a UTF-8 sequence, drop the sequence's kept bytes too.
        // A UTF-8 character is at most 4 bytes; longer runs of continuation bytes are not UTF-8, and
        // the text is then simply cut.
        if (truncated_ && IsContinuation(firstDropped_)) {
            std::size_t end = result_.length;
            int continuations = 1;
            while (end > 0 && IsContinuation(static_cast<unsigned char>(result_.text[end - 1]))
                && continuations < 3) {
                --end;
                ++continuations;
            }
            if (end > 0 && IsLead(static_cast<unsigned char>(result_.text[end - 1])))
                result_.length = end - 1;
        }
        result_.text[result_.length] = '\0';
        return result_;
    }

private:
    static bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
    static bool IsLead(unsigned char c) { return c >= 0xC0; }

    MessageText result_;
    bool truncated_ = false;
    unsigned char firstDropped_ = 0;
};

void AppendNumber(BoundedText& out, std::int64_t number)
{
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
    out.Append(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

} // namespace

MessageText FormatMessageText(const char* format, std::initializer_list<MessageArgument> arguments)
{
    BoundedText out;
    const MessageArgument* next = arguments.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%' || (p[1] != 'd' && p[1] != 's' && p[1] != '%')) {
            out.Append(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.Append('%');
            continue;
        }
        if (next == arguments.end())
            continue;
        if (next->IsText())
            out.Append(next->Text());
        else
            AppendNumber(out, next->Number());
        ++next;
    }
    return out.Finish();
}
