// The one way a command runs: the table names its owner (application, main frame, active
// document or active view); the command runs when that owner handles it and the table's
// enabling rule allows it. The same test sets the actions' enabled, checked and captions.
#pragma once

#include "document/core/CommandRules.h"
#include "document/core/CommandTable.h"
#include "document/core/CommandTarget.h"

namespace ravlo {

class CMainFrame;

class CommandDispatcher {
public:
    explicit CommandDispatcher(CMainFrame& frame) : m_frame(frame) {}

    CommandTarget* target(Owner owner) const;
    // The object that runs the command now: its owner, or the program for the document
    // commands it also handles while no document is open.
    CommandTarget* handler(const Command& command) const;
    CommandContext context() const;
    bool enabled(const Command& command, const CommandContext& context) const;
    // Runs the command if it is enabled now; false when it was not.
    bool run(CommandId id);

private:
    CMainFrame& m_frame;
};

}  // namespace ravlo
