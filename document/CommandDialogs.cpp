/*
 * Maps command numbers to dialogs in a table created on first use; registering a number again
 * replaces its dialog, and lookup returns a pointer into the table.
 */
#include "document/CommandDialogs.h"

#include <map>

namespace ravlo {
namespace {

std::map<int, CommandDialog>& dialogs() {
    static std::map<int, CommandDialog> table;
    return table;
}

}  // namespace

void registerCommandDialog(int number, CommandDialog dialog) { dialogs()[number] = std::move(dialog); }

const CommandDialog* findCommandDialog(int number) {
    const auto it = dialogs().find(number);
    return it != dialogs().end() ? &it->second : nullptr;
}

}  // namespace ravlo
