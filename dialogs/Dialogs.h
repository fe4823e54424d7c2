// The command dialogs of the program, registered with the document layer by resource number.
#pragma once

namespace ravlo {

// Registers every command dialog; called once when the program starts.
void registerDialogs();
void registerGraphDataDialog();

// The families of dialogs.
void registerGeometryDialogs();
void registerToneDialogs();
void registerCustomFilterDialog();
void registerPaletteDialog();
void registerNewImageDialogs();  // Combine, FFT, Mix, JPEG compression, Add Shadow
void registerRecognizeDialog();  // the result file of Recognize
void registerOptionsDialog();    // Options with the EXIF summary
// The text tool's dialog (163).
void registerTextDialogs();

}  // namespace ravlo
