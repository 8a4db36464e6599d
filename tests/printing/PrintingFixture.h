#pragma once
// What the printing suites share: a canvas that records what is drawn with fixed device values
// and font metrics, a printer that keeps the raw documents, the printer errors as recorded boxes,
// and host messages built field by field (header in processor order, body most-significant
// byte first).
#include "printing/COTPrintHandler.h"
#include "printing/CPrinterAccess.h"
#include "printing/PrintCanvas.h"
#include "printing/PrintSwitches.h"
#include "platform/KzMessageBox.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kztest {

struct DrawnText {
    int page = 0;
    int x = 0;
    int y = 0;
    QString text;
    PrintFontSpec font;
};

struct CanvasLog {
    std::vector<QString> documents;
    std::vector<DrawnText> texts;
    int pagesStarted = 0;
    int pagesEnded = 0;
    int docsEnded = 0;
    std::vector<DrawnText> OnPage(int page) const
    {
        std::vector<DrawnText> out;
        for (const DrawnText& t : texts)
            if (t.page == page)
                out.push_back(t);
        return out;
    }
    const DrawnText* Find(const QString& text) const
    {
        for (const DrawnText& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
};

// Metrics follow the selected font's height: the font's height in pixels (or `baseHeight`) plus
// `leading`, every character `charWidth` wide (`maxCharWidth` for the widest).
class RecordingCanvas : public PrintCanvas {
public:
    RecordingCanvas(std::shared_ptr<CanvasLog> log, PrintDeviceCaps caps, PrintTextMetrics base)
        : m_Log(std::move(log)), m_Caps(caps), m_Base(base)
    {
    }
    bool StartDoc(const QString& title) override
    {
        m_Log->documents.push_back(title);
        return !failStart;
    }
    bool StartPage() override
    {
        ++m_Log->pagesStarted;
        ++m_Page;
        return true;
    }
    bool EndPage() override
    {
        ++m_Log->pagesEnded;
        return true;
    }
    bool EndDoc() override
    {
        ++m_Log->docsEnded;
        return true;
    }
    PrintDeviceCaps Caps() const override { return m_Caps; }
    void SelectFont(const PrintFontSpec& font) override { m_Font = font; }
    PrintFontSpec SelectedFont() const override { return m_Font; }
    PrintTextMetrics Metrics() const override { return m_Base; }
    int TextWidth(const QString& text) const override { return static_cast<int>(text.size()) * m_Base.aveCharWidth; }
    void DrawText(int x, int y, const QString& text) override { m_Log->texts.push_back({m_Page, x, y, text, m_Font}); }

    bool failStart = false;

private:
    std::shared_ptr<CanvasLog> m_Log;
    PrintDeviceCaps m_Caps;
    PrintTextMetrics m_Base;
    PrintFontSpec m_Font;
    int m_Page = 0;
};

// The fixture is the printer: raw documents and drawn pages go to the test, and the boxes the
// printing code shows (its printer errors) are recorded.
class PrinterFixture : public ::testing::Test, public kz::PrinterDevice {
protected:
    struct RawDoc {
        QString name;
        QByteArray bytes;
    };

    bool SendRaw(const QString& name, const QByteArray& bytes) override
    {
        if (rawOverride)
            return rawOverride(name, bytes);
        std::lock_guard lock(mutex);
        raw.push_back({name, bytes});
        return rawWorks.load();
    }
    std::unique_ptr<PrintCanvas> OpenCanvas(const QString& queue) override
    {
        queues.push_back(queue);
        if (!printerPresent)
            return nullptr;
        return std::make_unique<RecordingCanvas>(canvas, caps, metrics);
    }

    void SetUp() override
    {
        canvas = std::make_shared<CanvasLog>();
        recorder = std::make_unique<kz::MessageBoxRecorder>();
        device = std::make_unique<kz::Installed<kz::PrinterDevice>>(this);
        g_bOnlinePrint = 1;
        g_bOnlinePrintTabular = 0;
        g_bOfflinePrintTabular = 0;
    }
    void TearDown() override
    {
        device.reset();
        recorder.reset();
        g_bOnlinePrint = 0;
        g_bOnlinePrintTabular = 0;
        g_bOfflinePrintTabular = 0;
    }
    std::vector<RawDoc> Raw()
    {
        std::lock_guard lock(mutex);
        return raw;
    }
    // The message boxes shown so far (not the dialogs).
    std::vector<QString> Errors() const
    {
        std::vector<QString> out;
        for (const kz::RecordedBox& box : recorder->boxes())
            if (!box.dialog)
                out.push_back(box.text);
        return out;
    }

    std::mutex mutex;
    std::vector<RawDoc> raw;
    std::vector<QString> queues;
    std::atomic<bool> rawWorks{true};
    // Takes every raw document in place of the recording above when set.
    std::function<bool(const QString&, const QByteArray&)> rawOverride;
    bool printerPresent = true;
    std::shared_ptr<CanvasLog> canvas;
    std::unique_ptr<kz::MessageBoxRecorder> recorder;
    std::unique_ptr<kz::Installed<kz::PrinterDevice>> device;
    // A sheet of 4900 x 6700 with a 50-pixel margin: printable 4800 x 6600.
    PrintDeviceCaps caps{4800, 6600, 600, 600, 4900, 6700, 50, 50};
    // Height 50, leading 2, widest character 30: cells of 30 x 45.
    PrintTextMetrics metrics{50, 2, 24, 30};
};

// Host messages: the header in processor order, the body most-significant byte first.
class HostMessage {
public:
    explicit HostMessage(std::size_t size) : bytes(size, 0) {}
    HostMessage& Code(int16_t code)
    {
        std::memcpy(&bytes[8], &code, sizeof code);
        return *this;
    }
    HostMessage& U16(std::size_t at, uint16_t v)
    {
        bytes[at] = static_cast<uint8_t>(v >> 8);
        bytes[at + 1] = static_cast<uint8_t>(v);
        return *this;
    }
    HostMessage& U32(std::size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return *this;
    }
    HostMessage& F64(std::size_t at, double d)
    {
        uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (56 - 8 * i));
        return *this;
    }
    HostMessage& Text(std::size_t at, const char* text, std::size_t width)
    {
        std::memset(&bytes[at], ' ', width);
        std::memcpy(&bytes[at], text, std::min(width, std::strlen(text)));
        return *this;
    }
    HostMessage& Byte(std::size_t at, uint8_t v)
    {
        bytes[at] = v;
        return *this;
    }
    const uint8_t* data() const { return bytes.data(); }
    std::size_t size() const { return bytes.size(); }
    std::vector<uint8_t> bytes;
};

// 15 Jan 2010 on the host's clock, and 09:15:30 that day.
inline constexpr uint32_t kDate15Jan2010 = 947980800;
inline constexpr uint32_t kTime091530 = 948014130;

inline std::string Joined(const std::vector<std::string>& lines, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i)
        out += lines[i];
    return out;
}

} // namespace kztest
