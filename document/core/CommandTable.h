// Every command of the menus and tool bars, once: its name, caption (with the "&" mnemonic and
// the "\t" accelerator text), how it runs, when it is enabled, which object handles it, and the
// catalogue operation it runs with any fixed values, or the dialog it opens first. Menus, tool
// bars, key bindings and the one dispatcher are built from this table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/core/CommandIds.h"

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

// When a command is enabled, once its owner has a handler for it.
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
    FitToWindow,           // an image is shown, not stretched
    ViewMode,              // stretch and smooth: always
    Undo, Redo,
    ActiveDocument,        // a document window is active
};

// Which object handles a command.
enum class Owner { App, Frame, Document, View };

struct Command {
    CommandId id;
    const char* caption;  // menu caption with "&" and "\t" accelerator text
    RunMode run;
    EnableRule enable;
    Owner owner;
    const char* icon = nullptr;      // freedesktop icon name, or a bundled one (":/icons/<name>")
    const char* shortcut = nullptr;  // extra key bindings beside the caption's, ";" separated
    bool checkable = false;
    // The catalogue operation, as "name" (its values come from the remembered parameters) or
    // "name=v,v" (fixed values, as Lighten's "light=10,0").
    const char* operation = nullptr;
    int dialog = 0;  // the dialog's resource number when the command asks for values first
};

std::span<const Command> commandTable();
const Command* findCommand(CommandId id);
// The command of a resource number, or null (for numbers that arrive from outside).
const Command* findCommandNumber(int number);

// Caption without mnemonic and accelerator ("&Open...\tCtrl+O" → "Open...").
std::string plainCaption(std::string_view caption);
// Accelerator text of a caption ("Ctrl+O"), empty when there is none.
std::string_view acceleratorText(std::string_view caption);
// The operation name of a command's operation text ("light=10,0" → "light"), empty when none.
std::string_view operationName(const Command& command);

// Tool bars by number: commands in order, CommandId::None for a separator.
std::span<const CommandId> toolBarCommands(int bar);

// Menus: a tree of popups, items and separators, by resource number (128 without a
// document, 129 with one).
struct MenuItem {
    enum Kind { Item, Separator, Popup, RecentFiles, WindowList } kind;
    CommandId id = CommandId::None;  // Item
    const char* title = nullptr;     // Popup
    std::vector<MenuItem> children;
};
const std::vector<MenuItem>& menuResource(int number);

}  // namespace ravlo
