// What the image commands that run on the worker thread do to the image, by command number.
#pragma once

#include "app/core/CommandParams.h"
#include "kit/Image.h"

namespace ravlo {

// True when the worker has an operation for this command.
bool hasWorkerOperation(int id);
// Runs the command's operation on the image in place; a number without an operation counts
// as success. On failure the reason is in image.lastError().
bool runWorkerOperation(int id, kit::Image& image, const CommandParams& params);

}  // namespace ravlo
