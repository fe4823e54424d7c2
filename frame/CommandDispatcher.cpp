/*
 * Finds the object that handles a command, decides whether it may run now, and runs it. For each
 * call, run builds a fresh context from the active document and gives it to enabled before it
 * calls runCommand. Both the test and the call go through handler, so they follow the same rule
 * for choosing the receiver.
 */
#include "frame/CommandDispatcher.h"

#include "app/RavloApp.h"
#include "document/RavloDoc.h"
#include "frame/MainFrame.h"
#include "view/RavloView.h"
#include "view/core/ViewGeometry.h"

namespace ravlo {

CommandTarget* CommandDispatcher::target(Owner owner) const {
    switch (owner) {
    case Owner::App: return theApp();
    case Owner::Frame: return &m_frame;
    case Owner::Document: return m_frame.activeDocument();
    case Owner::View: return m_frame.activeView();
    }
    return nullptr;
}

CommandContext CommandDispatcher::context() const {
    CommandContext c;
    const CRavloDoc* doc = m_frame.activeDocument();
    // With no document the context keeps its defaults, and the enabling rules decide from those.
    if (!doc) return c;
    c.hasDocument = true;
    c.image = doc->GetImage();
    c.busy = doc->isBusy();
    if (c.busy) return c;  // the image and its history are the worker's now
    c.framesInMemory = doc->framesInMemory();
    c.canUndo = doc->history().canUndo();
    c.canRedo = doc->history().canRedo();
    c.canZoomIn = canZoomIn(doc->m_fZoom, doc->m_bStretch);
    c.canZoomOut = canZoomOut(doc->m_fZoom, doc->m_bStretch);
    c.canZoomNormal = canZoomNormal(doc->m_fZoom, doc->m_bStretch);
    c.stretch = doc->m_bStretch;
    return c;
}

// A document's command that the program also handles (Options) goes to the program while no
// document is open.
CommandTarget* CommandDispatcher::handler(const Command& command) const {
    CommandTarget* owner = target(command.owner);
    if (!owner && command.owner == Owner::Document && theApp() && theApp()->hasHandler(command.id)) return theApp();
    return owner;
}

// Three things must hold: a receiver exists, it handles this id, and the table's rule allows the
// context. The null test has to come first.
bool CommandDispatcher::enabled(const Command& command, const CommandContext& context) const {
    const CommandTarget* owner = handler(command);
    return owner && owner->hasHandler(command.id) && ruleAllows(command.enable, context);
}

bool CommandDispatcher::run(CommandId id) {
    const Command* command = findCommand(id);
    if (!command || !enabled(*command, context())) return false;
    handler(*command)->runCommand(id);
    return true;
}

}  // namespace ravlo
