// Recognize: the active image read as text by the OCR engine into a result file. The grey
// copy goes to a temporary PNM file, the engine runs on a thread of its own (the window stays
// live, the status bar counts the seconds), and its result file is moved to the chosen name.
#pragma once

#include <QString>
#include <functional>
#include <span>

#include "kit/Image.h"

namespace ravlo {

class CRavloDoc;

// The result formats in the order of the save dialog's filter list.
struct ResultFormat {
    const char* filter;   // "HTML files (*.html)"
    const char* pattern;  // "*.html"
    int code;             // 10, 20, ... 60
    const char* word;     // the engine's "-f" value
};
std::span<const ResultFormat> resultFormats();

// The format code for a chosen name and the filter row (0-based) that was selected: the
// name's extension decides; among rows sharing it the selected row wins, else the first.
// 0 when no row has that extension.
int resultFormatFor(const QString& path, int selectedRow);

// The save dialog; the layer above installs it. Fills the full path and the selected filter
// row; false when cancelled.
using ResultFileChooser = std::function<bool(QString& path, int& selectedRow)>;
void setResultFileChooser(ResultFileChooser chooser);

// The steps of one run, off the interface thread: an empty text on success, else the message
// for the user. `destination` is touched only by the final move.
QString recognizeToFile(kit::Image image, const QString& destination, int formatCode);

// The command: asks for the result file and starts the run on a copy of the document's image.
void recognize(CRavloDoc& doc);
// The engine keeps process-wide state: one run at a time, and the command waits meanwhile.
bool recognitionAvailable();
// Processes events until a running recognition has ended (tests, closing).
void waitForRecognition();

}  // namespace ravlo
