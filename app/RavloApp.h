// The application object: start-up, the profile values every document shares, the parameter
// set of the image commands, the list of open documents, and the commands that need no document.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "document/DocumentHost.h"
#include "document/core/CommandTarget.h"
#include "document/core/ParameterStore.h"
#include "kit/TextInfo.h"

class QPrinter;

namespace ravlo {

class CRavloDoc;
class CMainFrame;
class ScannerSession;

class CRavloApp : public QObject, public DocumentHost, public CommandTarget {
    Q_OBJECT
public:
    CRavloApp();
    ~CRavloApp() override;
    static CRavloApp* instance();

    // Start-up in the described order; false when the program must end.
    bool InitInstance(const QStringList& arguments);

    // Documents in creation order ("document order").
    const QList<CRavloDoc*>& documents() const { return m_documents; }
    // A new document with the blank image, or the file's document; null on failure.
    CRavloDoc* OpenDocumentFile(const QString& path = QString());
    // Closes a document without asking (its windows go too).
    void closeDocument(CRavloDoc* doc);
    CRavloDoc* activeDocument() const;

    // Shows the image file dialog; true on OK. `type` is read and updated.
    bool PromptImageFile(QString& fileName, bool open, int& type);

    // The commands that need no document.
    bool hasHandler(CommandId id) const override;
    void runCommand(CommandId id) override;

    // What documents ask of the program.
    QMessageBox::StandardButton message(const QString& text, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) override;
    void postMessage(const QString& text) override;
    ParameterStore& parameters() override { return m_params; }
    QWidget* dialogParent() override;
    bool promptSaveName(QString& name, int& type) override;
    void addRecentFile(const QString& path) override;
    void setStatusText(int pane, const QString& text) override;
    CRavloDoc* newDocument() override { return OpenDocumentFile(); }
    int takeNewDocumentNumber() override { return m_nNewDocCounter++; }

    void OnFileNew();
    void OnFileOpen();
    void OnCloseAll();
    void OnAppAbout();
    void OnOptions();
    void OnFilePrintSetup();
    // New documents from outside the program (NewImageSources.cpp).
    void OnEditPaste();
    void OnCapture();
    void OnSelectSource();
    void OnAcquire();
    ScannerSession& scanner();
    // A new document holding `image` (kept blank without one), titled `title` with the next
    // number of made documents in place of %1.
    CRavloDoc* newDocumentWith(std::unique_ptr<kit::Image> image, const QString& title);

    CMainFrame* mainFrame() const { return m_pMainFrame.get(); }
    QPrinter* printer();

    int m_nNewDocCounter = 1;
    int m_nDocType = 0;
    QString m_clipboardFormat = QStringLiteral("application/x-ravlo-image");
    float m_fJpegQuality = 90.0f;
    int m_nJpegOptions = 0;
    int m_nRawOptions = 0;
    kit::TextInfo m_textInfo;
    ParameterStore m_params;
    int m_nMenuStyle = 1;
    int m_nDocumentNumber = 0;  // for the default titles "Ravlo1", "Ravlo2", ...

private:
    void readTextToolSettings();
    void detachDocument(CRavloDoc* doc);

    std::unique_ptr<CMainFrame> m_pMainFrame;
    QList<CRavloDoc*> m_documents;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<ScannerSession> m_scanner;
};

inline CRavloApp* theApp() { return CRavloApp::instance(); }

}  // namespace ravlo
