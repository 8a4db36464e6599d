#pragma once
// The drawing surface of a QPrinter (or any paged device, a PDF writer in tests): fixed-pitch
// fonts at the device's resolution, pages ended with newPage.
#include "printing/PrintCanvas.h"

#include <QFont>
#include <QPainter>
#include <memory>

class QPagedPaintDevice;
class QPrinter;

class QPainterCanvas : public PrintCanvas {
public:
    // Takes the device (a QPrinter names its document at StartDoc).
    explicit QPainterCanvas(std::unique_ptr<QPagedPaintDevice> device, QPrinter* printer = nullptr);
    // Draws on a device the caller keeps (the print preview's printer).
    explicit QPainterCanvas(QPagedPaintDevice* device, QPrinter* printer = nullptr);
    ~QPainterCanvas() override;

    bool StartDoc(const QString& title) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    PrintDeviceCaps Caps() const override;
    void SelectFont(const PrintFontSpec& font) override;
    PrintFontSpec SelectedFont() const override { return m_Spec; }
    PrintTextMetrics Metrics() const override;
    int TextWidth(const QString& text) const override;
    void DrawText(int x, int y, const QString& text) override;

    // Tabs expanded to stops of eight characters.
    static QString ExpandTabs(const QString& text);

private:
    QFont MakeFont(const PrintFontSpec& spec) const;

    std::unique_ptr<QPagedPaintDevice> m_Owned;
    QPagedPaintDevice* m_Device = nullptr;
    QPrinter* m_pPrinter = nullptr;
    QPainter m_Painter;
    PrintFontSpec m_Spec;
    QFont m_Font;
    int m_nPages = 0;
};
