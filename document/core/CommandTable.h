// Every command of the menus and tool bars, once: its number, caption (with the "&" mnemonic
// and the "\t" accelerator text), how it runs and when it is enabled. Menus, tool bars and key
// bindings are built from this table; the program attaches the handlers.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace ravlo {

// How a command runs.
enum class RunMode {
    Worker,     // on the document's worker thread, after an undo step
    InPlace,    // on the interface thread, after an undo step
    InPlaceNoUndo,
    NewImage,   // result in a new document
    State,      // changes document or view state only
    Show,       // shows information or settings
    Program,    // handled by the application or the main frame
};

// When a command is enabled, beyond having a handler at all.
enum class EnableRule {
    Always,
    Standard,              // the document has an image and no command runs
    Alpha,                 // standard, and the image has an alpha channel
    AlphaPalette,          // standard, and the alpha palette is valid
    AlphaOrAlphaPalette,
    TransIndex,            // standard, and the image has a transparent index
    TransIndexOrAlpha,
    Selection,             // standard, and the image has a selection
    Frames,                // standard, and the kit holds the image's frames
    Palette,               // standard, and the image has a palette
    ZoomIn, ZoomOut, ZoomNormal,
    ViewMode,              // stretch and smooth: an image exists
    Undo, Redo,
    ActiveDocument,        // a document window is active
};

struct Command {
    int id;
    const char* caption;  // menu caption with "&" and "\t" accelerator text
    RunMode run;
    EnableRule enable;
    const char* icon = nullptr;      // freedesktop icon name, or a bundled one (":/icons/<name>")
    const char* shortcut = nullptr;  // extra key bindings beside the caption's, ";" separated
    bool checkable = false;
};

// Command numbers used by the program's own code.
namespace cmd {
enum : int {
    New = 57600, Open = 57601, Close = 57602, Save = 57603, SaveAs = 57604, PrintSetup = 57606,
    Print = 57607, PrintPreview = 57609, Exit = 57665, About = 57664, Mru1 = 57616,
    Copy = 57634, Paste = 57637, Undo = 57643, Redo = 57644,
    NewWindow = 57648, ArrangeIcons = 57649, Cascade = 57650, TileHorizontal = 57651, TileVertical = 57652,
    ToolBar = 59392,
    Mirror = 32774, Flip = 32775, Duplicate = 32776, Negative = 32777, GrayScale = 32778, Rotate = 32779,
    Stretch = 32771, Smooth = 32919, ZoomIn = 32786, ZoomOut = 32787, ZoomNormal = 32788,
    Capture = 32789, CloseAll = 32791, Options = 32797, SelectSource = 32824, Acquire = 32825,
    MenuDefault = 32846, MenuXP = 32847, RotateLeft = 32855, RotateRight = 32856,
    FullScreen = 32872, Histogram = 32876, PreviousFrame = 33029, NextFrame = 33030, PlayAnimation = 33033,
    ColorPaneButton = 33035, PasteTo = 33051, ColorPaneBar = 33054, PaintToolBar = 33055, StatusBarToggle = 33056,
    CmdBar = 33057,
};
}  // namespace cmd

std::span<const Command> commandTable();
const Command* findCommand(int id);

// Caption without mnemonic and accelerator ("&Open...\tCtrl+O" → "Open...").
std::string plainCaption(std::string_view caption);
// Accelerator text of a caption ("Ctrl+O"), empty when there is none.
std::string_view acceleratorText(std::string_view caption);

// Tool bars by number: command numbers in order, 0 for a separator.
std::span<const int> toolBarCommands(int bar);

// Menus: a tree of popups, items and separators, by resource number (128 without a
// document, 129 with one).
struct MenuItem {
    enum Kind { Item, Separator, Popup, RecentFiles, WindowList } kind;
    int id = 0;                    // Item
    const char* title = nullptr;   // Popup
    std::vector<MenuItem> children;
};
const std::vector<MenuItem>& menuResource(int number);

}  // namespace ravlo
