// The dialogs of the commands that make new documents: Combine (159), FFT (161), Mix (165),
// JPEG compression (168) and Add Shadow (175). Each does its command's work on OK.
#pragma once

namespace ravlo {

// Parts of registerNewImageDialogs (dialogs/Dialogs.h), one per file.
void registerCombineDialog();
void registerMixDialog();

}  // namespace ravlo
