// The clipboard between programs on a real X server: a copy in one Ravlo pastes in a second
// one with everything kept, pictures of other programs (xclip) paste, and other programs read
// Ravlo's copy.
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include "kit/codecs/FileTypes.h"
#include "tests/desktop/ClipboardPictures.h"
#include "tests/desktop/DesktopTestSupport.h"
#include "document/Clipboard.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// Runs a program to its end while this one keeps answering clipboard requests.
QByteArray runServing(const QString& program, const QStringList& arguments) {
    // Returns what the program wrote to its standard output, or nothing when it could not start.
    // After the 20 s limit it returns whatever has arrived by then, and the QProcess destructor
    // ends a program that is still running.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    // On X11 the clipboard's owner hands over the data itself when asked. A blocking
    // waitForFinished would stop this process's event loop, so a reader such as xclip would wait
    // for an answer that never comes. Short qWait slices keep the loop turning.
    for (QDeadlineTimer deadline(20000); process.state() != QProcess::NotRunning && !deadline.hasExpired();)
        QTest::qWait(20);
    return process.readAllStandardOutput();
}

kit::Image decoded(const QByteArray& bytes) {
    kit::Image image;
    // The result is not passed on, so callers check the decoded picture against what they expect.
    image.decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return image;
}

}  // namespace

class ClipboardX11Test : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes QTest skip the remaining tests. They need the xcb platform because
    // xclip and the peer meet this process only through the X server's clipboard.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void copyInOneRavloPastesInAnother() {
        QProcess peer;
        // The peer's errors show up in this test's own error output, while its standard output
        // stays readable for the "ready" line.
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QStringLiteral(RAVLO_CLIPBOARD_PEER), {});
        QVERIFY(peer.waitForStarted());
        QVERIFY(peer.waitForReadyRead(60000));
        QCOMPARE(peer.readLine().trimmed(), QByteArray("ready"));

        Program p;
        QVERIFY(p.start());
        // News of a clipboard owner comes in as X events, so the check is repeated with the event
        // loop running.
        QTRY_VERIFY_WITH_TIMEOUT(clipboardOffersPicture(), 10000);
        p.frame().onCommand(CommandId::Paste);
        QString error;
        // The expected picture is built here, not fetched from the peer. copySource cuts
        // richPicture to its selection box: columns 2..6 and rows 1..3 give 5 x 3 pixels.
        const std::unique_ptr<kit::Image> expected = copySource(richPicture(), error);
        QCOMPARE(p.activeDocument()->title(), QStringLiteral("Clipboard Image 1"));
        QCOMPARE(pictureDifference(*p.activeDocument()->GetImage(), *expected), QString());

        // The peer's input is closed only after the paste has been compared, since an X clipboard
        // owner must stay alive while others read from it.
        peer.closeWriteChannel();
        QVERIFY(peer.waitForFinished(30000));
        QCOMPARE(peer.exitCode(), 0);
    }

    void pictureOfAnotherProgramPastes() {
        Program p;
        QVERIFY(p.start());
        const kit::Image picture = testPicture(21, 9);
        const QString file = p.dataPath(QStringLiteral("other.png"));
        QVERIFY(writeImage(file, picture, kit::kTypePng));
        // xclip stays in the background serving the picture until another program takes over.
        QVERIFY(QProcess::startDetached(QStringLiteral("xclip"),
                                        {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                         QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file}));
        // The picture is xclip's once the clipboard offers PNG alone (the earlier owners offered more).
        auto offersXclipsPicture = [] {
            // Asked afresh on each try, because the data object can change when the clipboard gets
            // a new owner.
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return clipboardOffersPicture() && data && data->hasFormat(QStringLiteral("image/png")) &&
                   !data->hasFormat(QString::fromLatin1(kBmpMime));
        };
        QTRY_VERIFY_WITH_TIMEOUT(offersXclipsPicture(), 10000);
        p.frame().onCommand(CommandId::Paste);
        // PNG is lossless, so the 21 x 9 picture must come back with no difference at all.
        QCOMPARE(pictureDifference(*p.activeDocument()->GetImage(), picture), QString());
    }

    void otherProgramsReadRavlosCopy() {
        Program p;
        QVERIFY(p.start());
        p.activeDocument()->ReplaceImage(std::make_unique<kit::Image>(richPicture()));
        // The window's own events give the program the server time it claims the clipboard with.
        QVERIFY(QTest::qWaitForWindowExposed(&p.frame()));
        p.frame().onCommand(CommandId::Copy);
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        QVERIFY(p.messages.isEmpty());
        // TARGETS is the standard X request for the list of formats the owner offers. This process
        // is the owner, so xclip has to run through runServing.
        const QByteArray targets = runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                                        QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")});
        // On failure the whole list xclip printed is shown.
        for (const char* format : {kBmpMime, kPngMime, kRavloImageMime}) QVERIFY2(targets.contains(format), targets.constData());

        QString error;
        const std::unique_ptr<kit::Image> expected = copySource(richPicture(), error);
        const QByteArray bmp = runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                                    QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("image/bmp")});
        const kit::Image fromBmp = decoded(bmp);
        QCOMPARE(fromBmp.width(), expected->width());
        // The BMP must hold the selected part's pixel data byte for byte.
        QVERIFY(std::memcmp(fromBmp.bits(), expected->bits(), expected->imageSize()) == 0);
        const QByteArray png = runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                                    QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("image/png")});
        const kit::Image fromPng = decoded(png);
        QCOMPARE(fromPng.width(), expected->width());
        QCOMPARE(fromPng.height(), expected->height());
        // For the PNG only the size and the presence of alpha are checked, not the pixel values.
        QVERIFY(fromPng.hasAlpha());
    }
};

QTEST_MAIN(ClipboardX11Test)
#include "tst_clipboard_x11.moc"
