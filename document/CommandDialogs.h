// The dialogs that come before a command, by resource number. The dialogs live in the layer
// above the document and register here when the program starts; a command whose dialog is not
// registered stays greyed out.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace ravlo {

class CRavloDoc;
class ParameterStore;
struct Command;

struct DialogRequest {
    CRavloDoc& document;
    const Command& command;
    ParameterStore& parameters;
    QWidget* parent;
    // Filled by a dialog whose command runs one of several catalogue operations (Colorize), or
    // whose table row names none (Custom...): the operation text the document runs instead, as
    // "name" with the values from the store. Empty runs the command's own operation.
    std::string operation = {};
};

// Asks for a command's values; true when the user confirmed. For a command with a catalogue
// operation the dialog leaves the values in the parameter store and the document then runs the
// operation as usual (worker, undo step, progress). For a command without one the dialog has
// done the command's work itself by the time it returns.
using CommandDialog = std::function<bool(DialogRequest& request)>;

void registerCommandDialog(int number, CommandDialog dialog);
// Null when no dialog has that number.
const CommandDialog* findCommandDialog(int number);

}  // namespace ravlo
