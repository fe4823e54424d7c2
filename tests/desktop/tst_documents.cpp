/*
 * Runs the program's document handling end to end: each test starts a Program, drives its
 * application, frame and documents, then checks titles, message texts, command states and files.
 * Message boxes don't wait for a user: their texts collect in p.messages, and the replies are
 * queued in p.answers before the call that will ask. Because messages accumulate, a test clears
 * the list before a step whose message count it checks. Modal file dialogs are handled by
 * withFileDialog, which schedules its work before the blocking call.
 */
#include <algorithm>
// Opening and saving every built format, multi-image files, undo and redo, Duplicate, the
// names Save As proposes, and the image file dialog.
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include "DesktopTestSupport.h"
#include "kit/codecs/FileTypes.h"
#include "app/FileDialogZ.h"
#include "app/Settings.h"
#include "document/core/CommandTable.h"
#include "tests/TestUtil.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Loads the file straight through the kit with a forced type and returns the kit's own error text.
// A test can then compare the program's message with it and need not hard-code the wording.
QString kitError(const QString& path, int type) {
    kit::Image image;
    image.load(QFile::encodeName(path).toStdString(), uint32_t(type));
    return QString::fromUtf8(image.lastError());
}

// Runs `action` while the next modal file dialog is open; `inspect` sees the dialog, which is
// then cancelled or accepted with `fileName`.
void withFileDialog(const std::function<void()>& action, const std::function<void(CFileDialogZ*)>& inspect,
                    const QString& fileName = QString()) {
    // Set only once the dialog has been found. Without the check after action(), a call that never
    // opened a dialog would skip every check in `inspect` and still pass.
    bool seen = false;
    // Queued before action() because a modal dialog blocks its caller: the zero timer fires inside
    // the dialog's own event loop, the only place where it can be reached while open.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CFileDialogZ*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        inspect(dialog);
        // An empty name stands for Cancel, so callers that only look at the dialog leave the third
        // argument out.
        if (fileName.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(fileName);
            // QFileDialog declares accept() protected. Invoking it by name goes through the
            // meta-object, which doesn't apply C++ access rules.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    // Returns only after the callback above has closed the dialog, so `seen` is settled by the
    // next line.
    action();
    QVERIFY(seen);
}

}  // namespace

// Qt Test runs each private slot as one test. A failed QVERIFY or QCOMPARE returns from the slot
// at once, so lines after a pointer check may use the pointer.
class DocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void everyBuiltFormatSavesAndOpens() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        // Width and height differ, so swapped dimensions would show. 37 pixels of 24 bits make 111
        // bytes, not a multiple of four, so formats that pad their rows have padding to handle.
        doc->ReplaceImage(std::make_unique<kit::Image>(testPicture(37, 23)));
        for (const char* ext : {"bmp", "png", "jpg", "tif", "ppm", "pgm", "gif"}) {
            const QString path = p.dataPath(QStringLiteral("picture.%1").arg(QLatin1String(ext)));
            // Cleared in every round, so the counts below cover the save and the reopening of this
            // one format.
            p.messages.clear();
            QVERIFY2(doc->DoSave(path, false), ext);
            QVERIFY(QFileInfo(path).size() > 0);
            CRavloDoc* opened = p.app().OpenDocumentFile(path);
            QVERIFY2(opened, ext);
            QCOMPARE(int(opened->GetImage()->width()), 37);
            QCOMPARE(int(opened->GetImage()->height()), 23);
            QVERIFY(!opened->IsModified());
            // A 24-bit picture saved as GIF warns first, then saves.
            // A colour picture under a grey map's name is said to be a pixmap.
            if (QLatin1String(ext) == QLatin1String("gif")) {
                QCOMPARE(p.messages.size(), 1);
                QVERIFY(p.messages[0].text.startsWith(QStringLiteral("The image will be saved as a true color GIF!")));
                QCOMPARE(p.messages[0].icon, QMessageBox::Information);
            } else if (QLatin1String(ext) == QLatin1String("pgm")) {
                QCOMPARE(p.messages.size(), 1);
                QVERIFY(p.messages[0].text.contains(QStringLiteral("PPM")));
            } else {
                QVERIFY2(p.messages.isEmpty(), ext);
            }
        }
    }

    void twoTriesAndFailures() {
        Program p;
        QVERIFY(p.start());
        // A PNG named .jpg opens through the second try; no EXIF is read for it.
        const QString disguised = p.dataPath(QStringLiteral("picture.jpg"));
        // The content is PNG whatever the name says, so the type checked below must come from the
        // data and not from the extension.
        QVERIFY(writeImage(disguised, testPicture(8, 8), kit::kTypePng));
        CRavloDoc* doc = p.app().OpenDocumentFile(disguised);
        QVERIFY(doc);
        QCOMPARE(int(doc->GetImage()->type()), int(kit::kTypePng));
        QVERIFY(!doc->m_exif.hasExif);
        QVERIFY(p.messages.isEmpty());
        // No extension: fails without a message.
        const QString notes = p.dataPath(QStringLiteral("notes"));
        // The same bytes have just opened under another name, so the refusal below can only be due
        // to the missing extension.
        QFile::copy(disguised, notes);
        QVERIFY(!p.app().OpenDocumentFile(notes));
        QVERIFY(p.messages.isEmpty());
        // Contents nothing reads: the first try's text.
        const QString garbage = p.dataPath(QStringLiteral("garbage.png"));
        testutil::writeFile(garbage.toStdString(), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
        // Counted before the attempt so that a failed open is shown to leave no empty document
        // behind.
        const int before = int(p.app().documents().size());
        QVERIFY(!p.app().OpenDocumentFile(garbage));
        QCOMPARE(p.messages.size(), 1);
        // The extension .png names the type of the first try, so the expected text comes from
        // loading the file as PNG.
        QCOMPARE(p.messages[0].text, kitError(garbage, kit::kTypePng));
        QCOMPARE(int(p.app().documents().size()), before);
        // Saving to a read-only type shows the kit's text and leaves no file.
        p.messages.clear();
        QVERIFY(!doc->DoSave(p.dataPath(QStringLiteral("out.wmf")), false));
        QCOMPARE(p.messages.size(), 1);
        QCOMPARE(p.messages[0].text, QStringLiteral("Save WMF not supported"));
        QVERIFY(!QFile::exists(p.dataPath(QStringLiteral("out.wmf"))));
        // An extension of no type is said, and nothing is written.
        p.messages.clear();
        QVERIFY(!doc->DoSave(p.dataPath(QStringLiteral("out.xyz")), false));
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(p.messages[0].text.contains(QStringLiteral(".xyz")));
    }

    void jpegOpenFillsExif() {
        const std::string real = testutil::realFilesDir();
        // Skips before the program is started; the test is reported as skipped, not failed, where
        // the sample files are absent.
        if (real.empty()) QSKIP("the real-file collection is not on this machine");
        Program p;
        QVERIFY(p.start());
        // Upper-case extension: lowered, and its first three letters name JPEG.
        const QString path = p.dataPath(QStringLiteral("photo.JPG"));
        QVERIFY(QFile::copy(QString::fromStdString(real + "/exif_gps.jpg"), path));
        CRavloDoc* doc = p.app().OpenDocumentFile(path);
        QVERIFY(doc);
        QCOMPARE(int(doc->GetImage()->type()), int(kit::kTypeJpg));
        QVERIFY(doc->m_exif.hasExif);
        QCOMPARE(p.frame().paneText(3), QStringLiteral("JPG"));
    }

    void multiImageFiles() {
        Program p;
        QVERIFY(p.start());
        const QString tif = p.dataPath(QStringLiteral("name.tif"));
        const QString gif = p.dataPath(QStringLiteral("anim.gif"));
        // Five frames of different colours, so a pixel tells which frame a document holds. The
        // outer spaces let the text be joined between the command and the quoted file name.
        const std::string frames = " -size 20x10 xc:red xc:green xc:blue xc:yellow xc:white ";
        // Needs ImageMagick's convert on the machine; a non-zero exit code fails the test here.
        QCOMPARE(testutil::run("convert" + frames + "'" + tif.toStdString() + "'"), 0);
        QCOMPARE(testutil::run("convert -delay 25" + frames + "'" + gif.toStdString() + "'"), 0);

        // OK: one document per image.
        const int before = int(p.app().documents().size());
        p.answers = {QMessageBox::Ok};
        QVERIFY(p.app().OpenDocumentFile(tif));
        QCOMPARE(p.messages.last().text, QStringLiteral("File with 5 images. Read all?"));
        QCOMPARE(int(p.app().documents().size()), before + 5);
        QStringList titles;
        for (int i = before; i < before + 5; ++i) titles << p.app().documents()[i]->title();
        QCOMPARE(titles, (QStringList{"name.tif", "name.tif (2)", "name.tif (3)", "name.tif (4)", "name.tif (5)"}));
        // kit::Rgb lists blue first, so {255, 0, 0, 255} is blue, the third colour in the list;
        // index before + 2 must hold the third frame.
        QVERIFY(p.app().documents()[before + 2]->GetImage()->pixelColor(0, 0) == (kit::Rgb{255, 0, 0, 255}));

        // Cancel on a TIFF: frame 0 and nothing more.
        p.app().OnCloseAll();
        p.messages.clear();
        p.answers = {QMessageBox::Cancel};
        CRavloDoc* doc = p.app().OpenDocumentFile(tif);
        QVERIFY(doc);
        QCOMPARE(p.messages.size(), 1);
        QVERIFY(!doc->framesInMemory());

        // Cancel on a GIF: the last frame, the frames kept, and the offer to play.
        p.messages.clear();
        // Replies are used in order: Cancel for reading all images, then Yes for playing the
        // animation.
        p.answers = {QMessageBox::Cancel, QMessageBox::Yes};
        doc = p.app().OpenDocumentFile(gif);
        QVERIFY(doc);
        QCOMPARE(p.messages.size(), 2);
        QCOMPARE(p.messages[1].text, QStringLiteral("Play animation?"));
        // Frames count from 0, so the last of five is 4.
        QCOMPARE(doc->GetImage()->currentFrame(), 4);
        QVERIFY(doc->framesInMemory());
        QVERIFY(doc->m_bPlayAnimation);
        QVERIFY(viewsOf(doc).first()->animationRunning());
        // The command toggles: it stops the running animation here. From now on only the frame
        // commands below move the current frame.
        doc->runCommand(CommandId::PlayAnimation);
        QVERIFY(!viewsOf(doc).first()->animationRunning());
        // Stepping wraps at both ends: next goes from 4 to 0, previous from 0 back to 4, and then
        // to 3.
        doc->runCommand(CommandId::NextFrame);
        QCOMPARE(doc->GetImage()->currentFrame(), 0);
        doc->runCommand(CommandId::PreviousFrame);
        QCOMPARE(doc->GetImage()->currentFrame(), 4);
        doc->runCommand(CommandId::PreviousFrame);
        QCOMPARE(doc->GetImage()->currentFrame(), 3);
    }

    void undoRedoCaptionsAndTitles() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        CMainFrame& f = p.frame();
        // Captions and enabled states are refreshed by this call, so it comes before each look at
        // an action.
        f.updateCommandStates();
        QCOMPARE(f.action(CommandId::Undo)->text(), QStringLiteral("Undo (0)\tCtrl+Z"));
        QVERIFY(!f.action(CommandId::Undo)->isEnabled());
        // One change more than the history holds: after nine the caption says 8, so the oldest
        // step has been dropped.
        for (int i = 0; i < 9; ++i) {
            doc->runCommand(CommandId::Negative);
            // Waits for each command to finish before the next one starts, so that the changes are
            // made one after another.
            waitIdle(doc);
        }
        f.updateCommandStates();
        QCOMPARE(f.action(CommandId::Undo)->text(), QStringLiteral("Undo (8)\tCtrl+Z"));
        QCOMPARE(doc->title(), QStringLiteral("Ravlo1 * "));
        // Save, then undo: modified again; redo: unmodified.
        QVERIFY(doc->DoSave(p.dataPath(QStringLiteral("saved.png")), true));
        QCOMPARE(doc->title(), QStringLiteral("saved.png"));
        // The modified mark follows the position in the history. Undo leaves the saved state and
        // brings the star back; redo returns to that state and removes it.
        f.onCommand(CommandId::Undo);
        QCOMPARE(doc->title(), QStringLiteral("saved.png * "));
        f.onCommand(CommandId::Redo);
        QCOMPARE(doc->title(), QStringLiteral("saved.png"));
        QVERIFY(!doc->IsModified());
        // Change, undo, change: no redo.
        f.onCommand(CommandId::Undo);
        // The undo above left one step to redo; a new change must discard it, since that step no
        // longer follows from the current image.
        f.onCommand(CommandId::Mirror);
        waitIdle(doc);
        f.updateCommandStates();
        QVERIFY(!f.action(CommandId::Redo)->isEnabled());
    }

    void duplicateTitles() {
        Program p;
        // The file must exist before start(), which receives it as an argument, so it's placed in
        // the system's temporary folder and removed at the end.
        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("a.png"));
        QVERIFY(writeImage(path, testPicture(5, 5), kit::kTypePng));
        QVERIFY(p.start({path}));
        CRavloDoc* source = p.activeDocument();
        // Both copies are made from the source, so the numbers count its copies: 1, then 2, and
        // not a copy of a copy.
        source->runCommand(CommandId::Duplicate);
        source->runCommand(CommandId::Duplicate);
        QCOMPARE(p.app().documents()[1]->title(), QStringLiteral("Copy 1 of a.png"));
        QCOMPARE(p.app().documents()[2]->title(), QStringLiteral("Copy 2 of a.png"));
        // A copy counts as modified from the start, though nothing has been edited in it.
        QVERIFY(p.app().documents()[2]->IsModified());
        QFile::remove(path);
    }

    void saveAsProposesAName() {
        Program p;
        QVERIFY(p.start());
        CRavloDoc* doc = p.activeDocument();
        // Pushing an undo step is enough to mark the document modified. The star this adds to the
        // title must not reach the proposed name, which is Ravlo1.bmp.
        doc->PushUndo();
        QCOMPARE(doc->title(), QStringLiteral("Ravlo1 * "));
        // An empty path makes DoSave ask for a name; cancelling the dialog makes it return false.
        withFileDialog([&] { QVERIFY(!doc->DoSave(QString(), true)); },
                       [](CFileDialogZ* d) {
                           QCOMPARE(d->windowTitle(), QStringLiteral("Save image file"));
                           QCOMPARE(QFileInfo(d->selectedFiles().first()).fileName(), QStringLiteral("Ravlo1.bmp"));
                           QCOMPARE(d->setup().filters.size(), size_t(std::count_if(fileTypeTable().begin(), fileTypeTable().end(), [](const FileTypeRow& r) { return r.canSave; })));
                       });
        // This title is not offered as a file name; the dialog falls back to UntitledImage.
        doc->setTitle(QStringLiteral("100% done"));
        withFileDialog([&] { QVERIFY(!doc->DoSave(QString(), true)); },
                       [](CFileDialogZ* d) {
                           QCOMPARE(QFileInfo(d->selectedFiles().first()).fileName(),
                                    QStringLiteral("UntitledImage.bmp"));
                       });
        // Accepting saves under the chosen name and remembers the filter's type.
        const QString target = p.dataPath(QStringLiteral("chosen.png"));
        withFileDialog([&] { QVERIFY(doc->DoSave(QString(), true)); },
                       [](CFileDialogZ* d) { d->selectNameFilter(d->nameFilters().at(4)); }, target);
        QVERIFY(QFile::exists(target));
        // Matches the zero-based position of the filter picked in the dialog, at(4).
        QCOMPARE(p.app().m_nDocType, 4);
        QCOMPARE(doc->title(), QStringLiteral("chosen.png"));
    }

    void recentFilesAndDroppedFiles() {
        Program p;
        QVERIFY(p.start());
        QStringList paths;
        // Two more files than the recent list keeps, so the oldest entries must fall out.
        for (int i = 0; i < 11; ++i) {
            paths << p.dataPath(QStringLiteral("r%1.bmp").arg(i));
            QVERIFY(writeImage(paths.last(), testPicture(4, 4), kit::kTypeBmp));
        }
        // Dropped files open as documents and go to the recent-file list, newest first, nine kept.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QVERIFY(p.frame().acceptDrops());
        p.frame().openDroppedFiles(&data);
        // Eleven dropped files plus the document that was open after start().
        QCOMPARE(int(p.app().documents().size()), 12);
        const QStringList recent = Settings::recentFiles();
        QCOMPARE(recent.size(), 9);
        QCOMPARE(recent.first(), QFileInfo(paths.last()).absoluteFilePath());
        // The File menu lists them.
        p.frame().rebuildMenus();
        QStringList entries;
        // Recent entries are recognised by the command number in the action's data: nine
        // consecutive numbers from RecentFile1. Only actions directly in a top-level menu are
        // looked at, not those in submenus.
        for (QAction* menu : p.frame().menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->data().toInt() >= commandNumber(CommandId::RecentFile1) && a->data().toInt() < commandNumber(CommandId::RecentFile1) + 9) entries << a->text();
        QCOMPARE(entries.size(), 9);
        QVERIFY(entries.first().startsWith(QStringLiteral("&1 ")));
    }

    void fileDialogSetupAndPreview() {
        Program p;
        QVERIFY(p.start());
        {
            // The type number passed in isn't used as the filter position: 19 gives start filter
            // 1, while the default suffix is still that of the type.
            CFileDialogZ raw(false, QString(), 19);
            QCOMPARE(raw.setup().startFilter, 1);
            QCOMPARE(raw.defaultSuffix(), QStringLiteral("nef"));
            CFileDialogZ first(false, QString(), 0);
            QCOMPARE(first.selectedNameFilter(), QStringLiteral("BMP files (*.bmp)"));
            QCOMPARE(first.defaultSuffix(), QStringLiteral("bmp"));
        }
        CFileDialogZ open(true, QString(), -1);
        QCOMPARE(open.windowTitle(), QStringLiteral("Open image file"));
        // Opening offers the rows with canOpen, where the save dialog counts those with canSave.
        // The cast gives both sides one type, which QCOMPARE needs.
        QCOMPARE(open.nameFilters().size(), qsizetype(std::count_if(fileTypeTable().begin(), fileTypeTable().end(), [](const FileTypeRow& r) { return r.canOpen; })));
        QVERIFY(open.previewPane());
        const QString wide = p.dataPath(QStringLiteral("wide.bmp"));
        QVERIFY(writeImage(wide, testPicture(1000, 500), kit::kTypeBmp));
        // Sets the preview area by hand, since the dialog hasn't been shown. Fitting 1000 x 500
        // into 200 x 200 scales by 0.2 and keeps the proportions, hence 200 x 100 below.
        open.m_rcPicture = QRect(0, 0, 200, 200);
        open.selectionChanged(wide);
        QVERIFY(open.hasFile());
        QCOMPARE(open.preview().size(), QSize(200, 100));
        QCOMPARE(open.fileSize(), QFileInfo(wide).size());
        const QString broken = p.dataPath(QStringLiteral("broken.png"));
        testutil::writeFile(broken.toStdString(), {1, 2, 3});
        // The preview of the previous file must go when the new one can't be read; otherwise the
        // pane would show the wrong picture.
        open.selectionChanged(broken);
        QVERIFY(open.preview().isNull());
        // Changing folder or filter drops the chosen file, so the selection has to be made again
        // before the rendering below.
        open.folderOrFilterChanged();
        QVERIFY(!open.hasFile());
        // The dialog with its pane, rendered for a look.
        open.resize(800, 600);
        open.selectionChanged(wide);
        // Written to the current directory and left there for a person to view; the test checks
        // only that rendering and saving succeed.
        QVERIFY(open.grab().toImage().save(QDir::current().filePath(QStringLiteral("ravlo-open-dialog.png"))));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DocumentsTest)
#include "tst_documents.moc"
