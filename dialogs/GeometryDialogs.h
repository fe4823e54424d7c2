// The dialogs of the geometry commands: Rotate (132), Resample (139), Skew (167) and
// Canvas Size (173).
#pragma once

namespace ravlo {

struct DialogRequest;

bool askRotate(DialogRequest& request);
bool askResample(DialogRequest& request);
bool askSkew(DialogRequest& request);
bool askCanvasSize(DialogRequest& request);

}  // namespace ravlo
