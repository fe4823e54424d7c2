// What the dispatcher asks of the object that owns a command (application, main frame,
// document or view): whether it handles it, to run it, and its check mark and caption.
#pragma once

#include <string>

#include "document/core/CommandIds.h"

namespace ravlo {

struct CommandUi {
    bool checked = false;
    std::string caption;  // empty: the table's caption
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual bool hasHandler(CommandId id) const = 0;
    virtual void runCommand(CommandId id) = 0;
    virtual CommandUi commandUi(CommandId) const { return {}; }
};

}  // namespace ravlo
