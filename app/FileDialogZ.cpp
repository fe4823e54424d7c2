/*
 * Builds the open or save dialog from the filter table that dialogSetup returns and translates the
 * chosen filter back into a file type by its position. In open mode it also adds a preview pane to
 * the dialog's own grid. A change of selection loads the image, shrinks it to the pane's picture
 * area and repaints; a change of folder or filter clears it. The dialog holds the image, the file
 * size and both rectangles: the pane sets the rectangles when it is resized and reads everything
 * back when it paints.
 */
#include "app/FileDialogZ.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>

#include "kit/Image.h"
#include "kit/ops/Geometry.h"
#include "view/QtImage.h"

namespace ravlo {

CFileDialogZ::CFileDialogZ(bool open, const QString& fileName, int startType, QWidget* parent)
    : QFileDialog(parent), m_bOpen(open) {
    // The pane is added to the QGridLayout of Qt's own dialog, which a native dialog would not
    // offer.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ReadOnly, true);  // hide read-only
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setWindowTitle(open ? QStringLiteral("Open image file") : QStringLiteral("Save image file"));
    const int type = startType == 0 ? 1 : startType;
    m_setup = dialogSetup(open ? DialogMode::Open : DialogMode::Save, type);
    for (const auto& [name, patterns] : m_setup.filters) {
        QString p = QString::fromStdString(patterns);
        // Qt separates the patterns of a filter by blanks, the table by semicolons: "*.bmp;*.dib"
        // becomes "*.bmp *.dib".
        p.replace(QLatin1Char(';'), QLatin1Char(' '));
        m_filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(name), p);
    }
    // The rows must stay in the order of m_setup.filters, because startFilter and chosenType both
    // count positions in this list from 1.
    setNameFilters(m_filters);
    if (m_setup.startFilter >= 1 && m_setup.startFilter <= m_filters.size())
        selectNameFilter(m_filters[m_setup.startFilter - 1]);
    if (!m_setup.defaultExtension.empty()) setDefaultSuffix(QString::fromStdString(m_setup.defaultExtension));
    if (!fileName.isEmpty()) {
        QFileInfo info(fileName);
        // QFileInfo gives "." both for a bare name and for "./name". Only the second contains a
        // slash, so a bare name leaves the dialog's folder as it is.
        if (info.path() != QStringLiteral(".") || fileName.contains(QLatin1Char('/'))) setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }
    // The chosen filter names the type, so its extension goes on a name typed without one.
    connect(this, &QFileDialog::filterSelected, this, [this] {
        const DialogMode mode = m_bOpen ? DialogMode::Open : DialogMode::Save;
        const int type = chosenType(0);
        if (type <= 0) return;  // "Supported files" keeps the extension it had
        const std::string extension = dialogSetup(mode, type).defaultExtension;
        if (!extension.empty()) setDefaultSuffix(QString::fromStdString(extension));
    });
    if (open) {
        // The preview pane goes under the standard controls.
        m_pane = new PreviewPane(this);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_pane, grid->rowCount(), 0, 1, grid->columnCount());
        connect(this, &QFileDialog::currentChanged, this, &CFileDialogZ::selectionChanged);
        connect(this, &QFileDialog::directoryEntered, this, &CFileDialogZ::folderOrFilterChanged);
        connect(this, &QFileDialog::filterSelected, this, &CFileDialogZ::folderOrFilterChanged);
    }
}

CFileDialogZ::~CFileDialogZ() = default;

int CFileDialogZ::chosenType(int fallback) const {
    // indexOf gives -1 for a filter that is not in the list, so typeOfFilter then receives index
    // 0.
    const int index = int(m_filters.indexOf(selectedNameFilter())) + 1;
    return typeOfFilter(m_bOpen ? DialogMode::Open : DialogMode::Save, index, fallback);
}

void CFileDialogZ::selectionChanged(const QString& path) {
    // Set even when the path is a folder or does not load; paintEvent therefore also checks that
    // there is a preview.
    m_bHasFile = true;
    loadPreview(path);
    m_fileSize = QFileInfo(path).size();
    if (m_pane) m_pane->update();
}

void CFileDialogZ::folderOrFilterChanged() {
    m_bHasFile = false;
    m_preview = QImage();
    if (m_pane) m_pane->update();
}

bool CFileDialogZ::loadPreview(const QString& path) {
    // Cleared first, so that every early return leaves no picture of the file selected before.
    m_preview = QImage();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    kit::Image image;
    if (!image.load(QFile::encodeName(path).toStdString(), 0)) return false;
    const int a = m_rcPicture.width(), b = m_rcPicture.height();
    const int w = int(image.width()), h = int(image.height());
    // The picture area is empty until the pane has had its first resize event, and nothing can be
    // fitted into it before that.
    if (a <= 0 || b <= 0 || w <= 0 || h <= 0) return false;
    if (w > a || h > b) {
        // The larger ratio serves both sides, which keeps the proportions: 800 by 300 in an area
        // of 400 by 200 gives f = 2 and a result of 400 by 150. Smaller images are not enlarged.
        const float f = std::max(float(w) / float(a), float(h) / float(b));
        if (!kit::quickResample(image, uint32_t(float(w) / f), uint32_t(float(h) / f), kit::kQuickBicubic))
            return false;
    }
    const QImage out = toQImage(image);
    m_preview = out;
    return true;
}

PreviewPane::PreviewPane(CFileDialogZ* dialog) : QWidget(dialog), m_dialog(dialog) {
    setObjectName(QStringLiteral("193"));
    setMinimumHeight(160);
}

void PreviewPane::resizeEvent(QResizeEvent*) {
    // Text on the left 128 pixels, the picture on the rest, with 16-pixel margins.
    const int top = 8, bottom = height() - 16;
    m_dialog->m_rcText = QRect(QPoint(16, top), QPoint(144, bottom));
    // Both corners belong to a QRect made from two points, so a pane 600 wide gets a picture area
    // from 146 to 584, 439 pixels across.
    m_dialog->m_rcPicture = QRect(QPoint(146, top), QPoint(width() - 16, bottom));
}

void PreviewPane::paintEvent(QPaintEvent*) {
    if (!m_dialog->hasFile() || m_dialog->preview().isNull()) return;
    QPainter painter(this);
    const QRect& area = m_dialog->m_rcPicture;
    const QImage& image = m_dialog->preview();
    painter.drawImage(area.left() + (area.width() - image.width()) / 2, area.top() + (area.height() - image.height()) / 2,
                      image);
    painter.setPen(Qt::black);
    const QRect& t = m_dialog->m_rcText;
    // drawText takes the baseline, so the ascent is added to put the top of the text at the middle
    // of the area.
    painter.drawText(QPoint(t.left(), t.top() + t.height() / 2 + painter.fontMetrics().ascent()),
                     QString::fromStdString(fileSizeText(uint64_t(m_dialog->fileSize()))));
}

}  // namespace ravlo
