// The reader's record cases as one table: each row is a file's text, the status, the message
// (empty for none) and the counts the model is left with. The fixture files under cases/ go
// through the same checks. Every row also checks the calls made on the window: a reset first, then
// either one message (failure: menu and tips untouched) or the completion.
#include "ModelTestSupport.h"

#include <string>

namespace {

struct RecordCase {
    std::string name;
    std::string text;
    std::int16_t status;
    std::string message;
    std::int16_t placeCount;
    std::int16_t lineCount;
};

const std::string atom1 = Atom(1, "0", "0", "0", "1", "RED");
const std::string atom2 = Atom(2, "1", "0", "0", "1", "BLUE");
const std::string atom3 = Atom(3, "0", "1", "0", "1", "WHITE");
const std::string pieceOfSpaces = std::string(254 - 18, ' '); // pads "ATOM 1 0 0 0 1 RED" to 254 characters
// "ATOM 1 0 0 0 1 " and 239 letters fill the 254 characters of one piece.
const std::string longColour = std::string(239, 'Q');

// The bytes of a literal, embedded zero bytes included.
template <std::size_t N> std::string Bytes(const char (&text)[N]) { return std::string(text, N - 1); }

std::string AtomOperands(int line)
{
    return "Line " + std::to_string(line) + "\nATOM needs 6 operands\n\"PLACE X Y Z RADIUS COLOUR\"";
}
std::string AtomRange(int line, long long place)
{
    return "Line " + std::to_string(line) + "\nAtom place " + std::to_string(place)
        + " out of range (1 to 256).";
}
std::string LineRange(int line, long long place)
{
    return "Line " + std::to_string(line) + "\nLine atom place " + std::to_string(place)
        + " out of range (1 to 256).";
}
std::string NoAtom(int line, int place)
{
    return "Lines " + std::to_string(line) + "\nNo atom at " + std::to_string(place) + ".";
}
const std::string lineOperands2 = "Line 3\nLINE needs 2 operands\n\"ATOMPLACE ATOMPLACE\"";

// "ATOM" and 124 one-character operands: 125 tokens on a line of 252 characters, more than the
// token table holds.
std::string ManyTokens()
{
    std::string line = "ATOM";
    for (int i = 0; i < 124; ++i)
        line += " 1";
    return line + "\n";
}

const RecordCase recordCases[] = {
    // Files without atoms read successfully into an empty model and gray the commands.
    { "empty_file", "", 0, "", 0, 0 },
    { "comments_blanks_and_other_keywords", "; a comment\n\n   \t \nBOND 1 2\nHELLO\n", 0, "", 0, 0 },
    { "only_separators", "\x01\x02 \t\x80\xff\n", 0, "", 0, 0 },
    { "delete_is_a_token_not_a_separator",
        "\x7f"
        "ATOM 1 0 0 0 1 RED\n",
        0, "", 0, 0 },

    // Good records.
    { "single_atom_has_no_line", atom1, 0, "", 1, 0 },
    { "two_atoms_get_an_automatic_line", atom1 + atom2, 0, "", 2, 1 },
    { "lower_case_keyword_and_colour", "atom 1 0 0 0 1 red\natom 2 1 0 0 1 blue\n", 0, "", 2, 1 },
    { "mixed_case_keyword", "Atom 1 0 0 0 1 Red\n", 0, "", 1, 0 },
    { "comment_after_leading_blanks", "   ; note\n" + atom1, 0, "", 1, 0 },
    { "comment_token_glued_to_text", ";ATOM 1 0 0 0 1 RED\n", 0, "", 0, 0 },
    { "trailing_blank_is_harmless", "ATOM 1 0 0 0 1 RED   \t\n", 0, "", 1, 0 },
    { "no_line_end_at_end_of_file", "ATOM 1 0 0 0 1 RED", 0, "", 1, 0 },
    { "place_256_is_accepted", Atom(256, "0", "0", "0", "1", "RED"), 0, "", 256, 0 },
    { "place_with_trailing_letters_reads_its_digits", Atom(3, "0", "0", "0", "1", "RED").replace(5, 1, "3A"),
        0, "", 3, 0 },
    { "gaps_between_places",
        Atom(2, "0", "0", "0", "1", "RED") + Atom(5, "1", "0", "0", "1", "RED")
            + Atom(9, "2", "0", "0", "1", "RED"),
        0, "", 9, 2 },
    { "coordinates_and_radius_as_words", "ATOM 1 A B C D RED\n", 0, "", 1, 0 },
    { "inf_and_nan_are_words", "ATOM 1 inf nan infinity 1 RED\n", 0, "", 1, 0 },
    { "huge_numbers_are_accepted", "ATOM 1 1E39 -1E39 1E400 1E39 RED\n", 0, "", 1, 0 },
    { "explicit_lines_replace_the_chain", atom1 + atom2 + atom3 + "LINE 1 3\n", 0, "", 3, 1 },
    { "line_may_join_an_atom_to_itself", atom1 + "LINE 1 1\nLINE 1 1\n", 0, "", 1, 2 },
    { "bytes_128_to_255_separate_tokens",
        "ATOM\x80"
        "1\xff"
        "0 0 0 1 RED\n"
            + atom2,
        0, "", 2, 1 },
    { "nul_byte_ends_the_line_text", Bytes("ATOM 1 0 0 0 1 RED\0garbage here\n") + atom2, 0, "", 2, 1 },
    { "ctrl_z_is_a_separator_not_the_end", "ATOM 1 0 0 0 1 RED\x1a\n" + atom2, 0, "", 2, 1 },
    { "crlf_line_ends", "ATOM 1 0 0 0 1 RED\r\nATOM 2 1 0 0 1 BLUE\r\n", 0, "", 2, 1 },
    { "long_line_rest_without_keyword_is_skipped", "ATOM 1 0 0 0 1 RED" + pieceOfSpaces + "XX 9\n" + atom2, 0,
        "", 2, 1 },

    // ATOM with other than 7 tokens.
    { "atom_with_six_tokens", "ATOM 1 0 0 0 1\n", 1, AtomOperands(1), 0, 0 },
    { "atom_alone", "ATOM\n", 1, AtomOperands(1), 0, 0 },
    { "atom_with_a_trailing_comment_has_nine_tokens", "; first\nATOM 1 0 0 0 1 RED ; note\n", 1,
        AtomOperands(2), 0, 0 },
    { "atom_with_more_tokens_than_the_table_holds", ManyTokens(), 1, AtomOperands(1), 0, 0 },
    { "nul_byte_cuts_an_atom_record", Bytes("ATOM 1 0 0\0 0 1 RED\n"), 1, AtomOperands(1), 0, 0 },
    { "lone_cr_does_not_end_a_line", "ATOM 1 0 0 0 1 RED\rATOM 2 1 0 0 1 BLUE\n", 1, AtomOperands(1), 0, 0 },

    // Atom place out of range: the number read is shown, saturated to 32 bits.
    { "atom_place_0", Atom(0, "0", "0", "0", "1", "RED"), 1, AtomRange(1, 0), 0, 0 },
    { "atom_place_257", atom1 + Atom(257, "0", "0", "0", "1", "RED"), 1, AtomRange(2, 257), 0, 0 },
    { "atom_place_negative", "ATOM -3 0 0 0 1 RED\n", 1, AtomRange(1, -3), 0, 0 },
    { "atom_place_word_reads_as_0", "ATOM ONE 0 0 0 1 RED\n", 1, AtomRange(1, 0), 0, 0 },
    { "atom_place_65537_does_not_wrap_to_1", "ATOM 65537 0 0 0 1 RED\n", 1, AtomRange(1, 65537), 0, 0 },
    { "atom_place_overflow_saturates", "ATOM 99999999999 0 0 0 1 RED\n", 1, AtomRange(1, 2147483647), 0, 0 },
    { "atom_place_underflow_saturates", "ATOM -99999999999 0 0 0 1 RED\n", 1, AtomRange(1, -2147483648LL), 0,
        0 },

    // Atom place in use, unknown colour.
    { "atom_place_in_use", atom1 + Atom(1, "5", "5", "5", "1", "RED"), 1, "Lines 2\nAtom place 1 in use.", 0,
        0 },
    { "colour_pink", "ATOM 1 0 0 0 1 pink\n", 1, "Lines 1\nColour PINK not known.", 0, 0 },
    { "colour_with_trailing_letter", "ATOM 1 0 0 0 1 REDS\n", 1, "Lines 1\nColour REDS not known.", 0, 0 },
    // 15 + 239 + 11 = 265 characters: cut to the 255 that fit the buffer.
    { "colour_token_too_long_for_the_message", "ATOM 1 0 0 0 1 " + longColour + "\n", 1,
        ("Lines 1\nColour " + longColour + " not known.").substr(0, 255), 0, 0 },

    // LINE records.
    { "line_with_one_operand", atom1 + atom2 + "LINE 1\n", 1, lineOperands2, 0, 0 },
    { "line_with_three_operands", atom1 + atom2 + "LINE 1 2 3\n", 1, lineOperands2, 0, 0 },
    { "line_before_its_atoms", "LINE 1 2\n" + atom1 + atom2, 1, NoAtom(1, 1), 0, 0 },
    { "line_first_place_0", atom1 + "LINE 0 1\n", 1, LineRange(2, 0), 0, 0 },
    { "line_range_is_checked_before_atoms", "LINE 1 257\n", 1, LineRange(1, 257), 0, 0 },
    { "line_second_place_300", atom1 + atom2 + "LINE 1 300\n", 1, LineRange(3, 300), 0, 0 },
    { "line_place_overflow_saturates", atom1 + "LINE 1 99999999999\n", 1, LineRange(2, 2147483647), 0, 0 },
    { "line_second_place_empty", atom1 + "LINE 1 2\n", 1, NoAtom(2, 2), 0, 0 },
    { "line_first_place_empty", atom1 + "LINE 2 1\n", 1, NoAtom(2, 2), 0, 0 },
    { "line_to_a_later_atom", atom1 + "LINE 1 2\n" + atom2, 1, NoAtom(2, 2), 0, 0 },

    // Line numbers count every line: comments, blanks, skipped words, CR LF lines and pieces.
    { "line_numbers_count_comments_and_blanks", "; c\n\nWORD\n   \n" + atom1 + "LINE 1 4\n", 1, NoAtom(6, 4),
        0, 0 },
    { "line_numbers_with_crlf", "ATOM 1 0 0 0 1 RED\r\nATOM 2 1 0 0 1 BLUE\r\nLINE 1 3\r\n", 1, NoAtom(3, 3),
        0, 0 },
    { "line_numbers_count_pieces", "ATOM 1 0 0 0 1 RED" + pieceOfSpaces + "XX 9\nLINE 1 5\n", 1, NoAtom(3, 5),
        0, 0 },
    // 254 characters and a line end: the line end is a piece, and line, of its own.
    { "line_of_exactly_254_characters_counts_twice", "ATOM 1 0 0 0 1 RED" + pieceOfSpaces + "\nLINE 1 5\n", 1,
        NoAtom(3, 5), 0, 0 },
    // 253 characters and CR LF: the CR is dropped before counting, so it is one line.
    { "line_of_253_characters_and_crlf_counts_once",
        "ATOM 1 0 0 0 1 RED" + pieceOfSpaces.substr(1) + "\r\nLINE 1 5\r\n", 1, NoAtom(2, 5), 0, 0 },

    // A failure after good records leaves the model empty.
    { "error_after_good_records_empties_the_model",
        atom1 + atom2 + atom3 + "ATOM 300 0 0 0 1 RED\n" + Atom(4, "1", "1", "1", "1", "RED"), 1,
        AtomRange(4, 300), 0, 0 },
};

struct FixtureCase {
    const char* file;
    std::int16_t status;
    const char* message;
    std::int16_t placeCount;
    std::int16_t lineCount;
};

const FixtureCase fixtureCases[] = {
    { "cases/long_line_300.MOL", 1, "Lines 4\nNo atom at 7.", 0, 0 },
    { "cases/places_256.MOL", 0, "", 256, 255 },
    { "cases/lines_257.MOL", 1, "Lines 260\nLine list fill. 256 lines.", 0, 0 },
    { "cases/normalise_3_4_0.MOL", 0, "", 1, 0 },
};

void CheckRead(const std::string& name, const std::string& text, std::int16_t status,
    const std::string& message, std::int16_t placeCount, std::int16_t lineCount)
{
    SCOPED_TRACE(name);
    ModelInBlock m;
    EXPECT_EQ(m.Read(text), status);
    EXPECT_EQ(m.model.placeCount, placeCount);
    EXPECT_EQ(m.model.lineCount, lineCount);
    ASSERT_FALSE(m.host.events.empty());
    EXPECT_EQ(m.host.events.front(), "reset");
    const std::vector<std::string> rest(m.host.events.begin() + 1, m.host.events.end());
    if (status != 0) {
        EXPECT_EQ(rest, std::vector<std::string> { "message" });
        EXPECT_EQ(m.host.message, message);
        EXPECT_EQ(m.host.messageCaption, "OrbiTrax");
        EXPECT_EQ(m.host.messageStyle, 0x0030);
        return;
    }
    EXPECT_EQ(message, "") << "a good read shows no message";
    if (placeCount > 0 && lineCount > 0)
        EXPECT_EQ(rest, (std::vector<std::string> { "enable", "tip 1" }));
    else
        EXPECT_EQ(rest, std::vector<std::string> { "gray" });
}

TEST(ModelRecords, Table)
{
    for (const RecordCase& c : recordCases)
        CheckRead(c.name, c.text, c.status, c.message, c.placeCount, c.lineCount);
}

TEST(ModelRecords, Fixtures)
{
    for (const FixtureCase& c : fixtureCases) {
        const std::string text = ReadWholeFile(c.file);
        ASSERT_FALSE(text.empty()) << c.file << " is missing";
        CheckRead(c.file, text, c.status, c.message, c.placeCount, c.lineCount);
    }
}

// Every message of the failure table, with its exact text, comes from some row above.
TEST(ModelRecords, EveryFailureMessageIsCovered)
{
    const char* const prefixes[] = { "Line 1\nATOM needs 6 operands", "Atom place 0 out of range", " in use.",
        " not known.", "LINE needs 2 operands", "Line atom place", "No atom at", "Line list fill." };
    for (const char* prefix : prefixes) {
        bool found = false;
        for (const RecordCase& c : recordCases)
            found = found || c.message.find(prefix) != std::string::npos;
        for (const FixtureCase& c : fixtureCases)
            found = found || std::string(c.message).find(prefix) != std::string::npos;
        EXPECT_TRUE(found) << prefix;
    }
}

} // namespace
