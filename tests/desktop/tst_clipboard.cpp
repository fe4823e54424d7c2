// Copy, Paste and PasteTo inside one program: the formats Copy offers, what a paste keeps,
// pictures other programs offer, and when the paste commands are enabled.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "ClipboardPictures.h"
#include "DesktopTestSupport.h"
#include "ToolTestSupport.h"
#include "view/FloatImage.h"
#include "view/RavloView.h"
#include "document/Clipboard.h"
#include "kit/ImageDump.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

QAction* commandAction(Program& p, CommandId id) {
    p.frame().updateCommandStates();
    return p.frame().action(id);
}

void putOnClipboard(const QString& format, const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    QApplication::processEvents();
}

}  // namespace

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    void plainPictureGoesAsBmpAndPngOnly() {
        Program p;
        QVERIFY(p.start());
        const kit::Image picture = testPicture(13, 7);
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(picture));
        p.frame().onCommand(CommandId::Copy);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->formats().contains(QString::fromLatin1(kRavloImageMime)), false);
        // Both standard forms hold the same picture.
        for (const char* format : {kBmpMime, kPngMime}) {
            const QByteArray bytes = data->data(QString::fromLatin1(format));
            kit::Image decoded;
            QVERIFY2(decoded.decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), format);
            QCOMPARE(pictureDifference(decoded, picture), QString());
        }
    }

    // The dump carries what the standard forms lose; the selection's box is what is copied.
    void pasteKeepsPaletteAlphaSelectionAndTransparency() {
        Program p;
        QVERIFY(p.start());
        const kit::Image picture = richPicture();
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(picture));
        p.frame().onCommand(CommandId::Copy);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(kRavloImageMime)));

        QString error;
        const std::unique_ptr<kit::Image> expected = copySource(picture, error);
        QVERIFY(expected);
        QCOMPARE(expected->width(), 5u);
        QCOMPARE(expected->height(), 3u);
        for (int n = 1; n <= 2; ++n) {
            QVERIFY(commandAction(p, CommandId::Paste)->isEnabled());
            p.frame().onCommand(CommandId::Paste);
            CRavloDoc* pasted = p.activeDocument();
            QCOMPARE(pasted->title(), QStringLiteral("Clipboard Image %1").arg(n));
            QCOMPARE(pictureDifference(*pasted->GetImage(), *expected), QString());
        }
        QVERIFY(p.messages.isEmpty());
    }

    void picturesOfOtherProgramsPaste() {
        Program p;
        QVERIFY(p.start());
        kit::Image picture = testPicture(11, 4);
        for (uint32_t type : {kit::kTypePng, kit::kTypeBmp, kit::kTypeJpg}) {
            std::vector<uint8_t> bytes;
            QVERIFY(kit::Image(picture).encode(bytes, type));
            const QString format = type == kit::kTypePng ? QStringLiteral("image/png")
                                 : type == kit::kTypeBmp ? QStringLiteral("image/bmp")
                                                         : QStringLiteral("image/jpeg");
            putOnClipboard(format, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
            p.frame().onCommand(CommandId::Paste);
            const kit::Image* pasted = p.activeDocument()->GetImage();
            QCOMPARE(pasted->width(), 11u);
            QCOMPARE(pasted->height(), 4u);
            if (type != kit::kTypeJpg) QCOMPARE(pictureDifference(*pasted, picture), QString());
        }
    }

    // An enhanced metafile is drawn on white at its bounds' size divided by 2.54, cut to whole
    // pixels: 256 x 128 device units give 100 x 50 (254 would give 99, as 254 / 2.54 comes out a
    // hair below 100). A Windows metafile pastes at its own size.
    void metafilesPaste() {
        Program p;
        QVERIFY(p.start());
        QByteArray emf;
        auto put32 = [](QByteArray& out, int32_t v) {
            for (int i = 0; i < 4; ++i) out.append(char(uint32_t(v) >> (8 * i)));
        };
        // Header: bounds 256 x 128, frame 67.2 x 33.6 mm on a 96 dpi device; then a solid red
        // brush, the null pen, the left half as a rectangle, and the end.
        for (int32_t v : {1, 88, 0, 0, 256, 128, 0, 0, 6720, 3360, 0x464D4520, 0x10000, 88 + 24 + 12 + 12 + 24 + 20, 6,
                          2, 0, 0, 0, 960, 960, 254, 254})
            put32(emf, v);
        for (int32_t v : {39, 24, 1, 0, 0x0000FF, 0, 37, 12, 1, 37, 12, int32_t(0x80000008), 43, 24, 0, 0, 127, 127,
                          14, 20, 0, 16, 20})
            put32(emf, v);
        for (const char* format : {"image/emf", "image/x-emf"}) {
            putOnClipboard(QString::fromLatin1(format), emf);
            QVERIFY(commandAction(p, CommandId::Paste)->isEnabled());
            p.frame().onCommand(CommandId::Paste);
            const kit::Image* pasted = p.activeDocument()->GetImage();
            QCOMPARE(pasted->width(), 100u);
            QCOMPARE(pasted->height(), 50u);
            QCOMPARE(pasted->type(), uint32_t(kit::kTypeWmf));
            QCOMPARE(pasted->pixelColor(20, 25, false), kit::rgb(255, 0, 0));
            QCOMPARE(pasted->pixelColor(80, 25, false), kit::rgb(255, 255, 255));
        }

        // Placeable: a box of 1000 x 500 units at 1000 an inch, its left half red.
        QByteArray wmf;
        auto put16 = [&wmf](uint16_t v) { wmf.append(char(v & 0xFF)).append(char(v >> 8)); };
        const uint16_t placeable[] = {0xCDD7, 0x9AC6, 0, 0, 0, 1000, 500, 1000, 0, 0};
        uint16_t sum = 0;
        for (uint16_t w : placeable) put16(w), sum ^= w;
        put16(sum);
        // Header: 52 words in all, two objects, the longest record 8 words.
        for (uint16_t w : {1, 9, 0x300, 52, 0, 2, 8, 0, 0}) put16(w);
        for (uint16_t w : {5, 0, 0x020B, 0, 0, 5, 0, 0x020C, 500, 1000, 7, 0, 0x02FC, 0, 0x00FF, 0, 0, 4, 0, 0x012D, 0,
                           8, 0, 0x02FA, 5, 0, 0, 0, 0, 4, 0, 0x012D, 1, 7, 0, 0x041B, 500, 500, 0, 0, 3, 0, 0})
            put16(w);
        putOnClipboard(QStringLiteral("image/x-wmf"), wmf);
        p.frame().onCommand(CommandId::Paste);
        const kit::Image* pasted = p.activeDocument()->GetImage();
        QCOMPARE(pasted->width(), 96u);
        QCOMPARE(pasted->height(), 48u);
        QCOMPARE(pasted->pixelColor(20, 24, false), kit::rgb(255, 0, 0));
        QCOMPARE(pasted->pixelColor(76, 24, false), kit::rgb(255, 255, 255));
    }

    // Without a picture on the clipboard neither paste command runs; damaged data pastes nothing.
    void pasteNeedsAPicture() {
        Program p;
        QVERIFY(p.start());
        putOnClipboard(QStringLiteral("text/plain"), "just text");
        QVERIFY(!commandAction(p, CommandId::Paste)->isEnabled());
        QVERIFY(!commandAction(p, CommandId::PasteTo)->isEnabled());
        const int documents = int(p.app().documents().size());
        p.frame().onCommand(CommandId::Paste);
        QCOMPARE(int(p.app().documents().size()), documents);

        putOnClipboard(QString::fromLatin1(kRavloImageMime), QByteArray(300, '\x07'));
        kit::Image out;
        QVERIFY(!readClipboard(out));
        p.frame().onCommand(CommandId::Paste);  // a new document that keeps its blank picture
        QCOMPARE(p.activeDocument()->title(), QStringLiteral("Clipboard Image 1"));
        QCOMPARE(p.activeDocument()->GetImage()->width(), 320u);
    }

    // PasteTo floats the picture at the window's top left; nothing changes until the user drops
    // it with a click, which is one undo step. A second PasteTo while it floats does nothing.
    void pasteToFloatsThePictureUntilItIsDropped() {
        ToolBench b;
        QVERIFY(b.start(whitePicture(200, 150)));
        kit::Image picture(3, 2, 24);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) picture.setPixelColor(x, y, kit::Rgb{0, 0, uint8_t(100 + 10 * x), 0});
        QGuiApplication::clipboard()->setMimeData(clipboardData(picture).release());
        QApplication::processEvents();
        QVERIFY(commandAction(b.program, CommandId::PasteTo)->isEnabled());
        b.command(CommandId::PasteTo);
        FloatImage& floating = b.view->tools().floatImage();
        QVERIFY(floating.isShown());
        QCOMPARE(floating.pos(), QPoint(0, 0));
        QCOMPARE(floating.size(), QSize(3, 2));
        QCOMPARE(b.undoCount(), 0);
        QCOMPARE(b.colour(0, 0), 0xFFFFFFu);

        kit::Image other(5, 5, 24);
        QGuiApplication::clipboard()->setMimeData(clipboardData(other).release());
        QApplication::processEvents();
        b.command(CommandId::PasteTo);
        QCOMPARE(floating.size(), QSize(3, 2));

        click(b.viewport(), {150, 100});
        QVERIFY(!floating.isShown());
        QCOMPARE(b.undoCount(), 1);
        QCOMPARE(b.colour(2, 0), 120u);  // the picture's top row meets the image's top row
        QCOMPARE(b.colour(0, 1), 100u);
        QCOMPARE(b.colour(3, 0), 0xFFFFFFu);
        QCOMPARE(b.colour(0, 2), 0xFFFFFFu);
    }
};

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
