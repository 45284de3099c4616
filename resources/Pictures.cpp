// The icon and the two cursors as pixel art, 32 x 32, top row first, one character per pixel.
//
// Icon legend: '0'..'9' and 'A'..'F' are the sixteen standard colours (index bits blue 1, green 2,
// red 4, bright 8), '.' is transparent. The balls are shaded from the top left: a white spot, the
// bright colour, a dithered band, the dark colour and a black rim at the lower right
// (red C/4, green A/2, yellow E/6, blue 9/1), with white (F) lines between them.
//
// Cursor legend: '.' transparent, '#' black, 'o' white, '~' inverts the screen under it.
#include "resources/ResourceIds.h"
#include "resources/ResourceParts.h"

IconResource MoleculeIconResource()
{
    return { IDI_MOLECULE,
        { 32, 32,
            {
                // clang-format off
                "................................",
                "................................",
                "...AAAAAA..............EEEEEE...",
                "..AAFFAAA2............EEFFEEE6..",
                "..AAFFAAA2............EEFFEEE6..",
                "..AAAAAA22............EEEEEE66..",
                "..AAAAAA22FFFFFFFFFFFFEEEEEE66..",
                "..AAAA2222............EEEE6666..",
                "..22A22220............66E66660..",
                "...022220..............066660...",
                "........F.............F...F.....",
                "........FCCCCCCC.....F....F.....",
                ".......CCCCCCCCCC4..F.....F.....",
                "......CCCCCCCCCCCC4F......F.....",
                ".....CCCCFFCCCCCCCC4......F.....",
                ".....CCCFFFFCCCCCC44......F.....",
                "....CCCCFFFFCCCCCCC40.....F.....",
                "....CCCCCFFCCCCCCC440.....F.....",
                "....CCCCCCCCCCCCC4440.....F.....",
                "....CCCCCCCCCCCC44440.....F.....",
                "....CCCCCCCCCCCCC4440.....F.....",
                "....CCCCCCCCCC4444440...9999....",
                "....CCCCCCCCC4C444440..999999...",
                ".....CCCCC4C44444440FF9FF99991..",
                ".....444C44444444400.99FF999910.",
                "......0444444444400..9999999110.",
                ".......00444444400...9999999110.",
                ".........0000000.....9999911110.",
                "......................99911111..",
                ".......................111111...",
                "........................0000....",
                "................................",
                // clang-format on
            } } };
}

// An open hand; the hot spot is the tip of the leftmost finger.
CursorResource HandCursorResource()
{
    return { HandCursorId,
        { 32, 32, 2, 7,
            {
                // clang-format off
                "..........###...................",
                ".........#ooo#..................",
                "......####ooo####...............",
                ".....#ooo#ooo#ooo#..............",
                ".....#ooo#ooo#ooo#..............",
                ".....#ooo#ooo#ooo#..............",
                ".....#ooo#ooo#ooo#..............",
                "..####ooo#ooo#ooo#..............",
                ".#ooo#ooo#ooo#ooo#..............",
                ".#ooo#ooo#ooo#ooo#..............",
                ".#ooo#ooo#ooo#ooo#..............",
                ".#ooo#ooo#ooo#ooo#....##........",
                ".#ooooooooooooooo#...#oo#.......",
                ".#ooooooooooooooo#..#ooo#.......",
                ".#ooooooooooooooo#.#oooo#.......",
                ".#ooooooooooooooo##ooo##........",
                ".#oooooooooooooooo#ooo#.........",
                ".#oooooooooooooooooooo#.........",
                ".#ooooooooooooooooooo#..........",
                ".#oooooooooooooooooo#...........",
                ".#oooooooooooooooooo#...........",
                ".#ooooooooooooooooo#............",
                "..#ooooooooooooooo#.............",
                "...#ooooooooooooo#..............",
                "....#############...............",
                "................................",
                "................................",
                "................................",
                "................................",
                "................................",
                "................................",
                "................................",
                // clang-format on
            } } };
}

// The arrow points at the hot spot (0, 0). The bulb's glass is drawn in inverting pixels so that
// it shows on any colour; its filament is black and its screw base striped black and white.
CursorResource LightBulbCursorResource()
{
    return { LightBulbCursorId,
        { 32, 32, 0, 0,
            {
                // clang-format off
                "#...............................",
                "##..............................",
                "#o#.............................",
                "#oo#............................",
                "#ooo#...........................",
                "#oooo#..........................",
                "#ooooo#.........................",
                "#oooooo#........................",
                "#ooooooo#.......................",
                "#oooooooo#........~~~~..........",
                "#ooooo#####.....~~....~~........",
                "#oo#oo#........~........~.......",
                "#o#.#oo#.......~........~.......",
                "##..#oo#......~..........~......",
                "#....#oo#.....~...#.#.#..~......",
                ".....#oo#.....~..#.#.#...~......",
                "......##......~...#..#...~......",
                "..............~...#..#...~......",
                "...............~..#..#..~.......",
                "...............~..#..#..~.......",
                "................~.#..#.~........",
                "................~.#..#.~........",
                ".................~#..#~.........",
                ".................~#..#~.........",
                ".................~~~~~~.........",
                "................########........",
                ".................#oooo#.........",
                "................########........",
                ".................#oooo#.........",
                "................########........",
                "..................####..........",
                "................................",
                // clang-format on
            } } };
}
