// The dialogs of the colour and tone commands: Dither (147), Threshold (148), Colorize (149),
// Opacity (150), Gamma (152), Decrease Bpp (143), Increase Bpp (144) and Repair (162). Each
// has a Preview box that shows its values on the document's view until OK or Cancel.
#pragma once

namespace ravlo {

struct DialogRequest;

bool askDither(DialogRequest& request);
bool askThreshold(DialogRequest& request);
bool askColorize(DialogRequest& request);
bool askOpacity(DialogRequest& request);
bool askGamma(DialogRequest& request);
bool askDecreaseBpp(DialogRequest& request);
bool askIncreaseBpp(DialogRequest& request);
bool askRepair(DialogRequest& request);

}  // namespace ravlo
