// The registered resource table as the platform sees it: the menus as LoadMenu builds them, the
// dialog templates item by item in dialog units, the cursors' hot spots, and the help document's
// topics and links. The pictures' pixels are not checked, only that every row can be drawn.
#include "platform/win/UserDialog.h"
#include "platform/win/UserMenu.h"
#include "resources/OrbiTraxResources.h"
#include "resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The tests register the program's resources, fetch them back through the platform's own lookup
// calls, and compare them with tables written out here. Menus are flattened to lines of text so
// that one vector comparison covers nesting, order, labels and ids. Dialog templates go through
// one shared item checker, cursors and the icon through one shared picture checker. The fixture
// registers the table before each of its tests and removes it afterwards. The help document's own
// test needs no table, because it asks for the HTML directly.
const HINSTANCE Program { 1 };

// Tests that look anything up by handle, name or id must use this fixture, since the lookups read
// the table that SetUp registers.
class Resources : public ::testing::Test {
protected:
    void SetUp() override { RegisterOrbiTraxResources(); }
    // GoogleTest runs this even after a failed ASSERT, so a broken test does not leave its table
    // in place for the next one.
    void TearDown() override { SetResourceTable(nullptr); }
};

// One line per item, depth-first: "File>&Open...=102", "File>-" for a separator, popups by text.
void Flatten(HMENU menu, const std::string& path, std::vector<std::string>& out)
{
    // Items are addressed by position, because separators and popups have no command id of their
    // own to ask for.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        std::string text = GetMenuItemText(menu, i);
        // The popup test has to come before the separator test. In the Win32 API, GetMenuState
        // returns a popup's item count in the high byte, so a popup with eight items would give
        // 0x0800, which is the MF_SEPARATOR bit.
        if (HMENU popup = GetSubMenu(menu, i)) {
            out.push_back(path + text + ">");
            // The popup's own line goes out before its children, and its path becomes their
            // prefix: "&Edit>" and then "C&olours>" give "&Edit>C&olours>&Dither=401".
            Flatten(popup, path + text + ">", out);
        } else if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out.push_back(path + "-");
        } else {
            out.push_back(path + text + "=" + std::to_string(GetMenuItemID(menu, i)));
        }
    }
}

TEST_F(Resources, MainMenuHoldsEveryCommandInOrder)
{
    HMENU menu = LoadMenu(Program, IDM_MOLECULE);
    ASSERT_TRUE(menu);
    std::vector<std::string> items;
    Flatten(menu, "", items);
    // Ampersands and tabs are part of the comparison, so a moved mnemonic or a changed shortcut
    // label fails too. Command 107 is listed twice on purpose: under File its mnemonic is A, under
    // Help it is b.
    const std::vector<std::string> expected {
        "&File>",
        "&File>&Open...=102",
        "&File>&Save Picture...\tCtrl+S=103",
        "&File>Save &View...=110",
        "&File>Apply Vie&w...=111",
        "&File>R&un Script...=112",
        "&File>-",
        "&File>&Next Molecule\tCtrl+PgDown=130",
        "&File>P&revious Molecule\tCtrl+PgUp=131",
        "&File>-",
        "&File>E&xit=105",
        "&File>-",
        "&File>&About=107",
        "&Edit>",
        "&Edit>&Copy=601",
        "&Edit>-",
        "&Edit>&Surface=205",
        "&Edit>C&olours>",
        "&Edit>C&olours>&Dither=401",
        "&Edit>C&olours>&256 colour=402",
        "&Edit>&Background=504",
        "&Edit>-",
        "&Edit>Se&lect...=610",
        "&Edit>&Hide Selected=611",
        "&Edit>Show &All=612",
        "&Edit>Clear &Measurements=613",
        "&View>",
        "&View>&From>",
        "&View>&From>&Right\t+X=301",
        "&View>&From>&Left\t-X=302",
        "&View>&From>&Top\t+Y=303",
        "&View>&From>&Bottom\t-Y=304",
        "&View>&From>&Front\t+Z=305",
        "&View>&From>B&ack\t-Z=306",
        "&View>&Zoom>",
        "&View>&Zoom>&Out=311",
        "&View>&Zoom>&In=312",
        "&View>&Zoom>&Normal=313",
        "&View>&Animate=307",
        "&View>&Draw Lines=309",
        "&View>-",
        "&View>&Style>",
        "&View>&Style>&Spacefill\tCtrl+1=340",
        "&View>&Style>&Ball and Stick\tCtrl+2=341",
        "&View>&Style>S&ticks\tCtrl+3=342",
        "&View>&Style>&Wireframe\tCtrl+4=343",
        "&View>Tr&ue Colour\tCtrl+T=403",
        "&View>&Colour>",
        "&View>&Colour>&Element=350",
        "&View>&Colour>&Chain=351",
        "&View>&Colour>&Residue=352",
        "&View>&Colour>&B-factor=353",
        "&View>&Colour>R&ainbow=354",
        "&View>&Colour>&Model=355",
        "&View>-",
        "&View>&Play Frames=330",
        "&View>-",
        "&View>La&bels>",
        "&View>La&bels>&None=320",
        "&View>La&bels>&Element=321",
        "&View>La&bels>&Atom Name=322",
        "&View>La&bels>&Residue=323",
        "&View>La&bels>&Serial=324",
        "&View>Hide &Hydrogens=325",
        "&View>Hide &Waters=326",
        "&View>Picked A&toms...=327",
        "&View>Measurements over F&rames...=328",
        "&Help>",
        "&Help>&Help=501",
        "&Help>&File Format=502",
        "&Help>-",
        "&Help>A&bout=107",
    };
    EXPECT_EQ(items, expected);

    // Only the help menu goes to the right end of the bar.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        EXPECT_EQ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HELP) != 0, i == 3)
            << GetMenuItemText(menu, i);
    // The program sets check marks and gray states; the resource starts with none.
    for (int id : { 102, 105, 107, 601, 205, 401, 402, 504, 301, 302, 303, 304, 305, 306, 311, 312, 313, 307,
             309, 501, 502, 340, 341, 342, 343, 403, 350, 351, 352, 353, 354, 355 })
        EXPECT_EQ(
            GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED | MF_DISABLED),
            0)
            << id;
    // The loaded menu is attached to no window, so the test has to free it; its popups go with it.
    // The comparisons before this are EXPECT, so a mismatch still reaches this call.
    DestroyMenu(menu);
}

TEST_F(Resources, StopMenuIsOneCommandOnTheBar)
{
    HMENU menu = LoadMenu(Program, IDM_STOP);
    ASSERT_TRUE(menu);
    std::vector<std::string> items;
    Flatten(menu, "", items);
    // The label is "&Stop!" and the id is 308; the equals sign is the one Flatten puts between
    // them. A single line without ">" also shows that the command sits on the bar itself and not
    // in a popup.
    EXPECT_EQ(items, std::vector<std::string> { "&Stop!=308" });
    DestroyMenu(menu);
}

// One expected dialog control. Position and size are in dialog units, and rows stand in template
// order.
struct ItemRow {
    std::string className;
    std::string text;
    int id;
    int x, y, cx, cy;
    DWORD style; // the bits that must be set
};

// Compares a template with its rows index by index, so a swapped pair of controls fails even if
// both are present. The count is an ASSERT because the loop indexes both lists; it leaves only
// this helper, and the calling test carries on.
void ExpectItems(const DialogTemplate& dialog, const std::vector<ItemRow>& rows)
{
    ASSERT_EQ(dialog.items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        const ItemRow& row = rows[i];
        SCOPED_TRACE("item " + std::to_string(i) + " " + row.text);
        EXPECT_EQ(item.className, row.className);
        EXPECT_EQ(item.text, row.text);
        EXPECT_EQ(item.id, row.id);
        EXPECT_EQ((std::vector<int> { item.x, item.y, item.cx, item.cy }),
            (std::vector<int> { row.x, row.y, row.cx, row.cy }));
        // A control's kind lives in the low bits of its style: compare them whole.
        EXPECT_EQ(item.style & 0xFFFF, row.style & 0xFFFF);
        // This covers the high window-style bits, and extra ones are allowed: a row with
        // WS_TABSTOP demands that bit but accepts others beside it. It could not replace the exact
        // check before it, because BS_PUSHBUTTON, SS_LEFT and SBS_HORZ are all 0 and a zero mask
        // matches any style.
        EXPECT_EQ(item.style & row.style, row.style);
    }
}

// Used as a mask that must be present in full. WS_CAPTION is itself two bits, so the tests compare
// the masked style with the whole value instead of with zero.
constexpr DWORD ModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

TEST_F(Resources, AboutDialogTemplate)
{
    const DialogTemplate* about = FindDialogTemplate(MAKEINTRESOURCE(AboutDialogId));
    ASSERT_NE(about, nullptr);
    EXPECT_STREQ(about->caption, "About OrbiTrax");
    EXPECT_EQ((std::vector<int> { about->x, about->y, about->cx, about->cy }),
        (std::vector<int> { 128, 70, 141, 115 }));
    EXPECT_EQ(about->style & ModalStyle, ModalStyle);
    // Dialog units scale with the dialog's font, so the same coordinates give another layout if
    // the face or the point size changes.
    EXPECT_STREQ(about->fontName, "System");
    EXPECT_EQ(about->pointSize, 10);
    ExpectItems(*about,
        {
            { "STATIC", "IDI_MOLECULE", -1, 36, 4, 18, 20, SS_ICON },
            { "STATIC", "OrbiTrax", -1, 54, 7, 47, 9, SS_CENTER },
            { "BUTTON", "&OK", IDOK, 55, 98, 24, 14, BS_PUSHBUTTON },
        });
    // The icon the static names must be one the program has.
    EXPECT_TRUE(LoadIcon(Program, ResourceId(about->items[0].text)));
}

TEST_F(Resources, SurfaceDialogTemplate)
{
    const DialogTemplate* surface = FindDialogTemplate(MAKEINTRESOURCE(SurfaceDialogId));
    ASSERT_NE(surface, nullptr);
    EXPECT_STREQ(surface->caption, "Atom Surface");
    EXPECT_EQ((std::vector<int> { surface->x, surface->y, surface->cx, surface->cy }),
        (std::vector<int> { 26, 81, 180, 91 }));
    EXPECT_EQ(surface->style & ModalStyle, ModalStyle);
    EXPECT_STREQ(surface->fontName, "System");
    EXPECT_EQ(surface->pointSize, 10);
    // The rows follow the template and not the screen from top to bottom: the Highlight group at y
    // 76 comes before Specular Light at y 56. Template order also decides the tab order, so do not
    // sort them.
    ExpectItems(*surface,
        {
            { "SCROLLBAR", "", 15003, 7, 16, 79, 9, SBS_HORZ },
            { "STATIC", "0", 15002, 90, 16, 15, 9, SS_LEFT },
            { "STATIC", "Ambient light", -1, 7, 6, 44, 8, SS_LEFT },
            { "SCROLLBAR", "", 15006, 7, 36, 79, 9, SBS_HORZ },
            { "STATIC", "0", 15004, 90, 36, 14, 9, SS_LEFT },
            { "STATIC", "Reflected light", -1, 7, 26, 54, 8, SS_LEFT },
            { "SCROLLBAR", "", 15009, 7, 76, 79, 9, SBS_HORZ },
            { "STATIC", "0", 15010, 90, 76, 14, 9, SS_LEFT },
            { "STATIC", "Highlight", -1, 7, 66, 61, 8, SS_LEFT },
            { "SCROLLBAR", "", 15008, 7, 56, 79, 9, SBS_HORZ },
            { "STATIC", "0", 15007, 90, 56, 15, 9, SS_LEFT },
            { "STATIC", "Specular Light", -1, 7, 46, 61, 8, SS_LEFT },
            { "TSphere", "", 15001, 107, 4, 66, 61, 0 },
            { "BUTTON", "&OK", IDOK, 107, 70, 30, 14, BS_PUSHBUTTON | WS_TABSTOP },
            { "BUTTON", "&Cancel", IDCANCEL, 142, 70, 31, 14, BS_PUSHBUTTON | WS_TABSTOP },
        });
}

// Every row must be as wide as the picture and use only the legend's characters, or the host
// would read past a row or draw garbage.
void ExpectDrawable(int width, int height, const std::vector<const char*>& rows, const std::string& legend)
{
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    // An ASSERT, so that the loop does not run over a picture with the wrong number of rows.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // The copy runs up to the terminating zero, so its length shows a row that is too short as
        // well as one that is too long.
        std::string row = rows[y];
        EXPECT_EQ(row.size(), static_cast<std::size_t>(width)) << "row " << y;
        EXPECT_EQ(row.find_first_not_of(legend), std::string::npos) << "row " << y << ": " << row;
    }
}

TEST_F(Resources, CursorsHaveTheirHotSpotsOnDrawnPixels)
{
    // The hot spot is given as column, then row, counted from the top left pixel.
    struct {
        WORD id;
        int hotX, hotY;
    } const cases[] = { { HandCursorId, 2, 7 }, { LightBulbCursorId, 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        HCURSOR cursor = LoadCursor(Program, MAKEINTRESOURCE(c.id));
        const CursorPicture* picture = GetCursorPicture(cursor);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->hotX, c.hotX);
        EXPECT_EQ(picture->hotY, c.hotY);
        ExpectDrawable(picture->width, picture->height, picture->rows, ".#o~");
        // Rows are indexed first, so the hand's hot spot (2, 7) is character 2 of row 7. A dot
        // there would put the clicking point on an undrawn pixel.
        EXPECT_NE(picture->rows[static_cast<std::size_t>(c.hotY)][c.hotX], '.');
    }
}

// The application may register at start and a test fixture again: handles must survive that.
TEST_F(Resources, RegisteringAgainKeepsLoadedHandles)
{
    HCURSOR hand = LoadCursor(Program, MAKEINTRESOURCE(HandCursorId));
    ASSERT_NE(GetCursorPicture(hand), nullptr);
    // SetUp has already registered once, so this is the second registration with no removal in
    // between.
    RegisterOrbiTraxResources();
    EXPECT_NE(GetCursorPicture(hand), nullptr);
    // Loading the same id again must also give the same handle, not merely another valid one.
    EXPECT_EQ(LoadCursor(Program, MAKEINTRESOURCE(HandCursorId)), hand);
}

TEST_F(Resources, IconIsSixteenColoursOnATransparentGround)
{
    const IconPicture* icon = GetIconPicture(LoadIcon(Program, IDI_MOLECULE));
    ASSERT_NE(icon, nullptr);
    // The legend is the dot for transparent pixels plus sixteen hexadecimal digits, one for each
    // colour.
    ExpectDrawable(icon->width, icon->height, icon->rows, ".0123456789ABCDEF");
    for (const char* row : { icon->rows.front(), icon->rows.back() })
        EXPECT_EQ(std::string(row), std::string(32, '.'));
}

TEST_F(Resources, HelpFileOpensEachContextAtItsAnchor)
{
    const HelpFile* help = FindHelpFile("ORBITRAX.HLP");
    ASSERT_NE(help, nullptr);
    // The lookup ignores both the folder and the letter case, and has to return the very same
    // object, not an equal copy.
    EXPECT_EQ(FindHelpFile("some/folder/orbitrax.hlp"), help);
    ASSERT_EQ(help->topics.size(), 2u);
    for (DWORD context : { HelpContextUsing, HelpContextFileFormat }) {
        SCOPED_TRACE(context);
        const HelpTopic* topic = nullptr;
        for (const HelpTopic& t : help->topics)
            if (t.context == context)
                topic = &t;
        // Reached with null if no topic carries this context; the ASSERT stops the test before the
        // text is read.
        ASSERT_NE(topic, nullptr);
        EXPECT_NE(
            std::string(topic->text).find("<a name=\"" + HelpAnchorName(context) + "\">"), std::string::npos);
    }
    // The number in the name is hexadecimal; in decimal the same context would read 16386.
    EXPECT_EQ(HelpAnchorName(0x4002), "context-4002");
}

// The help window shows the document without fetching anything: links stay inside it, and each
// points at an anchor that exists.
TEST(HelpDocument, IsSelfContainedAndItsLinksResolve)
{
    const std::string html = OrbiTraxHelpDocument();
    // The searches for banned text would all pass on an empty document, so its size is checked
    // first.
    ASSERT_GT(html.size(), 1000u);
    for (const char* banned : { "<script", "<img", "<link", "src=", "url(", "href=\"http" })
        EXPECT_EQ(html.find(banned), std::string::npos) << banned;
    // Plain ASCII (other characters as entities), so no reader can decode it wrongly.
    for (char c : html)
        ASSERT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "byte " << int(static_cast<unsigned char>(c));

    std::set<std::string> anchors;
    const std::regex name("<a name=\"([^\"]+)\">");
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // anchor shows up. The iterator refers to html and the regex without copying them, so both
    // must be named objects that outlive the loop.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), name); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(anchors.insert((*it)[1]).second) << "anchor twice: " << (*it)[1];
    // The star lets an empty href match, so that the loop can reject it; with a plus it would go
    // unnoticed.
    const std::regex link("href=\"([^\"]*)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        // Must stay ahead of the next checks: they read the first character, and substr(1) throws
        // on an empty string.
        ASSERT_FALSE(target.empty());
        EXPECT_EQ(target[0], '#') << target;
        // Dropping the hash turns "#context-4002" into "context-4002", the form kept in the set. A
        // bare "#" fails here, because the anchor pattern never collects an empty name.
        EXPECT_TRUE(anchors.count(target.substr(1))) << "no anchor for " << target;
        ++links;
    }
    // Without at least one link the loop would have checked nothing and the test would still pass.
    EXPECT_GT(links, 0);
}

} // namespace
