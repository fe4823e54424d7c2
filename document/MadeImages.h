// Images a command makes (channels, masks, transforms, mixes) go to new documents of their own;
// the source document is left as it was.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "document/core/CommandIds.h"
#include "kit/Image.h"

namespace ravlo {

class CRavloDoc;
class DocumentHost;

// A new document showing `image` under `title`; null when none could be made, and then the
// image is dropped.
CRavloDoc* openMadeImage(DocumentHost& host, std::unique_ptr<kit::Image> image, const QString& title);

// The title of the index-th image a command made from `source`, numbered `number`:
// "Green Channel 2 from a.bmp".
QString madeImageTitle(CommandId id, size_t index, int number, const QString& source);

// Every image in `images`, in order, in a document of its own titled by the command; all of
// them share one new number.
void openCommandOutputs(CRavloDoc& source, CommandId id, std::vector<std::unique_ptr<kit::Image>>& images);

}  // namespace ravlo
