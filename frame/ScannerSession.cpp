/*
 * Drives a scanner through SANE, from the device list to finished pages. The library is started on
 * first need and left in the destructor, after the device is closed. Opening stores a handle that
 * the option calls and the scan share, and options are looked up by name again at each access,
 * since a change to one can alter the others. A scan reads page after page, gathers the frames of
 * each, has them made into an image and gives that to the caller, then ends the whole batch with
 * one sane_cancel.
 */
#include "frame/ScannerSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include "frame/ScanImage.h"

namespace ravlo {
namespace {

// The most bytes asked for in one read. Progress is reported, and can cancel, after each read.
constexpr int kReadChunk = 64 * 1024;
constexpr int kCommonResolutions[] = {50, 75, 100, 150, 200, 300, 400, 600, 1200};

SANE_Handle handleOf(void* handle) { return static_cast<SANE_Handle>(handle); }

QString statusText(SANE_Status status) { return QString::fromUtf8(sane_strstatus(status)); }

// The option's number and description, or 0 when the device has no active option of that name.
SANE_Int findOption(SANE_Handle handle, const char* name, const SANE_Option_Descriptor*& found) {
    // Option 0 holds the option count in SANE, so the search starts at 1 and 0 is free to mean
    // "not found". A null descriptor marks the end of the options.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (!d) return 0;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) {
            found = d;
            return i;
        }
    }
}

// Fixed-point words carry 16 fraction bits: 6553600 stands for 100.0.
double toNumber(const SANE_Option_Descriptor& d, SANE_Word word) {
    return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
}

bool readNumber(SANE_Handle handle, const char* name, double& value, const SANE_Option_Descriptor** desc = nullptr) {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int n = findOption(handle, name, d);
    if (!n || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < SANE_Int(sizeof(SANE_Word))) return false;
    // An option can be an array, and SANE writes all d->size bytes of it, so the buffer must hold
    // them all although only the first word is used.
    std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word));
    if (sane_control_option(handle, n, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD) return false;
    value = toNumber(*d, words[0]);
    if (desc) *desc = d;
    return true;
}

bool readWord(SANE_Handle handle, const char* name, QString& value, QStringList& choices) {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int n = findOption(handle, name, d);
    if (!n || d->type != SANE_TYPE_STRING || d->size <= 0) return false;
    // The extra zero byte keeps the text terminated even if the device fills all d->size bytes.
    std::vector<char> text(size_t(d->size) + 1, 0);
    if (sane_control_option(handle, n, SANE_ACTION_GET_VALUE, text.data(), nullptr) != SANE_STATUS_GOOD) return false;
    value = QString::fromUtf8(text.data());
    choices.clear();
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) choices.append(QString::fromUtf8(*s));
    return true;
}

// Gives text that setOption can parse back, with a point in every locale: 215.9 becomes "215.900".
QString format(double value) { return QString::number(value, 'f', 3); }

ScanFormat formatOf(SANE_Frame frame) {
    switch (frame) {
    case SANE_FRAME_RGB: return ScanFormat::Rgb;
    case SANE_FRAME_RED: return ScanFormat::Red;
    case SANE_FRAME_GREEN: return ScanFormat::Green;
    case SANE_FRAME_BLUE: return ScanFormat::Blue;
    default: return ScanFormat::Grey;
    }
}

}  // namespace

ScannerSession::ScannerSession() = default;

ScannerSession::~ScannerSession() {
    // The handle must be closed first, as it is no longer valid after sane_exit.
    close();
    if (m_initialised) sane_exit();
}

bool ScannerSession::init() {
    // A failed start is tried again at the next call; after a success sane_init is not repeated.
    if (!m_initialised) m_initialised = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD;
    return m_initialised;
}

QList<ScannerDevice> ScannerSession::devices() {
    QList<ScannerDevice> list;
    const SANE_Device** found = nullptr;
    if (!init() || sane_get_devices(&found, SANE_FALSE) != SANE_STATUS_GOOD || !found) return list;
    // The null-terminated list and its strings belong to SANE, so the texts are copied into the
    // result.
    for (const SANE_Device** d = found; *d; ++d)
        list.append({QString::fromUtf8((*d)->name),
                     QStringLiteral("%1 %2 (%3)").arg(QString::fromUtf8((*d)->vendor), QString::fromUtf8((*d)->model),
                                                      QString::fromUtf8((*d)->type))});
    return list;
}

void ScannerSession::chooseDevice(const QString& name) {
    // Choosing the same device again leaves it open. Another name closes the old device, and the
    // new one is opened only by the next open.
    if (name == m_chosen) return;
    close();
    m_chosen = name;
}

bool ScannerSession::open(QString& error) {
    if (m_handle) return true;
    if (m_chosen.isEmpty()) {
        const QList<ScannerDevice> list = devices();
        if (list.isEmpty()) return false;
        // The first device found becomes the chosen one, so later openings go to it without
        // listing the devices again.
        m_chosen = list.first().name;
    }
    // Needed when the name came from chooseDevice, because then devices() may not have started
    // SANE.
    if (!init()) return false;
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(m_chosen.toUtf8().constData(), &handle);
    if (status != SANE_STATUS_GOOD) {
        error = QStringLiteral("The scanner %1 cannot be opened: %2").arg(m_chosen, statusText(status));
        return false;
    }
    m_handle = handle;
    return true;
}

void ScannerSession::close() {
    if (m_handle) sane_close(handleOf(m_handle));
    m_handle = nullptr;
}

// Reads the device's present state. With no open device, or for options it lacks, the fields keep
// their defaults.
ScanOptions ScannerSession::options() {
    ScanOptions o;
    SANE_Handle h = handleOf(m_handle);
    if (!h) return o;
    readWord(h, SANE_NAME_SCAN_MODE, o.mode, o.modes);
    readWord(h, SANE_NAME_SCAN_SOURCE, o.source, o.sources);
    double resolution = 0;
    const SANE_Option_Descriptor* d = nullptr;
    if (readNumber(h, SANE_NAME_SCAN_RESOLUTION, resolution, &d)) {
        o.hasResolution = true;
        o.resolution = int(std::lround(resolution));
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // Element 0 of a SANE word list is the number of values that follow: {3, 75, 150, 300}
            // offers three.
            for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
                o.resolutions.append(int(std::lround(toNumber(*d, d->constraint.word_list[i]))));
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const double lo = toNumber(*d, d->constraint.range->min), hi = toNumber(*d, d->constraint.range->max);
            // A range could hold hundreds of values, so only the usual steps inside it are
            // offered: 75 to 600 gives 75, 100, 150, 200, 300, 400 and 600.
            for (int r : kCommonResolutions)
                if (r >= lo && r <= hi) o.resolutions.append(r);
        }
        // The current value is in the list even when it is none of the usual steps, such as 240.
        if (!o.resolutions.contains(o.resolution)) o.resolutions.append(o.resolution);
        std::sort(o.resolutions.begin(), o.resolutions.end());
    }
    const SANE_Option_Descriptor* area = nullptr;
    // All four corners must be readable for an area to count. The bounds come from the left
    // coordinate's descriptor alone and serve for all of them.
    o.hasArea = readNumber(h, SANE_NAME_SCAN_TL_X, o.left, &area) && readNumber(h, SANE_NAME_SCAN_TL_Y, o.top) &&
                readNumber(h, SANE_NAME_SCAN_BR_X, o.right) && readNumber(h, SANE_NAME_SCAN_BR_Y, o.bottom);
    if (o.hasArea && area->constraint_type == SANE_CONSTRAINT_RANGE) {
        o.areaMin = toNumber(*area, area->constraint.range->min);
        o.areaMax = toNumber(*area, area->constraint.range->max);
    } else if (o.hasArea) {
        // Without a range the lower bound stays 0 and the upper one is at least 1000, or more if a
        // corner already lies beyond that.
        o.areaMax = std::max({o.right, o.bottom, 1000.0});
    }
    return o;
}

bool ScannerSession::setOption(const char* name, const QString& value, QString& error) {
    SANE_Handle h = handleOf(m_handle);
    const SANE_Option_Descriptor* d = nullptr;
    // A closed device also yields 0 and so ends in the "no setting" message below.
    const SANE_Int n = h ? findOption(h, name, d) : 0;
    if (!n || !SANE_OPTION_IS_SETTABLE(d->cap)) {
        error = QStringLiteral("The scanner %1 has no setting \"%2\".").arg(m_chosen, QString::fromUtf8(name));
        return false;
    }
    // Types not handled below, such as buttons, keep this status and are reported as refused.
    SANE_Status status = SANE_STATUS_INVAL;
    if (d->type == SANE_TYPE_STRING) {
        // The buffer has the size the device declares, and its last byte stays zero: with a size
        // of 8, at most 7 bytes of the value are sent and the rest is cut off.
        std::vector<char> text(size_t(std::max<SANE_Int>(d->size, 1)), 0);
        const QByteArray utf8 = value.toUtf8();
        std::copy_n(utf8.constData(), std::min<size_t>(size_t(utf8.size()), text.size() - 1), text.begin());
        status = sane_control_option(h, n, SANE_ACTION_SET_VALUE, text.data(), nullptr);
    } else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED || d->type == SANE_TYPE_BOOL) {
        bool ok = false;
        // A switch accepts any text: "yes" or "1" turns it on, everything else off. Only the
        // numeric types can fail to parse.
        const double number = d->type == SANE_TYPE_BOOL
                                  ? ((ok = true), (value == QLatin1String("yes") || value == QLatin1String("1") ? 1.0 : 0.0))
                                  : value.toDouble(&ok);
        if (!ok) {
            error = QStringLiteral("\"%1\" is not a number for the scanner's setting \"%2\".").arg(value, QString::fromUtf8(name));
            return false;
        }
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(number) : SANE_Word(std::lround(number));
        status = sane_control_option(h, n, SANE_ACTION_SET_VALUE, &word, nullptr);
    }
    if (status != SANE_STATUS_GOOD) {
        error = QStringLiteral("The scanner %1 refuses %2 = %3: %4").arg(m_chosen, QString::fromUtf8(name), value, statusText(status));
        return false;
    }
    return true;
}

// A refused setting does not stop the later ones. A later refusal overwrites the message of an
// earlier one, and success does not clear it.
void ScannerSession::apply(const ScanOptions& o, QString& error) {
    // Source and mode first: they can change which resolutions and areas are offered.
    if (!o.source.isEmpty()) setOption(SANE_NAME_SCAN_SOURCE, o.source, error);
    if (!o.mode.isEmpty()) setOption(SANE_NAME_SCAN_MODE, o.mode, error);
    if (o.hasResolution) setOption(SANE_NAME_SCAN_RESOLUTION, QString::number(o.resolution), error);
    if (o.hasArea) {
        setOption(SANE_NAME_SCAN_TL_X, format(o.left), error);
        setOption(SANE_NAME_SCAN_TL_Y, format(o.top), error);
        setOption(SANE_NAME_SCAN_BR_X, format(o.right), error);
        setOption(SANE_NAME_SCAN_BR_Y, format(o.bottom), error);
    }
}

// Decides whether scan goes on after the first page. A device without a source option counts as
// having no feeder.
bool ScannerSession::feederSelected() {
    QString source;
    QStringList choices;
    if (!readWord(handleOf(m_handle), SANE_NAME_SCAN_SOURCE, source, choices)) return false;
    return source.contains(QLatin1String("feeder"), Qt::CaseInsensitive) ||
           source.contains(QLatin1String("ADF"), Qt::CaseInsensitive);
}

// Reads one page, which can take several frames, as with scanners that deliver red, green and blue
// in separate passes. Each frame needs its own sane_start. On a null result `status` tells scan
// why.
std::unique_ptr<kit::Image> ScannerSession::scanPage(const Progress& progress, int pageNumber, int& status) {
    SANE_Handle h = handleOf(m_handle);
    std::vector<ScanFrame> frames;
    std::vector<SANE_Byte> buffer(kReadChunk);
    for (;;) {
        status = sane_start(h);
        if (status != SANE_STATUS_GOOD) return nullptr;
        SANE_Parameters p;
        // SANE guarantees exact parameters only once the frame has been started, so they are asked
        // for here and not before.
        status = sane_get_parameters(h, &p);
        if (status != SANE_STATUS_GOOD) return nullptr;
        ScanFrame frame;
        frame.format = formatOf(p.format);
        frame.depth = p.depth;
        frame.bytesPerLine = p.bytes_per_line;
        frame.pixelsPerLine = p.pixels_per_line;
        // SANE reports -1 lines when the height is not known in advance. Then `expected` is 0,
        // nothing is reserved and the progress stays at 0.
        const size_t expected = p.lines > 0 ? size_t(p.lines) * size_t(p.bytes_per_line) : 0;
        if (expected) frame.data.reserve(expected);
        for (;;) {
            SANE_Int length = 0;
            status = sane_read(h, buffer.data(), SANE_Int(buffer.size()), &length);
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) return nullptr;
            // A read may return fewer bytes than asked for, so only `length` bytes are taken.
            frame.data.insert(frame.data.end(), buffer.begin(), buffer.begin() + length);
            // 150000 of 600000 bytes give 25. The limit of 100 covers a device that sends more
            // than it announced, and the count starts anew with each frame.
            const int percent = expected ? int(std::min<size_t>(100, frame.data.size() * 100 / expected)) : 0;
            if (progress && !progress(pageNumber, percent)) {
                status = SANE_STATUS_CANCELLED;
                return nullptr;
            }
        }
        frames.push_back(std::move(frame));
        if (p.last_frame) break;
    }
    double dpi = 0;
    // If the resolution cannot be read, dpi stays 0 and pageImage sets none.
    readNumber(h, SANE_NAME_SCAN_RESOLUTION, dpi);
    status = SANE_STATUS_GOOD;
    std::unique_ptr<kit::Image> image = pageImage(frames, int(std::lround(dpi)));
    // Frames that were read well but make no picture must not pass as good, or scan would report
    // an error with a status of success.
    if (!image) status = SANE_STATUS_INVAL;
    return image;
}

int ScannerSession::scan(const PageSink& page, const Progress& progress, QString& error) {
    if (!open(error)) return 0;
    // Asked once, before the first page, and kept for the whole batch.
    const bool feeder = feederSelected();
    int pages = 0;
    for (;;) {
        int status = SANE_STATUS_GOOD;
        std::unique_ptr<kit::Image> image = scanPage(progress, pages + 1, status);
        if (!image) {
            // An emptied feeder ends a batch; it is worth a word only when nothing was scanned.
            const bool quiet = status == SANE_STATUS_CANCELLED || (status == SANE_STATUS_NO_DOCS && pages > 0);
            if (!quiet) error = QStringLiteral("The scanner %1 reports: %2").arg(m_chosen, statusText(SANE_Status(status)));
            break;
        }
        page(std::move(image));
        ++pages;
        // Without a feeder the next sane_start would scan the same sheet again, and the loop would
        // not end by itself.
        if (!feeder) break;
    }
    // Reached after success, error and cancelling alike. SANE needs this call to end the scan
    // before a new one; the device itself stays open.
    sane_cancel(handleOf(m_handle));
    return pages;
}

}  // namespace ravlo
