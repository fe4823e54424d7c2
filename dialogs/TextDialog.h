// "Place text to image" (163): the text tool's settings. The dialog works on a copy of the
// record and gives it back on OK.
#pragma once

#include <QDialog>

#include "kit/TextInfo.h"

class QLabel;
class QPlainTextEdit;
class QSlider;

namespace ravlo {

class IconButton;

class TextDialog : public QDialog {
    Q_OBJECT
public:
    TextDialog(const kit::TextInfo& settings, QWidget* parent);
    // The settings as the dialog leaves them (the text read back from the edit).
    kit::TextInfo settings() const;

private:
    void chooseFont();
    void chooseColour(uint32_t& colorref);
    void applyLook();
    void enableBackground();

    kit::TextInfo m_settings;
    QPlainTextEdit* m_edit = nullptr;
    QSlider* m_opacity = nullptr;
    QSlider* m_round = nullptr;
    QLabel* m_opacityText = nullptr;
    QLabel* m_roundText = nullptr;
    IconButton* m_backgroundColour = nullptr;
};

// Registers the text dialog under its number.
void registerTextDialogs();

}  // namespace ravlo
