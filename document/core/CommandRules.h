// The enabling rules of the command table, evaluated from what the program knows at the moment.
#pragma once

#include "document/core/CommandTable.h"
#include "kit/Image.h"

namespace ravlo {

struct CommandContext {
    bool hasDocument = false;
    const kit::Image* image = nullptr;
    bool busy = false;  // a command runs on the document's image
    bool framesInMemory = false;
    bool canUndo = false, canRedo = false;
    bool canZoomIn = false, canZoomOut = false, canZoomNormal = false;
    bool stretch = false;
};

bool ruleAllows(EnableRule rule, const CommandContext& context);

}  // namespace ravlo
