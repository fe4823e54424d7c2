// The image file dialog: the non-native file dialog, and in open mode a pane under it that
// previews the selected image and shows the file's size.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QRect>
#include <memory>

#include "kit/codecs/FileTypes.h"

namespace ravlo {

class PreviewPane;

class CFileDialogZ : public QFileDialog {
    Q_OBJECT
public:
    CFileDialogZ(bool open, const QString& fileName, int startType, QWidget* parent = nullptr);
    ~CFileDialogZ() override;

    bool isOpenMode() const { return m_bOpen; }
    // The type of the chosen filter (1-based position among the usable rows).
    int chosenType(int fallback) const;
    const DialogSetup& setup() const { return m_setup; }

    // The preview: the selected file loaded with the kit, shrunk to fit the picture area.
    bool hasFile() const { return m_bHasFile; }
    const QImage& preview() const { return m_preview; }
    qint64 fileSize() const { return m_fileSize; }
    QRect m_rcPicture;
    QRect m_rcText;
    PreviewPane* previewPane() const { return m_pane; }
    void selectionChanged(const QString& path);
    void folderOrFilterChanged();

private:
    bool loadPreview(const QString& path);

    bool m_bOpen;
    DialogSetup m_setup;
    QStringList m_filters;
    PreviewPane* m_pane = nullptr;
    QImage m_preview;
    bool m_bHasFile = false;
    qint64 m_fileSize = 0;
};

// The pane under the dialog's controls.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(CFileDialogZ* dialog);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CFileDialogZ* m_dialog;
};

}  // namespace ravlo
