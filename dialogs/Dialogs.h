// The command dialogs of the program, registered with the document layer by resource number.
#pragma once

namespace ravlo {

// Registers every command dialog; called once when the program starts.
void registerDialogs();
// The text tool's dialog (163).
void registerTextDialogs();

}  // namespace ravlo
